#pragma once
// The routes of a fake server's scenario file. The test driver renames each new
// version over the old one (each with a new "version"); the fake reads the file
// on every request and takes its routes when the text changed. Comparing the
// text sees every write: a time stamp, a size and an inode can all repeat
// across two writes that land within one tick of the file system's clock.
//
// Thread rule: not thread-safe; the fake calls it under its own lock.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace vorn::testing {

class ScenarioRoutes {
 public:
  explicit ScenarioRoutes(std::string path) : path_(std::move(path)) {}

  // The routes of the newest version read; the previous routes while the file
  // is missing or does not parse.
  const nlohmann::json& current() {
    if (path_.empty()) return routes_;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return routes_;
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (text == text_) return routes_;
    try {
      auto doc = nlohmann::json::parse(text);
      routes_ = doc.value("routes", nlohmann::json::object());
      text_ = std::move(text);
    } catch (const std::exception&) {
      // Not a whole scenario: keep the previous routes, try again next request.
    }
    return routes_;
  }

 private:
  std::string path_;
  std::string text_;
  nlohmann::json routes_ = nlohmann::json::object();
};

}  // namespace vorn::testing
