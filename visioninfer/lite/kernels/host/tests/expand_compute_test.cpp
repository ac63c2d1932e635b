/*
 * Runs expand and expand_as along the whole operator path: tensors in a scope, a description
 * naming them, the shape check, shape inference, then the host float kernel. Expand and ExpandAs
 * turn a failed check or a thrown exception into nullopt, so a test compares either values or a
 * refusal. Reference computes the tiling from indices alone and supplies the expected values for
 * random shapes.
 */
#include "visioninfer/lite/kernels/host/expand_compute.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;

// The product of dims must be at least the number of values, because the copy runs to the end of
// values without a check. The scope owns the tensor behind the returned pointer.
template <typename T>
TensorLite* Put(Scope* scope, const std::string& name, Dims dims, std::vector<T> values) {
  auto* t = scope->Var(name)->GetMutable<TensorLite>();
  t->Resize(dims);
  std::copy(values.begin(), values.end(), t->mutable_data<T>());
  return t;
}

// Out element o is X element (o_i mod S_i) per axis.
std::vector<float> Reference(const std::vector<float>& x, const Dims& s, const Dims& out_dims) {
  int64_t n = 1;
  for (int64_t d : out_dims) n *= d;
  std::vector<float> out(static_cast<size_t>(n));
  for (int64_t o = 0; o < n; ++o) {
    int64_t rest = o;
    int64_t src = 0;
    int64_t stride = 1;
    // Peels coordinates off the flat index from the last axis to the first, while stride grows
    // over the source sizes. For s = {2, 3}, out_dims = {4, 6} and o = 16, the last axis gives 4
    // mod 3 = 1 and the first 2 mod 2 = 0, so src is 1.
    for (size_t i = s.size(); i-- > 0;) {
      const int64_t coord = rest % out_dims[i];
      rest /= out_dims[i];
      src += (coord % s[i]) * stride;
      stride *= s[i];
    }
    out[static_cast<size_t>(o)] = x[static_cast<size_t>(src)];
  }
  return out;
}

