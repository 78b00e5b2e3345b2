#pragma once
// The statistics site's key of a champion (a-z and 0-9, 1 to 40 characters):
// the given key when it is valid, else the alias in the cached champion
// summary, else the alias the League client reports. Every failure is one text.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/state.h"
#include "util/result.h"

namespace vorn::lcu::ranked_rift {

inline constexpr std::string_view kChampionUnknown =
    "暂时无法识别当前英雄，请等待英雄资料加载后重试";

// The loadouts' rule, one implementation: safe as a file name and a path segment.
Result<std::string> normalize_champion_key(std::string_view text);

// The file as UTF-8 text parsed as JSON, or the file system's or parser's text.
Result<nlohmann::json> read_json_file(const std::filesystem::path& path);

std::optional<std::string> alias_from_summary(const nlohmann::json& document,
                                              std::int64_t champion_id);

// `data_dir` holds "champion-summary-zh_cn.json"; the League client is asked
// only when the given key and the summary give none.
Result<std::string> resolve_champion_key(const std::filesystem::path& data_dir,
                                         const state::LcuState& lcu, std::int64_t champion_id,
                                         std::optional<std::string_view> given_key);

}  // namespace vorn::lcu::ranked_rift
