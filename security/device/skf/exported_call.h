#ifndef SECURITY_DEVICE_SKF_EXPORTED_CALL_H_
#define SECURITY_DEVICE_SKF_EXPORTED_CALL_H_

// Every exported function runs its work through exportedCall: no exception crosses the C
// interface, and work that memory cannot hold answers -1, the code of a failed allocation.

#include <new>
#include <stdexcept>

#include "security/qzca_codes.h"

namespace qzca {

template <typename Work>
int exportedCall(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return static_cast<int>(QZCA_FAIL_MINUS_ONE);
  } catch (const std::length_error&) {
    // A size past what a container can hold.
    return static_cast<int>(QZCA_FAIL_MINUS_ONE);
  }
}

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_EXPORTED_CALL_H_
