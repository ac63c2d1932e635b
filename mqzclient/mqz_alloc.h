// Allocations of the message bus that may fail without throwing: payload copies and the
// engine's parts. Tests make the next ones fail to reach the out-of-memory paths.
#ifndef MQZCLIENT_MQZ_ALLOC_H_
#define MQZCLIENT_MQZ_ALLOC_H_

#include <cstddef>
#include <new>
#include <utility>

namespace mqz_client {

// True when the next allocation is to fail (a test asked for it).
bool AllocationFails();
// malloc, or null when it fails or a test made it fail; free with free().
void* TryMalloc(size_t size);
// `new (std::nothrow) T`, or null when a test made it fail.
template <typename T, typename... Args>
T* TryNew(Args&&... args) {
  if (AllocationFails()) return nullptr;
  return new (std::nothrow) T(std::forward<Args>(args)...);
}
// After `skip` more allocations through these functions, the next `count` fail.
void FailAllocationsForTesting(int count, int skip = 0);

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_ALLOC_H_
