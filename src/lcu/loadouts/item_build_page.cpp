// The build page read as plain text: each table found by its caption, its
// item ids taken from picture file names. Plain substring searches only; the
// page may be megabytes and is scanned once per caption.
#include <charconv>

#include "lcu/loadouts/helpers.h"
#include "lcu/loadouts/item_build.h"

namespace vorn::lcu::loadouts {
namespace {

constexpr std::string_view kStarterCaption = "Items Table";
constexpr std::string_view kBootsCaption = "Boots Table";
constexpr std::string_view kCoreCaption = "Builds Table";
constexpr std::string_view kDepthCaptions[] = {"Depth 4 Items Table", "Depth 5 Items Table",
                                               "Depth 6 Items Table"};

// A linear search keeps the ids in first-seen order without a second container.
bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::vector<std::int64_t> table_item_ids(std::string_view page, std::string_view caption) {
  std::vector<std::int64_t> ids;
  std::string tag;
  // 19 is the length of the two tags: 9 for the opening one and 10 for the closing one.
  tag.reserve(caption.size() + 19);
  // The tags are part of the search text so that the whole caption must match. Otherwise "Items
  // Table" would also be found inside "Depth 4 Items Table".
  tag.append("<caption>").append(caption).append("</caption>");
  const std::size_t at = page.find(tag);
  if (at == std::string_view::npos) return ids;
  // The caption stands inside its table, so the nearest "<table" before it opens that table. If
  // the caption, the opening or the close is missing, the result is empty, the same as for a table
  // without items.
  const std::size_t start = page.rfind("<table", at);
  if (start == std::string_view::npos) return ids;
  constexpr std::string_view kClose = "</table>";
  const std::size_t close = page.find(kClose, at);
  if (close == std::string_view::npos) return ids;
  // Cutting the slice at the close keeps pictures of later tables out of the result.
  const std::string_view table = page.substr(start, close + kClose.size() - start);

  for (std::size_t png = table.find(".png"); png != std::string_view::npos;
       png = table.find(".png", png + 4)) {
    // Walks back from ".png" over the digits. In "/3078.png" it stops at the 3 with a slash before
    // it, and the id is taken; "/a_3078.png" is skipped because of the underscore, and "/icon.png"
    // because it has no digits.
    std::size_t first = png;
    while (first > 0 && is_digit(table[first - 1])) --first;
    if (first == png || first == 0 || table[first - 1] != '/') continue;
    std::int64_t id = 0;
    // A run of digits too long for 64 bits fails here and is skipped like any other foreign
    // picture.
    if (std::from_chars(table.data() + first, table.data() + png, id).ec != std::errc{}) continue;
    if (id < kMinPageItemId || id > kMaxPageItemId || contains(ids, id)) continue;
    ids.push_back(id);
  }
  return ids;
}

Result<ItemBuildDto> parse_item_build_page(std::string_view page, const util::Clock& clock) {
  ItemBuildDto build;
  build.starter = table_item_ids(page, kStarterCaption);
  build.boots = table_item_ids(page, kBootsCaption);
  build.core = table_item_ids(page, kCoreCaption);
  // Merges the three depth tables, leaving out core items and repeats. With core 3078, depth 4
  // holding 3078 and 3065, and depth 5 holding 3065 and 3071, situational becomes 3065, 3071.
  for (std::string_view caption : kDepthCaptions) {
    for (std::int64_t id : table_item_ids(page, caption)) {
      if (!contains(build.core, id) && !contains(build.situational, id))
        build.situational.push_back(id);
    }
  }
  // Missing boots or situational items are tolerated. Without starter or core items the page
  // counts as unreadable, and the error keeps a hollow build out of the cache.
  if (build.starter.empty() || build.core.empty()) return short_error(kPageChanged);
  build.updated_at = now_ms(clock);
  build.stale = false;
  build.quality = "current";
  return build;
}

}  // namespace vorn::lcu::loadouts
