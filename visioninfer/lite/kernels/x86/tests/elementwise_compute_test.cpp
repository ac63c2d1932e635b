// x86 elementwise kernels: the broadcast factors of each shape pair, results
// against index-by-index broadcasting, and the refusals that leave Out as
// it was.
#include "visioninfer/lite/kernels/x86/elementwise_compute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// Values rise from −1 in steps that are exact in binary, such as 0.5 and 0.25, so the results can
// be compared for equality without a tolerance.
std::vector<float> Ramp(int64_t n, float step) {
  std::vector<float> v;
  for (int64_t i = 0; i < n; ++i) v.push_back(step * static_cast<float>(i) - 1.0f);
  return v;
}

// Out[k] for X's index k with Y's trimmed shape placed at `a` and its 1s
// broadcast.
std::vector<float> Broadcast(const std::vector<int64_t>& xd, const std::vector<int64_t>& yd,
                             int a, const std::vector<float>& x, const std::vector<float>& y,
                             const std::string& op) {
  std::vector<int64_t> trimmed = yd;
  while (!trimmed.empty() && trimmed.back() == 1) trimmed.pop_back();
  // A Y of rank 0 or of 1s alone has nothing left to place, so the index into Y below stays 0 for
  // each element of X.
  if (trimmed.empty()) a = static_cast<int>(xd.size());
  std::vector<int64_t> placed(xd.size(), 1);
  // Y's trimmed shape must fit in X's rank from position a on, or this would write past the end of
  // placed.
  for (size_t i = 0; i < trimmed.size(); ++i) placed[a + i] = trimmed[i];
  std::vector<float> out;
  for (size_t k = 0; k < x.size(); ++k) {
    int64_t rest = static_cast<int64_t>(k), yi = 0, ystride = 1;
    // X's flat index is split from the last dimension while Y's index is built beside it. With X
    // {2, 3, 4} and Y {2, 1, 4}, k = 17 has indices (1, 1, 1). The middle one is skipped, and Y's
    // index is 1 + 1 · 4 = 5.
    for (int d = static_cast<int>(xd.size()) - 1; d >= 0; --d) {
      const int64_t idx = rest % xd[d];
      rest /= xd[d];
      if (placed[d] != 1) yi += idx * ystride;
      ystride *= placed[d];
    }
    const float b = y[yi];
    out.push_back(op == "elementwise_add" ? x[k] + b : op == "elementwise_sub" ? x[k] - b : x[k] * b);
  }
  return out;
}

// Where mid is 0 or 1, pre · n · post equals X's element count. Mid 0 means Y varies along n and
// repeats over pre and post: Y {3} in X {2, 3, 4} gives 2, 3, 4. Mid 1 means Y repeats along n and
// varies over pre and post, as Y {2, 1, 4} does with the same three factors.
TEST(X86ElementwiseTest, BroadcastFactorsAndResults) {
  const struct {
    std::vector<int64_t> x, y;
    int axis;
    int a;  // the resolved axis the reference places Y at
    int pre, n, post, mid;
  } cases[] = {
      {{2, 3, 4}, {2, 3, 4}, 7, 0, 0, 0, 0, -1},  // same shape: factors unused
      {{2, 3, 4}, {3, 4}, -1, 1, 2, 12, 1, 0},
      {{2, 3, 4}, {3}, 1, 1, 2, 3, 4, 0},
      {{2, 3, 4}, {3, 1}, -1, 1, 2, 3, 4, 0},
      {{2, 3, 4}, {1}, -1, 3, 24, 1, 1, 0},
      {{2, 3, 4}, {1, 1, 1}, -1, 0, 24, 1, 1, 0},
      {{2, 3, 4}, {2, 1, 4}, -1, 0, 2, 3, 4, 1},
      {{2, 3, 4}, {1, 3, 4}, -1, 0, 1, 2, 12, 1},
      {{1, 3, 4}, {1, 4}, -1, 1, 1, 3, 4, 1},
      {{2, 3, 4, 1}, {2, 1, 4}, 0, 0, 2, 3, 4, 1},
      {{3, 5}, {}, 0, 0, 15, 1, 1, 0},
      {{}, {}, -1, 0, 0, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x rank " << c.x.size() << " y rank " << c.y.size()
                                      << " axis " << c.axis << " pre " << c.pre);
    // A mid of −1 marks equal shapes, where the factors aren't asked for and only the results are
    // checked.
    if (c.mid >= 0) {
      const DDimLite trimmed = trim_trailing_singular_dims(DDimLite(c.y));
      // When trimming leaves nothing, the axis becomes X's rank, so all of X counts as the part
      // before Y: 24, 1, 1 for {2, 3, 4}.
      const int a = trimmed.empty() ? static_cast<int>(c.x.size()) : c.a;
      int pre = 0, n = 0, post = 0, mid = -1;
      get_mid_dims(DDimLite(c.x), trimmed, a, &pre, &n, &post, &mid);
      EXPECT_EQ(pre, c.pre);
      EXPECT_EQ(n, c.n);
      EXPECT_EQ(post, c.post);
      EXPECT_EQ(mid, c.mid);
    }
    for (const std::string op : {"elementwise_add", "elementwise_sub", "elementwise_mul"}) {
      SCOPED_TRACE(op);
      TensorLite x, y, out;
      const int64_t xn = DDimLite(c.x).production(), yn = DDimLite(c.y).production();
      Fill(&x, c.x, Ramp(xn, 0.5f));
      Fill(&y, c.y, Ramp(yn, 0.25f));
      out.Resize(c.x);
      operators::ElementwiseParam p;
      p.x = &x;
      p.y = &y;
      p.output = &out;
      p.axis = c.axis;
      auto kernel = X86Kernel(op);
      kernel->SetParam(p);
      kernel->Run();
      // The reference reads X and Y back after the run. Out is a separate tensor here, so both
      // still hold their inputs.
      EXPECT_EQ(Floats(out), Broadcast(c.x, c.y, c.a, Floats(x), Floats(y), op));
      EXPECT_EQ(out.dims().Vectorize(), c.x);
    }
  }
}

