// x86 "mul" and "concat" against double loops, the shared GEMM's shape
// rules, and the four x86 "gather" keys binding the host gather class.
#include <gtest/gtest.h>

#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/blas.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

std::vector<float> Sequence(int64_t n, float step = 0.25f) {
  std::vector<float> v;
  for (int64_t i = 0; i < n; ++i) v.push_back(step * static_cast<float>(i % 17) - 1.5f);
  return v;
}

int64_t Count(const std::vector<int64_t>& dims) {
  int64_t c = 1;
  for (int64_t d : dims) c *= d;
  return c;
}

TEST(X86MulTest, ViewsFoldTheShapesAndOutKeepsItsOwn) {
  const struct {
    std::vector<int64_t> x, y, out;
    int x_cols, y_cols;
    int64_t m, k, n;
  } cases[] = {
      {{2, 3, 4}, {12, 5}, {2, 5}, 1, 1, 2, 12, 5}, {{2, 3, 4}, {4, 5}, {2, 3, 5}, 2, 1, 6, 4, 5},
      {{2, 6}, {6, 5}, {2, 5}, 1, 1, 2, 6, 5},      {{3, 4}, {2, 2, 7}, {3, 7}, 1, 2, 3, 4, 7},
      {{1, 9}, {9, 1}, {1, 1}, 1, 1, 1, 9, 1},
  };
  for (const auto& c : cases) {
    TensorLite x, y, out;
    Fill(&x, c.x, Sequence(Count(c.x)));
    Fill(&y, c.y, Sequence(Count(c.y), 0.125f));
    out.Resize(c.out);
    operators::MulParam p;
    p.x = &x;
    p.y = &y;
    p.output = &out;
    p.x_num_col_dims = c.x_cols;
    p.y_num_col_dims = c.y_cols;
    auto kernel = X86Kernel("mul");
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_EQ(out.dims().Vectorize(), c.out);
    const auto xs = Floats(x), ys = Floats(y), got = Floats(out);
    ASSERT_EQ(static_cast<int64_t>(got.size()), c.m * c.n);
    for (int64_t i = 0; i < c.m; ++i) {
      for (int64_t j = 0; j < c.n; ++j) {
        double ref = 0;
        for (int64_t t = 0; t < c.k; ++t) ref += double{xs[i * c.k + t]} * ys[t * c.n + j];
        EXPECT_NEAR(got[i * c.n + j], ref, 1e-5 * (1 + std::abs(ref)));
      }
    }
    // X and Y keep their shapes: the views were separate objects.
    EXPECT_EQ(x.dims().Vectorize(), c.x);
    EXPECT_EQ(y.dims().Vectorize(), c.y);
  }
}

// Out has taken its storage as the op shaped it when the matrices are
// refused; nothing is written to it.
TEST(X86MulTest, MismatchedShapesAreRefusedBeforeOutIsWritten) {
  const struct {
    std::vector<int64_t> x, y, out;
  } cases[] = {
      {{6}, {6, 5}, {1, 5}},     // X of rank 1
      {{2, 6}, {5, 5}, {2, 5}},  // inner sizes differ
      {{2, 6}, {6, 5}, {2, 4}},  // Out holds other than M × N
      {{2, 6}, {6, 5}, {3, 5}},
  };
  for (const auto& c : cases) {
    TensorLite x, y, out;
    Fill(&x, c.x, Sequence(Count(c.x)));
    Fill(&y, c.y, Sequence(Count(c.y)));
    out.Resize(c.out);
    operators::MulParam p;
    p.x = &x;
    p.y = &y;
    p.output = &out;
    auto kernel = X86Kernel("mul");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
    EXPECT_EQ(out.memory_size(), static_cast<size_t>(Count(c.out)) * sizeof(float));
    EXPECT_EQ(out.dims().Vectorize(), c.out);
  }
}

