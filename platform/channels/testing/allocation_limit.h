#pragma once
// Allocation failure on demand, for tests of code that must answer when memory
// runs out: while a ScopedAllocationLimit lives, every operator new asking for
// more than its bytes throws std::bad_alloc, as an exhausted heap would. The
// sanitizers' own allocator ends the process instead of throwing, so only this
// makes that path reachable in a sanitized test.
//
// A binary gets it by linking velacord_allocation_limit, an object library
// that replaces the global operator new and delete (malloc and free beneath).
#include <cstddef>

namespace channels::testing {

class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(size_t largestBytes);
  ~ScopedAllocationLimit();
  ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
  ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;

  // Allocations refused since this limit was set.
  size_t refused() const;

 private:
  size_t previous_;
  size_t refusedBefore_;
};

}  // namespace channels::testing
