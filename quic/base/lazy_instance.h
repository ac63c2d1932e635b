// Lock-free create-once protocol for process-wide objects: a state word is 0
// (not created), 1 (being created) or the address of the finished instance.
#ifndef QUIC_BASE_LAZY_INSTANCE_H_
#define QUIC_BASE_LAZY_INSTANCE_H_

#include <atomic>
#include <cstdint>

namespace base {
namespace internal {

constexpr uintptr_t kLazyInstanceStateCreating = 1;

// True when the caller won the race and must create the instance and call
// CompleteLazyInstance; false once the word holds the finished instance.
bool NeedsLazyInstance(std::atomic<uintptr_t>* state);
// Publishes the instance. Instances are never destroyed.
void CompleteLazyInstance(std::atomic<uintptr_t>* state, uintptr_t new_instance);
// Waits while the word reads "being created" and returns it.
uintptr_t WaitForInstance(std::atomic<uintptr_t>* state);

}  // namespace internal

// A heap singleton created on first use and never freed.
template <typename T>
T* GetOrCreateLazyPointer(std::atomic<uintptr_t>* state) {
  uintptr_t value = state->load(std::memory_order_acquire);
  if (value > internal::kLazyInstanceStateCreating) return reinterpret_cast<T*>(value);
  uintptr_t expected = 0;
  if (state->compare_exchange_strong(expected, internal::kLazyInstanceStateCreating,
                                     std::memory_order_acq_rel)) {
    T* instance = new T();
    state->store(reinterpret_cast<uintptr_t>(instance), std::memory_order_release);
    return instance;
  }
  return reinterpret_cast<T*>(internal::WaitForInstance(state));
}

}  // namespace base

#endif  // QUIC_BASE_LAZY_INSTANCE_H_
