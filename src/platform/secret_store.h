#pragma once
// The protected form of a secret kept at rest in a settings file (the practice
// lobby's password in config.json).
//
// A protected value is "vorn-protected:" + backend + ":" + Base64 of
// nonce (12 bytes) | AES-256-GCM ciphertext | tag (16 bytes). The 32-byte key is
// random per user and kept either in the Secret Service ("keyring", when one
// answers on the session bus) or in the key file "secret.key" (mode 0600) of the
// data folder ("file"). A stored text without the marker is a legacy plain value.
// A key file that is not a regular file of 32 bytes, owned by this user and closed
// to the group and others, is never used: unprotecting and protecting then fail
// with a text that names the fault, never the key.
//
// VORN_SECRET_BACKEND=file or =keyring chooses the backend for new values; without
// it the keyring is used when the session bus has a Secret Service, else the file.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorn::platform::secret_store {

inline constexpr std::string_view kProtectedMarker = "vorn-protected:";
inline constexpr const char* kKeyFileName = "secret.key";

bool is_protected(std::string_view stored);

// The protected form of `plain`; the empty text stays empty.
Result<std::string> protect(const std::filesystem::path& data_dir, std::string_view plain);

// The plain text of a protected value (a value without the marker is returned as
// it is). Fails when the key is gone or the value was altered.
Result<std::string> unprotect(const std::filesystem::path& data_dir, std::string_view stored);

}  // namespace vorn::platform::secret_store
