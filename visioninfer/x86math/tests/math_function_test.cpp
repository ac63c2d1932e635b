// The x86 math library's fills, transposes and row and column reductions.
#include "visioninfer/x86math/math_function.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varsok::lite::x86::math {
namespace {

using Dims = std::vector<int64_t>;
const X86Context kContext;

template <typename T>
TensorLite Tensor(const Dims& dims, const std::vector<T>& values) {
  TensorLite t;
  t.Resize(dims);
  T* p = t.mutable_data<T>();
  for (size_t i = 0; i < values.size(); ++i) p[i] = values[i];
  return t;
}

template <typename T>
std::vector<T> Values(const TensorLite& t) {
  return std::vector<T>(t.data<T>(), t.data<T>() + t.numel());
}

TEST(MathFunctionTest, Fills) {
  TensorLite f = Tensor<float>({2, 0}, {});
  SetConstant<TargetType::kX86, float>()(kContext, &f, 3.0f);
  TensorLite one = Tensor<float>({}, {0});
  SetConstant<TargetType::kX86, float>()(kContext, &one, 3.0f);
  EXPECT_EQ(Values<float>(one), std::vector<float>{3.0f}) << "no extents: one element";
  TensorLite b = Tensor<bool>({3}, {false, false, false});
  SetConstant<TargetType::kX86, bool>()(kContext, &b, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.raw_data())[i], 1);
  TensorLite h;
  h.Resize(Dims{4});
  h.mutable_data<float16>();
  SetConstant<TargetType::kX86, float16>()(kContext, &h, float16{0x3c01});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h.data<float16>()[i].x, 0x3c01);
  TensorLite ints = Tensor<int32_t>({2, 3}, {1, 2, 3, 4, 5, 6});
  set_constant_with_place(kContext, &ints, 2.5f);
  EXPECT_EQ(ints.precision(), PrecisionType::kFloat);
  EXPECT_EQ(ints.target(), TargetType::kX86);
  EXPECT_EQ(Values<float>(ints), std::vector<float>(6, 2.5f));
}

TEST(MathFunctionTest, Transposes) {
  const TensorLite m = Tensor<float>({2, 3}, {1, 2, 3, 4, 5, 6});
  TensorLite t;
  t.Resize(Dims{3, 2});
  t.mutable_data<float>();
  Transpose<TargetType::kX86, float, 2>()(kContext, m, &t, {1, 0});
  EXPECT_EQ(Values<float>(t), (std::vector<float>{1, 4, 2, 5, 3, 6}));
  // Out's extents are the caller's: its storage takes the six values in
  // order; storage for four would be written past.
  TensorLite square;
  square.Resize(Dims{3, 3});
  square.mutable_data<float>();
  Transpose<TargetType::kX86, float, 2>()(kContext, m, &square, {1, 0});
  EXPECT_EQ(std::vector<float>(square.data<float>(), square.data<float>() + 6),
            (std::vector<float>{1, 4, 2, 5, 3, 6}));
  TensorLite small;
  small.Resize(Dims{2, 2});
  small.mutable_data<float>();
  EXPECT_ANY_THROW((Transpose<TargetType::kX86, float, 2>()(kContext, m, &small, {1, 0})));
  // out[c][a][b] = in[a][b][c]; an axis list longer than the rank.
  std::vector<int32_t> v(24);
  for (int i = 0; i < 24; ++i) v[i] = i;
  const TensorLite cube = Tensor<int32_t>({2, 3, 4}, v);
  TensorLite r;
  r.Resize(Dims{4, 2, 3});
  r.mutable_data<int32_t>();
  Transpose<TargetType::kX86, int32_t, 3>()(kContext, cube, &r, {2, 0, 1, 7});
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 3; ++b) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(r.data<int32_t>()[(c * 2 + a) * 3 + b], (a * 3 + b) * 4 + c);
      }
    }
  }
  // Identity axis: a copy, for a rank-6 int8 tensor.
  std::vector<int8_t> bytes(64);
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<int8_t>(i - 32);
  const TensorLite six = Tensor<int8_t>({2, 2, 2, 2, 2, 2}, bytes);
  TensorLite copy;
  copy.Resize(six.dims());
  copy.mutable_data<int8_t>();
  Transpose<TargetType::kX86, int8_t, 6>()(kContext, six, &copy, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(Values<int8_t>(copy), bytes);
  // Ranks that do not match, and an axis that is no permutation.
  TensorLite four = Tensor<float>({1, 2, 3, 1}, std::vector<float>(6));
  EXPECT_ANY_THROW((Transpose<TargetType::kX86, float, 3>()(kContext, four, &r, {0, 1, 2})));
  EXPECT_ANY_THROW((Transpose<TargetType::kX86, float, 3>()(kContext, cube, &t, {0, 1, 2})));
  EXPECT_ANY_THROW((Transpose<TargetType::kX86, float, 2>()(kContext, m, &t, {0, 0})));
}

