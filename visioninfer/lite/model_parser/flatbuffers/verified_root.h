#pragma once
// The root table of a FlatBuffers buffer that a view reads in place. The
// bytes come from a model file, so they pass the standard verifier first:
// depth 64, at most a million tables, alignment checked. The verifier checks
// alignment relative to the buffer's start, so the start itself must be
// aligned, as the engine's buffers are.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "flatbuffers/flatbuffers.h"
#include "visioninfer/lite/core/place.h"

namespace varsok::lite::fbs {

// Fails on null or short bytes, a misaligned start, a root offset that is not
// positive or lies outside, and any finding of the verifier.
template <typename Root>
const Root* VerifiedRoot(const void* data, size_t size) {
  Check(data != nullptr && size > 4);
  const auto* bytes = static_cast<const uint8_t*>(data);
  Check(reinterpret_cast<uintptr_t>(bytes) % alignof(int64_t) == 0);
  int32_t root = 0;
  std::memcpy(&root, bytes, sizeof root);
  Check(root > 0 && static_cast<uint64_t>(root) <= size - 1);
  flatbuffers::Verifier verifier(bytes, size, 64, 1000000, true);
  Check(verifier.VerifyBuffer<Root>(nullptr));
  return flatbuffers::GetRoot<Root>(bytes);
}

}  // namespace varsok::lite::fbs
