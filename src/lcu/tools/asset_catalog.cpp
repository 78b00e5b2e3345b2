#include "lcu/tools/asset_catalog.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "json/compact.h"
#include "lcu/tools/cache_file.h"
#include "lcu/tools/champions.h"
#include "logging/log.h"
#include "util/unicode_space.h"
#include "util/utf8.h"
#include "util/write_atomic.h"

namespace vorn::lcu::tools {
namespace {

namespace fs = std::filesystem;

std::vector<CatalogEntry> entries_from_rows(const std::vector<career_store::CatalogRow>& rows) {
  std::vector<CatalogEntry> entries;
  entries.reserve(rows.size());
  for (const auto& r : rows) entries.push_back({r.id, r.zh_name, r.icon_url});
  return entries;
}

// A whole number in 1 to 2^63 - 1, as nlohmann reads it (a positive integer
// token; decimals such as 7.0 are no id).
std::optional<std::int64_t> positive_id(const json::FlatDocument& doc, std::size_t i) {
  if (doc.node(i).kind != json::FlatDocument::Kind::Integer) return std::nullopt;
  const auto text = doc.raw(i);
  std::uint64_t n = 0;
  if (text.starts_with('-') ||
      std::from_chars(text.data(), text.data() + text.size(), n).ec != std::errc() || n == 0 ||
      n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(n);
}

// Table rows may hold what no document gave: invalid UTF-8 is replaced.
void append_text(std::string& out, const std::string& text) {
  if (util::utf8::is_valid(text))
    json::append_quoted(out, text);
  else
    json::append_quoted(out, util::utf8::to_lossy(text));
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
  // Written directly: a catalogue has thousands of entries, and a value tree
  // of them cost more than reading the document.
  std::string out = "[";
  out.reserve(entries.size() * 96);
  for (const auto& e : entries) {
    if (out.size() > 1) out += ',';
    out += "{\"id\":";
    out += std::to_string(e.id);
    out += ",\"name\":";
    append_text(out, e.name);
    out += ",\"iconUrl\":";
    append_text(out, e.icon_url);
    out += '}';
  }
  return out + "]";
}

Result<std::vector<CatalogEntry>> parse_asset_catalog(const json::FlatDocument& document,
                                                      std::string_view icon_base) {
  using Kind = json::FlatDocument::Kind;
  const auto& root = document.node(document.root());
  if (root.kind != Kind::Array) return std::unexpected(std::string("asset catalog invalid"));
  std::vector<CatalogEntry> entries;
  for (auto e = document.first_child(document.root()); e < root.end; e = document.node(e).end) {
    if (document.node(e).kind != Kind::Object) continue;
    auto id_field = document.member(e, "id");
    auto name_field = document.member(e, "name");
    auto icon_field = document.member(e, "iconPath");
    if (!id_field || !name_field || document.node(*name_field).kind != Kind::String ||
        !icon_field || document.node(*icon_field).kind != Kind::String) {
      continue;
    }
    auto id = positive_id(document, *id_field);
    const auto name = document.string_value(*name_field);
    const auto icon = document.string_value(*icon_field);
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
  VORN_TRY(text, util::read_file(path));
  VORN_TRY(document, read_flat_json(std::move(text)));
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
  using Entries = std::vector<CatalogEntry>;
  const std::string icon_base = call.mirror.icon_base();
  const auto warn_old = [](const std::string& why) {
    VORN_LOG_WARN("VORN", "using cached asset catalog: {}", why);
  };
  std::string document_text;  // a download as its cache file holds it
  auto file = catalog_file<Entries>(call.data_dir / catalog_kind(kind).cache_file, call.clock,
                                    "asset catalog cache write failed");
  file.read = [&](const fs::path& path) { return read_catalog_cache(path, icon_base); };
  file.write = [&](const fs::path& path, const Entries&) {
    return util::write_atomic(path, document_text);
  };
  file.warn_old = warn_old;
  file.without_old = [&](const std::string& why) -> Result<Entries> {
    warn_old(why);
    VORN_TRY(rows, store.list_catalog_rows(kind));
    if (rows.empty()) return std::unexpected("asset catalog unavailable: " + why);
    return entries_from_rows(rows);
  };
  VORN_TRY(entries, util::load_cached<Entries>(file, [&]() -> util::Fetched<Entries> {
             auto body = call.mirror.get(catalog_kind(kind).mirror_path);
             if (!body) return std::unexpected(mirror_failure(body.error()));
             auto document = read_flat_json(std::move(*body));
             if (!document) return util::final_failure(document.error());
             auto parsed = parse_asset_catalog(*document, icon_base);
             if (!parsed) return util::final_failure(parsed.error());
             document_text = document->sorted_compact();
             return parsed;
           }));
  store_catalog(store, kind, entries);
  return entries;
}

}  // namespace vorn::lcu::tools
