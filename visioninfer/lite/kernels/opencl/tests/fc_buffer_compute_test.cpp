// The fully connected kernel on float device buffers, against the x86 mul
// kernel on the same matrices plus the bias.
#include <gtest/gtest.h>

#include <algorithm>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::Ramp;

// The dimensions must be set before the memory is requested, and `v` should hold one value per
// element. Some callers pass a temporary vector, so the copy has to be complete when this returns.
void ToDevice(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& v) {
  t->Resize(dims);
  void* dst = t->mutable_data<float>(TargetType::kOpenCL);
  kernels::opencl::CopyFromHostSync(dst, v.data(), v.size() * sizeof(float));
}

// Downloads all numel() elements, also those beyond the product when Out is larger than M x N.
std::vector<float> FromDevice(const TensorLite& t) {
  std::vector<float> v(static_cast<size_t>(t.numel()));
  kernels::opencl::CopyToHostSync(v.data(), t.buffer()->data(), v.size() * sizeof(float));
  return v;
}

// Weights and bias are handed to the fc kernel in host memory; only its input is put on the device
// by the tests.
void HostTensor(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& v) {
  t->Resize(dims);
  std::copy(v.begin(), v.end(), t->mutable_data<float>());
}

// x86 mul of the matrices, then the bias per column and the activation.
std::vector<double> Want(const std::vector<int64_t>& in, int col, const std::vector<float>& x,
                         const std::vector<int64_t>& w_dims, const std::vector<float>& w,
                         const std::vector<float>* bias, bool relu) {
  TensorLite hx, hw, out;
  HostTensor(&hx, in, x);
  HostTensor(&hw, w_dims, w);
  // The rows are the product of the first `col` dimensions: {2, 3, 5} with col = 2 gives 6. `hx`
  // keeps its own dimensions, and x_num_col_dims tells the kernel where to split them.
  int64_t m = 1;
  for (int i = 0; i < col; ++i) m *= in[i];
  out.Resize({m, w_dims[1]});
  operators::MulParam p;
  p.x = &hx;
  p.y = &hw;
  p.output = &out;
  p.x_num_col_dims = col;
  auto mul = KernelFactory::Global().Create("mul", TargetType::kX86, PrecisionType::kFloat,
                                            DataLayoutType::kNCHW);
  // This function returns a value, and ASSERT macros work only in functions returning void, hence
  // EXPECT.
  EXPECT_FALSE(mul.empty());
  mul.front()->SetContext(std::make_unique<KernelContext>());
  mul.front()->SetParam(p);
  mul.front()->Launch();
  std::vector<double> want;
  const float* v = out.data<float>();
  for (int64_t i = 0; i < out.numel(); ++i) {
    // The output is stored row by row, so i % N is the column: with N = 6, element 13 is in column
    // 1 and gets bias[1]. The rectifier has to come after the bias, which can change the sign.
    double r = v[i] + (bias != nullptr ? (*bias)[i % w_dims[1]] : 0.0);
    if (relu) r = std::max(r, 0.0);
    want.push_back(r);
  }
  return want;
}

class FcBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
};

TEST_F(FcBufferTest, GemvAndGemmMatchTheX86Mul) {
  struct Case {
    std::string what;
    std::vector<int64_t> in;
    int col;
    std::vector<int64_t> w;
    bool bias;
    std::string act;
  };
  // An input of one row gives the gemv cases and several rows the gemm ones; N is the number of
  // columns of `w` and K that of its rows. In the last case all products and biases are negative,
  // so a rectifier applied for "Relu" would show as zeros.
  const std::vector<Case> cases = {
      {"gemv N 10 K 64", {1, 64}, 1, {64, 10}, true, ""},
      {"gemv N 10 K 5", {1, 5}, 1, {5, 10}, true, ""},
      {"gemv N 3, no vector block", {1, 6}, 1, {6, 3}, true, "relu"},
      {"gemm (5,7)x(7,6)", {5, 7}, 1, {7, 6}, true, ""},
      {"gemm of a 4-D input", {8, 3, 2, 2}, 1, {12, 16}, true, "relu"},
      {"gemm with two leading dims", {2, 3, 5}, 2, {5, 9}, true, ""},
      {"gemm without bias", {6, 4}, 1, {4, 8}, false, "relu"},
      {"gemv without bias", {1, 9}, 1, {9, 7}, false, ""},
      {"other activation text is none", {3, 5}, 1, {5, 4}, true, "Relu"},
  };
  for (const Case& c : cases) {
    const auto x = Ramp(Count(c.in), -1.5f, 0.037f);
    const auto w = Ramp(Count(c.w), 0.8f, -0.011f);
    const auto b = Ramp(c.w[1], -0.6f, 0.13f);
    TensorLite dx, hw, hb, out;
    ToDevice(&dx, c.in, x);
    HostTensor(&hw, c.w, w);
    HostTensor(&hb, {c.w[1]}, b);
    int64_t m = 1;
    for (int i = 0; i < c.col; ++i) m *= c.in[i];
    out.Resize({m, c.w[1]});
    operators::FcParam p;
    p.input = &dx;
    p.w = &hw;
    // A null pointer stands for no bias, and Want is given null in the same cases.
    p.bias = c.bias ? &hb : nullptr;
    p.output = &out;
    p.in_num_col_dims = c.col;
    p.activation_type = c.act;
    auto k = testing::CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "def");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    k->Launch();
    testing::ExpectNear(FromDevice(out),
                        Want(c.in, c.col, x, c.w, w, c.bias ? &b : nullptr, c.act == "relu"),
                        c.what);
  }
}

