// The table from the content server: the request, the answer's reading, the
// file write, and the first-use load of buff_for.
#include <cstdlib>

#include "json/lenient.h"
#include "json/parse.h"
#include "lcu/error.h"
#include "modes/aram/shared/balance.h"
#include "net/http_client.h"
#include "util/cached_file.h"
#include "util/files.h"
#include "util/scrub.h"
#include "util/write_atomic.h"
#include "web/settings.h"
#include "web/source.h"

namespace vorn::modes::aram::shared::balance {
namespace {

std::string external(std::string message) {
  return lcu::error::LcuError::external_source(std::move(message)).text();
}

// The content server's texts: LcuError's external-source form of each. The
// client blanks the secret out of what a failure quotes (the source's
// `secret`): libcurl, or a server's redirect, may quote the address, whose
// query carries it percent-encoded.
const web::FailureTexts& failure_texts() {
  static const std::string request = external("ARAM HTTPS request failed: {reason}");
  static const std::string status = external("ARAM HTTPS status failed: {status}");
  static const std::string body = external("ARAM response invalid: {reason}");
  static const web::FailureTexts texts{.request = request, .status = status, .body = body};
  return texts;
}

// The champion key of one member of "data", or none for a member to skip.
std::optional<std::string> hero_key(const nlohmann::json& entry) {
  const auto* heroid = vorn::json::member(entry, "heroid");
  if (!heroid) return std::nullopt;
  if (heroid->is_string()) return heroid->get<std::string>();
  if (heroid->is_number_integer())
    if (auto id = vorn::json::as_i64(heroid)) return std::to_string(*id);
  return std::nullopt;
}

}  // namespace

Result<BalanceSource> source_from_env() {
  const char* url = std::getenv(kBalanceUrlEnv);
  const char* secret = std::getenv(kAppSecretEnv);
  if (!url || !*url || !secret || !*secret) return std::unexpected(kNotConfigured);
  VORN_TRY(page, web::page_url_setting(kBalanceUrlEnv));
  return BalanceSource{std::move(page), secret};
}

Result<AramCacheFile> table_from_answer(const nlohmann::json& answer, std::string source,
                                        std::uint64_t updated_at_unix) {
  const auto* code = vorn::json::member(answer, "code");
  if (!code || !code->is_number_integer() || vorn::json::as_i64(code) != 1)
    return std::unexpected("aram buff api failed");
  const auto* data_member = vorn::json::member(answer, "data");
  if (!data_member) return std::unexpected("aram data missing");
  if (!data_member->is_object()) return std::unexpected("aram data not object");
  nlohmann::json data = *data_member;

  AramCacheFile table;
  table.version = "unknown";
  if (auto it = data.find("banben"); it != data.end()) {
    if (it->is_string()) table.version = it->get<std::string>();
    data.erase(it);
  }
  table.source = std::move(source);
  table.updated_at_unix = updated_at_unix;
  // nlohmann::json keeps members in ascending byte order of their names, so
  // among entries of one heroid the one whose name sorts last wins.
  for (auto& [name, entry] : data.items()) {
    (void)name;
    if (!entry.is_object()) continue;
    if (auto key = hero_key(entry)) table.champions[*key] = entry;
  }
  return table;
}

AramState::AramState(std::filesystem::path data_dir, const util::Clock& clock, SourceSetting source,
                     std::stop_token stop)
    : path_(std::move(data_dir) / kCacheFileName),
      clock_(clock),
      source_(std::move(source)),
      stop_(std::move(stop)) {}

Result<void> AramState::refresh() {
  VORN_TRY(source, source_());
  const std::string& address = source.page_url;
  const net::Query query = {
      {"appid", "1"},  {"appsecret", source.appsecret},      {"s", "news"},
      {"c", "search"}, {"api_call_function", "module_list"}, {"pagesize", "200"}};
  // The query carries the secret: a redirect may only lead back to the same host.
  const web::SourceClient server(web::Source{.name = "ARAM balance source",
                                             .base = address,
                                             .timeout = request_timeout_,
                                             .max_body_bytes = kMaxBodyBytes,
                                             .pin_host = true,
                                             .texts = failure_texts(),
                                             .secret = source.appsecret});
  auto answer = server.get("", query, stop_);
  if (!answer) return std::unexpected(std::move(answer.error().text));

  auto parsed = json::parse(answer->body);
  if (!parsed)
    return std::unexpected(
        external("ARAM response invalid: " + util::scrub_secret(parsed.error(), source.appsecret)));
  const auto now = clock_.wall_seconds();
  VORN_TRY(table,
           table_from_answer(*parsed, address, now > 0 ? static_cast<std::uint64_t>(now) : 0));
  std::string bytes;
  try {
    bytes = write_cache_file(table);
  } catch (const std::exception& e) {
    return std::unexpected(external(std::string("ARAM response invalid: ") + e.what()));
  }

  std::unique_lock lock(mutex_);
  VORN_TRY_VOID(util::write_atomic(path_, bytes));
  cache_ = std::move(table);
  return {};
}

std::optional<AramBuffDto> AramState::buff_for(std::int64_t champion_id) {
  if (has_table()) return lookup(champion_id);
  // No age: the file's table serves however old it is. First uses take turns,
  // so a fetch that finished while a call waited settles it (the file is read
  // again in each turn); the refresh's own write failure is dropped with it.
  const util::CachedFile<AramCacheFile> file{
      .path = path_,
      .read = [](const std::filesystem::path& path) -> Result<AramCacheFile> {
        VORN_TRY(text, util::read_file(path));
        return read_cache_file(text);
      },
      .is_fresh = [](const AramCacheFile&) { return true; },
      .waiting = util::Waiting::InTurns,
      .refreshes = &first_fetch_,
      .key = "fetch",
  };
  auto table = util::load_cached<AramCacheFile>(file, [&]() -> Result<AramCacheFile> {
    if (last_failed_fetch_ && clock_.steady_now() - *last_failed_fetch_ < kFetchBackoff)
      return std::unexpected(std::string("fetched too recently"));
    if (auto fetched = refresh(); !fetched) {
      last_failed_fetch_ = clock_.steady_now();
      return std::unexpected(fetched.error());
    }
    last_failed_fetch_.reset();
    std::shared_lock lock(mutex_);
    return *cache_;
  });
  if (table) {
    std::unique_lock lock(mutex_);
    if (!cache_) cache_ = std::move(*table);
  }
  return lookup(champion_id);
}

}  // namespace vorn::modes::aram::shared::balance
