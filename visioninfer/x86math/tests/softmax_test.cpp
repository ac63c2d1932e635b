// Softmax on the two-dimensional view: axis groups, the clip of the
// expression form, the inference form through the jit lookup, and the
// gradient.
#include "visioninfer/x86math/softmax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varsok::lite::x86::math {
namespace {

const X86Context kContext;

template <typename T>
TensorLite Tensor(const std::vector<int64_t>& dims, const std::vector<T>& v) {
  TensorLite t;
  t.Resize(dims);
  T* d = t.mutable_data<T>();
  for (size_t i = 0; i < v.size(); ++i) d[i] = v[i];
  return t;
}

template <typename T>
std::vector<T> Values(const TensorLite& t) {
  return std::vector<T>(t.data<T>(), t.data<T>() + t.numel());
}

// exp(x − max of the group) / Σ over the group, in double.
std::vector<double> Reference(const std::vector<double>& x, int b, int c, int a) {
  const int r = c / a;
  std::vector<double> y(x.size());
  for (int i = 0; i < b; ++i)
    for (int j = 0; j < r; ++j) {
      double max = -INFINITY, sum = 0;
      for (int k = 0; k < a; ++k) max = std::max(max, x[i * c + k * r + j]);
      for (int k = 0; k < a; ++k) sum += std::exp(x[i * c + k * r + j] - max);
      for (int k = 0; k < a; ++k) y[i * c + k * r + j] = std::exp(x[i * c + k * r + j] - max) / sum;
    }
  return y;
}

TEST(SoftmaxTest, EveryFormNormalisesEachAxisGroup) {
  const struct {
    int b, c, a;
  } cases[] = {{2, 5, 5}, {2, 6, 3}, {1, 10, 2}, {3, 12, 4}, {1, 7, 7}, {4, 1, 1}};
  for (const auto& s : cases) {
    SCOPED_TRACE(::testing::Message() << s.b << "x" << s.c << " axis " << s.a);
    std::vector<double> xd;
    for (int i = 0; i < s.b * s.c; ++i) xd.push_back(0.37 * ((i * 7) % 11) - 1.5);
    const auto want = Reference(xd, s.b, s.c, s.a);
    const std::vector<float> xf(xd.begin(), xd.end());
    const TensorLite xs = Tensor<float>({s.b, s.c}, xf), xds = Tensor<double>({s.b, s.c}, xd);
    TensorLite y1, y2, y3, y4;
    for (TensorLite* y : {&y1, &y2, &y3, &y4}) y->Resize({s.b, s.c});
    SoftmaxFunctor<TargetType::kX86, float, true>()(kContext, s.a, &xs, &y1);
    SoftmaxFunctor<TargetType::kX86, float, false>()(kContext, s.a, &xs, &y2);
    SoftmaxFunctor<TargetType::kX86, double, true>()(kContext, s.a, &xds, &y3);
    SoftmaxFunctor<TargetType::kX86, double, false>()(kContext, s.a, &xds, &y4);
    const auto f1 = Values<float>(y1), f2 = Values<float>(y2);
    const auto d3 = Values<double>(y3), d4 = Values<double>(y4);
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(f1[i], want[i], 1e-6) << i;
      EXPECT_NEAR(f2[i], want[i], 1e-6) << i;
      EXPECT_NEAR(d3[i], want[i], 1e-12) << i;
    }
    EXPECT_EQ(d3, d4);
  }
}

