#include "util/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::util {
namespace {

std::string counting_bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// The reference implementation's vectors: key 00 01 .. 0f, message 00 01 .. (len-1).
TEST(SipHash, Reference24Vectors) {
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  struct Case {
    std::size_t len;
    std::uint64_t want;
  };
  const Case cases[] = {{0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL},
                        {7, 0xab0200f58b01d137ULL},  {8, 0x93f5f5799a932462ULL},
                        {15, 0xa129ca6149be45e5ULL}, {16, 0x3f2acc7f57c29bdbULL},
                        {63, 0x958a324ceb064572ULL}};
  for (const auto& c : cases) EXPECT_EQ(siphash24(counting_bytes(c.len), k0, k1), c.want) << c.len;
}

// SipHash-1-3 of the reference implementation, both keys zero, message 00 01 .. (len-1).
TEST(SipHash, Reference13VectorsZeroKey) {
  struct Case {
    std::size_t len;
    std::uint64_t want;
  };
  const Case cases[] = {{0, 0xd1fba762150c532cULL},  {1, 0x68a914128e01e473ULL},
                        {2, 0x010bac45c41e3669ULL},  {3, 0x4d4c9a4a8ef6e0adULL},
                        {7, 0x2f098ab0c751325aULL},  {8, 0xead411e67ebe2eeaULL},
                        {9, 0x75927f9d95124362ULL},  {15, 0xf30eb725bb91c9eaULL},
                        {16, 0x8972188433a5c5b7ULL}, {19, 0x091f4a3329f87d19ULL}};
  for (const auto& c : cases) EXPECT_EQ(siphash13(counting_bytes(c.len)), c.want) << c.len;
}

TEST(SipHash, IncrementalWritesEqualOneShot) {
  std::string bytes = counting_bytes(23) + "\xFF";
  SipHasher13 h;
  h.write(bytes.substr(0, 5));
  h.write(bytes.substr(5, 11));
  h.write(bytes.substr(16, 7));
  h.write_u8(0xFF);
  EXPECT_EQ(h.finish(), siphash13(bytes));
  SipHasher13 le;
  le.write_u64_le(0x0706050403020100ULL);
  EXPECT_EQ(le.finish(), siphash13(counting_bytes(8)));
}

}  // namespace
}  // namespace vorn::util
