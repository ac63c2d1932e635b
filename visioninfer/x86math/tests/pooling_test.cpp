// Pooling windows and divisors against a direct definition, the window and
// start-value corner cases, and the gradients' tie and accumulation rules.
#include "visioninfer/x86math/pooling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace varsok::lite::x86::math {
namespace {

using Ints = std::vector<int>;
const X86Context kContext;

template <typename T = float>
TensorLite Tensor(const std::vector<int64_t>& dims, const std::vector<T>& values = {}) {
  TensorLite t;
  t.Resize(dims);
  T* d = t.mutable_data<T>();
  for (int64_t i = 0; i < t.numel(); ++i) {
    d[i] = values.empty() ? static_cast<T>(((i * 11) % 17) * 0.5 - 3.0) : values[i];
  }
  return t;
}

template <typename T = float>
std::vector<T> Values(const TensorLite& t) {
  return std::vector<T>(t.data<T>(), t.data<T>() + t.numel());
}

struct PoolCase {
  std::string name;
  bool max;
  int64_t h, w, oh, ow;
  Ints k, s, p;  // p: {top, bottom, left, right}
  bool exclusive, adaptive;
};

// Direct definition of one 2-D pooling over a 2 × 3 batch of planes.
std::vector<double> Reference(const PoolCase& c, const TensorLite& x) {
  std::vector<double> r;
  const float* in = x.data<float>();
  auto window = [&](int64_t o, int64_t size, int64_t out, int k, int s, int p, int64_t* b,
                    int64_t* e) {
    if (c.adaptive) {
      *b = (o * size) / out;
      *e = ((o + 1) * size + out - 1) / out;
    } else {
      *b = std::max<int64_t>(o * s - p, 0);
      *e = std::min<int64_t>(o * s - p + k, size);
    }
  };
  for (int64_t plane = 0; plane < 6; ++plane)
    for (int64_t oy = 0; oy < c.oh; ++oy)
      for (int64_t ox = 0; ox < c.ow; ++ox) {
        int64_t hs, he, ws, we;
        window(oy, c.h, c.oh, c.k[0], c.s[0], c.p[0], &hs, &he);
        window(ox, c.w, c.ow, c.k[1], c.s[1], c.p[2], &ws, &we);
        double acc = c.max ? -3.40282347e38 : 0.0;
        for (int64_t y = hs; y < he; ++y)
          for (int64_t xx = ws; xx < we; ++xx) {
            const double v = in[(plane * c.h + y) * c.w + xx];
            acc = c.max ? std::max(acc, v) : acc + v;
          }
        if (!c.max) {
          const double count = double(std::max<int64_t>(he - hs, 0) * std::max<int64_t>(we - ws, 0));
          acc /= c.exclusive || c.adaptive ? count : double(c.k[0] * c.k[1]);
        }
        r.push_back(acc);
      }
  return r;
}

TEST(PoolingTest, TwoDimensionalWindowsAndDivisors) {
  const PoolCase cases[] = {
      {"max 2x2 s2", true, 4, 4, 2, 2, {2, 2}, {2, 2}, {0, 0, 0, 0}, true, false},
      {"max 3x3 s2 padded", true, 7, 6, 4, 3, {3, 3}, {2, 2}, {1, 1, 1, 0}, true, false},
      {"avg 3x3 exclusive", false, 4, 4, 4, 4, {3, 3}, {1, 1}, {1, 1, 1, 1}, true, false},
      {"avg 3x3 inclusive", false, 4, 4, 4, 4, {3, 3}, {1, 1}, {1, 1, 1, 1}, false, false},
      {"avg 2x3 strides 1x2", false, 5, 7, 4, 3, {2, 3}, {1, 2}, {0, 0, 0, 0}, false, false},
      {"adaptive avg 5 to 2", false, 5, 5, 2, 2, {1, 1}, {1, 1}, {0, 0, 0, 0}, false, true},
      {"adaptive avg 5 to 3", false, 5, 7, 3, 4, {1, 1}, {1, 1}, {0, 0, 0, 0}, true, true},
      {"adaptive max 5 to 3", true, 5, 5, 3, 3, {1, 1}, {1, 1}, {0, 0, 0, 0}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TensorLite x = Tensor({2, 3, c.h, c.w});
    TensorLite out;
    out.Resize({2, 3, c.oh, c.ow});
    if (c.max) {
      Pool2dFunctor<TargetType::kX86, MaxPool<float>, float>()(
          kContext, &x, c.k, c.s, c.p, MaxPool<float>(), c.exclusive, c.adaptive, &out);
    } else {
      Pool2dFunctor<TargetType::kX86, AvgPool<float>, float>()(
          kContext, &x, c.k, c.s, c.p, AvgPool<float>(), c.exclusive, c.adaptive, &out);
    }
    const auto want = Reference(c, x);
    const auto got = Values(out);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_NEAR(got[i], want[i], 1e-5 * (1 + std::fabs(want[i]))) << i;
    }
    EXPECT_EQ(out.target(), TargetType::kX86);
  }
}

TEST(PoolingTest, CornerDivisorsAndWindowsInThePadding) {
  // 3×3 on a 4×4 plane of ones, padding 1: the corner covers 4 elements.
  const TensorLite ones = Tensor({1, 1, 4, 4}, std::vector<float>(16, 1.0f));
  TensorLite out;
  out.Resize({1, 1, 4, 4});
  Pool2dFunctor<TargetType::kX86, AvgPool<float>, float> avg;
  avg(kContext, &ones, {3, 3}, {1, 1}, {1, 1, 1, 1}, AvgPool<float>(), false, false, &out);
  EXPECT_FLOAT_EQ(Values(out)[0], 4.0f / 9);
  EXPECT_FLOAT_EQ(Values(out)[5], 1.0f);
  avg(kContext, &ones, {3, 3}, {1, 1}, {1, 1, 1, 1}, AvgPool<float>(), true, false, &out);
  EXPECT_FLOAT_EQ(Values(out)[0], 1.0f);

  // Padding 2 with a 2×2 kernel: the first window lies wholly outside.
  const TensorLite x = Tensor({1, 1, 2, 2});
  TensorLite o;
  o.Resize({1, 1, 1, 1});
  Pool2dFunctor<TargetType::kX86, MaxPool<float>, float>()(
      kContext, &x, {2, 2}, {1, 1}, {2, 0, 2, 0}, MaxPool<float>(), true, false, &o);
  EXPECT_EQ(Values(o)[0], -3.40282347e38f);
  avg(kContext, &x, {2, 2}, {1, 1}, {2, 0, 2, 0}, AvgPool<float>(), false, false, &o);
  EXPECT_EQ(Values(o)[0], 0.0f);
  avg(kContext, &x, {2, 2}, {1, 1}, {2, 0, 2, 0}, AvgPool<float>(), true, false, &o);
  EXPECT_TRUE(std::isnan(Values(o)[0]));

  // A double max of very negative values starts from the lowest float.
  const TensorLite tiny = Tensor<double>({1, 1, 1, 2}, {-1e300, -1e300});
  TensorLite dmax, dmask;
  dmax.Resize({1, 1, 1, 1});
  dmask.Resize({1, 1, 1, 1});
  MaxPool2dWithIndexFunctor<TargetType::kX86, double, int>()(kContext, tiny, {1, 2}, {1, 1},
                                                             {0, 0, 0, 0}, false, &dmax, &dmask);
  EXPECT_EQ(Values<double>(dmax)[0], static_cast<double>(-3.40282347e38f));
  EXPECT_EQ(Values<int>(dmask)[0], -1);

  // Shapes whose planes disagree are refused before anything is read.
  TensorLite wrong;
  wrong.Resize({1, 2, 1, 1});
  EXPECT_THROW(avg(kContext, &x, {2, 2}, {1, 1}, {0, 0, 0, 0}, AvgPool<float>(), true, false,
                   &wrong),
               std::exception);
}

// N comes from the input and C from the output, each tensor read for the
// planes they address: an output of fewer channels pools the first planes,
// and a mask of another shape takes its values in order.
TEST(PoolingTest, PlanesAreCountedFromEachSide) {
  const TensorLite x = Tensor({1, 4, 2, 2});
  TensorLite out, max_out, mask;
  out.Resize({1, 2, 1, 1});
  Pool2dFunctor<TargetType::kX86, AvgPool<float>, float>()(
      kContext, &x, {2, 2}, {1, 1}, {0, 0, 0, 0}, AvgPool<float>(), true, false, &out);
  const auto v = Values(x);
  EXPECT_FLOAT_EQ(Values(out)[0], (v[0] + v[1] + v[2] + v[3]) / 4);
  EXPECT_FLOAT_EQ(Values(out)[1], (v[4] + v[5] + v[6] + v[7]) / 4);
  max_out.Resize({1, 2, 1, 1});
  mask.Resize({2});
  MaxPool2dWithIndexFunctor<TargetType::kX86, float, int>()(kContext, x, {2, 2}, {1, 1},
                                                            {0, 0, 0, 0}, false, &max_out, &mask);
  for (int k = 0; k < 2; ++k) {
    const int at = Values<int>(mask)[k];
    ASSERT_TRUE(at >= 0 && at < 4);
    EXPECT_EQ(Values(max_out)[k], v[k * 4 + at]);
    EXPECT_EQ(Values(max_out)[k], *std::max_element(v.begin() + k * 4, v.begin() + k * 4 + 4));
  }
  // A mask short of the output's values would be written past.
  mask.Resize({1});
  EXPECT_THROW((MaxPool2dWithIndexFunctor<TargetType::kX86, float, int>()(
                   kContext, x, {2, 2}, {1, 1}, {0, 0, 0, 0}, false, &max_out, &mask)),
               std::exception);
}

TEST(PoolingTest, GradientsSplitTiesByTheirRules) {
  // One 2×2 window holding two equal maxima (positions 1 and 2).
  const TensorLite x = Tensor({1, 1, 2, 2}, {1.0f, 5.0f, 5.0f, 2.0f});
  TensorLite y, mask;
  y.Resize({1, 1, 1, 1});
  mask.Resize({1, 1, 1, 1});
  MaxPool2dWithIndexFunctor<TargetType::kX86, float, int>()(kContext, x, {2, 2}, {2, 2},
                                                            {0, 0, 0, 0}, false, &y, &mask);
  EXPECT_EQ(Values(y), (std::vector<float>{5.0f}));
  EXPECT_EQ(Values<int>(mask), (std::vector<int>{1}));
  const TensorLite dy = Tensor({1, 1, 1, 1}, {2.0f});

  TensorLite all = Tensor({1, 1, 2, 2}, {10.0f, 10.0f, 10.0f, 10.0f});
  Pool2dGradFunctor<TargetType::kX86, MaxPoolGrad<float>, float>()(
      kContext, x, y, dy, {2, 2}, {2, 2}, {0, 0, 0, 0}, MaxPoolGrad<float>(), true, false, &all);
  EXPECT_EQ(Values(all), (std::vector<float>{10.0f, 12.0f, 12.0f, 10.0f}));

  TensorLite first = Tensor({1, 1, 2, 2}, {0.0f, 0.0f, 0.0f, 0.0f});
  MaxPool2dGradFunctor<TargetType::kX86, float>()(kContext, x, y, dy, {2, 2}, {2, 2},
                                                  {0, 0, 0, 0}, &first);
  EXPECT_EQ(Values(first), (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}));

