// The x86 activations against their formulas in double precision, on
// lengths that leave a partial vector, with NaN and the attribute cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// Runs single x86 activation kernels on rank-1 tensors and compares the floats that come back with
// reference values. RunActivation carries the flow for the value tests: it fills X, shapes Out
// like X, passes both by address in an ActivationParam, runs the kernel and returns Out as a
// vector. The param holds bare pointers, so x and out have to stay alive until Run has returned.
// The refusal test builds its param by hand instead, because it needs an Out that disagrees with
// X.
std::vector<float> RunActivation(const std::string& op, const std::vector<float>& in,
                                 float alpha = 0.1f, float threshold = 6.0f) {
  TensorLite x, out;
  Fill(&x, {static_cast<int64_t>(in.size())}, in);
  out.Resize(x.dims());
  operators::ActivationParam p;
  p.x = &x;
  p.output = &out;
  p.leaky_relu_alpha = alpha;
  p.relu6_threshold = threshold;
  auto kernel = X86Kernel(op);
  if (!kernel) return {};
  kernel->SetParam(p);
  kernel->Run();
  EXPECT_EQ(out.dims(), x.dims());
  return Floats(out);
}

// Steps of 1.25 from -7.5 are exact in float, so zero lands at index 6 and 6.25, the first value
// above relu6's threshold of 6, at index 11. Lengths 13 and 29 therefore reach both clamps of
// relu6, while 8 stops at 1.25.
std::vector<float> Ramp(int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(-7.5f + 1.25f * static_cast<float>(i));
  return v;
}

TEST(X86ActivationTest, EveryElementFollowsItsFormula) {
  const struct {
    const char* op;
    std::function<double(double)> f;
  } cases[] = {
      {"square", [](double x) { return x * x; }},
      {"relu", [](double x) { return std::max(0.0, x); }},
      {"leaky_relu", [](double x) { return std::max(0.1 * x, x); }},
      {"tanh", [](double x) { return std::tanh(x); }},
      {"gelu", [](double x) { return 0.5 * x * (1 + std::erf(x / std::sqrt(2.0))); }},
      {"softsign", [](double x) { return x / (std::fabs(x) + 1); }},
      {"sigmoid", [](double x) { return 1 / (1 + std::exp(-x)); }},
      {"relu6", [](double x) { return std::min(6.0, std::max(0.0, x)); }},
  };
  for (const auto& c : cases) {
    // 13 leaves five elements after the one full vector; 0 computes nothing.
    for (int n : {0, 1, 8, 13, 29}) {
      const auto in = Ramp(n);
      const auto out = RunActivation(c.op, in);
      ASSERT_EQ(out.size(), in.size()) << c.op;
      for (int i = 0; i < n; ++i) {
        const double ref = c.f(in[i]);
        // The margin grows with the result: 27.5 squared is 756.25, which allows about 7.6e-4,
        // while results near zero get about 1e-6.
        EXPECT_NEAR(out[i], ref, 1e-6 * (1 + std::fabs(ref))) << c.op << " n " << n << " at " << i;
      }
    }
  }
}

TEST(X86ActivationTest, TheTailMatchesTheFullVectors) {
  // The same value at a vector position and in the tail gives the same float.
  for (const char* op : {"sigmoid", "relu", "leaky_relu", "relu6", "square", "gelu"}) {
    std::vector<float> in(13, 0.3721f);
    // Index 3 lies in the full vector of eight and 12 among the five left over; 0 and 11 pair up
    // the same way for the other value. The comparison is exact, so a tail that rounds differently
    // fails here even when it is within the formula test's margin.
    in[12] = in[3] = -2.618f;
    const auto out = RunActivation(op, in);
    ASSERT_EQ(out.size(), 13u);
    EXPECT_EQ(out[12], out[3]) << op;
    EXPECT_EQ(out[11], out[0]) << op;
  }
}

