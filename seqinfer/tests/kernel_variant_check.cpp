// A run that forces a kernel variant (VELACORD_INT8_GEMM for the int8
// products, OPENBLAS_CORETYPE for the float ones) skips every test of the
// binary when this processor cannot run that variant: the library would fall
// back to one it can run, or stop on an illegal instruction, and the run would
// check nothing the plain run does not. A forced variant the library did not
// take fails the run instead, so a switch that stopped working shows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "seqinfer/kernels/chgemm.h"

extern "C" char* openblas_get_corename(void);

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Int8GemmVariant;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The OpenBLAS cores the tests force, and the instructions each one needs.
struct BlasCore {
  const char* name;
  bool (*supported)();
};
const BlasCore kBlasCores[] = {
    {"prescott", [] { return static_cast<bool>(__builtin_cpu_supports("sse3")); }},
    {"haswell",
     [] { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }},
    {"skylakex",
     [] {
       return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
              __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
     }},
};

class KernelVariantCheck : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* asked = std::getenv("VELACORD_INT8_GEMM"); asked != nullptr && *asked) {
      for (Int8GemmVariant v : {Int8GemmVariant::kSse41, Int8GemmVariant::kAvx2}) {
        if (std::strcmp(asked, zur_eredi::mobile::int8_gemm_variant_name(v)) == 0 &&
            !zur_eredi::mobile::int8_gemm_variant_supported(v))
          GTEST_SKIP() << "this processor cannot run the kernel variant " << asked;
      }
    }
    if (const char* asked = std::getenv("OPENBLAS_CORETYPE"); asked != nullptr && *asked) {
      const std::string want = lower(asked);
      for (const BlasCore& core : kBlasCores) {
        if (want != core.name) continue;
        if (!core.supported()) GTEST_SKIP() << "this processor cannot run the kernel variant " << asked;
        const std::string taken = lower(openblas_get_corename());
        ASSERT_EQ(taken, want) << "OpenBLAS did not take OPENBLAS_CORETYPE=" << asked;
      }
    }
  }
};

::testing::Environment* const kCheck = ::testing::AddGlobalTestEnvironment(new KernelVariantCheck);

}  // namespace
}  // namespace seqinfer_test