TEST(X86MulTest, MatMulTransposesByItsFlags) {
  // A is stored [K, M] and read transposed; B [N, K] likewise.
  const int64_t m = 3, k = 4, n = 2;
  TensorLite a, b, out;
  Fill(&a, {k, m}, Sequence(k * m));
  Fill(&b, {n, k}, Sequence(n * k, 0.5f));
  out.Resize(std::vector<int64_t>{m, n});
  Fill(&out, {m, n}, std::vector<float>(m * n, 1.0f));
  X86Context context;
  ::varsok::lite::x86::math::Blas<TargetType::kX86> blas(context);
  blas.MatMul<float>(a, true, b, true, 2.0f, &out, 0.5f);
  const auto as = Floats(a), bs = Floats(b), got = Floats(out);
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      double ref = 0.5;
      for (int64_t t = 0; t < k; ++t) ref += 2.0 * as[t * m + i] * bs[j * k + t];
      EXPECT_NEAR(got[i * n + j], ref, 1e-5 * (1 + std::abs(ref)));
    }
  }
  // B's extents are not read: stored [2, 4], untransposed, its 8 values are
  // K × N = 4 × 2 in rows; A [M + 1, K] is read for its first M rows.
  // Out against A(i, t) · B's t-th row of N values, summed over t < K.
  const auto expect_product = [&](auto a_at) {
    const auto got_now = Floats(out);
    for (int64_t i = 0; i < m; ++i) {
      for (int64_t j = 0; j < n; ++j) {
        double ref = 0;
        for (int64_t t = 0; t < k; ++t) ref += a_at(i, t) * bs[t * n + j];
        EXPECT_NEAR(got_now[i * n + j], ref, 1e-5 * (1 + std::abs(ref)));
      }
    }
  };
  blas.MatMul<float>(a, true, b, false, 1.0f, &out, 0.0f);
  expect_product([&](int64_t i, int64_t t) { return as[t * m + i]; });
  TensorLite tall;
  Fill(&tall, {m + 1, k}, Sequence((m + 1) * k));
  blas.MatMul<float>(tall, false, b, false, 1.0f, &out, 0.0f);
  const auto ts = Floats(tall);
  expect_product([&](int64_t i, int64_t t) { return ts[i * k + t]; });
  // Storage short of the K × N values would be read past.
  TensorLite short_b;
  Fill(&short_b, {1, 7}, Sequence(7));
  EXPECT_THROW(blas.MatMul<float>(a, true, short_b, false, 1.0f, &out, 0.0f), std::exception);
}

TensorLite Concat(const std::vector<std::vector<int64_t>>& shapes, int axis,
                  const std::vector<int64_t>& out_dims, std::vector<TensorLite>* inputs,
                  const TensorLite* axis_tensor = nullptr) {
  // Each its own buffer: copies of one tensor would share it.
  inputs->clear();
  inputs->resize(shapes.size());
  operators::ConcatParam p;
  for (size_t i = 0; i < shapes.size(); ++i) {
    std::vector<float> v(Count(shapes[i]));
    for (size_t e = 0; e < v.size(); ++e) v[e] = static_cast<float>(100 * i + e);
    Fill(&(*inputs)[i], shapes[i], v);
    p.x.push_back(&(*inputs)[i]);
  }
  TensorLite out;
  out.Resize(out_dims);
  p.output = &out;
  p.axis = axis;
  p.axis_tensor = const_cast<TensorLite*>(axis_tensor);
  auto kernel = X86Kernel("concat");
  kernel->SetParam(p);
  kernel->Run();
  return out;
}

