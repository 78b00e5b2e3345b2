#include "lcu/tools/cache_file.h"

#include "json/parse.h"

namespace vorn::lcu::tools {

Result<json::FlatDocument> read_flat_json(std::string text) {
  if (auto doc = json::FlatDocument::read(std::move(text))) return std::move(*doc);
  VORN_TRY(document, json::parse_plain(text));
  if (auto doc = json::FlatDocument::read(compact_json(document))) return std::move(*doc);
  return std::unexpected(std::string("JSON nested too deep"));
}

std::string compact_json(const nlohmann::json& value) {
  // The catalogue caches keep nlohmann's number form (1e+16), the form the flat
  // reader writes back for the item and spell catalogues (json/flat_document.h).
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn::lcu::tools
