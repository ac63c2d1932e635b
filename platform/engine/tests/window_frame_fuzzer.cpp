// Window sizes as a host may send them: any bytes either give a size in
// range or none.
#include <cstddef>
#include <cstdint>

#include "platform/engine/window_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto window = engine::windowSizeFrom(data, size);
  if (window &&
      (window->width < 1 || window->height < 1 || window->width > 16384 || window->height > 16384))
    __builtin_trap();
  return 0;
}