TEST_F(FcBufferTest, ANewBatchRebuildsAndAWrongKFails) {
  const auto w = Ramp(35, 0.5f, -0.03f);
  const auto b = Ramp(5, 0, 0.25f);
  TensorLite dx, hw, hb, out;
  HostTensor(&hw, {7, 5}, w);
  HostTensor(&hb, {5}, b);
  operators::FcParam p;
  p.input = &dx;
  p.w = &hw;
  p.bias = &hb;
  p.output = &out;
  auto k = testing::CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "pc");
  ASSERT_NE(k, nullptr);
  k->SetParam(p);
  // The same kernel goes from one row to six and back, so anything it prepared for the earlier row
  // count must not be used for the next.
  for (int64_t rows : {1, 6, 1}) {
    const auto x = Ramp(rows * 7, 1, -0.1f);
    ToDevice(&dx, {rows, 7}, x);
    out.Resize({rows, 5});
    k->Launch();
    testing::ExpectNear(FromDevice(out), Want({rows, 7}, 1, x, {7, 5}, w, &b, false),
                        "rows " + std::to_string(rows));
  }
  // Six columns meet weights of seven rows. Out has the right 2 x 5 shape, so K is the only
  // mismatch.
  ToDevice(&dx, {2, 6}, Ramp(12, 0, 1));
  out.Resize({2, 5});
  EXPECT_ANY_THROW(k->Launch());
}

// The device reads N bias values and writes M x N values: a shorter bias or
// an Out of fewer than M × N elements would be read or written past its buffer.
TEST_F(FcBufferTest, RefusesABiasShorterThanNAndAnOutSmallerThanTheProduct) {
  const auto w = Ramp(12, 0.5f, -0.03f);
  TensorLite dx, hw, hb, out;
  HostTensor(&hw, {3, 4}, w);
  ToDevice(&dx, {2, 3}, Ramp(6, 1, -0.1f));
  operators::FcParam p;
  p.input = &dx;
  p.w = &hw;
  p.output = &out;
  p.bias = &hb;
  // N is 4 and the bias has 3 values, while Out already has the full 2 x 4 size, so the bias alone
  // is refused.
  HostTensor(&hb, {3}, Ramp(3, 0, 0.25f));
  out.Resize({2, 4});
  auto k = testing::CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "pc");
  ASSERT_NE(k, nullptr);
  k->SetParam(p);
  EXPECT_ANY_THROW(k->Launch());
  const auto b = Ramp(4, 0, 0.25f);
  HostTensor(&hb, {4}, b);
  // The product has 2 * 4 = 8 elements and these shapes hold 4 and 6. The bias was corrected
  // above, so only Out can be at fault.
  for (const std::vector<int64_t>& dims : {std::vector<int64_t>{1, 4}, {2, 3}}) {
    out.Resize(dims);
    // A new kernel for each attempt, so that no state from a launch that threw carries over.
    k = testing::CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "pc");
    k->SetParam(p);
    EXPECT_ANY_THROW(k->Launch()) << dims[0] << "x" << dims[1];
  }
  const auto want = Want({2, 3}, 1, Ramp(6, 1, -0.1f), {3, 4}, w, &b, false);
  out.Resize({2, 4});
  k = testing::CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "pc");
  k->SetParam(p);
  k->Launch();
  testing::ExpectNear(FromDevice(out), want, "2x4");
  // An Out of more elements takes the M × N results in its first ones.
  out = TensorLite();
  out.Resize({3, 4});
  k = testing::CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "pc");
  k->SetParam(p);
  ASSERT_NO_THROW(k->Launch());
  const auto got = FromDevice(out);
  // Out has 12 elements and the product 8; the last four are left out, as nothing is expected of
  // them.
  testing::ExpectNear(std::vector<float>(got.begin(), got.begin() + 8), want, "3x4");
}

// The rows are the product of the dimensions before in_num_col_dims and the
// columns that of the rest, also when one side has none.
TEST_F(FcBufferTest, EverySplitOfTheInputDimensionsRuns) {
  const std::vector<float> x{1, 2, 3, 4, 5, 6};
  struct Case {
    int col;
    std::vector<int64_t> w_dims, out_dims;
    std::vector<float> w, want;
  };
  // With col = 0 the rows are an empty product, 1, and K is 6: 1 + 2 + ... + 6 = 21, plus the bias
  // 0.5. With col = 2 there are 6 rows and K is 1, so x = 3 gives 3 * 2 + 0.5 = 6.5 and 3 * -1 +
  // 0.5 = -2.5.
  const std::vector<Case> cases = {
      {0, {6, 1}, {1, 1}, {1, 1, 1, 1, 1, 1}, {21.5f}},
      {2,
       {1, 2},
       {6, 2},
       {2, -1},
       {2.5f, -0.5f, 4.5f, -1.5f, 6.5f, -2.5f, 8.5f, -3.5f, 10.5f, -4.5f, 12.5f, -5.5f}},
  };
  for (const Case& c : cases) {
    TensorLite dx, hw, hb, out;
    ToDevice(&dx, {2, 3}, x);
    HostTensor(&hw, c.w_dims, c.w);
    HostTensor(&hb, {c.w_dims[1]}, std::vector<float>(static_cast<size_t>(c.w_dims[1]), 0.5f));
    out.Resize(c.out_dims);
    operators::FcParam p;
    p.input = &dx;
    p.w = &hw;
    p.bias = &hb;
    p.output = &out;
    p.in_num_col_dims = c.col;
    auto k = testing::CreateOpenCLKernel("fc", PrecisionType::kFloat, DataLayoutType::kNCHW, "def");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    k->Launch();
    // All values are multiples of one half and small, hence exact in float, so no tolerance is
    // needed.
    EXPECT_EQ(FromDevice(out), c.want) << "in_num_col_dims " << c.col;
  }
}

}  // namespace
}  // namespace varsok::lite
