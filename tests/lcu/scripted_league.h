/*
 * Serves stored JSON by request path. Tests fill the maps through the setters, pass on getter() or
 * source(), and read the log afterwards. A request is logged first, then offered to the override,
 * and only then looked up; what was not scripted ends as a 404 error, except ranks, which end as
 * an empty queueMap. One mutex guards the maps, the override and the log. Getters and sources
 * point at this object, so it must outlive them.
 */
#pragma once
// An in-process stand-in for the League client behind a JsonGetter: answers the
// career requests from scripted players, logs every request and fails the ones
// a test picks. Safe to call from several threads.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lcu/api/client_source.h"
#include "lcu/api/requests.h"
#include "lcu/league_answers.h"

namespace vorn::lcu::api::testing {

struct LoggedRequest {
  std::string path;
  QueryPairs query;
  // Gives the first value for the key, or empty text when the key is absent. Where that text goes
  // on to std::stoul, as with begIndex, a missing key ends in an exception.
  std::string query_value(const std::string& key) const {
    for (const auto& [k, v] : query)
      if (k == key) return v;
    return {};
  }
};

class ScriptedLeague {
 public:
  using Answer = std::expected<nlohmann::json, std::string>;
  // Gives the answer for a request it wants to change (an error text or any
  // JSON), none to leave the request to the script.
  using Override = std::function<std::optional<Answer>(const LoggedRequest&)>;

  // The key is the encoded puuid because answer() cuts it out of the request path, where it is
  // already escaped: "p/1" is stored as "p%2F1". A later call for the same player replaces the
  // earlier games.
  void set_history(const std::string& puuid, std::vector<nlohmann::json> games) {
    std::lock_guard lock(mutex_);
    histories_[encode_path_segment(puuid)] = std::move(games);
  }
  void set_ranked(const std::string& puuid, nlohmann::json answer) {
    std::lock_guard lock(mutex_);
    ranked_[encode_path_segment(puuid)] = std::move(answer);
  }
  // Stored under the plain name, unlike histories and ranks, because the name arrives as a query
  // value and is compared as it stands.
  void set_summoner(const std::string& name, nlohmann::json answer) {
    std::lock_guard lock(mutex_);
    by_name_[name] = std::move(answer);
  }
  void set_current(nlohmann::json answer) {
    std::lock_guard lock(mutex_);
    current_ = std::move(answer);
  }
  void set_detail(std::uint64_t game_id, nlohmann::json answer) {
    std::lock_guard lock(mutex_);
    details_[game_id] = std::move(answer);
  }
  // Replaces the earlier override; an empty function switches overriding off.
  void set_override(Override fn) {
    std::lock_guard lock(mutex_);
    override_ = std::move(fn);
  }

  // Returns a copy, so a test can walk through it while other threads still add requests.
  std::vector<LoggedRequest> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  // The begIndex/endIndex pairs of the history requests, in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> history_ranges() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    // log() takes the lock and releases it again. Holding mutex_ around this loop would lock it
    // twice from one thread, which std::mutex does not allow.
    for (const auto& r : log())
      if (r.path.ends_with("/matches"))
        out.emplace_back(std::stoul(r.query_value("begIndex")),
                         std::stoul(r.query_value("endIndex")));
    return out;
  }
  std::size_t count_prefix(const std::string& prefix) const {
    auto l = log();
    return static_cast<std::size_t>(std::count_if(
        l.begin(), l.end(), [&](const LoggedRequest& r) { return r.path.starts_with(prefix); }));
  }

  JsonGetter getter() {
    return [this](const std::string& path, const QueryPairs& query) { return answer(path, query); };
  }
  ClientSource source() {
    return [this]() -> std::expected<JsonGetter, std::string> { return getter(); };
  }
  // Fails before there is a getter, so a request is never made or logged.
  static ClientSource disconnected() {
    return []() -> std::expected<JsonGetter, std::string> {
      return std::unexpected(std::string("[disconnected] LCU is not connected"));
    };
  }

 private:
  static constexpr const char* kNotFound = "[http_status] LCU HTTP 404";

  std::expected<nlohmann::json, std::string> answer(const std::string& path,
                                                    const QueryPairs& query) {
    // The lock is also held while the override runs. An override must therefore not call a setter,
    // log() or a getter of this same object, as that would lock the mutex again.
    std::lock_guard lock(mutex_);
    LoggedRequest request{path, query};
    // Logged before anything can fail, so refused and overridden requests are counted as well.
    log_.push_back(request);
    if (override_) {
      if (auto changed = override_(request)) return *changed;
    }
    const std::string history_prefix = "/lol-match-history/v1/products/lol/";
    if (path == kCurrentSummonerPath) {
      if (current_) return *current_;
      return std::unexpected(std::string(kNotFound));
    }
    if (path == kSummonerByNamePath) {
      auto it = by_name_.find(request.query_value("name"));
      if (it != by_name_.end()) return it->second;
      return std::unexpected(std::string(kNotFound));
    }
    if (path.starts_with("/lol-ranked/v1/ranked-stats/")) {
      auto it = ranked_.find(path.substr(std::string("/lol-ranked/v1/ranked-stats/").size()));
      if (it != ranked_.end()) return it->second;
      // A player without scripted ranks counts as unranked, not as a failure, so a test need not
      // script ranks for everyone.
      return nlohmann::json{{"queueMap", nlohmann::json::object()}};
    }
    if (path.starts_with(history_prefix) && path.ends_with("/matches")) {
      // The 8 is the length of "/matches", so a path ending in "/lol/abc/matches" leaves the key
      // abc.
      const std::string key =
          path.substr(history_prefix.size(), path.size() - history_prefix.size() - 8);
      auto it = histories_.find(key);
      // A player who was never scripted is a 404, while one scripted with no games gets an
      // ordinary answer built from an empty slice.
      if (it == histories_.end()) return std::unexpected(std::string(kNotFound));
      const auto& games = it->second;
      const std::size_t beg = std::stoul(request.query_value("begIndex"));
      const std::size_t end = std::stoul(request.query_value("endIndex"));
      std::vector<nlohmann::json> slice;
      // endIndex is inclusive: with 60 games, 0 to 49 gives 50 of them and 50 to 99 gives the last
      // 10. A start past the end gives an empty slice.
      for (std::size_t i = beg; i <= end && i < games.size(); ++i) slice.push_back(games[i]);
      return history_answer(slice);
    }
    if (path.starts_with("/lol-match-history/v1/games/")) {
      // std::stoull throws when the rest of the path does not begin with a number, and that
      // exception leaves through the getter.
      auto id = std::stoull(path.substr(std::string("/lol-match-history/v1/games/").size()));
      auto it = details_.find(id);
      if (it != details_.end()) return it->second;
      return std::unexpected(std::string(kNotFound));
    }
    return std::unexpected(std::string(kNotFound));
  }

  // Mutable so that log(), which is const, can lock it.
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<nlohmann::json>> histories_;
  std::map<std::string, nlohmann::json> ranked_;
  std::map<std::string, nlohmann::json> by_name_;
  std::optional<nlohmann::json> current_;
  std::map<std::uint64_t, nlohmann::json> details_;
  Override override_;
  std::vector<LoggedRequest> log_;
};

}  // namespace vorn::lcu::api::testing
