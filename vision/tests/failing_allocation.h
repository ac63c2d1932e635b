// Makes one later non-throwing array allocation of the test binary fail, so
// that the face SDK's answers to a lack of memory can be seen. Under the
// address sanitizer an allocation too large for the machine returns null in
// this binary, as it does without the sanitizer.
#pragma once

#include <cstddef>

namespace qzface::testing {

// Of the later `new (std::nothrow) T[n]` of exactly `bytes` bytes on the
// calling thread, the nth (1 = the next one) returns null; nth 0 disarms.
void fail_nothrow_array_allocation(size_t bytes, int nth);

}  // namespace qzface::testing