TEST(X86ConcatTest, JoinsAlongTheAxis) {
  std::vector<TensorLite> in;
  EXPECT_EQ(Floats(Concat({{2, 3}, {2, 5}}, 1, {2, 8}, &in)),
            (std::vector<float>{0, 1, 2, 100, 101, 102, 103, 104,  //
                                3, 4, 5, 105, 106, 107, 108, 109}));
  // Axis 0: the first input's floats, then the second's.
  const auto rows = Floats(Concat({{2, 3}, {4, 3}}, 0, {6, 3}, &in));
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[5], 5);
  EXPECT_EQ(rows[6], 100);
  EXPECT_EQ(rows[17], 111);
  // A negative axis counts from the end, as the op counts it.
  EXPECT_EQ(Floats(Concat({{2, 1}, {2, 2}}, -1, {2, 3}, &in)),
            (std::vector<float>{0, 100, 101, 1, 102, 103}));
  // Three inputs with one empty along the axis.
  EXPECT_EQ(Floats(Concat({{1, 2, 1}, {1, 0, 1}, {1, 1, 1}}, 1, {1, 3, 1}, &in)),
            (std::vector<float>{0, 1, 200}));
}

TEST(X86ConcatTest, TheAxisTensorOverridesTheAttribute) {
  TensorLite axis;
  axis.Resize(std::vector<int64_t>{1});
  axis.mutable_data<int32_t>()[0] = 1;
  std::vector<TensorLite> in;
  EXPECT_EQ(Concat({{1, 2}, {1, 1}}, 0, {1, 3}, &in, &axis).dims().Vectorize(),
            (std::vector<int64_t>{1, 3}));
}

TEST(X86ConcatTest, OneInputIsSharedNotCopied) {
  std::vector<TensorLite> in;
  const TensorLite out = Concat({{2, 2}}, 0, {2, 2}, &in);
  EXPECT_EQ(out.data<float>(), in[0].data<float>());
  EXPECT_EQ(out.dims(), in[0].dims());
}

TEST(X86ConcatTest, RefusesWhatTheAxisOrShapesDoNotAllow) {
  const struct {
    std::vector<std::vector<int64_t>> shapes;
    int axis;
    std::vector<int64_t> out;
  } cases[] = {
      {{{2, 3}, {2, 5}}, 2, {2, 8}},   // axis past the rank
      {{{2, 3}, {2, 5}}, -3, {2, 8}},  // and before it
      {{{2, 3}, {3, 5}}, 1, {2, 8}},   // another extent off the axis
      {{{2, 3}, {2, 5, 1}}, 1, {2, 8}}, {{{2, 3}, {2, 5}}, 1, {2, 9}},  // Out is not the join
  };
  for (const auto& c : cases) {
    std::vector<TensorLite> in;
    EXPECT_THROW(Concat(c.shapes, c.axis, c.out, &in), std::exception);
  }
}

TEST(X86GatherTest, TheFourKeysBindTheHostClass) {
  for (const char* alias : {"int32int32", "int64int64", "int64int32", "int32int64"}) {
    auto kernel = X86Kernel("gather", alias);
    ASSERT_TRUE(kernel) << alias;
    EXPECT_EQ(kernel->place().target, TargetType::kHost);
    EXPECT_EQ(OpKernelInfoCollector::Global().kernel2path().at(
                  std::string("gather,kX86,kFloat,kNCHW,") + alias),
              "gather_compute.cpp");
  }
  const Place place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  const auto index = ParamTypeRegistry::Global().Retrieve<ParamTypeRegistry::IO::kInput>(
      place, "gather/int64int32", "Index");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->type,
            Type::GetTensorTy(TargetType::kX86, PrecisionType::kInt64, DataLayoutType::kNCHW, 0));
  // Rows of X chosen by Index, through the x86 key.
  TensorLite x, idx, out;
  Fill(&x, {3, 2}, {0, 1, 10, 11, 20, 21});
  idx.Resize(std::vector<int64_t>{2});
  int32_t* i = idx.mutable_data<int32_t>();
  i[0] = 2, i[1] = 0;
  out.Resize(std::vector<int64_t>{2, 2});
  operators::GatherParam p;
  p.X = &x;
  p.Index = &idx;
  p.Out = &out;
  auto kernel = X86Kernel("gather", "int32int32");
  kernel->SetParam(p);
  kernel->Run();
  EXPECT_EQ(Floats(out), (std::vector<float>{20, 21, 0, 1}));
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
