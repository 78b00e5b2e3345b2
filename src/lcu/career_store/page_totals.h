#pragma once
// The totals of career pages, kept between page queries. Working them out
// reads every filtered row of the player while a page reads only its own
// rows, and the interface pages through one player with one filter at a
// time. Not thread-safe: the store keeps it under its connection mutex, so a
// write and its invalidation are never seen apart by a page.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::lcu::career_store {

// What a page reports over all filtered rows of the player.
struct PageTotals {
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t assists = 0;
  std::int64_t total = 0;
  bool operator==(const PageTotals&) const = default;
};

class PageTotalsCache {
 public:
  // About 30 filters per player (queue keys times results): room for the
  // players a session looks at, a few kilobytes in all.
  static constexpr std::size_t kCapacity = 256;

  // The filters are the normalised ones the page queries with ("" for none).
  std::optional<PageTotals> find(std::string_view puuid, std::string_view queue,
                                 std::string_view result);
  // Keeps the totals, dropping the least recently used entry when full.
  void put(std::string_view puuid, std::string_view queue, std::string_view result,
           const PageTotals& totals);
  // Every write that can change a player's rows calls this before it returns.
  void forget_player(std::string_view puuid);
  void clear();
  // Another connection's commit changes the database's data version, which
  // this connection's own writes never do: a new version drops everything.
  void track_version(std::int64_t data_version);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Key {
    std::string puuid, queue, result;
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    PageTotals totals;
    std::uint64_t last_used = 0;
  };
  std::map<Key, Entry> entries_;
  std::uint64_t tick_ = 0;
  std::optional<std::int64_t> version_;
};

}  // namespace vorn::lcu::career_store
