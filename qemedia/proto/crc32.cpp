#include "qemedia/proto/crc32.h"

#include <array>

namespace qemedia::proto {
namespace {

using Table = std::array<uint32_t, 256>;

Table makeTable() {
  Table table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

uint32_t crc32(const uint8_t* data, size_t length) {
  if (!data || length == 0) return 0;
  static const Table table = makeTable();  // built once, thread-safe
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace qemedia::proto
