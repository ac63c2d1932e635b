#include "qemedia/proto/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace qemedia::proto {

uint32_t crc32(const uint8_t* data, size_t length) {
  if (!data || length == 0) return 0;
  // zlib takes at most UINT_MAX bytes a call; its table code is several times faster than
  // a byte loop of our own.
  uLong c = ::crc32(0, Z_NULL, 0);
  while (length > 0) {
    const uInt step = static_cast<uInt>(std::min<size_t>(length, UINT_MAX));
    c = ::crc32(c, data, step);
    data += step;
    length -= step;
  }
  return static_cast<uint32_t>(c);
}

}  // namespace qemedia::proto
