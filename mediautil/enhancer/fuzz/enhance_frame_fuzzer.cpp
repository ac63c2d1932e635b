// Frames of every size and format the host may hand over: refused or
// sharpened within the buffers of those sizes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "mediautil/enhancer/enhance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static void* processor = ocu_velacord_enhance_init("");
  const int format = static_cast<int8_t>(data[0]) % 6;
  const int count = data[1] % 3;
  const int rows = static_cast<int8_t>(data[2]) % 70, cols = static_cast<int8_t>(data[3]) % 70;
  const size_t n = rows > 0 && cols > 0 ? static_cast<size_t>(rows) * cols : 0;
  // Buffers of exactly the sizes the record gives, filled from the bytes.
  std::vector<uint8_t> a(n * 3 + 1), b(n / 4 + 1), c(n / 4 + 1), oa(a.size()), ob(b.size()),
      oc(c.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = data[4 + i % (size - 4)];
  EnhanceFrame in{}, out{};
  if (format == 0) {
    in.head.bgr = {a.data(), rows, cols};
    out.head.bgr.data = oa.data();
  } else if (format == 1) {
    in.head.i420 = {a.data(), b.data(), c.data(), rows, cols};
    out.head.i420 = {oa.data(), ob.data(), oc.data(), 0, 0};
  } else {
    in.luma = {a.data(), b.data(), c.data(), rows, cols};
    const bool shared = data[1] & 4;
    out.luma = {oa.data(), shared ? b.data() : ob.data(), shared ? c.data() : oc.data(), 0, 0};
  }
  const int r = ocu_velacord_enhance_process_frame_ptr(processor, &in, count, format, &out);
  if (r != 0 && r != -1 && r != -2) __builtin_trap();
  return 0;
}
