#pragma once
// The layer for kernels whose machine code is generated at run time: the
// code's base class, its creators, and the planning of register groups. No
// creator exists yet, so the layer never yields a kernel; it keeps its place
// in the lookup order for a code generator to plug into.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/jit/kernel_base.h"

extern bool dump_jitcode;

namespace varsok::lite::jit {

class GenBase : public Kernel {
 public:
  const char* ImplType() const override { return "JitCode"; }
  virtual std::string CodeName() const = 0;
  virtual size_t CodeSize() const = 0;
  virtual const unsigned char* CodeStart() const = 0;

  // Writes CodeSize() bytes from `code` to "varsok_jitcode_" + name + "." +
  // counter + ".bin" in the current directory; nothing is reported when the
  // file cannot be written.
  void dumpCode(const unsigned char* code) const;

  // Aligned to 32 bytes, released with free.
  static void* operator new(size_t size);
  static void operator delete(void* p);
};

class GenCreator {
 public:
  virtual ~GenCreator() = default;
};

template <typename Attr>
class JitCodeCreator : public GenCreator {
 public:
  virtual bool CanCreate(const Attr& attr) const = 0;
  virtual size_t CodeSize(const Attr& attr) const = 0;
  virtual std::unique_ptr<GenBase> CreateCode(const Attr& attr) const = 0;
};

// How n floats spread over vector registers: groups of at most the register
// budget, in blocks of the vector width.
std::vector<int> packed_groups(int n, int k, int* block_out = nullptr, int* rest_out = nullptr);

}  // namespace varsok::lite::jit
