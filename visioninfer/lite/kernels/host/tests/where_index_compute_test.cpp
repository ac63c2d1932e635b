// The where-index kernel: coordinates of the true elements on ranks 1, 2, 4
// and 5, the truth of each precision, and the precisions it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include "platform/channels/testing/allocation_limit.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tests/large_tensors.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Rows = std::vector<std::vector<int64_t>>;

// The kernel with its record, Out given the op's provisional shape.
std::unique_ptr<KernelBase> WhereIndexKernel(TensorLite* condition, TensorLite* out) {
  out->Resize(Dims{condition->numel(), static_cast<int64_t>(condition->dims().size())});
  operators::WhereIndexParam param;
  param.Condition = condition;
  param.Out = out;
  auto kernels = KernelFactory::Global().Create("where_index", TargetType::kHost,
                                                PrecisionType::kAny, DataLayoutType::kAny);
  kernels.front()->SetParam(param);
  return std::move(kernels.front());
}

template <typename T>
std::optional<Rows> WhereIndex(const Dims& dims, const std::vector<T>& values) {
  TensorLite condition, out;
  condition.Resize(dims);
  std::copy(values.begin(), values.end(), condition.mutable_data<T>());
  auto kernel = WhereIndexKernel(&condition, &out);
  try {
    kernel->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  EXPECT_EQ(out.dims()[1], static_cast<int64_t>(dims.size()));
  Rows rows(static_cast<size_t>(out.dims()[0]));
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].assign(out.data<int64_t>() + i * dims.size(),
                   out.data<int64_t>() + (i + 1) * dims.size());
  }
  return rows;
}

// Every coordinate of a flat index, worked out from the shape.
std::vector<int64_t> Coordinates(const Dims& dims, int64_t index) {
  std::vector<int64_t> at(dims.size());
  for (size_t k = dims.size(); k-- > 0;) {
    at[k] = index % dims[k];
    index /= dims[k];
  }
  return at;
}

TEST(WhereIndexComputeTest, RanksAndPrecisions) {
  EXPECT_EQ(WhereIndex<int32_t>({2, 3}, {0, 1, 0, 2, 0, 3}), (Rows{{0, 1}, {1, 0}, {1, 2}}));
  EXPECT_EQ(WhereIndex<float>({4}, {0.0f, -0.0f, std::nanf(""), 2.5f}), (Rows{{2}, {3}}));
  EXPECT_EQ(WhereIndex<int64_t>({3}, {0, 0, 0}), Rows{});
  EXPECT_EQ(WhereIndex<int8_t>({2, 2}, {0, -1, 0, 0}), (Rows{{0, 1}}));
  EXPECT_EQ(WhereIndex<bool>({3}, {true, true, true}), (Rows{{0}, {1}, {2}}));
  // Ranks 4 (an odd count of true elements) and 5 against the decomposition.
  for (const Dims& dims : {Dims{2, 3, 2, 2}, Dims{2, 1, 3, 2, 2}}) {
    const int64_t n = DDimLite(dims).production();
    std::vector<float> values(static_cast<size_t>(n));
    Rows expected;
    for (int64_t i = 0; i < n; ++i) {
      values[i] = (i * 7) % 5 == 1 ? 1.0f : 0.0f;
      if (values[i] != 0) expected.push_back(Coordinates(dims, i));
    }
    ASSERT_EQ(expected.size() % 2, 1u);
    EXPECT_EQ(WhereIndex<float>(dims, values), expected) << dims.size();
  }
  // Two-byte precisions have no truth test here.
  EXPECT_EQ(WhereIndex<int16_t>({2}, {1, 0}), std::nullopt);
}

// A condition of any count is walked: one past 2^31 - 1 elements takes the
// index list's room as far as memory goes, and a list that cannot be had
// fails as the allocation fails, before the walk.
TEST(WhereIndexComputeTest, CountsPastThirtyTwoBitsMeetOnlyTheAllocation) {
  TensorLite condition, out;
  const int64_t n = (int64_t{1} << 31) + 1;
  large_tensors::ClaimedOnly(&condition, {n}, PrecisionType::kBool, 1);
  auto kernel = WhereIndexKernel(&condition, &out);
  const channels::testing::ScopedAllocationLimit limit(size_t{1} << 30);
  EXPECT_THROW(kernel->Run(), std::bad_alloc);
  EXPECT_EQ(limit.refused(), 1u);
  EXPECT_EQ(out.dims(), DDimLite(Dims{n, 1}));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
