#include "vision/tests/failing_allocation.h"

#include <new>

namespace {
thread_local size_t tBytes = 0;
thread_local int tCountdown = 0;
}  // namespace

namespace qzface::testing {
void fail_nothrow_array_allocation(size_t bytes, int nth) {
  tBytes = bytes;
  tCountdown = nth;
}
}  // namespace qzface::testing

// The memory comes from the throwing form, as the library's own non-throwing
// form does, so that delete[] and the sanitizers see the kind they expect.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (tCountdown > 0 && size == tBytes && --tCountdown == 0) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
