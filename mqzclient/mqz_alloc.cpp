#include "mqzclient/mqz_alloc.h"

#include <atomic>
#include <cstdlib>

namespace mqz_client {
namespace {

std::atomic<int> failures{0};
std::atomic<int> skips{0};

}  // namespace

bool AllocationFails() {
  int skip = skips.load(std::memory_order_relaxed);
  while (skip > 0) {
    if (skips.compare_exchange_weak(skip, skip - 1)) return false;
  }
  int left = failures.load(std::memory_order_relaxed);
  while (left > 0) {
    if (failures.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

void* TryMalloc(size_t size) {
  if (AllocationFails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void FailAllocationsForTesting(int count, int skip) {
  skips.store(skip);
  failures.store(count);
}

}  // namespace mqz_client
