// The comparison and logical host kernels: the float tolerance, NaN and
// infinities, full-width integers, Y placed and broadcast over X, and what
// they refuse rather than read or write past a tensor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Bools = std::vector<bool>;

template <typename T>
void Fill(TensorLite* t, const Dims& dims, const std::vector<T>& values) {
  t->Resize(dims);
  std::copy(values.begin(), values.end(), t->mutable_data<T>());
}

Bools Read(const TensorLite& out) {
  return Bools(out.data<bool>(), out.data<bool>() + out.numel());
}

std::unique_ptr<KernelBase> Kernel(const std::string& op, PrecisionType precision) {
  auto kernels =
      KernelFactory::Global().Create(op, TargetType::kHost, precision, DataLayoutType::kAny);
  EXPECT_EQ(kernels.size(), 1u) << op;
  return std::move(kernels.front());
}

// Out takes X's dims, as the operator gives them for these pairs.
template <typename T>
std::optional<Bools> Compare(const std::string& op, PrecisionType precision, const Dims& x_dims,
                             const std::vector<T>& x, const Dims& y_dims, const std::vector<T>& y,
                             int32_t axis = -1) {
  TensorLite tx, ty, out;
  Fill(&tx, x_dims, x);
  Fill(&ty, y_dims, y);
  out.Resize(x_dims);
  operators::CompareParam param;
  param.X = &tx;
  param.Y = &ty;
  param.Out = &out;
  param.axis = axis;
  auto kernel = Kernel(op, precision);
  kernel->SetParam(param);
  try {
    kernel->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return Read(out);
}

std::optional<Bools> Floats(const std::string& op, float a, float b) {
  return Compare<float>(op, PrecisionType::kFloat, {1}, {a}, {1}, {b});
}

TEST(CompareComputeTest, FloatToleranceNaNAndInfinities) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float a, b;
    bool equal;
  } cases[] = {
      {0.0f, 5e-9f, true},
      {1.0f, std::nextafter(1.0f, 2.0f), false},
      {nan, nan, false},
      {inf, inf, false},
      {3.0f, 3.0f, true},
      {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Floats("equal", c.a, c.b), Bools({c.equal})) << c.a << " " << c.b;
    EXPECT_EQ(Floats("not_equal", c.a, c.b), Bools({!c.equal})) << c.a << " " << c.b;
  }
  for (const char* op : {"less_equal", "greater_equal", "less_than", "greater_than"}) {
    EXPECT_EQ(Floats(op, nan, 1.0f), Bools({false})) << op;
  }
  EXPECT_EQ(Floats("less_equal", 1.0f, 1.0f), Bools({true}));
  EXPECT_EQ(Floats("greater_equal", 1.0f, 1.0f), Bools({true}));
  EXPECT_EQ(Floats("less_than", 1.0f, 1.0f), Bools({false}));
}

TEST(CompareComputeTest, IntegersCompareSignedAtFullWidth) {
  const int64_t big = int64_t{1} << 40;
  EXPECT_EQ(Compare<int64_t>("greater_equal", PrecisionType::kInt64, {2}, {big + 1, big}, {2},
                             {big, big + 1}),
            Bools({true, false}));
  EXPECT_EQ(Compare<int64_t>("greater_than", PrecisionType::kInt64, {1}, {big}, {1}, {big - 1}),
            Bools({true}));
  EXPECT_EQ(Compare<int64_t>("less_than", PrecisionType::kInt64, {1}, {-big}, {1}, {big}),
            Bools({true}));
  EXPECT_EQ(Compare<int32_t>("less_than", PrecisionType::kInt32, {2}, {-1, 0}, {2}, {0, -1}),
            Bools({true, false}));
  EXPECT_EQ(Compare<int32_t>("equal", PrecisionType::kInt32, {2}, {7, 7}, {2}, {7, 8}),
            Bools({true, false}));
  EXPECT_EQ(Compare<int32_t>("greater_than", PrecisionType::kInt32, {1}, {0}, {1}, {-1}),
            Bools({true}));
}

