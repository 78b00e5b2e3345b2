#include "lcu/tools/mirror.h"

#include "asset_cache.h"

namespace vorn::lcu::tools {

MirrorResult Mirror::get(std::string_view path) const {
  if (!base) return std::unexpected(web::FetchError{web::Failure::Request, base.error()});
  return fetch(*base + std::string(path));
}

std::string Mirror::icon_base() const {
  return base ? *base : default_mirror_base();
}

std::string default_mirror_base() {
  return "https://" + asset_cache::Settings::from_env().main_host;
}

std::string asset_url(std::string_view base, std::string_view icon_path) {
  std::string path(icon_path);
  for (char& c : path) {
    if (c == '\\')
      c = '/';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  constexpr std::string_view kAssetsPrefix = "/lol-game-data/assets/";
  std::string_view rest = path;
  if (rest.starts_with(kAssetsPrefix)) {
    rest.remove_prefix(kAssetsPrefix.size());
  } else {
    while (rest.starts_with('/')) rest.remove_prefix(1);
  }
  std::string url;
  url.reserve(base.size() + kIconBasePath.size() + rest.size());
  url.append(base).append(kIconBasePath).append(rest);
  return url;
}

}  // namespace vorn::lcu::tools
