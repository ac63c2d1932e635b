// Models on the x86 kernels through CreateVarsokPredictor, against
// double-precision loops: scale, a trip through half floats, activations,
// concat along a negative axis and mul on a folded three-dimensional input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "visioninfer/lite/api/tests/model_builder.h"

namespace varsok::lite {
namespace {

using operators::testing::Desc;
using testing::Blocks;

std::vector<float> Uniform(size_t n, float low, float high, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(low, high);
  std::vector<float> v(n);
  for (float& x : v) x = d(gen);
  return v;
}

// A value cut to half precision's 11 significant bits (normal halves only).
double TruncatedToHalf(double v) {
  if (v == 0) return v;
  const int e = static_cast<int>(std::floor(std::log2(std::fabs(v))));
  const double unit = std::ldexp(1.0, e - 10);
  return std::trunc(v / unit) * unit;
}

constexpr int64_t kRows = 2, kCols = 3, kDepth = 4, kOut = 5;

TEST(X86ModelsTest, ScaleHalfTripActivationsConcatAndMul) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  const auto w = Uniform(2 * kDepth * kOut, -1, 1, 3);
  m.Weight<float>("w", {2 * kDepth, kOut}, w);
  for (const char* name : {"s", "f", "a", "b", "c", "y", "out"}) m.Var(name, VarDataType::FP32);
  m.Var("h", VarDataType::FP16);
  m.Op(0, Desc("scale")
              .In("X", {"x"})
              .Out("Out", {"s"})
              .Attr<float>("scale", 2.0f)
              .Attr<float>("bias", 0.5f)
              .Attr("bias_after_scale", true));
  m.Op(0, Desc("cast")
              .In("X", {"s"})
              .Out("Out", {"h"})
              .Attr<int32_t>("in_dtype", 5)
              .Attr<int32_t>("out_dtype", 4));
  m.Op(0, Desc("cast")
              .In("X", {"h"})
              .Out("Out", {"f"})
              .Attr<int32_t>("in_dtype", 4)
              .Attr<int32_t>("out_dtype", 5));
  m.Op(0, Desc("sigmoid").In("X", {"f"}).Out("Out", {"a"}));
  m.Op(0, Desc("relu6").In("X", {"x"}).Out("Out", {"b"}).Attr<float>("threshold", 3.0f));
  m.Op(0, Desc("concat").In("X", {"a", "b"}).Out("Out", {"c"}).Attr<int32_t>("axis", -1));
  m.Op(0, Desc("mul")
              .In("X", {"c"})
              .In("Y", {"w"})
              .Out("Out", {"y"})
              .Attr<int32_t>("x_num_col_dims", 2)
              .Attr<int32_t>("y_num_col_dims", 1));
  m.Op(0, Desc("leaky_relu").In("X", {"y"}).Out("Out", {"out"}).Attr<float>("alpha", 0.1f));
  m.Output("out");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);

  const auto x = Uniform(kRows * kCols * kDepth, -4, 4, 11);
  auto in = predictor->GetInput(0);
  in->Resize({kRows, kCols, kDepth});
  std::copy(x.begin(), x.end(), in->mutable_data<float>());
  predictor->Run();
  auto out = predictor->GetOutput(0);
  ASSERT_EQ(out->shape(), (std::vector<int64_t>{kRows, kCols, kOut}));

  for (int64_t r = 0; r < kRows * kCols; ++r) {
    double c[2 * kDepth];
    for (int64_t d = 0; d < kDepth; ++d) {
      const double v = x[r * kDepth + d];
      c[d] = 1 / (1 + std::exp(-TruncatedToHalf(2 * v + 0.5)));
      c[kDepth + d] = std::min(3.0, std::max(0.0, v));
    }
    for (int64_t j = 0; j < kOut; ++j) {
      double y = 0;
      for (int64_t t = 0; t < 2 * kDepth; ++t) y += c[t] * w[t * kOut + j];
      const double ref = std::max(0.1 * y, y);
      EXPECT_NEAR(out->data<float>()[r * kOut + j], ref, 1e-5 * (1 + std::fabs(ref)))
          << "row " << r << " column " << j;
    }
  }
}

}  // namespace
}  // namespace varsok::lite
