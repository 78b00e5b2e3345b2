#pragma once
// The checked-in statistics-site pages and cache records of the ranked tests
// (tests/data/ranked): build-ahri-mid.html and its record build-ahri-mid.json,
// ranked-champions.html and a small tier cache ranked-champions.json.
#include <string>

#include "support/build_paths.h"
#include "support/files.h"

namespace vorn::testing {

inline std::string ranked_fixture(const char* name) {
  return read_text(source_dir() / "tests/data/ranked" / name);
}

}  // namespace vorn::testing
