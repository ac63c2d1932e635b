// The 8-lane kernels against the reference ones, whole blocks and an
// overlapping last block alike. They run only where the processor has the
// vector unit, and the lookup never takes them at the generic level.
#include "visioninfer/jit/intrinsic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/refer.h"

namespace varsok::lite::jit {
namespace {

using V = std::vector<float>;

// Small integers, so that scores tie often and sums are exact.
V Ints(size_t n, unsigned seed) {
  // A fixed seed makes the values repeatable, so a failing size fails again with the same input.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(-3, 3);
  V v(n);
  for (auto& x : v) x = static_cast<float>(dist(gen));
  return v;
}

TEST(IntrinsicKernelTest, NeverChosenAtTheGenericLevel) {
  for (int attr : {7, 8, 64}) {
    // The front of the list is the candidate the lookup prefers, so a reference kernel there means
    // that no other implementation accepted the size.
    EXPECT_EQ(GetAllCandidateFuncsWithTypes<CRFDecodingTuple<float>>(attr).front().first,
              "Refer");
    EXPECT_EQ(GetAllCandidateFuncsWithTypes<LayerNormTuple<float>>(attr).front().first, "Refer");
  }
  // The kernels are registered all the same. The refusal above therefore comes from their own
  // check of the attribute and not from a missing registration.
  const auto& pool = KernelPool::Instance().AllKernels();
  for (KernelType t : {kCRFDecoding, kLayerNorm}) {
    const auto& list = pool.at(KernelKey(t, CPUPlace()));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0]->ImplType(), "Intrinsic");
  }
}

TEST(IntrinsicKernelTest, CrfDecodingMatchesTheReference) {
  // The kernel is called directly, past the lookup that would refuse it, so the test has to ask
  // the processor itself.
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP() << "no AVX";
  // 8 and 16 are whole blocks. With 13 tags the last block of 8 starts at 5 and shares tags 5 to 7
  // with the first; with 21 it starts at 13.
  for (int tags : {8, 13, 16, 21}) {
    const int len = 5;
    const V x = Ints(len * tags, tags), w = Ints((tags + 2) * tags, tags + 1);
    V alpha(len * tags), ref_alpha(len * tags);
    // Both arrays start at -7, so an entry written by only one of the kernels shows up as a
    // difference.
    std::vector<int> track(len * tags, -7), ref_track(len * tags, -7);
    more::intrinsic::CRFDecoding(len, x.data(), w.data(), alpha.data(), track.data(), tags);
    refer::CRFDecoding(len, x.data(), w.data(), ref_alpha.data(), ref_track.data(), tags);
    EXPECT_EQ(alpha, ref_alpha) << tags;
    // On tied scores both kernels have to pick the same tag, or the tracks differ although the
    // scores agree.
    EXPECT_EQ(track, ref_track) << tags;
  }
}

TEST(IntrinsicKernelTest, LayerNormMatchesTheReference) {
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP() << "no AVX";
  struct Case {
    int right;
    bool scale, bias;
  };
  // The cases cover all four combinations of scale and bias. Widths 8 and 16 are whole blocks; 12
  // and 29 end in an overlapping one, which starts at 4 and at 21.
  for (const Case c : {Case{12, true, true}, Case{12, false, false}, Case{16, true, false},
                       Case{8, false, true}, Case{29, true, true}}) {
    const int height = 3, n = height * c.right;
    V x(n);
    std::mt19937 gen(c.right);
    std::uniform_real_distribution<float> dist(-4, 4);
    for (auto& v : x) v = dist(gen);
    // Neither value is neutral, so a lane handled twice is visible: y would become 2(2y + 1) + 1 =
    // 4y + 3 instead of 2y + 1.
    V scale(c.right, 2), bias(c.right, 1);
    V out(n, 99), mean(height), var(height);
    V ref(n), ref_mean(height), ref_var(height);
    more::intrinsic::LayerNorm(x.data(), out.data(), mean.data(), var.data(),
                               c.scale ? scale.data() : nullptr, c.bias ? bias.data() : nullptr,
                               height, 1e-5f, c.right);
    refer::LayerNorm(x.data(), ref.data(), ref_mean.data(), ref_var.data(),
                     c.scale ? scale.data() : nullptr, c.bias ? bias.data() : nullptr, height,
                     1e-5f, c.right);
    for (int i = 0; i < height; ++i) {
      EXPECT_NEAR(mean[i], ref_mean[i], 1e-5f) << c.right;
      EXPECT_NEAR(var[i], ref_var[i], 1e-4f) << c.right;
    }
    // Shared lanes of the overlapping block are scaled and shifted once.
    for (int j = 0; j < n; ++j) EXPECT_NEAR(out[j], ref[j], 1e-4f) << c.right << " at " << j;
  }
}

}  // namespace
}  // namespace varsok::lite::jit
