#include "lcu/loadouts/rune_page_writer.h"

#include <mutex>

#include "json/lenient.h"
#include "json/value_read.h"
#include "util/fifo_mutex.h"

namespace vorn::lcu::loadouts {
namespace {

constexpr std::string_view kPagesPath = "/lol-perks/v1/pages";
constexpr std::string_view kCurrentPagePath = "/lol-perks/v1/currentpage";

// Held across the requests of one write (the only lock of the program held
// across League-client requests besides the item-set writer's): each request
// has the client's 5 s time-out, so a waiter waits a bounded time, parking its
// own task thread only. Arrival order decides who writes first.
util::FifoMutex& rune_page_lock() {
  static util::FifoMutex lock;
  return lock;
}

std::unexpected<std::string> failed(std::string_view prefix, const error::LcuError& e) {
  return std::unexpected(std::string(prefix) + e.text());
}

// The id of the first page named with the prefix whose id is an integer.
std::optional<std::int64_t> find_page(const nlohmann::json& pages, std::string_view prefix) {
  for (const auto& page : pages) {
    const nlohmann::json* name = json::member(page, "name");
    if (!name || !name->is_string() || !name->get_ref<const std::string&>().starts_with(prefix))
      continue;
    if (auto id = json::as_i64(json::member(page, "id"))) return id;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> write_rune_page(const client::LcuClient& client, const RunePage& page) {
  std::lock_guard guard(rune_page_lock());
  auto pages = client.get_json(kPagesPath);
  if (!pages) return std::unexpected(pages.error().text());
  if (!pages->is_array())
    return std::unexpected(
        error::LcuError::invalid_response(json::value::invalid_type(*pages, "a sequence")).text());

  // nlohmann::json keeps its keys sorted, as the client is sent every body.
  nlohmann::json body = {{"current", true},
                         {"name", page.name},
                         {"primaryStyleId", page.primary_style_id},
                         {"selectedPerkIds", page.selected_perk_ids},
                         {"subStyleId", page.sub_style_id}};
  std::int64_t page_id = 0;
  if (auto found = find_page(*pages, page.prefix)) {
    page_id = *found;
    body["id"] = page_id;
    if (auto r = client.put_json(std::string(kPagesPath) + "/" + std::to_string(page_id), body); !r)
      return failed("符文页更新失败：", r.error());
  } else {
    auto created = client.post_json(kPagesPath, body);
    if (!created) return failed("符文页创建失败：", created.error());
    auto id = json::as_i64(json::member(*created, "id"));
    if (!id) return std::unexpected(std::string("客户端未返回新符文页编号"));
    page_id = *id;
  }
  if (auto r = client.put_json(kCurrentPagePath, nlohmann::json(page_id)); !r)
    return failed("设为当前符文页失败：", r.error());
  return page.name;
}

}  // namespace vorn::lcu::loadouts
