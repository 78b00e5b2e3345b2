#pragma once
// The states a page was last handed, by event name. The backend sends a state
// again while it holds (the client's status, every pass); handing a page the
// same text again wakes its web process for nothing, so a state reaches a page
// only when it differs from the last one that page got. A page that loads anew
// has been handed nothing. Not thread-safe: one owner per page.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vorn::host {

class PageStates {
 public:
  // True when `text` differs from what the page last got for `event`; the
  // page is then taken to have it.
  bool hand(std::string_view event, std::string_view text);
  // The page loaded anew (or is gone): the next state of every event is news.
  void forget() { last_.clear(); }

 private:
  std::map<std::string, std::string, std::less<>> last_;
};

}  // namespace vorn::host