// Builds, checks, infers and runs an "expand" on X; Out's values or nullopt on a failure.
std::optional<std::vector<float>> Expand(Dims dims, const std::vector<float>& x,
                                         std::vector<int32_t> attr,
                                         std::optional<std::vector<int32_t>> tensor = {},
                                         std::vector<std::vector<int32_t>> list = {}) {
  Scope scope;
  Put<float>(&scope, "x", dims, x);
  scope.Var("out");
  general::OpDesc desc;
  desc.SetType("expand");
  desc.SetInput("X", {"x"});
  desc.SetOutput("Out", {"out"});
  // Set even when a tensor or a list is also passed, so that a test can give the sources
  // conflicting counts and see which one is used.
  desc.SetAttr<std::vector<int32_t>>("expand_times", attr);
  if (tensor) {
    Put<int32_t>(&scope, "times", {static_cast<int64_t>(tensor->size())}, *tensor);
    desc.SetInput("ExpandTimes", {"times"});
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < list.size(); ++i) {
    names.push_back("t" + std::to_string(i));
    Put<int32_t>(&scope, names.back(), {static_cast<int64_t>(list[i].size())}, list[i]);
  }
  if (!names.empty()) desc.SetInput("expand_times_tensor", names);
  auto op = OpLiteFactory::Global().Create("expand");
  op->Attach(desc, &scope);
  auto kernels = op->CreateKernels(
      {Place(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny, 0)});
  // Creating and attaching the op stay outside the try block, so an exception there fails the test
  // instead of passing for a refusal.
  try {
    if (!op->CheckShape()) return std::nullopt;
    // Out has been given no shape up to here, so inference has to come before the kernel runs.
    op->InferShape();
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto& out = scope.FindVar("out")->Get<TensorLite>();
  // The values are copied out because the scope, and the tensor with it, ends with this function.
  return std::vector<float>(out.data<float>(), out.data<float>() + out.numel());
}

TEST(ExpandComputeTest, TilesAsTheIndexFormula) {
  EXPECT_EQ(Expand({2, 3}, {1, 2, 3, 4, 5, 6}, {2, 2}),
            (std::vector<float>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6,
                                1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
  EXPECT_EQ(Expand({2, 1}, {1, 4}, {1, 3}), (std::vector<float>{1, 1, 1, 4, 4, 4}));
  EXPECT_EQ(Expand({3}, {1, 2, 3}, {2}), (std::vector<float>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(Expand({2, 3}, {1, 2, 3, 4, 5, 6}, {1, 1}), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // A count of zero is valid and gives an empty output, unlike the negative counts refused in the
  // next test.
  EXPECT_EQ(Expand({2, 3}, {1, 2, 3, 4, 5, 6}, {0, 1}), std::vector<float>{});
  std::mt19937 random(3);
  for (int round = 0; round < 20; ++round) {
    // Ranks 1 to 4 with sizes and counts of 1 to 3 keep the output to at most 9^4 = 6561 elements.
    // The fixed seed repeats the same shapes on each run.
    const size_t rank = 1 + random() % 4;
    Dims dims;
    std::vector<int32_t> times;
    for (size_t i = 0; i < rank; ++i) {
      dims.push_back(1 + random() % 3);
      times.push_back(static_cast<int32_t>(1 + random() % 3));
    }
    int64_t n = 1;
    for (int64_t d : dims) n *= d;
    std::vector<float> x(static_cast<size_t>(n));
    // Whole numbers below 1000 are exact in float, so the results can be compared for equality.
    for (auto& v : x) v = static_cast<float>(random() % 1000);
    Dims out_dims;
    for (size_t i = 0; i < rank; ++i) out_dims.push_back(dims[i] * times[i]);
    EXPECT_EQ(Expand(dims, x, times), Reference(x, dims, out_dims));
  }
}

TEST(ExpandComputeTest, CountsComeFromTheSourceInUse) {
  // The tensor wins over the list and the attribute, the list over the attribute,
  // and Out is shaped from the counts the kernel uses.
  EXPECT_EQ(Expand({2}, {1, 2}, {1}, std::vector<int32_t>{3}),
            (std::vector<float>{1, 2, 1, 2, 1, 2}));
  // One list tensor holding {2, 9} yields two copies: its first value is the count and the 9 is
  // ignored.
  EXPECT_EQ(Expand({2}, {1, 2}, {1}, std::nullopt, {{2, 9}}), (std::vector<float>{1, 2, 1, 2}));
  // Wrong counts, negative counts and rank 7 fail.
  EXPECT_EQ(Expand({2, 3}, {1, 2, 3, 4, 5, 6}, {2}), std::nullopt);
  EXPECT_EQ(Expand({2}, {1, 2}, {-1}), std::nullopt);
  EXPECT_EQ(Expand({2}, {1, 2}, {1}, std::vector<int32_t>{-2}), std::nullopt);
  // The attribute alone would fit this rank 2 input; the three list tensors cause the refusal, as
  // they are the source in use.
  EXPECT_EQ(Expand({2, 3}, {1, 2, 3, 4, 5, 6}, {1, 1}, std::nullopt, {{1}, {1}, {1}}),
            std::nullopt);
  // Every count is 1 here, so the rank alone is refused; the next case shows that rank 6 still
  // works.
  EXPECT_EQ(Expand({1, 1, 1, 1, 1, 1, 1}, {5}, {1, 1, 1, 1, 1, 1, 1}), std::nullopt);
  EXPECT_EQ(Expand({1, 1, 1, 1, 1, 1}, {5}, {1, 1, 1, 1, 1, 2}), (std::vector<float>{5, 5}));
}

std::optional<std::vector<float>> ExpandAs(Dims dims, std::vector<float> x, Dims target) {
  Scope scope;
  Put<float>(&scope, "x", dims, x);
  // The target gets dimensions but no data, so a successful run shows that its shape is enough.
  scope.Var("target")->GetMutable<TensorLite>()->Resize(target);
  scope.Var("out");
  general::OpDesc desc;
  desc.SetType("expand_as");
  desc.SetInput("X", {"x"});
  desc.SetInput("Target", {"target"});
  desc.SetOutput("Out", {"out"});
  auto op = OpLiteFactory::Global().Create("expand_as");
  op->Attach(desc, &scope);
  auto kernels = op->CreateKernels(
      {Place(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny, 0)});
  try {
    if (!op->CheckShape()) return std::nullopt;
    op->InferShape();
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto& out = scope.FindVar("out")->Get<TensorLite>();
  return std::vector<float>(out.data<float>(), out.data<float>() + out.numel());
}

TEST(ExpandComputeTest, ExpandAsRepeatsToTheTarget) {
  // The counts are the target sizes divided by those of X: 4 / 1 = 4 rows and 3 / 3 = 1 column.
  EXPECT_EQ(ExpandAs({1, 3}, {1, 2, 3}, {4, 3}),
            (std::vector<float>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
  // The target has one axis more than X, and is refused even though that axis has size 1.
  EXPECT_EQ(ExpandAs({1, 3}, {1, 2, 3}, {4, 3, 1}), std::nullopt);
  EXPECT_EQ(ExpandAs({2, 3}, {1, 2, 3, 4, 5, 6}, {3, 3}), std::nullopt);  // not a multiple
  EXPECT_EQ(ExpandAs({0, 3}, {}, {4, 3}), std::nullopt);                  // zero divisor
}

}  // namespace
}  // namespace varsok::lite::kernels::host
