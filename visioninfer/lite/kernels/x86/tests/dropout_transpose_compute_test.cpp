// x86 "dropout" in training (seeded masks, both implementations) and
// inference, and "transpose"/"transpose2" over the supported ranks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// The minimal standard generator written out: state·48271 mod 2^31 − 1.
std::vector<bool> Dropped(uint32_t seed, int n, float prob) {
  // The seed is reduced modulo 2^31 − 1 and a result of 0 becomes 1, because a state of 0 would
  // stay 0 through each later multiplication. Seed −7 arrives as 4294967289 and starts from state
  // 2147483642.
  uint64_t state = seed % 2147483647u;
  if (state == 0) state = 1;
  std::vector<bool> dropped;
  for (int i = 0; i < n; ++i) {
    // The state stays below 2^31 and the factor below 2^16, so the product fits well inside 64
    // bits. A 32-bit state would wrap before the modulo and give another sequence.
    state = state * 48271u % 2147483647u;
    // From state 1 the first draw is 48270 · 2^−31, about 0.00002, which drops the element at
    // probability 0.5. The comparison is strict and no draw is negative, so probability 0 drops
    // nothing.
    dropped.push_back(prob > static_cast<float>(state - 1) * 0x1p-31f);
  }
  return dropped;
}

// The parameters point at the tensors inside the same object, so a copied or moved Dropout would
// still refer to the tensors of its source. X counts up from 1, so a zero in Out can only come
// from a dropped element, not from the input.
struct Dropout {
  TensorLite x, out, mask;
  operators::DropoutParam p;
  explicit Dropout(const std::vector<int64_t>& dims) {
    std::vector<float> v;
    int64_t n = 1;
    for (int64_t d : dims) n *= d;
    for (int64_t i = 0; i < n; ++i) v.push_back(static_cast<float>(i + 1));
    Fill(&x, dims, v);
    out.Resize(dims);
    mask.Resize(dims);
    p.x = &x;
    p.output = &out;
    p.mask = &mask;
  }
  // The parameters are handed over here, not in the constructor, so a test may change p and the
  // tensors up to this call.
  void Run() {
    auto kernel = X86Kernel("dropout");
    kernel->SetParam(p);
    kernel->Run();
  }
};

TEST(X86DropoutTest, SeededTrainingMasks) {
  const struct {
    int32_t seed;
    float prob;
    std::string implementation;
  } cases[] = {
      {0, 0.5f, "downgrade_in_infer"}, {1, 0.5f, "upscale_in_train"},
      {2147483647, 0.3f, "downgrade_in_infer"}, {12345, 0.0f, "upscale_in_train"},
      {-7, 0.9f, "upscale_in_train"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " " << c.implementation);
    Dropout d({4, 25});
    d.p.is_test = false;
    d.p.fix_seed = true;
    d.p.seed = c.seed;
    d.p.dropout_prob = c.prob;
    d.p.dropout_implementation = c.implementation;
    d.Run();
    // The expected mask is computed apart from the kernel, with one draw per element in storage
    // order. The 4 × 25 shape must therefore not restart the sequence at a new row.
    const auto dropped = Dropped(static_cast<uint32_t>(c.seed), 100, c.prob);
    const bool upscale = c.implementation == "upscale_in_train";
    // A kept element's mask holds the training factor: 2 for upscaling at probability 0.5, and 1
    // when the scaling is left to inference.
    const float keep = upscale ? 1.0f / (1.0f - c.prob) : 1.0f;
    const auto x = Floats(d.x), out = Floats(d.out), mask = Floats(d.mask);
    int kept = 0;
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(mask[i], dropped[i] ? 0.0f : keep) << i;
      // The comparison is exact, so the expected value divides by 1 − prob as one operation.
      // Multiplying by the rounded mask factor could differ in the last bit.
      EXPECT_EQ(out[i], dropped[i] ? 0.0f : (upscale ? x[i] / (1.0f - c.prob) : x[i])) << i;
      kept += dropped[i] ? 0 : 1;
    }
    if (c.prob == 0.0f) EXPECT_EQ(kept, 100);
    // The band is wide on purpose: it only rules out a mask that keeps or drops nearly everything.
    // The exact pattern is checked above.
    if (c.prob == 0.5f) EXPECT_TRUE(kept > 20 && kept < 80);
  }
  // Seeds 0, 1 and 2^31 − 1 all start the generator from state 1.
  EXPECT_EQ(Dropped(0, 50, 0.5f), Dropped(1, 50, 0.5f));
  EXPECT_EQ(Dropped(2147483647u, 50, 0.5f), Dropped(1, 50, 0.5f));
}