TEST(MathFunctionTest, RowAndColumnReductions) {
  std::vector<float> v(24), inc(12);
  for (int i = 0; i < 24; ++i) v[i] = static_cast<float>(i);
  for (int i = 0; i < 12; ++i) inc[i] = 100.0f * static_cast<float>(i);
  TensorLite x = Tensor<float>({2, 3, 4}, v);
  const TensorLite vec = Tensor<float>({12}, inc);
  TensorLite flat;
  flat.Resize(Dims{2, 12});
  EXPECT_ANY_THROW((RowwiseAdd<TargetType::kX86, float>()(kContext, x, vec, &flat)))
      << "the same count is not the same shape";
  RowwiseAdd<TargetType::kX86, float>()(kContext, x, vec, &x);
  EXPECT_EQ(x.data<float>()[13], 13 + 100.0f);
  EXPECT_EQ(x.data<float>()[0], 0.0f);
  const TensorLite m = Tensor<double>({3, 2}, {1, 2, 3, 4, 5, 6});
  TensorLite cols;
  for (const Dims& d : {Dims{2}, Dims{1, 2}}) {
    cols.Resize(d);
    ColwiseSum<TargetType::kX86, double>()(kContext, m, &cols);
    EXPECT_EQ(Values<double>(cols), (std::vector<double>{9, 12}));
  }
  cols.Resize(Dims{3});
  EXPECT_ANY_THROW((ColwiseSum<TargetType::kX86, double>()(kContext, m, &cols)));
  const TensorLite rows = Tensor<float>({2, 3}, {1, 2, 3, 4, 5, 6});
  TensorLite out;
  out.Resize(Dims{2});
  RowwiseSum<TargetType::kX86, float>()(kContext, rows, &out);
  EXPECT_EQ(Values<float>(out), (std::vector<float>{6, 15}));
  RowwiseMean<TargetType::kX86, float>()(kContext, rows, &out);
  EXPECT_EQ(Values<float>(out), (std::vector<float>{2, 5}));
  const TensorLite empty = Tensor<float>({2, 0}, {});
  RowwiseSum<TargetType::kX86, float>()(kContext, empty, &out);
  EXPECT_EQ(Values<float>(out), (std::vector<float>{0, 0}));
  RowwiseMean<TargetType::kX86, float>()(kContext, empty, &out);
  EXPECT_TRUE(std::isnan(out.data<float>()[0]) && std::isnan(out.data<float>()[1]));
  const TensorLite three = Tensor<float>({1, 2, 3}, std::vector<float>(6));
  EXPECT_ANY_THROW((RowwiseSum<TargetType::kX86, float>()(kContext, three, &out)));
  EXPECT_ANY_THROW((RowwiseMean<TargetType::kX86, float>()(kContext, three, &out)));
}

}  // namespace
}  // namespace varsok::lite::x86::math
