#pragma once
// Which instruction-set levels the x86 side may use, and how large memory
// allocations and their chunks may be.

#include <cstdint>

extern double fraction_of_cpu_memory_to_use;
extern int64_t initial_cpu_memory_in_mb;
extern double fraction_of_cuda_pinned_memory_to_use;
extern bool use_pinned_memory;

namespace varsok::lite::x86 {

enum cpu_isa_t : int32_t {
  isa_generic = 0,
  isa_avx = 2,
  isa_avx512f = 4,
};

// No processor detection: only the generic level is ever used, so kernels
// that ask for more decline and the lookup moves on.
bool MayIUse(cpu_isa_t isa);

// Each queries the machine afresh and reads the flags as they are now.
uint64_t CpuTotalPhysicalMemory();
uint64_t CpuMaxAllocSize();
uint64_t CpuMinChunkSize();
uint64_t CpuMaxChunkSize();
uint64_t CUDAPinnedMaxAllocSize();
uint64_t CUDAPinnedMinChunkSize();
uint64_t CUDAPinnedMaxChunkSize();

// The same sizes for a given total memory, so that they can be checked
// on any machine.
namespace sizes {
uint64_t MaxAlloc(uint64_t total, double fraction);
uint64_t MaxChunk(uint64_t total, double fraction, int64_t initial_mb);
uint64_t PinnedMaxChunk(uint64_t total, double fraction);
}  // namespace sizes

}  // namespace varsok::lite::x86