TEST(X86DropoutTest, InferenceScalesOrCopiesAndNeedsAMatrix) {
  Dropout half({2, 3});
  half.p.is_test = true;
  half.p.dropout_prob = 0.5f;
  // The mask starts at 9, a value neither mode produces, so finding it intact afterwards shows
  // that inference does not write the mask.
  Fill(&half.mask, {2, 3}, {9, 9, 9, 9, 9, 9});
  half.Run();
  EXPECT_EQ(Floats(half.out), (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3}));
  EXPECT_EQ(Floats(half.mask), std::vector<float>(6, 9.0f));

  Dropout copy({2, 3});
  copy.p.is_test = true;
  // With the other implementation this probability would scale by 0.75 and turn the first element
  // into 0.75, so equality with X shows that the input was copied.
  copy.p.dropout_prob = 0.25f;
  copy.p.dropout_implementation = "upscale_in_train";
  copy.Run();
  EXPECT_EQ(Floats(copy.out), Floats(copy.x));

  Dropout flat({6});
  flat.p.is_test = true;
  EXPECT_THROW(flat.Run(), std::exception);

  // Out's shape is the op's: one with room to spare takes X's values.
  Dropout spare({2, 3});
  spare.p.is_test = true;
  spare.p.dropout_prob = 0.5f;
  Fill(&spare.out, {2, 4}, std::vector<float>(8, 9));
  spare.Run();
  // The six values land in storage order, not row by row: the fourth is 2, from X's second row,
  // although Out's first row has four columns. The last two elements keep their 9.
  EXPECT_EQ(Floats(spare.out), (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3, 9, 9}));

  Dropout empty({0, 3});
  empty.p.fix_seed = true;
  empty.Run();
  EXPECT_EQ(empty.mask.numel(), 0);
}

TEST(X86TransposeTest, PermutesEveryRankItSupports) {
  const struct {
    std::string op;
    std::vector<int64_t> dims;
    std::vector<int32_t> axis;
  } cases[] = {
      {"transpose", {2, 3}, {1, 0}},
      {"transpose2", {2, 3, 4}, {2, 0, 1}},
      {"transpose2", {2, 1, 3, 2}, {0, 2, 3, 1}},
      {"transpose", {5}, {0}},
      {"transpose2", {2, 1, 2, 1, 2, 3}, {5, 4, 3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    const int rank = static_cast<int>(c.dims.size());
    int64_t n = 1;
    for (int64_t d : c.dims) n *= d;
    std::vector<float> v;
    for (int64_t i = 0; i < n; ++i) v.push_back(static_cast<float>(i));
    TensorLite x, out, xshape;
    Fill(&x, c.dims, v);
    std::vector<int64_t> out_dims;
    // Output dimension k has the extent of input dimension axis[k]: {2, 3, 4} under {2, 0, 1}
    // becomes {4, 2, 3}.
    for (int a : c.axis) out_dims.push_back(c.dims[a]);
    out.Resize(out_dims);
    // This shape is unrelated to X. The tensor must still have no storage after the run, so the
    // kernel may not allocate it.
    xshape.Resize({7});
    operators::TransposeParam p;
    p.x = &x;
    p.output = &out;
    p.xshape = &xshape;
    p.axis = c.axis;
    auto kernel = X86Kernel(c.op);
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_FALSE(xshape.IsInitialized());
    // Out[o] = X at the index whose dimension axis[k] is o's k-th index.
    const auto got = Floats(out);
    for (int64_t o = 0; o < n; ++o) {
      std::vector<int64_t> oi(rank), xi(rank);
      int64_t rest = o;
      // The flat position is split from the last dimension backwards. For output shape {4, 2, 3},
      // position 7 gives the indices {1, 0, 1}.
      for (int k = rank - 1; k >= 0; --k) {
        oi[k] = rest % out_dims[k];
        rest /= out_dims[k];
      }
      // Those indices go back to the input dimensions they came from: with axis {2, 0, 1}, {1, 0,
      // 1} becomes {0, 1, 1} in X, which the next loop flattens over {2, 3, 4} to position 5.
      for (int k = 0; k < rank; ++k) xi[c.axis[k]] = oi[k];
      int64_t at = 0;
      for (int k = 0; k < rank; ++k) at = at * c.dims[k] + xi[k];
      ASSERT_EQ(got[o], v[at]) << o;
    }
  }
  // Rank 7 is refused even for a permutation that moves nothing. Out has its storage by then, so a
  // caller can't take an allocated Out as a sign of success.
  TensorLite x, out;
  Fill(&x, {1, 1, 1, 1, 1, 1, 2}, {1, 2});
  out.Resize({1, 1, 1, 1, 1, 1, 2});
  operators::TransposeParam p;
  p.x = &x;
  p.output = &out;
  p.axis = {0, 1, 2, 3, 4, 5, 6};
  auto kernel = X86Kernel("transpose");
  kernel->SetParam(p);
  EXPECT_THROW(kernel->Run(), std::exception);
  EXPECT_TRUE(out.IsInitialized());
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
