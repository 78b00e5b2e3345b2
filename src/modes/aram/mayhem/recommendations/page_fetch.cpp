/*
 * Fetches one statistics page for the store, checking the site's setup first, then passing the
 * request gate, then sending the request. The state supplies the time limit, the gate and the stop
 * token, which both the gate and the request receive.
 */
#include "modes/aram/mayhem/recommendations/page_fetch.h"

#include "web/stats_site.h"

namespace vorn::modes::aram::mayhem::recommendations {
namespace {

constexpr web::StatsSiteTexts kPageTexts{
    .failures = {.client = "recommendation request failed: {reason}",
                 .request = "recommendation request failed: {reason}",
                 .status = "recommendation response failed: {status}",
                 .body = "recommendation response decode failed: {reason}"},
    .not_set = "statistics site address not configured (VORN_STATS_SITE_URL)",
    .invalid = "",
};

}  // namespace

// Joins the key unescaped, so it must have been validated before.
std::string champion_page_path(std::string_view key) {
  return std::string(kModePagePath) + "/" + std::string(key) + "/augments";
}

Result<std::string> fetch_page(MayhemRecommendationState& state, std::string_view path) {
  const web::StatsSiteClient site({kPageTexts, web::kChineseOnly, state.request_timeout()});
  // An address that cannot be asked takes no turn of the request gate.
  VORN_TRY_VOID(site.ready());
  // A refusal by the gate is reported as a cancelled request, and nothing is sent.
  if (!state.request_gate().pass(state.stop_token()))
    return std::unexpected(web::failure_text(kPageTexts.failures.request, "operation cancelled"));
  return site.get(path, state.stop_token());
}

}  // namespace vorn::modes::aram::mayhem::recommendations
