#include "shell/schemes.h"

#include <libsoup/soup.h>

#include <fstream>
#include <optional>
#include <string_view>

#include "app/asset_scope.h"
#include "app/web_config.h"
#include "shell/bundle.h"

namespace vorn::shell {
namespace {

// The address after `prefix`, without query and fragment.
std::string_view path_part(std::string_view uri, std::string_view prefix) {
  auto rest = uri.substr(prefix.size());
  auto cut = rest.find_first_of("?#");
  return cut == std::string_view::npos ? rest : rest.substr(0, cut);
}

void finish(WebKitURISchemeRequest* request, std::string body, guint status,
            std::string_view content_type, SoupMessageHeaders* headers) {
  auto* holder = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      holder);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  if (headers) {
    // With headers of its own the response takes its type from them.
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error =
      g_error_new_literal(g_quark_from_static_string("vorn-scheme"), 404, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* config = static_cast<const SchemeConfig*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  constexpr std::string_view kOrigin = "vorn://localhost";
  if (!app::is_own_page_uri(uri)) return fail(request, "asset not found: " + std::string(uri));
  auto key = app::resolve_page_key(path_part(uri, kOrigin),
                                   [](std::string_view k) { return bundle::find(k) != nullptr; });
  if (!key) return fail(request, "asset not found: " + std::string(uri));
  const bundle::Entry* entry = bundle::find(*key);
  auto bytes = bundle::decode(*entry);
  if (!bytes) return fail(request, "asset could not be decoded: " + *key);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (key->ends_with(".html")) {
    soup_message_headers_append(headers, "Content-Security-Policy", config->page_policy.c_str());
  }
  finish(request, std::move(*bytes), 200, app::content_type_for(*key), headers);
}

std::optional<std::string> read_range(const std::filesystem::path& file, std::uint64_t first,
                                      std::uint64_t count) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(static_cast<std::streamoff>(first));
  std::string out(count, '\0');
  in.read(out.data(), static_cast<std::streamsize>(count));
  if (static_cast<std::uint64_t>(in.gcount()) != count) return std::nullopt;
  return out;
}

// Our own page (and nothing else) may read asset answers with fetch as well as
// show them as images.
SoupMessageHeaders* asset_headers() {
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "vorn://localhost");
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  return headers;
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* config = static_cast<const SchemeConfig*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string_view encoded = uri.starts_with(app::kAssetPrefix) ? path_part(uri, app::kAssetPrefix)
                                                                : std::string_view(uri);
  auto file = app::resolve_asset_path(encoded, config->asset_root);
  if (!file) return finish(request, file.error(), 403, "text/plain", asset_headers());

  std::error_code ec;
  std::uint64_t size = std::filesystem::file_size(*file, ec);
  if (ec) return fail(request, "asset could not be read: " + file->string());
  std::optional<std::string_view> range_header;
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* r = soup_message_headers_get_one(h, "Range")) range_header = r;
  auto choice = app::choose_byte_range(range_header, size);

  auto* headers = asset_headers();
  auto type = app::content_type_for(file->string());
  if (choice.status == app::RangeStatus::Unsatisfiable) {
    soup_message_headers_append(headers, "Content-Range",
                                ("bytes */" + std::to_string(size)).c_str());
    return finish(request, "", 416, type, headers);
  }
  std::uint64_t first = 0, count = size;
  if (choice.status == app::RangeStatus::Partial) {
    first = choice.range.first;
    count = choice.range.last - choice.range.first + 1;
    soup_message_headers_append(headers, "Content-Range",
                                ("bytes " + std::to_string(choice.range.first) + "-" +
                                 std::to_string(choice.range.last) + "/" + std::to_string(size))
                                    .c_str());
  }
  auto body = read_range(*file, first, count);
  if (!body) {
    soup_message_headers_unref(headers);
    return fail(request, "asset could not be read: " + file->string());
  }
  finish(request, std::move(*body), choice.status == app::RangeStatus::Partial ? 206 : 200, type,
         headers);
}

}  // namespace

void register_schemes(WebKitWebContext* context, const SchemeConfig* config) {
  webkit_web_context_register_uri_scheme(context, "vorn", on_page_request,
                                         const_cast<SchemeConfig*>(config), nullptr);
  webkit_web_context_register_uri_scheme(context, "asset", on_asset_request,
                                         const_cast<SchemeConfig*>(config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"vorn", "asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace vorn::shell
