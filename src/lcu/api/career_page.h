#pragma once
// The career page: settles the player (a puuid, a name, or the current
// summoner), stores a player that only the League client knows, reads one page
// of stored matches and starts the award filling for the page's unchecked games.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "host/app.h"
#include "lcu/api/client_source.h"
#include "lcu/career_store.h"
#include "util/result.h"

namespace vorn::lcu::api {

struct CareerPageQuery {
  std::optional<std::string> target_puuid;
  std::optional<std::string> name;
  std::optional<std::uint32_t> page;       // default 1
  std::optional<std::uint32_t> page_size;  // default 5
  std::optional<std::string> queue;        // default "all"
  std::optional<std::string> result;       // default "all"
};

// The puuid the page is for, storing the player first when only the client knows it.
Result<std::string> settle_career_target(const ClientSource& client,
                                         career_store::CareerStore& store,
                                         const CareerPageQuery& query);

// The page as stored now; the award task is spawned on `app`'s runtime and not awaited.
Result<career_store::CareerPageDto> get_career_page(
    const host::App& app, const ClientSource& client,
    const std::shared_ptr<career_store::CareerStore>& store, const CareerPageQuery& query);

}  // namespace vorn::lcu::api
