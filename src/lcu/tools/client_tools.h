#pragma once
// The one-shot client tools: chat availability and status message, the
// displayed challenge tokens, reconnect, play again and the interface restart.
//
// Each call builds its own League-client connection through a ClientFactory,
// only after its own argument check, and drops it when the call ends. Nothing
// here logs or keeps state; a failure is the call's error text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "lcu/client.h"
#include "util/result.h"

namespace vorn::lcu::state {
class LcuState;
}

namespace vorn::lcu::tools {

inline constexpr std::uint64_t kToolTimeoutSeconds = 10;
inline constexpr std::size_t kMaxStatusMessageChars = 256;

// "LCU not connected" (no bracketed code) with no client in use; else a client
// for its port and token with a 10 s time-out, or the HTTPS client's own text.
Result<client::LcuClient> lcu_client(const state::LcuState& lcu, client::RetrySleep sleep = {});

// Builds the client of one call. Commands use lcu_client; tests build their own.
using ClientFactory = std::function<Result<client::LcuClient>()>;
ClientFactory lcu_client_factory(std::shared_ptr<const state::LcuState> lcu);

// Exactly "chat", "away" or "offline", else "availability must be chat, away, or offline".
Result<void> set_availability(const ClientFactory& connect, std::string_view availability);
// At most 256 Unicode scalar values (util::utf8::count_scalars: an ill-formed
// byte sequence counts as the U+FFFD it would be shown as), else "status
// message is too long".
Result<void> set_status_message(const ClientFactory& connect, std::string_view message);
// Sends the selected banner back as the accent with no challenge tokens.
Result<void> remove_challenge_tokens(const ClientFactory& connect);
// A POST without a body; any 2xx is success.
Result<void> post_action(const ClientFactory& connect, std::string_view path);

inline constexpr std::string_view kReconnectPath = "/lol-gameflow/v1/reconnect";
inline constexpr std::string_view kPlayAgainPath = "/lol-lobby/v2/play-again";
inline constexpr std::string_view kRestartUxPath = "/riotclient/kill-and-restart-ux";

}  // namespace vorn::lcu::tools
