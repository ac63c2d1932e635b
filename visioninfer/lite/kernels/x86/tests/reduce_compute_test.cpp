// x86 "reduce_sum" and "reduce_mean": listed axes of any rank against a
// double reduction, the full reductions, and the axis lists they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// Sum (mean) over the axes, preserved axes in order.
std::vector<double> Reference(const std::vector<float>& x, const std::vector<int64_t>& dims,
                              std::vector<int> axes, bool mean) {
  const int rank = static_cast<int>(dims.size());
  std::vector<bool> reduced(rank, false);
  // Negative axes count from the end: with rank 3, -1 marks axis 2. Flags make the order of the
  // list irrelevant, so {3, 2} and {2, 3} reduce alike.
  for (int& a : axes) reduced[a < 0 ? a + rank : a] = true;
  int64_t out_count = 1, group = 1;
  // The conditional picks which product takes the extent: {2, 3, 4} over axis 1 gives group 3 and
  // out_count 8. With all axes reduced, out_count stays 1, the single slot of a scalar.
  for (int d = 0; d < rank; ++d) (reduced[d] ? group : out_count) *= dims[d];
  std::vector<double> out(static_cast<size_t>(out_count), 0.0);
  for (size_t i = 0; i < x.size(); ++i) {
    // Peels the flat index into coordinates from the last axis and rebuilds an output index from
    // the preserved ones. For dims {2, 3} over axis 1, i = 4 is (1, 1); the column is dropped and
    // at becomes 1, so x[3..5] land in out[1]. Reduced axes leave stride alone, and keep_dim,
    // which adds extents of 1, would not move any value.
    int64_t rest = static_cast<int64_t>(i), at = 0, stride = 1;
    for (int d = rank - 1; d >= 0; --d) {
      const int64_t idx = rest % dims[d];
      rest /= dims[d];
      if (!reduced[d]) {
        at += idx * stride;
        stride *= dims[d];
      }
    }
    out[at] += x[i];
  }
  if (mean) {
    for (auto& v : out) v /= static_cast<double>(group);
  }
  return out;
}

// dim is the axis list as the op receives it, negative entries included; out is the shape the test
// gives Out before the run.
struct Reduce {
  std::string op;
  std::vector<int64_t> x;
  std::vector<int> dim;
  bool keep_dim, reduce_all;
  std::vector<int64_t> out;
};

// Steps of one half, exact in float: six values run -2.5, -2, -1.5, -1, -0.5, 0.
std::vector<float> Values(int64_t n) {
  std::vector<float> v;
  for (int64_t i = 0; i < n; ++i) v.push_back(static_cast<float>(i + 1) * 0.5f - 3.0f);
  return v;
}

// The caller owns both tensors so that it can check shapes after the run and feed x to Reference.
// Whatever Run throws passes through, which the refusal test needs.
std::vector<float> RunReduce(const Reduce& c, TensorLite* x, TensorLite* out) {
  int64_t count = 1;
  for (int64_t d : c.x) count *= d;
  Fill(x, c.x, Values(count));
  out->Resize(c.out);
  operators::ReduceParam p;
  p.X = x;
  p.Out = out;
  p.dim = c.dim;
  p.keep_dim = c.keep_dim;
  p.reduce_all = c.reduce_all;
  auto kernel = X86Kernel(c.op);
  kernel->SetParam(p);
  kernel->Run();
  return Floats(*out);
}