TEST(SoftmaxTest, EqualRowsAndTheClipBelowSixtyFour) {
  const TensorLite flat = Tensor<float>({2, 6}, std::vector<float>(12, 3.0f));
  TensorLite y;
  y.Resize({2, 6});
  SoftmaxFunctor<TargetType::kX86, float, true>()(kContext, 6, &flat, &y);
  for (float v : Values<float>(y)) EXPECT_FLOAT_EQ(v, 1.0f / 6);
  SoftmaxFunctor<TargetType::kX86, float, false>()(kContext, 3, &flat, &y);
  for (float v : Values<float>(y)) EXPECT_FLOAT_EQ(v, 1.0f / 3);

  // (0, −100): the shifted −100 is clipped to −64 before the exponential.
  const TensorLite far = Tensor<double>({1, 2}, {0.0, -100.0});
  TensorLite yd;
  yd.Resize({1, 2});
  SoftmaxEigen<TargetType::kX86, double, false>()(kContext, 2, &far, &yd);
  const double e = std::exp(-64.0);
  EXPECT_DOUBLE_EQ(Values<double>(yd)[0], 1 / (1 + e));
  EXPECT_DOUBLE_EQ(Values<double>(yd)[1], e / (1 + e));

  TensorLite three;
  three.Resize({2, 3});
  using Expression = SoftmaxEigen<TargetType::kX86, float, false>;
  using Inference = SoftmaxFunctor<TargetType::kX86, float, true>;
  EXPECT_THROW(Expression()(kContext, 3, &flat, &three), std::exception);
  EXPECT_THROW(Inference()(kContext, 0, &flat, &y), std::exception);
  EXPECT_THROW(Expression()(kContext, 7, &flat, &y), std::exception);
  // An axis size that does not divide the classes is not looked at: 6 / 4
  // leaves one position per group, so the whole row is normalised.
  Inference()(kContext, 4, &flat, &y);
  for (float v : Values<float>(y)) EXPECT_FLOAT_EQ(v, 1.0f / 6);
  // The inference form checks no rank: B and C are X's first two extents,
  // written into Y's storage whatever its shape; too little is refused.
  const TensorLite deep = Tensor<float>({2, 6, 1}, std::vector<float>(12, 1.0f));
  TensorLite row;
  row.Resize({12});
  Inference()(kContext, 6, &deep, &row);
  for (float v : Values<float>(row)) EXPECT_FLOAT_EQ(v, 1.0f / 6);
  EXPECT_THROW(Inference()(kContext, 6, &deep, &three), std::exception);
}

TEST(SoftmaxTest, GradientOfAConstantUpstreamIsZero) {
  const TensorLite x = Tensor<double>({2, 6}, {0.1, 0.5, -0.3, 0.2, 0.9, -1.0,
                                               1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
  TensorLite y, dx;
  y.Resize({2, 6});
  dx.Resize({2, 6});
  SoftmaxFunctor<TargetType::kX86, double, false>()(kContext, 6, &x, &y);
  const TensorLite same = Tensor<double>({2, 6}, std::vector<double>(12, 2.5));
  SoftmaxGradFunctor<TargetType::kX86, double>()(kContext, 6, &y, &same, &dx);
  for (double v : Values<double>(dx)) EXPECT_NEAR(v, 0.0, 1e-15);

  // Against the Jacobian: dx_i = y_i (dy_i − Σ_j y_j dy_j) within each group.
  const TensorLite dy = Tensor<double>({2, 6}, {1, 0, 0, 2, 0, -1, 0.5, 0.5, 1, 1, 2, 2});
  SoftmaxFunctor<TargetType::kX86, double, false>()(kContext, 3, &x, &y);
  SoftmaxGradFunctor<TargetType::kX86, double>()(kContext, 3, &y, &dy, &dx);
  const auto ys = Values<double>(y), dys = Values<double>(dy), dxs = Values<double>(dx);
  for (int b = 0; b < 2; ++b)
    for (int r = 0; r < 2; ++r) {
      double dot = 0;
      for (int a = 0; a < 3; ++a) dot += ys[b * 6 + a * 2 + r] * dys[b * 6 + a * 2 + r];
      for (int a = 0; a < 3; ++a) {
        const int i = b * 6 + a * 2 + r;
        EXPECT_NEAR(dxs[i], ys[i] * (dys[i] - dot), 1e-15);
      }
    }
}

}  // namespace
}  // namespace varsok::lite::x86::math
