#include "mqzclient/mqz_alloc.h"

#include <atomic>
#include <cstdlib>

namespace mqz_client {
namespace {

std::atomic<int> failures{0};

}  // namespace

bool AllocationFails() {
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

void FailAllocationsForTesting(int count) { failures.store(count); }

}  // namespace mqz_client
