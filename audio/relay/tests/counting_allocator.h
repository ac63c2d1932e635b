#pragma once
// Counts heap allocations made by the calling thread while counting is on.
// The operators and malloc of the test binary are replaced, or under
// AddressSanitizer its allocation hook is used (counting_allocator.cpp), so
// the loaded plug-in's allocations count too.
#include <cstddef>

namespace relay_test {
void beginCountingAllocations();
// The number of allocations since beginCountingAllocations on this thread.
size_t endCountingAllocations();
}  // namespace relay_test
