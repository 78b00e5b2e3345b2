#pragma once
// The two URI schemes of the web context: vorn:// serves the embedded page
// bundle, asset:// serves image-cache files. Both are registered secure and
// CORS-enabled so the page's module scripts (requested with crossorigin),
// lazily loaded chunks and images load.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace vorn::shell {

struct SchemeConfig {
  std::string page_policy;
  std::filesystem::path asset_root;  // <cache dir>/quor-images
};

// `config` must outlive the context.
void register_schemes(WebKitWebContext* context, const SchemeConfig* config);

}  // namespace vorn::shell
