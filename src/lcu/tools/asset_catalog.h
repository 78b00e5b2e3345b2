#pragma once
// The item and summoner-spell catalogues: one routine for both kinds, which
// never touch each other's cache file or table.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/flat_document.h"
#include "lcu/career_store.h"
#include "lcu/tools/catalog_call.h"
#include "util/result.h"

namespace vorn::lcu::tools {

using career_store::Catalog;

struct CatalogEntry {
  std::int64_t id = 0;   // always > 0
  std::string name;      // trimmed of Unicode white space, never empty
  std::string icon_url;  // on the mirror, or as stored in the table
  bool operator==(const CatalogEntry&) const = default;
};
// {"id","name","iconUrl"}, all always written.
void to_json(nlohmann::ordered_json& j, const CatalogEntry& entry);

struct CatalogKind {
  const char* cache_file;
  std::string_view mirror_path;
};
CatalogKind catalog_kind(Catalog kind);

// The reply: the compact JSON array of the entries.
std::string catalog_json_body(const std::vector<CatalogEntry>& entries);

// Entries with a valid id, a name not blank after trimming and a non-empty
// "iconPath" (its address formed on `icon_base`), sorted by name byte-wise,
// equal names in document order; "asset catalog invalid" for a non-array.
Result<std::vector<CatalogEntry>> parse_asset_catalog(const json::FlatDocument& document,
                                                      std::string_view icon_base);
// The file read, parsed and handed to parse_asset_catalog.
Result<std::vector<CatalogEntry>> read_catalog_cache(const std::filesystem::path& path,
                                                     std::string_view icon_base);

// Writes the entries into the kind's table in one transaction; a failure is only logged.
void store_catalog(career_store::CareerStore& store, Catalog kind,
                   const std::vector<CatalogEntry>& entries);

// A fresh cache, else the mirror, else the old cache of any age, else the
// kind's table; stored into the table on every success.
Result<std::vector<CatalogEntry>> load_asset_catalog(const CatalogCall& call,
                                                     career_store::CareerStore& store,
                                                     Catalog kind);

}  // namespace vorn::lcu::tools
