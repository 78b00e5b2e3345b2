#include "shell/bundle.h"

#include <brotli/decode.h>

#include <algorithm>

namespace vorn::shell::bundle {

const Entry* find(std::string_view key) {
  const Entry* end = kEntries + kEntryCount;
  const Entry* it = std::lower_bound(kEntries, end, key,
                                     [](const Entry& e, std::string_view k) { return e.key < k; });
  return it != end && it->key == key ? it : nullptr;
}

std::span<const std::string_view> script_hashes() {
  return {kScriptHashes, kScriptHashCount};
}

std::optional<std::string> decode(const Entry& entry) {
  std::string out(entry.decoded_size, '\0');
  std::size_t out_size = out.size();
  auto rc = BrotliDecoderDecompress(entry.size, entry.data, &out_size,
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != entry.decoded_size) return std::nullopt;
  return out;
}

}  // namespace vorn::shell::bundle
