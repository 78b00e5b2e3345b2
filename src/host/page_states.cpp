/*
 * Keeps the last text per event and reports news for a first or changed text, even an empty one.
 */
#include "host/page_states.h"

namespace vorn::host {

bool PageStates::hand(std::string_view event, std::string_view text) {
  auto it = last_.find(event);
  if (it == last_.end()) {
    last_.emplace(std::string(event), std::string(text));
    return true;
  }
  if (it->second == text) return false;
  it->second.assign(text);
  return true;
}

}  // namespace vorn::host
