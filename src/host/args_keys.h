#pragma once
// Recording the argument keys command handlers look up, for the test that checks the
// interface's argument keys against what each command reads. While a sink is set on a
// thread, every key an Args reader of that thread looks up is appended to it, in the
// order of the look-ups; nullptr stops it. Off by default; the program never sets one.
#include <string>
#include <vector>

namespace vorn::host {

void record_arg_keys(std::vector<std::string>* sink);

}  // namespace vorn::host
