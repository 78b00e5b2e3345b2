// The mirror of the environment: VORN_GAME_DATA_URL (default: the image cache's
// main host over https) and GETs over the program's web client, a new one per
// request; redirects may lead to any https host.
#include "lcu/tools/mirror.h"
#include "web/settings.h"
#include "web/source.h"

namespace vorn::lcu::tools {

Mirror mirror_from_env(std::chrono::milliseconds timeout) {
  Mirror m;
  m.base = web::base_url_setting(kGameDataUrlEnv, default_mirror_base());
  m.fetch = [timeout](const std::string& url) -> MirrorResult {
    const web::SourceClient mirror(
        web::Source{.timeout = timeout, .max_body_bytes = kMirrorMaxBodyBytes});
    VORN_TRY(answer, mirror.get(url));
    return std::move(answer.body);
  };
  return m;
}

}  // namespace vorn::lcu::tools
