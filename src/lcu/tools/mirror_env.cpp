// The mirror of the environment: VORN_GAME_DATA_URL (default: the image cache's
// main host over https) and GETs over the program's web fetch.
#include "lcu/tools/mirror.h"
#include "web/fetch.h"

namespace vorn::lcu::tools {

Mirror mirror_from_env(std::chrono::milliseconds timeout) {
  Mirror m;
  m.base = web::base_url_setting(kGameDataUrlEnv, default_mirror_base());
  m.fetch = [timeout](const std::string& url) -> MirrorResult {
    web::FetchRequest request;
    request.url = url;
    request.timeout = timeout;
    request.max_body_bytes = kMirrorMaxBodyBytes;
    auto answer = web::fetch(request);
    if (answer) return std::move(answer->body);
    const web::FetchError& e = answer.error();
    switch (e.kind) {
      case web::FetchFailure::ClientNotBuilt:
        return std::unexpected(MirrorError{MirrorFailure::ClientNotBuilt, e.message});
      case web::FetchFailure::BodyReadFailed:
        return std::unexpected(MirrorError{MirrorFailure::BodyReadFailed, e.message});
      case web::FetchFailure::NotConfigured:
      case web::FetchFailure::RequestFailed:
      case web::FetchFailure::HttpStatus:
        break;
    }
    return std::unexpected(MirrorError{MirrorFailure::RequestFailed, e.message});
  };
  return m;
}

}  // namespace vorn::lcu::tools