  TensorLite indexed = Tensor({1, 1, 2, 2}, {1.0f, 1.0f, 1.0f, 1.0f});
  MaxPool2dWithIndexGradFunctor<TargetType::kX86, float, int>()(kContext, dy, mask, {}, {}, {},
                                                                false, &indexed);
  EXPECT_EQ(Values(indexed), (std::vector<float>{1.0f, 3.0f, 1.0f, 1.0f}));
  // A position the forward pass did not record adds nothing.
  mask.mutable_data<int>()[0] = -1;
  MaxPool2dWithIndexGradFunctor<TargetType::kX86, float, int>()(kContext, dy, mask, {}, {}, {},
                                                                false, &indexed);
  EXPECT_EQ(Values(indexed), (std::vector<float>{1.0f, 3.0f, 1.0f, 1.0f}));

  // The average's scale is rounded to float, also in double.
  const TensorLite dx3 = Tensor<double>({1, 1, 1, 3}, {0, 0, 0});
  TensorLite y3 = Tensor<double>({1, 1, 1, 1}, {0}), dy3 = Tensor<double>({1, 1, 1, 1}, {1});
  TensorLite g3 = Tensor<double>({1, 1, 1, 3}, {0, 0, 0});
  Pool2dGradFunctor<TargetType::kX86, AvgPoolGrad<double>, double>()(
      kContext, dx3, y3, dy3, {1, 3}, {1, 1}, {0, 0, 0, 0}, AvgPoolGrad<double>(), true, false,
      &g3);
  for (double v : Values<double>(g3)) EXPECT_EQ(v, 0.3333333432674408);
}

