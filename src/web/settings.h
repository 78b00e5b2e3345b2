#pragma once
// The address settings of the outside web sources (statistics site, its image
// host, game-data mirror, content server), read from the environment.
//
// Plain http is for tests against local fake servers only: it is admitted,
// for addresses, redirects and settings alike, when VORN_WEB_ALLOW_HTTP=1.
#include <optional>
#include <string>

#include "util/result.h"

namespace vorn::web {

bool allow_http();  // VORN_WEB_ALLOW_HTTP=1

// A base-address setting from the environment: scheme https (http only under allow_http()),
// host, optional port; no path, query, fragment or user info; a trailing "/" dropped.
// nullopt default and unset variable -> error "<NAME> not set"; invalid -> error text naming the
// variable.
Result<std::string> base_url_setting(const char* env_name,
                                     std::optional<std::string> default_value = std::nullopt);

// A page-address setting from the environment: a base address as above followed
// by an optional path; no query, fragment or user info. Given back as written.
// Unset or empty -> "<NAME> not set"; invalid -> an error text naming the variable.
Result<std::string> page_url_setting(const char* env_name);

}  // namespace vorn::web
