#pragma once
// The keys of the x86 kernel library: the 64-bit key of an attribute, under
// which choices are cached, and the pool key of a kernel type and place.

#include <cstddef>
#include <cstdint>

#include "visioninfer/jit/kernel_base.h"

namespace varsok::lite::jit {

template <typename Attr>
int64_t JitCodeKey(const Attr& attr);

// The only place of execution; it carries no data.
struct CPUPlace {
  static constexpr int kCode = 1;
};

struct KernelKey {
  KernelType type;
  CPUPlace place;
  KernelKey(KernelType t, CPUPlace p) : type(t), place(p) {}
  size_t hash() const { return static_cast<size_t>(type) * 256 + CPUPlace::kCode; }
  bool operator==(const KernelKey& o) const { return type == o.type; }
  struct Hash {
    size_t operator()(const KernelKey& k) const { return k.hash(); }
  };
};

}  // namespace varsok::lite::jit
