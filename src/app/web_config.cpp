#include "app/web_config.h"

#include "app/app_info.h"
#include "modes/aram/mayhem/overlay.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace vorn::app {

host::WindowSpec main_window_spec() {
  host::WindowSpec w;
  w.label = std::string(kMainLabel);
  w.title = kProductTitle;
  w.width = 1280;
  w.height = 820;
  w.min_width = 980;
  w.min_height = 680;
  w.centred = true;
  w.background = "#10131a";  // the page's base background (--bg)
  return w;
}

host::WindowSpec overlay_window_spec() {
  return modes::aram::mayhem::overlay::window_spec();
}

std::string_view base_content_security_policy() {
  static const std::string policy =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' asset: https: data: http:; "
      "connect-src ipc: http://ipc.localhost https://" VORN_CSP_GAMEDATA_HOST
      " http://" VORN_CSP_CONTENT_HOST " https://" VORN_CSP_CONTENT_HOST;
  return policy;
}

std::string page_content_security_policy(std::span<const std::string_view> script_hashes) {
  std::string out(base_content_security_policy());
  out += "; script-src 'self'";
  for (auto h : script_hashes) {
    out += ' ';
    out += h;
  }
  return out;
}

std::string_view content_type_for(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  auto ext = name.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "png") return "image/png";
  return "application/octet-stream";
}

std::string percent_decode_lossy(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && util::hex_digit(text[i + 1]) >= 0 &&
        util::hex_digit(text[i + 2]) >= 0) {
      raw += static_cast<char>(util::hex_digit(text[i + 1]) * 16 + util::hex_digit(text[i + 2]));
      i += 2;
    } else {
      raw += text[i];
    }
  }
  return util::utf8::to_lossy(raw);
}

std::optional<std::string> percent_decode_strict(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = util::hex_digit(text[i + 1]), lo = util::hex_digit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<std::string> resolve_page_key(std::string_view uri_path,
                                            const std::function<bool(std::string_view)>& exists) {
  std::string_view p = uri_path;
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode_lossy(p);
  if (path.empty()) path = "index.html";
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                    "/index.html"};
  for (const auto& key : candidates)
    if (exists(key)) return key;
  return std::nullopt;
}

bool is_own_page_uri(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return false;
  auto rest = uri.substr(kPageOrigin.size());
  return rest.empty() || rest.front() == '/';
}

}  // namespace vorn::app
