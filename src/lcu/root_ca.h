#pragma once
// The League client's published root certificate, the only root trusted for
// its local interface. VORN_LCU_ROOT_CA names a PEM file to trust instead
// (the tests point it at their own root).
#include <expected>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::lcu::client {

inline constexpr const char* kRootCaEnv = "VORN_LCU_ROOT_CA";

// The PEM text built into the program (a copy of resources/lcu-root-ca.pem).
std::string_view embedded_root_ca();

// The PEM text to trust: the file named by VORN_LCU_ROOT_CA when set, else the
// built-in one. Fails when the named file cannot be read.
Result<std::string> trusted_root_ca();

}  // namespace vorn::lcu::client
