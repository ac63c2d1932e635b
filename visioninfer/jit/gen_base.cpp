/*
 * Supplies generated-code objects with aligned storage, writes their code to numbered files, and
 * splits a width into groups of register-sized blocks.
 */
#include "visioninfer/jit/gen_base.h"

#include <cstdlib>
#include <fstream>
#include <new>

#include "visioninfer/jit/cpu_info.h"
#include "visioninfer/jit/engine_flags.h"

bool dump_jitcode = varsok::lite::jit::FlagFromEnvironment<bool>("dump_jitcode", false);

namespace varsok::lite::jit {
namespace {

int dump_counter = 0;

}  // namespace

void GenBase::dumpCode(const unsigned char* code) const {
  if (code == nullptr) return;
  const std::string name =
      "varsok_jitcode_" + CodeName() + "." + std::to_string(dump_counter) + ".bin";
  // Counted before the file is opened, so a failed dump still uses up its number.
  ++dump_counter;
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  if (!file) return;
  file.write(reinterpret_cast<const char*>(code), static_cast<std::streamsize>(CodeSize()));
}

// Aligns each object to 32 bytes; posix_memalign storage must go back through free, as the
// matching delete does.
void* GenBase::operator new(size_t size) {
  void* p = nullptr;
  if (posix_memalign(&p, 32, size) != 0 || p == nullptr) throw std::bad_alloc();
  return p;
}

void GenBase::operator delete(void* p) { std::free(p); }

std::vector<int> packed_groups(int n, int, int* block_out, int* rest_out) {
  const bool wide = x86::MayIUse(x86::isa_avx512f);
  const int block = wide ? 16 : 8;
  const int budget = wide ? 30 : 14;
  // Rounds up to whole blocks. For n = 250 with blocks of 8 this is 256, or 32 blocks, giving
  // groups 14, 14 and 4 and a rest of 2.
  const int aligned = n % block == 0 ? n : (n / block + 1) * block;
  const int blocks = aligned / block;
  std::vector<int> groups(static_cast<size_t>(blocks / budget), budget);
  if (blocks % budget != 0) groups.push_back(blocks % budget);
  if (block_out != nullptr) *block_out = block;
  if (rest_out != nullptr) *rest_out = n % block;
  return groups;
}

}  // namespace varsok::lite::jit