TEST(PoolingTest, VolumesPoolLikeStackedPlanes) {
  // 3-D max with index over {1, 2, 3, 4, 4}, kernel 2 in every axis, then
  // the gradient back through the mask.
  const TensorLite x = Tensor({1, 2, 3, 4, 4});
  TensorLite out, mask, avg;
  out.Resize({1, 2, 2, 2, 2});
  mask.Resize({1, 2, 2, 2, 2});
  avg.Resize({1, 2, 2, 2, 2});
  MaxPool3dWithIndexFunctor<TargetType::kX86, float, int>()(kContext, x, {2, 2, 2}, {1, 2, 2},
                                                            {0, 0, 0}, false, &out, &mask);
  Pool3dFunctor<TargetType::kX86, AvgPool<float>, float>()(
      kContext, x, {2, 2, 2}, {1, 2, 2}, {0, 0, 0}, AvgPool<float>(), false, false, &avg);
  const float* in = x.data<float>();
  for (int c = 0; c < 2; ++c)
    for (int od = 0; od < 2; ++od)
      for (int oh = 0; oh < 2; ++oh)
        for (int ow = 0; ow < 2; ++ow) {
          float best = -3.40282347e38f, sum = 0;
          int at = -1;
          for (int d = od; d < od + 2; ++d)
            for (int h = 2 * oh; h < 2 * oh + 2; ++h)
              for (int w = 2 * ow; w < 2 * ow + 2; ++w) {
                const int pos = (d * 4 + h) * 4 + w;
                const float v = in[c * 48 + pos];
                sum += v;
                if (best < v) best = v, at = pos;
              }
          const int o = ((c * 2 + od) * 2 + oh) * 2 + ow;
          EXPECT_EQ(Values(out)[o], best);
          EXPECT_EQ(Values<int>(mask)[o], at);
          EXPECT_FLOAT_EQ(Values(avg)[o], sum / 8);
        }
  TensorLite dx = Tensor({1, 2, 3, 4, 4}, std::vector<float>(96, 0.0f));
  const TensorLite dy = Tensor({1, 2, 2, 2, 2}, std::vector<float>(16, 1.0f));
  MaxPool3dWithIndexGradFunctor<TargetType::kX86, float, int>()(kContext, dy, mask, {}, {}, {},
                                                                false, &dx);
  float total = 0;
  for (float v : Values(dx)) total += v;
  EXPECT_EQ(total, 16.0f);
}

}  // namespace
}  // namespace varsok::lite::x86::math
