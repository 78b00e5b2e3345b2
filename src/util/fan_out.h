#pragma once
// Bounded fan-out: runs a function over N items, at most K at once.
//
// Contract:
// - The items run on short-lived threads of the fan-out's own (at most K, they
//   end when the call returns), never on the caller's thread or on the task
//   runtime's threads, so a task that fans out can never deadlock a pool by
//   waiting for work queued behind itself.
// - The call blocks until every started item has returned; the results come
//   back in item order, one per item.
// - An item's exception is caught and becomes that item's failure (its
//   what() text, or "unknown error").
// - Once `stop` is requested no further item starts; items not started fail
//   with kFanOutStopped. Items already running get the token (when `fn` takes
//   it) and should return soon.
// - `fn` is called as fn(item, stop_token) when it takes a token, else fn(item).
//   When it returns Result<T> that is the item's result;
//   any other value T is wrapped as Result<T>.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

#include "util/result.h"

namespace vorn::util {

inline constexpr const char* kFanOutStopped = "stopped";

namespace fan_out_detail {

template <class T>
struct AsResult {
  using type = Result<T>;
};
template <class T>
struct AsResult<Result<T>> {
  using type = Result<T>;
};

// Runs run(i) for i in [0, n) on at most `limit` threads of its own; fail(i,
// text) for an item that threw or did not start because of stop.
void run_indexed(std::size_t n, std::size_t limit, std::stop_token stop,
                 const std::function<void(std::size_t)>& run,
                 const std::function<void(std::size_t, std::string)>& fail);

}  // namespace fan_out_detail

template <class Item, class Fn>
auto fan_out(const std::vector<Item>& items, std::size_t limit, Fn&& fn,
             std::stop_token stop = {}) {
  constexpr bool kTakesToken = std::is_invocable_v<Fn&, const Item&, std::stop_token>;
  using Raw = std::conditional_t<kTakesToken, std::invoke_result<Fn&, const Item&, std::stop_token>,
                                 std::invoke_result<Fn&, const Item&>>::type;
  using Out = typename fan_out_detail::AsResult<Raw>::type;
  std::vector<std::optional<Out>> slots(items.size());
  fan_out_detail::run_indexed(
      items.size(), limit, stop,
      [&](std::size_t i) {
        if constexpr (kTakesToken)
          slots[i].emplace(fn(items[i], stop));
        else
          slots[i].emplace(fn(items[i]));
      },
      [&](std::size_t i, std::string text) { slots[i].emplace(std::unexpected(std::move(text))); });
  std::vector<Out> out;
  out.reserve(slots.size());
  for (auto& s : slots) out.push_back(std::move(*s));
  return out;
}

}  // namespace vorn::util
