#pragma once
// The shell's information commands: get_app_info and check_for_updates.
#include <nlohmann/json.hpp>

#include <string>

#include "host/dispatcher.h"

namespace vorn::app {

inline constexpr const char* kProductTitle = "沃恩助手";
// The brand the English interface shows in its place.
inline constexpr const char* kEnglishProductTitle = "VORN";
inline constexpr const char* kVersion = "0.1.0";

struct AppInfo {
  std::string name;
  std::string version;
  static AppInfo current() { return {kProductTitle, kVersion}; }
};
void to_json(nlohmann::ordered_json& j, const AppInfo& info);

struct UpdateStatus {
  std::string status = "not_configured";
  std::string message = "Update source not configured yet";
};
void to_json(nlohmann::ordered_json& j, const UpdateStatus& status);

void register_app_info_commands(host::CommandTable& table);

}  // namespace vorn::app
