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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// A size no machine can allocate is answered by the allocation's failure,
// which the tests check, not by the sanitizer's report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#endif
