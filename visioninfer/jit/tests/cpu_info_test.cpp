// Instruction-set levels, the memory sizes derived from a machine's memory
// and the flags, and how flag texts convert.
#include "visioninfer/jit/cpu_info.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "visioninfer/jit/engine_flags.h"

namespace varsok::lite::x86 {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(CpuInfoTest, OnlyTheGenericLevel) {
  EXPECT_TRUE(MayIUse(isa_generic));
  EXPECT_FALSE(MayIUse(isa_avx));
  EXPECT_FALSE(MayIUse(isa_avx512f));
}

TEST(CpuInfoTest, SizesForAGivenMemory) {
  // The fraction is applied to the whole memory and the limit is given in bytes: all of 16 GiB is
  // 17179869184.
  EXPECT_EQ(sizes::MaxAlloc(16 * kGiB, 1.0), 17179869184u);
  EXPECT_EQ(sizes::MaxChunk(16 * kGiB, 1.0, 500), 524288000u) << "500 MiB below 16 GiB / 32";
  EXPECT_EQ(sizes::MaxAlloc(16 * kGiB, 0.5), 8589934592u);
  // Half of 16 GiB is 8 GiB, and the expected 32 MiB is 1/256 of that, a much smaller share than
  // the 1/32 behind MaxChunk.
  EXPECT_EQ(sizes::PinnedMaxChunk(16 * kGiB, 0.5), 33554432u);
  EXPECT_EQ(sizes::MaxChunk(8 * kGiB, 1.0, 500), 268435456u) << "8 GiB / 32 below 500 MiB";
  EXPECT_EQ(sizes::MaxAlloc(16 * kGiB, 0.25), 4294967296u);
  // The fraction comes before the division: a quarter of 16 GiB is 4 GiB, and 4 GiB / 32 = 128
  // MiB, which is below the 500 MiB limit.
  EXPECT_EQ(sizes::MaxChunk(16 * kGiB, 0.25, 500), 134217728u);
  EXPECT_EQ(sizes::MaxChunk(16 * kGiB, 1.0, 0), 0u);
  // A failed query gives 0 everywhere.
  EXPECT_EQ(sizes::MaxChunk(0, 1.0, 500), 0u);
  // Fractions truncate toward zero.
  EXPECT_EQ(sizes::MaxAlloc(3, 0.5), 1u);
}

TEST(CpuInfoTest, TheMachinesSizesFollowTheFlags) {
  const uint64_t total = CpuTotalPhysicalMemory();
  // With a total of 0 the comparisons below could hold as 0 == 0 and prove nothing, so the test
  // stops here.
  ASSERT_GT(total, 0u);
  EXPECT_EQ(CpuMaxAllocSize(), sizes::MaxAlloc(total, fraction_of_cpu_memory_to_use));
  EXPECT_EQ(CpuMinChunkSize(), 4096u);
  EXPECT_EQ(CUDAPinnedMinChunkSize(), 65536u);
  EXPECT_EQ(CUDAPinnedMaxAllocSize(), sizes::MaxAlloc(total, 0.5));
  EXPECT_EQ(CUDAPinnedMaxChunkSize(), sizes::PinnedMaxChunk(total, 0.5));
  // The defaults, as the test's environment sets none of the flags.
  EXPECT_EQ(initial_cpu_memory_in_mb, 500);
  EXPECT_TRUE(use_pinned_memory);
  EXPECT_EQ(CpuMaxChunkSize(), sizes::MaxChunk(total, fraction_of_cpu_memory_to_use, 500));
  // The flag is a plain global shared with the other tests. The check after it is an EXPECT, which
  // goes on after a failure, so the line that puts 500 back is still reached.
  initial_cpu_memory_in_mb = 0;
  EXPECT_EQ(CpuMaxChunkSize(), 0u);
  initial_cpu_memory_in_mb = 500;
  // A change of the exported flag counts at the next call.
  const double before = fraction_of_cpu_memory_to_use;
  fraction_of_cpu_memory_to_use = 0.25;
  EXPECT_EQ(CpuMaxAllocSize(), sizes::MaxAlloc(total, 0.25));
  fraction_of_cpu_memory_to_use = before;
}

TEST(CpuInfoTest, FlagTexts) {
  using jit::FlagFromText;
  // "False" is not "false": true.
  EXPECT_TRUE(FlagFromText("False", false));
  // The default is the opposite of the expected value, so a parser that fell back to it would
  // fail.
  EXPECT_FALSE(FlagFromText("0", true));
  EXPECT_FALSE(FlagFromText("false", true));
  EXPECT_TRUE(FlagFromText("", false));
  EXPECT_DOUBLE_EQ(FlagFromText("0.25", 1.0), 0.25);
  EXPECT_DOUBLE_EQ(FlagFromText("x", 1.0), 0.0);
  EXPECT_EQ(FlagFromText("abc", int64_t{500}), 0);
  // Leading digits count and the rest is dropped. With no leading digits, as in "abc", the result
  // is 0 and not the default.
  EXPECT_EQ(FlagFromText("12MB", int64_t{500}), 12);
  ::unsetenv("visioninfer_test_unset_flag");
  EXPECT_EQ(jit::FlagFromEnvironment<int64_t>("visioninfer_test_unset_flag", 7), 7);
  ::setenv("visioninfer_test_set_flag", "0", 1);
  EXPECT_FALSE(jit::FlagFromEnvironment<bool>("visioninfer_test_set_flag", true));
  ::setenv("visioninfer_test_set_flag", "abc", 1);
  // The default serves only a variable that is not set. This one is set to text without a number,
  // so the result is 0 and not 500.
  EXPECT_EQ(jit::FlagFromEnvironment<int64_t>("visioninfer_test_set_flag", 500), 0);
  ::unsetenv("visioninfer_test_set_flag");
}

}  // namespace
}  // namespace varsok::lite::x86
