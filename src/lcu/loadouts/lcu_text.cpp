/*
 * Joins the path to the client's base URL, GETs it, and turns any status outside 200 to 299 into
 * an error before moving the body out.
 */
#include "lcu/loadouts/lcu_text.h"

namespace vorn::lcu::loadouts {

std::expected<std::string, error::LcuError> get_text(const client::LcuClient& client,
                                                     std::string_view path) {
  VORN_TRY(r, client.get_with_retry(client.base_url() + std::string(path)));
  if (r.status < 200 || r.status > 299)
    return std::unexpected(error::LcuError::http_status(static_cast<std::uint16_t>(r.status)));
  return std::move(r.body);
}

}  // namespace vorn::lcu::loadouts
