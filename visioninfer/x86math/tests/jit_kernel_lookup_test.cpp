// The math library's jit lookups: with the anchors touched the pools serve
// softmax rows and both sequence poolings, each thread chooses once per key,
// and the pooling key leaves the height out.
#include "visioninfer/x86math/jit_kernel_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace varsok::lite::x86::math {
namespace {

using jit::CPUPlace;
using jit::KernelFuncs;

TEST(JitKernelLookupTest, AnchorsFillThePoolsTheRoutinesComeFrom) {
  // 31 reference, 15 library-backed, 2 intrinsic and 8 composed anchors.
  EXPECT_EQ(TouchJitKernelRegistrations(), 56);
  const auto softmax = jit::GetAllCandidateFuncsWithTypes<jit::SoftmaxTuple<float>>(5);
  ASSERT_FALSE(softmax.empty());
  // The library-backed softmax needs a vector level the generic processor never reports, so the
  // composed one comes first.
  EXPECT_EQ(softmax.front().first, "Mixed");
  EXPECT_EQ(softmax.back().first, "Refer");
  const jit::seq_pool_attr_s pool{3, 4, jit::kSeqPoolSum};
  const auto expect_mkl_then_refer = [](const auto& kinds) {
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].first, "MKL");
    EXPECT_EQ(kinds[1].first, "Refer");
  };
  expect_mkl_then_refer(jit::GetAllCandidateFuncsWithTypes<jit::SeqPoolTuple<float>>(pool));
  expect_mkl_then_refer(jit::GetAllCandidateFuncsWithTypes<jit::SeqPoolTuple<double>>(pool));
  const auto row = KernelFuncs<jit::SoftmaxTuple<float>, CPUPlace>::Cache().At(5);
  EXPECT_EQ(row, softmax.front().second);
  const float x[5] = {1, 1, 1, 1, 1};
  float y[5];
  row(x, y, 5, 1, 1);
  for (float v : y) EXPECT_FLOAT_EQ(v, 0.2f);

  jit::seq_pool_attr_s attr{3, 4, jit::kSeqPoolSum};
  const double source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  double sums[4];
  KernelFuncs<jit::SeqPoolTuple<double>, CPUPlace>::Cache().At(attr)(source, sums, &attr);
  EXPECT_EQ(sums[0], 15.0);
  EXPECT_EQ(sums[3], 24.0);
  using FloatPool = KernelFuncs<jit::SeqPoolTuple<float>, CPUPlace>;
  EXPECT_NE(FloatPool::Cache().At(attr), nullptr);
}

TEST(JitKernelLookupTest, KeysLeaveTheHeightOutAndThreadsChooseAlone) {
  const jit::seq_pool_attr_s two_rows{2, 8, jit::kSeqPoolSum};
  const jit::seq_pool_attr_s nine_rows{9, 8, jit::kSeqPoolSum};
  const jit::seq_pool_attr_s average{2, 8, jit::kSeqPoolAverage};
  EXPECT_EQ(jit::JitCodeKey(two_rows), jit::JitCodeKey(nine_rows));
  EXPECT_NE(jit::JitCodeKey(two_rows), jit::JitCodeKey(average));
  const auto here = KernelFuncs<jit::SoftmaxTuple<float>, CPUPlace>::Cache().At(7);
  const void* here_cache = &KernelFuncs<jit::SoftmaxTuple<float>, CPUPlace>::Cache();
  const void* there_cache = nullptr;
  jit::SoftmaxTuple<float>::func_type there = nullptr;
  std::thread other([&] {
    there_cache = &KernelFuncs<jit::SoftmaxTuple<float>, CPUPlace>::Cache();
    there = KernelFuncs<jit::SoftmaxTuple<float>, CPUPlace>::Cache().At(7);
  });
  other.join();
  EXPECT_NE(here_cache, there_cache);
  EXPECT_EQ(here, there);
}

}  // namespace
}  // namespace varsok::lite::x86::math