TEST(X86ActivationTest, AttributeAndSpecialValueCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(RunActivation("relu", {nan})[0]));
  EXPECT_EQ(RunActivation("leaky_relu", {-2, 3}, 0.1f), (std::vector<float>{-0.2f, 3}));
  // With alpha above 1 the positive side is scaled and the negative passes.
  EXPECT_EQ(RunActivation("leaky_relu", {-2, 3}, 2.0f), (std::vector<float>{-2, 6}));
  EXPECT_EQ(RunActivation("relu6", {-1, 3, 7.5f}, 0, 6), (std::vector<float>{0, 3, 6}));
  EXPECT_EQ(RunActivation("relu6", {7.5f}, 0, 3), (std::vector<float>{3}));
  const auto gelu = RunActivation("gelu", {0, 1, -1});
  EXPECT_EQ(gelu[0], 0);
  EXPECT_NEAR(gelu[1], 0.8413, 1e-4);
  EXPECT_NEAR(gelu[2], -0.1587, 1e-4);
  EXPECT_EQ(RunActivation("softsign", {1, -3}), (std::vector<float>{0.5f, -0.75f}));
  // At -100 the true value is about 3.7e-44, so the margin also accepts a result flushed to zero.
  const auto sigmoid = RunActivation("sigmoid", {0, 100, -100});
  EXPECT_EQ(sigmoid[0], 0.5f);
  EXPECT_FLOAT_EQ(sigmoid[1], 1.0f);
  EXPECT_NEAR(sigmoid[2], 0.0f, 1e-30);
  EXPECT_EQ(RunActivation("square", {-3}), (std::vector<float>{9}));
}

TEST(X86ActivationTest, RefusesWhatDoesNotFit) {
  TensorLite x, out;
  Fill(&x, {4}, {1, 2, 3, 4});
  operators::ActivationParam p;
  p.x = &x;
  p.output = &out;
  // Out short of X's count: refused, Out left unallocated; one with room to
  // spare takes X's count of values.
  out.Resize(std::vector<int64_t>{3});
  auto relu = X86Kernel("relu");
  // The param is set once and keeps the addresses of x and out, so the resizes and fills below
  // reach the next Run without another SetParam.
  relu->SetParam(p);
  EXPECT_THROW(relu->Run(), std::exception);
  EXPECT_EQ(out.memory_size(), 0u);
  Fill(&out, {5}, {9, 9, 9, 9, 9});
  relu->Run();
  EXPECT_EQ(Floats(out), (std::vector<float>{1, 2, 3, 4, 9}));
  // An X whose buffer holds fewer elements than its shape.
  out.Resize(std::vector<int64_t>{8});
  // X still holds four floats while its shape now claims eight. Out took the same shape first, so
  // the two counts agree and the mismatch left is in X's storage.
  x.Resize(std::vector<int64_t>{8});
  EXPECT_THROW(relu->Run(), std::exception);
  // Another op's record.
  auto sigmoid = X86Kernel("sigmoid");
  sigmoid->SetParam(operators::ScaleParam{});
  EXPECT_THROW(sigmoid->Run(), std::exception);
}

TEST(X86ActivationTest, KeysAnchorsAndVersion) {
  for (const char* op :
       {"square", "relu", "leaky_relu", "tanh", "gelu", "softsign", "sigmoid", "relu6"}) {
    auto kernel = X86Kernel(op);
    ASSERT_TRUE(kernel) << op;
    EXPECT_EQ(kernel->name(), std::string(op) + ":x86/float/NCHW");
    const std::string key = std::string(op) + ",kX86,kFloat,kNCHW,def";
    EXPECT_EQ(OpKernelInfoCollector::Global().kernel2path().at(key), "activation_compute.cpp")
        << key;
  }
  const Place place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(ParamTypeRegistry::Global().BoundVersion("leaky_relu", "leaky_relu/def", place), 1);
  EXPECT_FALSE(ParamTypeRegistry::Global().BoundVersion("relu", "relu/def", place));
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
