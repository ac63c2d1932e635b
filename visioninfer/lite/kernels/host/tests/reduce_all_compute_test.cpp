/*
 * Tests the host kernel that ANDs bool tensors over a list of axes. A helper builds X and Out,
 * runs the kernel and returns Out's elements, or nothing when the run throws, so results and
 * refusals are compared the same way. The last test builds its tensors itself because it looks at
 * Out after the failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

std::optional<std::vector<bool>> ReduceAll(std::vector<int64_t> dims, std::vector<bool> values,
                                           std::vector<int32_t> axes, int64_t out_count) {
  TensorLite x;
  x.Resize(dims);
  std::copy(values.begin(), values.end(), x.mutable_data<bool>());
  TensorLite out;
  out.Resize(std::vector<int64_t>{out_count});
  // Out starts as false, so a true has to be written by the kernel, and elements past the result
  // keep a known value.
  std::fill_n(out.mutable_data<bool>(), out_count, false);
  operators::ReduceParam param;
  param.X = &x;
  param.Out = &out;
  param.dim = axes;
  auto kernels = KernelFactory::Global().Create("reduce_all", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  auto& kernel = kernels.front();
  kernel->SetParam(param);
  try {
    kernel->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::vector<bool>(out.data<bool>(), out.data<bool>() + out.numel());
}

using Bools = std::vector<bool>;

TEST(ReduceAllComputeTest, AndsOverTheListedAxes) {
  const Bools x = {true, true, true, false};
  // X is the rows {true, true} and {true, false}: axis 1 gives one value per row, axis 0 one per
  // column, and the single false falls in the second of either.
  EXPECT_EQ(ReduceAll({2, 2}, x, {1}, 2), Bools({true, false}));
  EXPECT_EQ(ReduceAll({2, 2}, x, {0}, 2), Bools({true, false}));
  EXPECT_EQ(ReduceAll({2, 2}, x, {}, 1), Bools({false}));
  EXPECT_EQ(ReduceAll({2, 2}, x, {-1}, 2), Bools({true, false}));
  EXPECT_EQ(ReduceAll({2, 2}, x, {0, 1}, 1), Bools({false}));
  // Rank 3 [A, B, D] with dim [2] is the H axis: A x B results.
  const Bools y = {true, true, false, true, true, true};
  EXPECT_EQ(ReduceAll({1, 3, 2}, y, {2}, 3), Bools({true, false, true}));
  EXPECT_EQ(ReduceAll({1, 3, 2}, y, {1, 2}, 1), Bools({false}));
  // An AND over no elements is true, so both rows of an empty axis give true.
  EXPECT_EQ(ReduceAll({2, 0}, {}, {1}, 2), Bools({true, true}));
  // Unsupported lists, rank 5, and an Out short of the result fail; an Out
  // with room to spare takes the result first.
  EXPECT_EQ(ReduceAll({2, 2}, x, {1, 0}, 1), std::nullopt);
  EXPECT_EQ(ReduceAll({2, 2, 1}, x, {0, 2}, 2), std::nullopt);
  EXPECT_EQ(ReduceAll({2, 2, 1}, x, {0, 1, 2}, 1), std::nullopt);
  EXPECT_EQ(ReduceAll({1, 1, 1, 1, 4}, x, {}, 1), std::nullopt);
  EXPECT_EQ(ReduceAll({2, 2}, x, {1}, 1), std::nullopt);
  const auto longer = ReduceAll({2, 2}, x, {1}, 3);
  ASSERT_TRUE(longer);
  EXPECT_EQ(*longer, Bools({true, false, false}));
}

// An unsupported axis list is refused after Out was claimed as bool; no
// element of Out is written.
TEST(ReduceAllComputeTest, UnsupportedAxesFailAfterClaimingOut) {
  // X has rank 4, so axes run from -4 to 3 and both 4 and -5 fall outside.
  for (const std::vector<int32_t>& axes :
       {std::vector<int32_t>{1, 0}, {0, 2}, {0, 1, 2}, {4}, {-5}}) {
    TensorLite x;
    x.Resize(std::vector<int64_t>{2, 2, 1, 1});
    std::fill_n(x.mutable_data<bool>(), 4, true);
    TensorLite out;
    out.Resize(std::vector<int64_t>{1});
    // A 5 is a value that writing a bool would not leave, so reading it back after the failure
    // shows the element was untouched.
    out.mutable_data<int8_t>()[0] = 5;
    operators::ReduceParam param;
    param.X = &x;
    param.Out = &out;
    param.dim = axes;
    auto kernels = KernelFactory::Global().Create("reduce_all", TargetType::kHost,
                                                  PrecisionType::kFloat, DataLayoutType::kNCHW);
    auto& kernel = kernels.front();
    kernel->SetParam(param);
    EXPECT_THROW(kernel->Run(), std::exception) << axes.size();
    // The precision went from int8 to bool, so the claim came before the refusal.
    EXPECT_EQ(out.precision(), PrecisionType::kBool) << axes.size();
    EXPECT_EQ(*static_cast<const int8_t*>(out.raw_data()), 5) << "not written";
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::host
