// The table as the program keeps it: the cache file's writer and strict
// reader, the conversion of one stored entry and the lookup in memory.
#include <set>

#include "json/compact.h"
#include "json/parse.h"
#include "json/strict_reader.h"
#include "modes/aram/shared/balance.h"

namespace vorn::modes::aram::shared::balance {
namespace {

// The result points into `v` and is valid only as long as `v` is. A value that is not an object
// counts as having no members, so callers need no type check first.
const nlohmann::json* member(const nlohmann::json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// The first of `keys` that the entry has, present whatever its value.
const nlohmann::json* first_present(const nlohmann::json& entry,
                                    std::initializer_list<const char*> keys) {
  // The order of `keys` is their priority, and presence alone decides: {"title": null, "name":
  // "X"} yields the null of "title", which text_of turns into an empty string, not "X".
  for (const char* k : keys)
    if (const auto* v = member(entry, k)) return v;
  return nullptr;
}

std::string text_of(const nlohmann::json* v) {
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A text as it is, a number as the JSON writer writes it (52.0 keeps its ".0").
std::string rate_of(const nlohmann::json* v) {
  // Only numbers go through dump(), which would put quotes around a string; text_of returns the
  // string's bare content.
  if (v && v->is_number()) return v->dump();
  return text_of(v);
}

Result<nlohmann::json> read_champions(json::StrictReader& reader) {
  nlohmann::json champions = nlohmann::json::object();
  std::set<std::string> seen;
  auto read = reader.read_map([&](std::string key, json::StrictReader& r) -> Result<void> {
    // The JSON object would let a later duplicate silently replace the earlier one, so the keys
    // are tracked in a set of their own and a repeated key fails the whole read.
    if (!seen.insert(key).second)
      return std::unexpected(r.error_here("duplicate champion key `" + key + "`"));
    VORN_TRY(raw, r.read_raw_value());
    // Any JSON value is accepted as an entry. One that is not an object is harmless later, since
    // parse_buff_entry then finds no fields and leaves the texts empty.
    VORN_TRY(value, json::parse(raw));
    champions[std::move(key)] = std::move(value);
    return {};
  });
  VORN_TRY_VOID(read);
  return champions;
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const AramBuffDto& v) {
  j = nlohmann::ordered_json{
      {"championId", v.champion_id}, {"title", v.title}, {"winRate", v.win_rate},
      {"pickRate", v.pick_rate},     {"buff", v.buff},   {"raw", nlohmann::ordered_json(v.raw)}};
}

std::string write_cache_file(const AramCacheFile& table) {
  // ordered_json keeps the order of insertion, so the four members are written in the order of
  // these assignments.
  nlohmann::ordered_json out;
  out["version"] = table.version;
  out["source"] = table.source;
  out["updated_at_unix"] = table.updated_at_unix;
  out["champions"] = nlohmann::ordered_json(table.champions);
  return json::compact_text(out);
}

Result<AramCacheFile> read_cache_file(std::string_view text) {
  static constexpr json::Field kFields[] = {
      {"version", true}, {"source", false}, {"updated_at_unix", false}, {"champions", true}};
  return json::read_whole<AramCacheFile>(
      text, [](json::StrictReader& reader) -> Result<AramCacheFile> {
        AramCacheFile table;
        auto seen =
            reader.read_record("struct AramCacheFile", kFields, [&](std::size_t i) -> Result<void> {
              // `i` is the position in kFields, so the cases have to follow the order of that
              // list. "champions" is index 3 and falls to the default, as would a field appended
              // after it without a case of its own.
              switch (i) {
                case 0: {
                  VORN_TRY(v, reader.read_string());
                  table.version = std::move(v);
                  return {};
                }
                case 1: {
                  VORN_TRY(v, reader.read_string());
                  table.source = std::move(v);
                  return {};
                }
                case 2: {
                  VORN_TRY(v, reader.read_u64());
                  table.updated_at_unix = v;
                  return {};
                }
                default: {
                  VORN_TRY(v, read_champions(reader));
                  table.champions = std::move(v);
                  return {};
                }
              }
            });
        // A failed record read returns here, so a partly filled table is never handed out.
        VORN_TRY_VOID(seen);
        return table;
      });
}

AramBuffDto parse_buff_entry(std::string_view key, const nlohmann::json& entry) {
  AramBuffDto dto;
  dto.champion_id = std::string(key);
  dto.title = text_of(first_present(entry, {"title", "name"}));
  dto.win_rate = rate_of(first_present(entry, {"win", "winrate"}));
  dto.pick_rate = rate_of(first_present(entry, {"pick", "pickrate"}));
  dto.buff = text_of(first_present(entry, {"buff", "content", "miaoshu"}));
  // The whole entry is kept as well, so members under names not tried above still reach the
  // caller.
  dto.raw = entry;
  return dto;
}

std::optional<AramBuffDto> AramState::lookup(std::int64_t champion_id) const {
  // Keys are compared as decimal text: champion 266 is looked up as "266", and an entry stored
  // under "0266" would not match.
  const std::string key = std::to_string(champion_id);
  // The lock is held until the return value is built, because `it` points into the table that
  // refresh() replaces under the exclusive lock. The result is a copy and needs no lock.
  std::shared_lock lock(mutex_);
  if (!cache_) return std::nullopt;
  auto it = cache_->champions.find(key);
  if (it == cache_->champions.end()) return std::nullopt;
  return parse_buff_entry(key, *it);
}

bool AramState::has_table() const {
  std::shared_lock lock(mutex_);
  return cache_.has_value();
}

}  // namespace vorn::modes::aram::shared::balance
