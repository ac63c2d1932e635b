#pragma once
// Host scratch memory, one per thread. Kernels of a thread share it; the
// cursor goes back to 0 before every kernel run.

#include <cstddef>

#include "visioninfer/lite/core/memory.h"

namespace varsok::lite {

class WorkSpace {
 public:
  // The calling thread's workspace, created on first use.
  static WorkSpace& Global_Host();

  // `size` bytes past the cursor; earlier hand-outs of this run stay valid
  // only until the block has to grow.
  void* GetStorage(size_t size);
  void AllocReset() { cursor_ = 0; }
  size_t cursor() const { return cursor_; }

 private:
  TargetType target_{TargetType::kHost};
  Buffer buffer_;
  size_t cursor_{0};
};

}  // namespace varsok::lite
