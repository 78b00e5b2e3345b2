// The mirror of the environment. Until the program's shared web fetch is in,
// a download is a failed request, so the fallbacks serve.
#include <cstdlib>

#include "lcu/tools/mirror.h"

namespace vorn::lcu::tools {

Mirror mirror_from_env() {
  Mirror m;
  const char* v = std::getenv(kGameDataUrlEnv);
  m.base = v && *v ? std::string(v) : default_mirror_base();
  m.fetch = [](const std::string&) -> MirrorResult {
    return std::unexpected(MirrorError{MirrorFailure::RequestFailed, "web fetch not available"});
  };
  return m;
}

}  // namespace vorn::lcu::tools
