#pragma once
// SipHash-1-3 (one compression round, three finalization rounds), the keyed
// 64-bit hash used for the session and champion-select fingerprints.
#include <cstdint>
#include <string_view>

namespace vorn::util {

// Incremental SipHash with `C` compression and `D` finalization rounds.
template <int C, int D>
class SipHasher {
 public:
  explicit SipHasher(std::uint64_t k0 = 0, std::uint64_t k1 = 0);
  void write(std::string_view bytes);
  void write_u8(std::uint8_t b);
  void write_u64_le(std::uint64_t v);
  std::uint64_t finish() const;

 private:
  void absorb(std::uint64_t m);
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // pending bytes, little-endian
  unsigned tail_len_ = 0;
  std::uint64_t length_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);
std::uint64_t siphash24(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

extern template class SipHasher<1, 3>;
extern template class SipHasher<2, 4>;

}  // namespace vorn::util
