/*
 * Derives allocation and chunk limits in bytes from the physical memory and from flags read out of
 * the environment at load time. The public functions fetch the total and pass it with the current
 * flags to the plain arithmetic in sizes, while the minimum chunks are fixed. If the memory query
 * fails, the total is 0 and so are the limits computed from it.
 */
#include "visioninfer/jit/cpu_info.h"

#include <unistd.h>

#include <algorithm>

#include "visioninfer/jit/engine_flags.h"

using varsok::lite::jit::FlagFromEnvironment;

double fraction_of_cpu_memory_to_use =
    FlagFromEnvironment<double>("fraction_of_cpu_memory_to_use", 1.0);
int64_t initial_cpu_memory_in_mb = FlagFromEnvironment<int64_t>("initial_cpu_memory_in_mb", 500);
double fraction_of_cuda_pinned_memory_to_use =
    FlagFromEnvironment<double>("fraction_of_cuda_pinned_memory_to_use", 0.5);
bool use_pinned_memory = FlagFromEnvironment<bool>("use_pinned_memory", true);

namespace varsok::lite::x86 {

bool MayIUse(cpu_isa_t isa) { return isa == isa_generic; }

uint64_t CpuTotalPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  // sysconf returns -1 on failure, which the unsigned casts would turn into an enormous size.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

namespace sizes {

uint64_t MaxAlloc(uint64_t total, double fraction) {
  return static_cast<uint64_t>(fraction * static_cast<double>(total));
}

uint64_t MaxChunk(uint64_t total, double fraction, int64_t initial_mb) {
  // Shifting by 20 turns mebibytes into bytes. With 16 GiB, fraction 1.0 and 500 here, 500 MiB
  // beats the 512 MiB share; with 8 GiB the share of 256 MiB wins.
  const uint64_t initial = static_cast<uint64_t>(initial_mb) << 20;
  return std::min(initial, MaxAlloc(total, fraction) / 32);
}

uint64_t PinnedMaxChunk(uint64_t total, double fraction) { return MaxAlloc(total, fraction) / 256; }

}  // namespace sizes

uint64_t CpuMaxAllocSize() {
  return sizes::MaxAlloc(CpuTotalPhysicalMemory(), fraction_of_cpu_memory_to_use);
}

uint64_t CpuMinChunkSize() { return 4096; }

uint64_t CpuMaxChunkSize() {
  return sizes::MaxChunk(CpuTotalPhysicalMemory(), fraction_of_cpu_memory_to_use,
                         initial_cpu_memory_in_mb);
}

uint64_t CUDAPinnedMaxAllocSize() {
  return sizes::MaxAlloc(CpuTotalPhysicalMemory(), fraction_of_cuda_pinned_memory_to_use);
}

uint64_t CUDAPinnedMinChunkSize() { return 65536; }

uint64_t CUDAPinnedMaxChunkSize() {
  return sizes::PinnedMaxChunk(CpuTotalPhysicalMemory(), fraction_of_cuda_pinned_memory_to_use);
}

}  // namespace varsok::lite::x86
