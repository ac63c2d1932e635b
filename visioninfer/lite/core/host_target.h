#pragma once
// Where a tensor's bytes are. The host reads a block on a host target
// directly; a device's block (an OpenCL buffer or image) is a handle, and
// read as host memory it would be read past its end.

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite {

// x86 and ARM blocks are host memory too.
inline bool IsHostTarget(TargetType target) {
  return target == TargetType::kHost || target == TargetType::kX86 || target == TargetType::kARM;
}

// True when both the tensor and its block are on a host target, so that its
// data pointer points at the elements and its next allocation stays on the host.
inline bool IsHostResident(const TensorLite& t) {
  return IsHostTarget(t.target()) && IsHostTarget(t.buffer()->target());
}

}  // namespace varsok::lite