TEST(CompareComputeTest, YPlacedAndBroadcastOverX) {
  std::vector<float> x24(24);
  for (int i = 0; i < 24; ++i) x24[i] = static_cast<float>(i % 5);
  // Y [3] at axis 1 of X [2, 3, 4]: position (i, j, k) against Y[j].
  const std::vector<float> y3 = {1, 2, 3};
  auto middle = Compare<float>("less_than", PrecisionType::kFloat, {2, 3, 4}, x24, {3}, y3, 1);
  ASSERT_TRUE(middle);
  for (int e = 0; e < 24; ++e) EXPECT_EQ((*middle)[e], x24[e] < y3[(e / 4) % 3]) << e;

  const std::vector<float> x6 = {0, 2, 5, 1, 2, 3};
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {2, 3}, x6, {3}, {0, 2, 3}),
            Bools({true, true, false, false, true, true}));
  // One Y value, whatever the axis.
  EXPECT_EQ(Compare<float>("greater_than", PrecisionType::kFloat, {2, 3}, x6, {1, 1}, {1}, 5),
            Bools({false, true, true, false, true, true}));
  // Equal counts go position by position, whatever the shapes.
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {2, 3}, x6, {1, 2, 3}, x6, 4),
            Bools(6, true));
  // A leading 1 broadcasts: every row of X, not only the first.
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {2, 3}, x6, {1, 3}, {0, 2, 3}),
            Bools({true, true, false, false, true, true}));
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {2, 3}, x6, {2, 1}, {2, 3}),
            Bools({false, true, false, false, false, true}));
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {0, 3}, {}, {0, 3}, {}), Bools());
  // An empty X against a row: nothing to write, and no failure.
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {0, 3}, {}, {3}, y3), Bools());

  // Refused: Y larger than X, placed outside it, or of extents X lacks.
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {3}, {1, 2, 3}, {2, 3}, x6),
            std::nullopt);
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {2, 3}, x6, {3}, y3, 2), std::nullopt);
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {2, 3}, x6, {3}, y3, -2), std::nullopt);
  EXPECT_EQ(Compare<float>("equal", PrecisionType::kFloat, {2, 3}, x6, {2}, {1, 2}), std::nullopt);
}

TEST(CompareComputeTest, RefusesBuffersTooSmallAndUnknownExtents) {
  // A float X read as 64-bit integers would run past its buffer.
  TensorLite x, y, out;
  Fill<float>(&x, {2}, {1, 2});
  Fill<int64_t>(&y, {2}, {1, 2});
  out.Resize(Dims{2});
  operators::CompareParam param;
  param.X = &x;
  param.Y = &y;
  param.Out = &out;
  auto kernel = Kernel("less_than", PrecisionType::kInt64);
  kernel->SetParam(param);
  EXPECT_ANY_THROW(kernel->Run());
  // An Out short of X's count, or with an unknown extent, is not written;
  // one with room to spare takes X's count and keeps the rest.
  Fill<int64_t>(&x, {2}, {1, 2});
  out.Resize(Dims{-1, 2});
  kernel->SetParam(param);
  EXPECT_ANY_THROW(kernel->Run());
  out.Resize(Dims{1});
  kernel->SetParam(param);
  EXPECT_ANY_THROW(kernel->Run());
  Fill<int64_t>(&y, {2}, {2, 2});
  Fill<uint8_t>(&out, {3}, {7, 7, 7});
  kernel->SetParam(param);
  kernel->Run();
  const auto* written = static_cast<const uint8_t*>(out.raw_data());
  EXPECT_EQ(std::vector<uint8_t>(written, written + 3), (std::vector<uint8_t>{1, 0, 7}));
  // Pairs without a kernel have none.
  EXPECT_TRUE(KernelFactory::Global()
                  .Create("not_equal", TargetType::kHost, PrecisionType::kInt32,
                          DataLayoutType::kAny)
                  .empty());
}

