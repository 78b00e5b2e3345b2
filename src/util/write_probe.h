#pragma once
// Whether a folder takes a new file now: for a failure's text to say "cannot
// be written" where that is the cause, rather than what the first writer
// happened to be (a lock, a database's journal).
#include <expected>
#include <filesystem>

namespace vorn::util {

// Makes a file of this call's own in `dir` (exclusive, 0600) and removes it
// again; the errno of the making where the folder refuses it (EACCES, EROFS,
// ENOSPC, EDQUOT, ...).
std::expected<void, int> try_write_in(const std::filesystem::path& dir);

}  // namespace vorn::util