TEST(X86ReduceTest, AxesOfEveryRankAgainstTheDefinition) {
  const Reduce cases[] = {
      {"reduce_sum", {2, 3}, {1}, false, false, {2}},
      {"reduce_sum", {2, 3}, {0}, false, false, {3}},
      {"reduce_sum", {2, 3}, {-1}, true, false, {2, 1}},
      {"reduce_mean", {2, 3}, {-1}, false, false, {2}},
      {"reduce_mean", {2, 2}, {0, 1}, false, false, {}},
      {"reduce_mean", {2, 2}, {0, 1}, true, false, {1, 1}},
      {"reduce_sum", {2, 3, 4, 5}, {2, 3}, false, false, {2, 3}},
      {"reduce_sum", {2, 3, 4, 5}, {3, 2}, true, false, {2, 3, 1, 1}},
      {"reduce_mean", {2, 3, 4, 5}, {-1}, false, false, {2, 3, 4}},
      {"reduce_mean", {2, 3, 4, 5}, {0, 1, 3}, false, false, {4}},
      {"reduce_sum", {3, 4, 5}, {0, 2}, false, false, {4}},
      {"reduce_mean", {7}, {-1}, true, false, {1}},
      // Pairs a fixed table would leave unwritten.
      {"reduce_sum", {2, 3}, {0, 1}, false, false, {}},
      {"reduce_sum", {2, 3, 4}, {0, 1, 2}, false, false, {}},
      {"reduce_mean", {2, 3, 2, 2, 3}, {1, 3}, false, false, {2, 2, 3}},
      {"reduce_mean", {2, 3, 2, 2, 3}, {4, 0, 2}, true, false, {1, 3, 1, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.op << " rank " << c.x.size() << " axes "
                                      << c.dim.size() << " keep " << c.keep_dim);
    TensorLite x, out;
    const auto got = RunReduce(c, &x, &out);
    EXPECT_EQ(out.dims().Vectorize(), c.out);
    const auto want = Reference(Floats(x), c.x, c.dim, c.op == "reduce_mean");
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // The margin is 1e-5 near zero and grows with the expected value, since the kernel's result
      // is float and the reference double.
      ASSERT_NEAR(got[i], want[i], 1e-5 * (1 + std::fabs(want[i]))) << i;
    }
  }
  TensorLite x, out;
  // Fixed numbers that do not go through Reference: -2.5 - 2 - 1.5 = -6 and -1 - 0.5 + 0 = -1.5.
  EXPECT_EQ(RunReduce({"reduce_sum", {2, 3}, {1}, false, false, {2}}, &x, &out),
            (std::vector<float>{-6.0f, -1.5f}));
}

// In the first row reduce_all overrides the listed axis 3: the total is 264 - 96 = 168, and the
// mean in the second is 168 / 32 = 5.25. In the third, an empty list without reduce_all still
// means every axis for reduce_mean: twelve values total 39 - 36 = 3, so 0.25.
TEST(X86ReduceTest, FullReductionsAndEmptyExtents) {
  const struct {
    Reduce r;
    double want;
  } cases[] = {
      // Values (i + 1)·0.5 − 3 for i below 32 total 0.5·528 − 96.
      {{"reduce_sum", {2, 2, 2, 2, 2}, {3}, true, true, {1}}, 16 * 33 * 0.5 - 96},
      {{"reduce_mean", {2, 2, 2, 2, 2}, {}, false, true, {1}}, (16 * 33 * 0.5 - 96) / 32},
      {{"reduce_mean", {3, 4}, {}, false, false, {1}}, (6 * 6.5 * 0.5 * 2 - 36) / 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r.op);
    TensorLite x, out;
    EXPECT_NEAR(RunReduce(c.r, &x, &out)[0], c.want, 1e-4);
  }
  TensorLite x, out;
  // A sum over an empty extent is 0 for both rows. The mean divides that 0 by a count of 0 and
  // gives NaN, which needs isnan because it compares unequal even to itself.
  const auto sums = RunReduce({"reduce_sum", {2, 0}, {1}, false, false, {2}}, &x, &out);
  EXPECT_EQ(sums, (std::vector<float>{0, 0}));
  const auto means = RunReduce({"reduce_mean", {2, 0}, {1}, false, false, {2}}, &x, &out);
  EXPECT_TRUE(std::isnan(means[0]) && std::isnan(means[1]));
  // An empty preserved axis: an empty Out, nothing written, no failure.
  for (const char* op : {"reduce_sum", "reduce_mean"}) {
    SCOPED_TRACE(op);
    TensorLite empty_x, empty_out;
    std::vector<float> got;
    EXPECT_NO_THROW(got = RunReduce({op, {0, 3}, {1}, false, false, {0}}, &empty_x, &empty_out));
    EXPECT_TRUE(got.empty());
    EXPECT_NO_THROW(got = RunReduce({op, {2, 0, 3}, {0, 2}, true, false, {1, 0, 1}}, &empty_x,
                                    &empty_out));
    EXPECT_TRUE(got.empty());
  }
}

TEST(X86ReduceTest, RefusesAxesItCannotReduceOver) {
  // In order: a repeated axis, a repeat that shows once -1 is resolved to 2, an axis equal to the
  // rank, one below -rank, an Out of 6 values where 8 are due, and an empty list for reduce_sum
  // with reduce_all off.
  const Reduce cases[] = {
      {"reduce_sum", {2, 3}, {1, 1}, false, false, {2}},
      {"reduce_mean", {2, 3, 4}, {-1, 2}, true, false, {2, 3, 1}},
      {"reduce_sum", {2, 3}, {2}, false, false, {2}},
      {"reduce_mean", {2, 3}, {-3}, false, false, {3}},
      {"reduce_sum", {2, 3, 4}, {1}, false, false, {2, 3}},
      {"reduce_sum", {2, 3}, {}, false, false, {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.op << " rank " << c.x.size());
    TensorLite x, out;
    EXPECT_THROW(RunReduce(c, &x, &out), std::exception);
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
