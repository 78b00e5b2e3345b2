/*
 * Checks which asset paths resolve to a file in the image folder and how a Range header becomes a
 * span of bytes. The path tests build a real temporary tree with files and symbolic links,
 * percent-encode each path and expect either the resolved file or a refusal. The range test needs
 * no files and runs from a table of headers and sizes.
 */
#include "app/asset_scope.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_app.h"

namespace vorn::app {
namespace {

namespace fs = std::filesystem;

// Encodes byte by byte, "/" included: 0x2F has the high half 2 and the low half 15, giving "%2F".
// The unsigned type keeps bytes from 0x80 up valid for isalnum and as indexes into the digits.
std::string encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

struct Layout {
  // Must stay the first member: the paths below are initialised from it in declaration order.
  testing::TempDir dir;
  fs::path cache = dir.path() / "cache";
  fs::path data = dir.path() / "data";
  fs::path root = asset_scope_root(cache);

  Layout() {
    // Makes the missing parent folders as well. The write of beside.png relies on this to have
    // created the cache folder, which nothing else here creates.
    fs::create_directories(root / "champion");
    fs::create_directories(data);
    write(root / "champion" / "103.png");
    write(data / "config.json");
    write(cache / "beside.png");
    // Both links sit inside the folder by name, and only their targets differ. Comparing path text
    // alone could not tell them apart.
    fs::create_symlink(data / "config.json", root / "champion" / "out.png");
    fs::create_symlink(root / "champion" / "103.png", root / "inside.png");
  }
  static void write(const fs::path& p) { std::ofstream(p) << "x"; }
};

TEST(AssetScope, OnlyRegularFilesBelowTheImageFolder) {
  Layout l;
  const std::string refused(kAssetRefusedPrefix);
  // The expected value is resolved too, since the temporary folder may itself lie behind a
  // symbolic link. The case of the inner link expects this same target, not the link's own path.
  auto in_root = fs::canonical(l.root / "champion" / "103.png");
  struct Case {
    const char* name;
    std::string path;              // decoded; encoded before the call
    std::optional<fs::path> want;  // nullopt: refused
  } cases[] = {
      {"cached image", (l.root / "champion" / "103.png").string(), in_root},
      {"dot segments inside", (l.root / "champion" / "." / ".." / "champion" / "103.png").string(),
       in_root},
      {"link that stays inside", (l.root / "inside.png").string(), in_root},
      {"data folder", (l.data / "config.json").string(), std::nullopt},
      {"dot-dot escape", (l.root / ".." / ".." / "data" / "config.json").string(), std::nullopt},
      {"beside the folder", (l.cache / "beside.png").string(), std::nullopt},
      {"link out of the folder", (l.root / "champion" / "out.png").string(), std::nullopt},
      {"the folder itself", l.root.string(), std::nullopt},
      {"a sub-folder", (l.root / "champion").string(), std::nullopt},
      {"missing file", (l.root / "champion" / "1.png").string(), std::nullopt},
      {"relative path", "champion/103.png", std::nullopt},
      {"prefix trick", l.root.string() + "-evil/x.png", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = resolve_asset_path(encode(c.path), l.root);
    if (c.want) {
      ASSERT_TRUE(got) << c.name << ": " << got.error();
      EXPECT_EQ(*got, *c.want) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      // The refusal quotes the decoded path, so the comparison uses c.path and not its encoded
      // form.
      EXPECT_EQ(got.error(), refused + c.path) << c.name;
    }
  }
}

// Only the start of the refusal is checked here. In the nul case the decoded text up to the zero
// byte names an existing image, so code that stopped there, as C strings do, would wrongly find a
// file.
TEST(AssetScope, MalformedAddressesAreRefused) {
  Layout l;
  struct Case {
    const char* name;
    std::string encoded;
  } cases[] = {
      {"bad escape", "%zz"},
      {"empty", ""},
      {"nul byte", encode((l.root / "champion").string()) + "%2F103.png%00.txt"},
  };
  for (const auto& c : cases) {
    auto got = resolve_asset_path(c.encoded, l.root);
    ASSERT_FALSE(got) << c.name;
    EXPECT_TRUE(got.error().starts_with(kAssetRefusedPrefix)) << c.name;
  }
  // No image folder yet: nothing is served.
  testing::TempDir empty;
  // The image folder was never created under this directory, so resolving has to end in a refusal
  // and not in an exception.
  EXPECT_FALSE(resolve_asset_path(encode((empty.path() / "x.png").string()),
                                  asset_scope_root(empty.path())));
}

// Both ends of a range are inclusive. With 100 bytes, "bytes=-10" starts at 100 - 10 = 90 and ends
// at 99, and an end of 500 is cut to 99. A start of 100 is one past the last byte and so
// unsatisfiable, while headers that are malformed, reversed or list several ranges give the whole
// file.
TEST(ByteRanges, SingleRangesOfTheBytesUnit) {
  using S = RangeStatus;
  struct Case {
    const char* name;
    std::optional<std::string_view> header;
    std::uint64_t size;
    RangeStatus status;
    ByteRange want;
  } cases[] = {
      {"no header", std::nullopt, 100, S::Whole, {}},
      {"first bytes", "bytes=0-7", 100, S::Partial, {0, 7}},
      {"open end", "bytes=90-", 100, S::Partial, {90, 99}},
      {"end past the size", "bytes=50-500", 100, S::Partial, {50, 99}},
      {"suffix", "bytes=-10", 100, S::Partial, {90, 99}},
      {"suffix longer than file", "bytes=-500", 100, S::Partial, {0, 99}},
      {"start past the end", "bytes=100-", 100, S::Unsatisfiable, {}},
      {"zero suffix", "bytes=-0", 100, S::Unsatisfiable, {}},
      {"other unit", "items=0-1", 100, S::Whole, {}},
      {"several ranges", "bytes=0-1,5-6", 100, S::Whole, {}},
      {"reversed", "bytes=9-3", 100, S::Whole, {}},
      {"garbage", "bytes=a-b", 100, S::Whole, {}},
  };
  for (const auto& c : cases) {
    auto got = choose_byte_range(c.header, c.size);
    EXPECT_EQ(got.status, c.status) << c.name;
    // For the other statuses the table holds only an empty placeholder, so the range is not
    // compared.
    if (c.status == S::Partial) {
      EXPECT_EQ(got.range.first, c.want.first) << c.name;
      EXPECT_EQ(got.range.last, c.want.last) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorn::app
