/*
 * Settles which thread creates a shared object: the one that swaps the state word from 0 to 1
 * creates it, and the others yield until the address replaces the 1.
 */
#include "quic/base/lazy_instance.h"

#include "quic/base/platform_thread.h"

namespace base {
namespace internal {

bool NeedsLazyInstance(std::atomic<uintptr_t>* state) {
  uintptr_t expected = 0;
  if (state->compare_exchange_strong(expected, kLazyInstanceStateCreating,
                                     std::memory_order_acq_rel)) {
    return true;
  }
  while (state->load(std::memory_order_acquire) == kLazyInstanceStateCreating) {
    PlatformThread::YieldCurrentThread();
  }
  return false;
}

void CompleteLazyInstance(std::atomic<uintptr_t>* state, uintptr_t new_instance) {
  // Release pairs with the acquire loads in the waiting loops, so a thread that sees the address
  // also sees the finished object.
  state->store(new_instance, std::memory_order_release);
}

uintptr_t WaitForInstance(std::atomic<uintptr_t>* state) {
  uintptr_t value;
  while ((value = state->load(std::memory_order_acquire)) == kLazyInstanceStateCreating) {
    PlatformThread::YieldCurrentThread();
  }
  return value;
}

}  // namespace internal
}  // namespace base
