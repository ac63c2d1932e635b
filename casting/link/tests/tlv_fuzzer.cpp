// TLV buffers are the bodies of a box's pairing replies.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "casting/link/tlv_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  tlv_box* box = tlv_box_parse_mv(data, static_cast<int32_t>(size));
  if (!box) return 0;
  uint8_t out[512];
  for (int32_t type = -1; type <= 12; ++type) {
    int32_t cap = sizeof out;
    (void)tlv_box_get_bytes_mv(box, type, out, &cap);
    int64_t wide;
    (void)tlv_box_get_longlong(box, type, &wide);
    tlv_box_destroy_mv(tlv_box_get_object(box, type));
  }
  tlv_box_destroy_mv(box);
  return 0;
}
