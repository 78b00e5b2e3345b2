#pragma once
// The fixed configuration the desktop shell builds the application from: the
// windows, the content-security policy of the page, the content types and the
// way a page request finds its entry in the embedded bundle. No GUI types here,
// so the rules are testable without a display.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/shell.h"

// Origins the page may connect to besides the bridge; settings of the build.
#ifndef VORN_CSP_GAMEDATA_HOST
#define VORN_CSP_GAMEDATA_HOST "raw.communitydragon.org"
#endif
#ifndef VORN_CSP_CONTENT_HOST
#define VORN_CSP_CONTENT_HOST "game.gtimg.cn"
#endif

namespace vorn::app {

inline constexpr std::string_view kPageScheme = "vorn";
inline constexpr std::string_view kPageOrigin = "vorn://localhost";
inline constexpr std::string_view kAssetScheme = "asset";
inline constexpr std::string_view kAssetPrefix = "asset://localhost/";

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOverlayLabel = "mayhem-overlay";

host::WindowSpec main_window_spec();
host::WindowSpec overlay_window_spec();

// The configured policy, without a script-src directive.
std::string_view base_content_security_policy();

// The policy sent with every .html answer: the configured one plus a
// script-src directive with 'self' and the bundle's script hashes.
std::string page_content_security_policy(std::span<const std::string_view> script_hashes);

// By the extension of `path`; anything unknown is application/octet-stream.
std::string_view content_type_for(std::string_view path);

// Decodes %XX escapes; bytes that do not form valid UTF-8 afterwards are
// replaced by U+FFFD. A '%' not followed by two hex digits stays as it is.
std::string percent_decode_lossy(std::string_view text);

// Decodes %XX escapes exactly; nullopt when an escape is malformed.
std::optional<std::string> percent_decode_strict(std::string_view text);

// The bundle key that answers a request for `uri_path` (the path of the
// address, query and fragment already removed): the path itself, then with
// ".html", then with "/index.html", then "/index.html". nullopt when not even
// the page shell is in the bundle.
std::optional<std::string> resolve_page_key(std::string_view uri_path,
                                            const std::function<bool(std::string_view)>& exists);

// True when `uri` is an address of our own page scheme and origin.
bool is_own_page_uri(std::string_view uri);

}  // namespace vorn::app
