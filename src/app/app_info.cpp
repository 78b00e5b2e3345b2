/*
 * Answers the two information commands inline, with JSON written by the to_json overloads;
 * ordered_json keeps the keys in the order given here.
 */
#include "app/app_info.h"

namespace vorn::app {

void to_json(nlohmann::ordered_json& j, const AppInfo& info) {
  j = nlohmann::ordered_json{{"name", info.name}, {"version", info.version}};
}

void to_json(nlohmann::ordered_json& j, const UpdateStatus& status) {
  j = nlohmann::ordered_json{{"status", status.status}, {"message", status.message}};
}

void register_app_info_commands(host::CommandTable& table) {
  table.add("get_app_info", host::Runs::Inline, [](const host::Args&) {
    return host::reply_json(nlohmann::ordered_json(AppInfo::current()));
  });
  // The reply is a default-built UpdateStatus, so its text comes from the member initialisers and
  // nothing is looked up.
  table.add("check_for_updates", host::Runs::Inline, [](const host::Args&) {
    return host::reply_json(nlohmann::ordered_json(UpdateStatus{}));
  });
}

}  // namespace vorn::app
