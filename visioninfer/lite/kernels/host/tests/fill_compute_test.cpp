#include "visioninfer/lite/kernels/host/fill_compute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

// An allocation the machine cannot give answers null here, as it does
// outside the sanitizer, so the engine reports it as the failed run it is.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace varsok::lite::kernels::host {
namespace {

std::unique_ptr<KernelBase> Create(const std::string& op, PrecisionType p, DataLayoutType l) {
  auto kernels = KernelFactory::Global().Create(op, TargetType::kHost, p, l);
  EXPECT_EQ(kernels.size(), 1u) << op;
  return std::move(kernels.front());
}

template <typename T>
TensorLite Scalar(T v) {
  TensorLite t;
  t.Resize(std::vector<int64_t>{1});
  *t.mutable_data<T>() = v;
  return t;
}

template <typename T>
std::vector<T> Values(const TensorLite& t) {
  return std::vector<T>(t.data<T>(), t.data<T>() + t.numel());
}

TEST(RangeComputeTest, AccumulatesTheStep) {
  TensorLite start = Scalar<float>(1);
  TensorLite end = Scalar<float>(-100);  // not read
  TensorLite step = Scalar<float>(0.5f);
  TensorLite out;
  out.Resize(std::vector<int64_t>{4});
  operators::RangeParam param;
  param.start = &start;
  param.end = &end;
  param.step = &step;
  param.output = &out;
  auto kernel = Create("range", PrecisionType::kFloat, DataLayoutType::kAny);
  kernel->SetParam(param);
  kernel->Run();
  EXPECT_EQ(Values<float>(out), (std::vector<float>{1, 1.5f, 2, 2.5f}));

  // Accumulated in single precision, not start + i * step.
  TensorLite tenth = Scalar<float>(0.1f);
  TensorLite zero = Scalar<float>(0);
  param.start = &zero;
  param.step = &tenth;
  out.Resize(std::vector<int64_t>{1000});
  kernel->SetParam(param);
  kernel->Run();
  float v = 0;
  for (int i = 0; i < 999; ++i) v += 0.1f;
  EXPECT_EQ(out.data<float>()[999], v);
  EXPECT_NE(out.data<float>()[999], 999 * 0.1f);

  TensorLite istart = Scalar<int32_t>(5);
  TensorLite istep = Scalar<int32_t>(-2);
  operators::RangeParam ints;
  ints.start = &istart;
  ints.end = &istart;
  ints.step = &istep;
  ints.output = &out;
  out.Resize(std::vector<int64_t>{3});
  auto int_kernel = Create("range", PrecisionType::kInt32, DataLayoutType::kAny);
  int_kernel->SetParam(ints);
  int_kernel->Run();
  EXPECT_EQ(Values<int32_t>(out), (std::vector<int32_t>{5, 3, 1}));
}

template <typename T>
std::vector<T> Fill(int dtype, float value, const TensorLite* value_tensor = nullptr,
                    std::vector<int64_t> dims = {3}) {
  TensorLite out;
  out.Resize(dims);
  operators::FillConstantParam param;
  param.dtype = dtype;
  param.value = value;
  param.value_tensor = const_cast<TensorLite*>(value_tensor);
  param.output = &out;
  auto kernel = Create("fill_constant", PrecisionType::kAny, DataLayoutType::kNCHW);
  kernel->SetParam(param);
  kernel->Run();
  return Values<T>(out);
}

TEST(FillConstantComputeTest, ConvertsTheValuePerType) {
  EXPECT_EQ(Fill<int32_t>(2, 2.9f), std::vector<int32_t>(3, 2));
  EXPECT_EQ(Fill<int32_t>(2, -2.9f), std::vector<int32_t>(3, -2));
  EXPECT_EQ(Fill<int8_t>(21, 200), std::vector<int8_t>(3, -56));
  EXPECT_EQ(Fill<bool>(0, 0.5f), std::vector<bool>(3, true));
  EXPECT_EQ(Fill<bool>(0, 0), std::vector<bool>(3, false));
  EXPECT_EQ(Fill<bool>(0, std::nanf("")), std::vector<bool>(3, true));
  EXPECT_EQ(Fill<float>(5, 1.25f), std::vector<float>(3, 1.25f));
  EXPECT_EQ(Fill<int64_t>(3, -7.5f), std::vector<int64_t>(3, -7));
  // Out of range saturates; NaN gives 0.
  EXPECT_EQ(Fill<int32_t>(2, 1e20f), std::vector<int32_t>(3, 2147483647));
  EXPECT_EQ(Fill<int32_t>(2, -1e20f), std::vector<int32_t>(3, -2147483647 - 1));
  EXPECT_EQ(Fill<int64_t>(3, 1e30f), std::vector<int64_t>(3, INT64_MAX));
  EXPECT_EQ(Fill<int32_t>(2, std::nanf("")), std::vector<int32_t>(3, 0));
  EXPECT_TRUE(Fill<float>(5, 1, nullptr, {2, 0}).empty());
  for (int dtype : {6, 1, 4, 20}) EXPECT_THROW(Fill<float>(dtype, 1), std::exception) << dtype;
}

// Nothing bounds a model's shape: a tensor that fits in memory is filled, one
// the machine cannot hold fails at its allocation and Out stays empty.
TEST(FillConstantComputeTest, ShapesFailOnlyWhereTheyCannotBeHeld) {
  auto run = [](int dtype, const std::vector<int64_t>& dims, TensorLite* out) {
    out->Resize(dims);
    operators::FillConstantParam param;
    param.dtype = dtype;
    param.value = 3;
    param.output = out;
    auto kernel = Create("fill_constant", PrecisionType::kAny, DataLayoutType::kNCHW);
    kernel->SetParam(param);
    kernel->Run();
  };
  {
    // 2^28 + 1 int8 values, one more than a bound of 2^28 elements let through.
    TensorLite out;
    const int64_t count = (int64_t{1} << 28) + 1;
    run(21, {count}, &out);
    ASSERT_EQ(out.numel(), count);
    EXPECT_EQ(out.data<int8_t>()[0], 3);
    EXPECT_EQ(out.data<int8_t>()[count - 1], 3);
  }
  // 2^50 bytes, as one changed byte of a seed model asked for; and extents
  // whose product overflows, or a negative one.
  for (const std::vector<int64_t>& dims : {std::vector<int64_t>{int64_t{1} << 24, int64_t{1} << 24},
                                           {int64_t{1} << 40, int64_t{1} << 40},
                                           {-1, 4}}) {
    TensorLite out;
    EXPECT_THROW(run(5, dims, &out), std::exception) << dims[0];
    EXPECT_FALSE(out.IsInitialized()) << dims[0];
    EXPECT_EQ(out.memory_size(), 0u) << dims[0];
  }
}

TEST(FillConstantComputeTest, ValueTensorWinsAndKeepsItsPrecision) {
  const TensorLite seven = Scalar<int32_t>(7);
  EXPECT_EQ(Fill<int32_t>(2, 3, &seven), std::vector<int32_t>(3, 7));
  const TensorLite half = Scalar<float>(2.5f);
  EXPECT_EQ(Fill<int32_t>(2, 3, &half), std::vector<int32_t>(3, 2));
  EXPECT_EQ(half.precision(), PrecisionType::kFloat);  // not re-typed by the read
  EXPECT_EQ(*half.data<float>(), 2.5f);
  const TensorLite big = Scalar<int64_t>(int64_t{1} << 40);
  EXPECT_EQ(Fill<int8_t>(21, 0, &big), std::vector<int8_t>(3, -1));  // saturated, low 8 bits
  TensorLite empty;
  empty.Resize(std::vector<int64_t>{0});
  EXPECT_THROW(Fill<float>(5, 1, &empty), std::exception);
  // A 64-bit value tensor gives its exact value, even past a double's mantissa.
  const int64_t exact = (int64_t{1} << 53) + 1;
  const TensorLite wide = Scalar<int64_t>(exact);
  EXPECT_EQ(Fill<int64_t>(3, 0, &wide), std::vector<int64_t>(3, exact));
}

// A value tensor that holds bytes but no element type yet is read as the
// output's type, and takes that type.
TEST(FillConstantComputeTest, UntypedValueTensorIsReadAsTheOutputType) {
  struct Case {
    int dtype;
    std::vector<uint8_t> bytes;
    PrecisionType typed;
  };
  const int32_t seven = 7;
  const float half = 0.5f;
  std::vector<uint8_t> seven_bytes(4), half_bytes(4);
  std::memcpy(seven_bytes.data(), &seven, 4);
  std::memcpy(half_bytes.data(), &half, 4);
  for (const Case& c :
       {Case{2, seven_bytes, PrecisionType::kInt32}, Case{5, half_bytes, PrecisionType::kFloat},
        Case{0, {2}, PrecisionType::kBool}, Case{21, {0xC8}, PrecisionType::kInt8}}) {
    TensorLite raw;
    raw.Resize(std::vector<int64_t>{1});
    std::memcpy(raw.mutable_data(c.bytes.size()), c.bytes.data(), c.bytes.size());
    ASSERT_EQ(raw.precision(), PrecisionType::kUnk);
    switch (c.dtype) {
      case 2:
        EXPECT_EQ(Fill<int32_t>(2, 3, &raw), std::vector<int32_t>(3, 7));
        break;
      case 5:
        EXPECT_EQ(Fill<float>(5, 3, &raw), std::vector<float>(3, 0.5f));
        break;
      case 0:
        EXPECT_EQ(Fill<bool>(0, 0, &raw), std::vector<bool>(3, true));  // byte 2 is true
        break;
      default:
        EXPECT_EQ(Fill<int8_t>(21, 3, &raw), std::vector<int8_t>(3, -56));
    }
    EXPECT_EQ(raw.precision(), c.typed) << c.dtype;
  }
  // Fewer bytes than one element of the output type: refused.
  TensorLite short_raw;
  short_raw.Resize(std::vector<int64_t>{1});
  short_raw.mutable_data(2);
  EXPECT_THROW(Fill<int32_t>(2, 3, &short_raw), std::exception);
}

TEST(FillConstantComputeTest, BatchSizeLikeFills) {
  TensorLite out;
  out.Resize(std::vector<int64_t>{2, 2});
  operators::FillConstantBatchSizeLikeParam param;
  param.dtype = 21;
  param.value = 200;
  param.output = &out;
  auto kernel = Create("fill_constant_batch_size_like", PrecisionType::kAny, DataLayoutType::kNCHW);
  kernel->SetParam(param);
  kernel->Run();
  EXPECT_EQ(Values<int8_t>(out), std::vector<int8_t>(4, -56));
  param.dtype = 0;
  kernel->SetParam(param);
  EXPECT_THROW(kernel->Run(), std::exception);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