TEST(X86ElementwiseTest, OutMayBeX) {
  TensorLite x, y;
  Fill(&x, {2, 3}, {1, 2, 3, 4, 5, 6});
  Fill(&y, {3}, {10, 20, 30});
  operators::ElementwiseParam p;
  p.x = &x;
  p.y = &y;
  p.output = &x;
  auto kernel = X86Kernel("elementwise_sub");
  kernel->SetParam(p);
  kernel->Run();
  // Each output element needs only the X element at its own position, so overwriting X in place
  // loses nothing: the second row starts with 4 − 10 = −6.
  EXPECT_EQ(Floats(x), (std::vector<float>{-9, -18, -27, -6, -15, -24}));
}

TEST(X86ElementwiseTest, RefusesShapesItCannotBroadcastAndLeavesOutAlone) {
  // The last row resembles the accepted X {1, 3, 4} with Y {1, 4} at axis 1, but X's leading
  // extent is 2. Y would have to repeat over that dimension as well as over the 3, which one set
  // of pre, n and post can't express.
  const struct {
    std::string why;
    std::vector<int64_t> x, y;
    int axis;
  } cases[] = {
      {"y of higher rank", {3, 4}, {2, 3, 4}, -1},
      {"dimension differs and y is not 1", {2, 3}, {3, 3}, -1},
      {"x is 1 where y is more", {1, 4}, {3, 4}, -1},
      {"rank-0 y at axis -1", {2, 3}, {}, -1},
      {"axis -2", {2, 3, 4}, {3, 4}, -2},
      {"axis equal to the rank", {2, 3, 4}, {4}, 3},
      {"y reaching past x", {2, 3, 4}, {3, 4}, 2},
      {"second difference", {2, 3, 4}, {2, 1, 5}, 0},
      {"pre times post above y's count", {2, 3, 4}, {1, 4}, 0},
      {"x above 1 before the axis", {2, 3, 4}, {1, 4}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TensorLite x, y, out;
    const int64_t xn = DDimLite(c.x).production(), yn = DDimLite(c.y).production();
    Fill(&x, c.x, Ramp(xn, 0.5f));
    Fill(&y, c.y, Ramp(yn, 0.25f));
    // Both ramps start at −1, so no sum falls below −2 and −7 can't be a result. Any element
    // written before the refusal would show.
    Fill(&out, c.x, std::vector<float>(static_cast<size_t>(xn), -7.0f));
    operators::ElementwiseParam p;
    p.x = &x;
    p.y = &y;
    p.output = &out;
    p.axis = c.axis;
    auto kernel = X86Kernel("elementwise_add");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
    EXPECT_EQ(Floats(out), std::vector<float>(static_cast<size_t>(xn), -7.0f));
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
