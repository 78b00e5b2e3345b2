/*
 * Extracts a champion's ranked rune builds from the flight text of a page. parse_rune_builds
 * collects the objects behind the data marker that read as payloads, then hands their pages one
 * payload after another to rune_builds_from_pages until one yields a build. That function drops
 * unusable pages, gathers the names and images of the runes a page shows into a PerkMap, and lets
 * perk_dtos resolve the selected ids against it. The page vectors are passed by value and moved
 * from on the way, so a candidate is spent once tried.
 */
#include "lcu/ranked_rift/rune_builds.h"

#include <cmath>

#include "json/skip.h"

namespace vorn::lcu::ranked_rift {

using json::field;
using json::Optional;

// Both keys are Optional, and the code below treats an id of 0 or an empty name as not given. The
// same type serves the primary rune and the two perk styles of a page.
const json::Record<RawRuneIdentity>& record_of(json::Tag<RawRuneIdentity>) {
  using R = RawRuneIdentity;
  static const json::Record<R> record("RawRuneIdentity", {
                                                             field<&R::id>("id", Optional),
                                                             field<&R::name>("name", Optional),
                                                         });
  return record;
}

// The id list decides whether a page can be used at all, while the two style ids can be replaced
// by those of the page.
const json::Record<RawRuneImport>& record_of(json::Tag<RawRuneImport>) {
  using R = RawRuneImport;
  static const json::Record<R> record("RawRuneImport",
                                      {
                                          field<&R::primary_style_id>("primaryStyleId", Optional),
                                          field<&R::sub_style_id>("subStyleId", Optional),
                                          field<&R::selected_perk_ids>("selectedPerkIds", Optional),
                                      });
  return record;
}

const json::Record<RawRuneChoice>& record_of(json::Tag<RawRuneChoice>) {
  using R = RawRuneChoice;
  static const json::Record<R> record("RawRuneChoice",
                                      {
                                          field<&R::id>("id", Optional),
                                          field<&R::name>("name", Optional),
                                          field<&R::image_url>("imageUrl", Optional),
                                      });
  return record;
}

const json::Record<RawRuneBuild>& record_of(json::Tag<RawRuneBuild>) {
  using R = RawRuneBuild;
  static const json::Record<R> record("RawRuneBuild",
                                      {
                                          field<&R::main_runes>("main_runes", Optional),
                                          field<&R::sub_runes>("sub_runes", Optional),
                                          field<&R::shards>("shards", Optional),
                                      });
  return record;
}

// The key spellings mix snake case with importClientData because they must match the page's own
// text; they are not a convention of this code.
const json::Record<RawRunePage>& record_of(json::Tag<RawRunePage>) {
  using R = RawRunePage;
  static const json::Record<R> record(
      "RawRunePage", {
                         field<&R::id>("id", Optional),
                         field<&R::play>("play", Optional),
                         field<&R::pick_rate>("pick_rate", Optional),
                         field<&R::win_rate>("win_rate", Optional),
                         field<&R::primary_rune>("primary_rune", Optional),
                         field<&R::primary_perk_style>("primary_perk_style", Optional),
                         field<&R::perk_sub_style>("perk_sub_style", Optional),
                         field<&R::import_client_data>("importClientData", Optional),
                         field<&R::builds>("builds", Optional),
                     });
  return record;
}

// With rune_pages Optional, an object about something else may still read as a payload with no
// pages. parse_rune_builds passes over such candidates.
const json::Record<RawRunePayload>& record_of(json::Tag<RawRunePayload>) {
  using R = RawRunePayload;
  static const json::Record<R> record("RawRunePayload",
                                      {field<&R::rune_pages>("rune_pages", Optional)});
  return record;
}

// Gives exactly one perk per id, in the order of `ids`. Unknown and repeated ids are kept, so the
// result has the length of the input and can be matched to it by index.
std::vector<RankedRunePerkDto> perk_dtos(const std::vector<std::int64_t>& ids, const PerkMap& perks,
                                         std::string_view image_base) {
  std::vector<RankedRunePerkDto> out;
  out.reserve(ids.size());
  for (const auto id : ids) {
    RankedRunePerkDto perk{id, "", ""};
    if (auto it = perks.find(id); it != perks.end()) {
      perk.name = it->second.first;
      perk.icon_url = it->second.second;
    }
    // Covers an id missing from the map as well as one listed without an image. With base B and id
    // 42 the address is B/meta/images/lol/latest/perk/42.png; the slash is added here, so the base
    // should not end in one.
    if (perk.icon_url.empty() && !image_base.empty()) {
      perk.icon_url =
          std::string(image_base) + "/meta/images/lol/latest/perk/" + std::to_string(id) + ".png";
    }
    out.push_back(std::move(perk));
  }
  return out;
}

namespace {

// A page must select exactly this many perks to be used; fewer or more drops it.
constexpr std::size_t kPerksPerPage = 9;
constexpr std::size_t kPagesConsidered = 3;

// try_emplace leaves an existing entry alone, so the order of the calls decides which name and
// image an id gets when it appears more than once.
void add_choices(const std::vector<std::vector<RawRuneChoice>>& rows, PerkMap& perks) {
  for (const auto& row : rows)
    for (const auto& choice : row) perks.try_emplace(choice.id, choice.name, choice.image_url);
}

}  // namespace

std::vector<RankedRuneBuildDto> rune_builds_from_pages(std::vector<RawRunePage> pages,
                                                       std::string_view image_base) {
  std::vector<RankedRuneBuildDto> out;
  // The cap counts pages looked at, not builds produced. If the first of five pages is unusable,
  // at most two builds come out and the fourth page is still not tried.
  const std::size_t n = std::min(pages.size(), kPagesConsidered);
  for (std::size_t i = 0; i < n; ++i) {
    auto& page = pages[i];
    auto& selected = page.import_client_data.selected_perk_ids;
    // The exact size also guarantees that dto.perks has a first element, which the keystone
    // fallback below takes without checking.
    if (selected.size() != kPerksPerPage) continue;
    // A rate the page cannot state as a finite percentage makes the page
    // unusable: nothing non-finite is stored or replied.
    const double pick_rate = page.pick_rate * 100;
    const double win_rate = page.win_rate * 100;
    // A page rate of 0.5 passes as 50, while a finite but huge 1e307 overflows to infinity when
    // multiplied and is rejected here.
    if (!std::isfinite(pick_rate) || !std::isfinite(win_rate)) continue;
    // The map is made anew for each page, so a name or image shown on one page is not used for
    // another.
    PerkMap perks;
    for (const auto& build : page.builds) {
      add_choices(build.main_runes, perks);
      add_choices(build.sub_runes, perks);
      add_choices(build.shards, perks);
    }
    RankedRuneBuildDto dto;
    dto.id = page.id;
    // `selected` refers into the page and is moved away further down, so the perks must be
    // resolved before that.
    dto.perks = perk_dtos(selected, perks, image_base);
    // The fallback takes the first selected perk. Its name is "" when the page's builds do not
    // list that id, so the keystone name may be empty.
    dto.keystone_name =
        !page.primary_rune.name.empty() ? page.primary_rune.name : dto.perks.front().name;
    // The import data is preferred because the selected ids come from it too. An id below 1 counts
    // as not given, so 0 there and 7 in primary_perk_style gives 7.
    dto.primary_style_id = page.import_client_data.primary_style_id >= 1
                               ? page.import_client_data.primary_style_id
                               : page.primary_perk_style.id;
    dto.secondary_style_id = page.import_client_data.sub_style_id >= 1
                                 ? page.import_client_data.sub_style_id
                                 : page.perk_sub_style.id;
    dto.selected_perk_ids = std::move(selected);
    dto.pick_rate = pick_rate;
    dto.win_rate = win_rate;
    dto.sample_size = page.play;
    out.push_back(std::move(dto));
  }
  return out;
}

// Works in two passes: collect the readable candidates in text order, then take the first that
// yields a build. Results of several candidates are not merged.
Result<std::vector<RankedRuneBuildDto>> parse_rune_builds(std::string_view flight_text,
                                                          std::string_view image_base) {
  constexpr std::string_view kMarker = "\"data\":";
  std::vector<RawRunePayload> candidates;
  std::size_t pos = 0;
  while (true) {
    const std::size_t marker = flight_text.find(kMarker, pos);
    if (marker == std::string_view::npos) break;
    // The next brace after the marker is taken even when the value is not itself an object: in
    // "data":[{...}] the scan opens the first object inside the array.
    const std::size_t open = flight_text.find('{', marker + kMarker.size());
    if (open == std::string_view::npos) break;
    const std::size_t end = json::skip_bracketed(flight_text, open, '{', '}');
    // An object that never closes ends the scan, but candidates collected before it are still
    // tried.
    if (end == std::string_view::npos) break;
    // A failed read drops this object alone and the scan goes on, since the marker is common
    // enough to stand before unrelated data.
    if (auto payload = json::read_text<RawRunePayload>(flight_text.substr(open, end - open)))
      candidates.push_back(std::move(*payload));
    // Going on behind the object means that markers nested inside it are not scanned on their own,
    // and that the position grows on each pass.
    pos = end;
  }
  for (auto& candidate : candidates) {
    if (candidate.rune_pages.empty()) continue;
    auto builds = rune_builds_from_pages(std::move(candidate.rune_pages), image_base);
    if (!builds.empty()) return builds;
  }
  // The same error stands for no marker, no readable payload and no usable page.
  return std::unexpected(std::string(kRunesChanged));
}

}  // namespace vorn::lcu::ranked_rift
