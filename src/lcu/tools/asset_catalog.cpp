#include "lcu/tools/asset_catalog.h"

#include <algorithm>

#include "lcu/tools/cache_file.h"
#include "lcu/tools/champions.h"
#include "logging/log.h"
#include "util/unicode_space.h"
#include "util/write_atomic.h"

namespace vorn::lcu::tools {
namespace {

std::vector<CatalogEntry> entries_from_rows(const std::vector<career_store::CatalogRow>& rows) {
  std::vector<CatalogEntry> entries;
  entries.reserve(rows.size());
  for (const auto& r : rows) entries.push_back({r.id, r.zh_name, r.icon_url});
  return entries;
}

Result<std::vector<CatalogEntry>> download(const CatalogCall& call,
                                           career_store::CareerStore& store, Catalog kind) {
  const auto path = call.data_dir / catalog_kind(kind).cache_file;
  const std::string icon_base = call.mirror.icon_base();
  auto body = call.mirror.get(catalog_kind(kind).mirror_path);
  if (!body && body.error().kind == MirrorFailure::RequestFailed) {
    const std::string& why = body.error().message;
    VORN_LOG_WARN("VORN", "using cached asset catalog: {}", why);
    if (auto old = read_catalog_cache(path, icon_base)) return old;
    VORN_TRY(rows, store.list_catalog_rows(kind));
    if (rows.empty()) return std::unexpected("asset catalog unavailable: " + why);
    return entries_from_rows(rows);
  }
  if (!body) return std::unexpected(body.error().message);

  VORN_TRY(document, parse_json_text(*body));
  auto entries = parse_asset_catalog(document, icon_base);
  if (!entries) return entries;
  if (auto w = util::write_atomic(path, compact_json(document)); !w) {
    VORN_LOG_WARN("VORN", "asset catalog cache write failed: {}", w.error());
  }
  return entries;
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const CatalogEntry& e) {
  j = nlohmann::ordered_json::object();
  j["id"] = e.id;
  j["name"] = e.name;
  j["iconUrl"] = e.icon_url;
}

CatalogKind catalog_kind(Catalog kind) {
  switch (kind) {
    case Catalog::Items:
      return {"items-zh_cn.json",
              "/latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/items.json"};
    case Catalog::SummonerSpells:
      break;
  }
  return {"summoner-spells-zh_cn.json",
          "/latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/summoner-spells.json"};
}

std::string catalog_json_body(const std::vector<CatalogEntry>& entries) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& e : entries) out.push_back(e);
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<std::vector<CatalogEntry>> parse_asset_catalog(const nlohmann::json& document,
                                                      std::string_view icon_base) {
  if (!document.is_array()) return std::unexpected(std::string("asset catalog invalid"));
  std::vector<CatalogEntry> entries;
  entries.reserve(document.size());
  for (const auto& element : document) {
    if (!element.is_object()) continue;
    auto id_field = element.find("id");
    auto name_field = element.find("name");
    auto icon_field = element.find("iconPath");
    if (id_field == element.end() || name_field == element.end() || !name_field->is_string() ||
        icon_field == element.end() || !icon_field->is_string()) {
      continue;
    }
    auto id = positive_id(*id_field);
    const auto& name = name_field->get_ref<const std::string&>();
    const auto& icon = icon_field->get_ref<const std::string&>();
    const auto trimmed = util::trim_unicode_space(name);
    if (!id || trimmed.empty() || icon.empty()) continue;
    entries.push_back({*id, std::string(trimmed), asset_url(icon_base, icon)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CatalogEntry& a, const CatalogEntry& b) { return a.name < b.name; });
  return entries;
}

Result<std::vector<CatalogEntry>> read_catalog_cache(const std::filesystem::path& path,
                                                     std::string_view icon_base) {
  VORN_TRY(text, read_file_text(path));
  VORN_TRY(document, parse_json_text(text));
  return parse_asset_catalog(document, icon_base);
}

void store_catalog(career_store::CareerStore& store, Catalog kind,
                   const std::vector<CatalogEntry>& entries) {
  std::vector<career_store::CatalogRow> rows;
  rows.reserve(entries.size());
  for (const auto& e : entries) rows.push_back({e.id, e.name, e.icon_url});
  if (auto r = store.upsert_catalog_rows(kind, rows); !r) {
    VORN_LOG_WARN("VORN", "asset catalog database write failed: {}", r.error());
  }
}

Result<std::vector<CatalogEntry>> load_asset_catalog(const CatalogCall& call,
                                                     career_store::CareerStore& store,
                                                     Catalog kind) {
  const auto path = call.data_dir / catalog_kind(kind).cache_file;
  std::optional<std::vector<CatalogEntry>> entries;
  // A fresh file that cannot be read or parsed is not fresh: it is downloaded again.
  if (is_fresh_cache(path, call.clock.wall_ms())) {
    if (auto cached = read_catalog_cache(path, call.mirror.icon_base()))
      entries = std::move(*cached);
  }
  if (!entries) {
    VORN_TRY(downloaded, download(call, store, kind));
    entries = std::move(downloaded);
  }
  store_catalog(store, kind, *entries);
  return std::move(*entries);
}

}  // namespace vorn::lcu::tools
