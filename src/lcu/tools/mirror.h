#pragma once
// The game-data mirror as the catalogues see it: its base address (the
// VORN_GAME_DATA_URL setting) and one GET of a path on it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/result.h"
#include "web/source.h"

namespace vorn::lcu::tools {

inline constexpr const char* kGameDataUrlEnv = "VORN_GAME_DATA_URL";
inline constexpr std::chrono::milliseconds kMirrorTimeout{15'000};
inline constexpr std::size_t kMirrorMaxBodyBytes = 32u << 20;
inline constexpr std::string_view kIconBasePath =
    "/latest/plugins/rcp-be-lol-game-data/global/default/";

// A download's body, or how it failed: a failed request (no answer, an answer
// of 400 to 599, an invalid setting) makes the catalogues' fallbacks run; a
// client that cannot be built or a body that cannot be read whole (32 MiB cap
// included) ends the command with the text.
using MirrorResult = std::expected<std::string, web::FetchError>;

// GET of one absolute address with a new client, a 15 s time limit and the
// 32 MiB body cap; the body of a 2xx answer.
using MirrorFetch = std::function<MirrorResult(const std::string& url)>;

struct Mirror {
  Result<std::string> base;  // the setting's value, or the text naming the setting
  MirrorFetch fetch;

  // GET of base + path; an invalid setting is a failed request, with no connection tried.
  MirrorResult get(std::string_view path) const;
  // The base that icon addresses are formed from: the setting's value, or the
  // default mirror when the setting is invalid.
  std::string icon_base() const;
};

// The default mirror: "https://" + the image cache's main host.
std::string default_mirror_base();

// The mirror of the environment, fetched over the program's web client with
// `timeout` as each request's time limit.
Mirror mirror_from_env(std::chrono::milliseconds timeout = kMirrorTimeout);

// The address of a game-data asset path on the mirror at `base`: backslashes
// become "/", ASCII letters are lower-cased, a leading "/lol-game-data/assets/"
// (else every leading "/") is dropped, and the rest follows `base` +
// "/latest/plugins/rcp-be-lol-game-data/global/default/".
std::string asset_url(std::string_view base, std::string_view icon_path);

}  // namespace vorn::lcu::tools