std::optional<std::vector<uint8_t>> Logical(const std::string& op, const std::vector<uint8_t>& x,
                                            const std::optional<std::vector<uint8_t>>& y) {
  TensorLite tx, ty, out;
  Fill<int8_t>(&tx, {static_cast<int64_t>(x.size())}, {x.begin(), x.end()});
  operators::LogicalParam param;
  param.X = &tx;
  if (y) {
    Fill<int8_t>(&ty, {static_cast<int64_t>(y->size())}, {y->begin(), y->end()});
    param.Y = &ty;
  }
  out.Resize(Dims{static_cast<int64_t>(x.size())});
  param.Out = &out;
  auto kernel = Kernel(op, PrecisionType::kAny);
  kernel->SetParam(param);
  try {
    kernel->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  EXPECT_EQ(out.precision(), PrecisionType::kBool);
  const auto* bytes = static_cast<const uint8_t*>(out.raw_data());
  return std::vector<uint8_t>(bytes, bytes + x.size());
}

using Bytes = std::vector<uint8_t>;

TEST(LogicalComputeTest, TruthTablesAndNonZeroBytes) {
  const Bytes x = {1, 1, 0, 0}, y = {1, 0, 1, 0};
  EXPECT_EQ(Logical("logical_xor", x, y), Bytes({0, 1, 1, 0}));
  EXPECT_EQ(Logical("logical_and", x, y), Bytes({1, 0, 0, 0}));
  EXPECT_EQ(Logical("logical_or", x, y), Bytes({1, 1, 1, 0}));
  EXPECT_EQ(Logical("logical_not", {1, 0}, std::nullopt), Bytes({0, 1}));
  // A byte of 2 is true.
  EXPECT_EQ(Logical("logical_and", {2}, Bytes{1}), Bytes({1}));
  EXPECT_EQ(Logical("logical_xor", {2}, Bytes{1}), Bytes({0}));
  EXPECT_EQ(Logical("logical_or", {0, 2}, Bytes{0, 0}), Bytes({0, 1}));
  // No elements: nothing read, Out still bool.
  EXPECT_EQ(Logical("logical_and", {}, Bytes{}), Bytes());
  // A Y shorter than X is refused, not read past.
  EXPECT_EQ(Logical("logical_or", {1, 0, 1}, Bytes{1}), std::nullopt);
  EXPECT_EQ(Logical("logical_or", {1, 0}, std::nullopt), std::nullopt);
  // Out takes X's count of bytes whatever its own count, if it holds them.
  TensorLite tx, ty, out;
  Fill<int8_t>(&tx, {2}, {1, 0});
  Fill<int8_t>(&ty, {2}, {1, 1});
  Fill<uint8_t>(&out, {3}, {7, 7, 7});
  operators::LogicalParam param;
  param.X = &tx;
  param.Y = &ty;
  param.Out = &out;
  auto kernel = Kernel("logical_and", PrecisionType::kAny);
  kernel->SetParam(param);
  kernel->Run();
  const auto* bytes = static_cast<const uint8_t*>(out.raw_data());
  EXPECT_EQ(Bytes(bytes, bytes + 3), Bytes({1, 0, 7}));
  out.Resize(Dims{1});
  EXPECT_ANY_THROW(kernel->Run());
}

TEST(LogicalComputeTest, KeysAndNames) {
  for (const char* key :
       {"equal,kHost,kFloat,kAny,def", "greater_equal,kHost,kInt64,kAny,def",
        "logical_not,kHost,kAny,kAny,def", "logical_xor,kHost,kAny,kAny,def"}) {
    ASSERT_EQ(OpKernelInfoCollector::Global().kernel2path().count(key), 1u) << key;
  }
  EXPECT_EQ(OpKernelInfoCollector::Global().kernel2path().at("equal,kHost,kFloat,kAny,def"),
            "compare_compute.cpp");
  EXPECT_EQ(Kernel("greater_equal", PrecisionType::kInt64)->name(),
            "greater_equal:host/int64_t/any");
}

}  // namespace
}  // namespace varsok::lite::kernels::host
