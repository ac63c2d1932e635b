/*
 * Serves scratch requests from one growing block per thread by advancing a cursor.
 */
#include "visioninfer/lite/core/workspace.h"

#include <limits>

namespace varsok::lite {

WorkSpace& WorkSpace::Global_Host() {
  thread_local WorkSpace workspace;
  return workspace;
}

void* WorkSpace::GetStorage(size_t size) {
  // Keeps cursor_ + size from wrapping round to a small number.
  Check(size <= std::numeric_limits<size_t>::max() - cursor_);
  buffer_.ResetLazy(target_, cursor_ + size);
  void* storage = static_cast<char*>(buffer_.data()) + cursor_;
  cursor_ += size;
  return storage;
}

}  // namespace varsok::lite
