#include "platform/channels/testing/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: no limit.
std::atomic<size_t> gLargest{0};
std::atomic<size_t> gRefused{0};

void* allocate(size_t size) noexcept {
  const size_t largest = gLargest.load(std::memory_order_relaxed);
  if (largest != 0 && size > largest) {
    gRefused.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  // operator new(0) must still give a distinct pointer.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(size_t size) {
  void* p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace channels::testing {

ScopedAllocationLimit::ScopedAllocationLimit(size_t largestBytes)
    : previous_(gLargest.exchange(largestBytes)), refusedBefore_(gRefused.load()) {}

ScopedAllocationLimit::~ScopedAllocationLimit() { gLargest.store(previous_); }

size_t ScopedAllocationLimit::refused() const { return gRefused.load() - refusedBefore_; }

}  // namespace channels::testing

// Every plain and nothrow form, so that what one of them allocated any delete
// may free. The aligned forms stay the runtime's, with their own deletes.
void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
