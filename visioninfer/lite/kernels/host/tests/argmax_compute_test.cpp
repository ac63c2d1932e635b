#include <gtest/gtest.h>

#include <cmath>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

std::unique_ptr<KernelBase> Create(const std::string& alias) {
  for (auto& k : KernelFactory::Global().Create("arg_max", TargetType::kHost, PrecisionType::kAny,
                                                DataLayoutType::kNCHW)) {
    if (k->alias() == alias) return std::move(k);
  }
  ADD_FAILURE() << alias;
  return nullptr;
}

template <typename T, typename I = int64_t>
std::vector<I> Argmax(const std::string& alias, std::vector<int64_t> dims, std::vector<T> values,
                      int axis, std::vector<int64_t> out_dims, int dtype = -1) {
  TensorLite x;
  x.Resize(dims);
  std::copy(values.begin(), values.end(), x.mutable_data<T>());
  TensorLite out;
  out.Resize(out_dims);
  operators::ArgmaxParam param;
  param.x = &x;
  param.output = &out;
  param.axis = axis;
  param.dtype = dtype;
  auto kernel = Create(alias);
  kernel->SetParam(param);
  kernel->Run();
  EXPECT_EQ(out.precision(), PrecisionOf<I>());
  return std::vector<I>(out.data<I>(), out.data<I>() + out.numel());
}

TEST(ArgmaxComputeTest, LastMaximumWins) {
  EXPECT_EQ(Argmax<float>("fp32", {2, 3}, {1, 3, 3, 2, 2, 1}, 1, {2}),
            (std::vector<int64_t>{2, 1}));
  EXPECT_EQ((Argmax<float, int32_t>("fp32", {2, 3}, {1, 3, 3, 2, 2, 1}, 1, {2}, 2)),
            (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(Argmax<float>("fp32", {2, 3}, {1, 3, 3, 2, 2, 1}, -2, {3}, 3),
            (std::vector<int64_t>{1, 0, 0}));
  const float nan = std::nanf("");
  EXPECT_EQ(Argmax<float>("fp32", {3, 3}, {3, nan, 1, nan, 5, 3, 3, 5, nan}, 1, {3}),
            (std::vector<int64_t>{2, 1, 2}));
  EXPECT_EQ(Argmax<uint8_t>("uint8", {2}, {200, 100}, 0, {}), (std::vector<int64_t>{0}));
  EXPECT_EQ(Argmax<int16_t>("int16", {2}, {-1, 1}, 0, {}), (std::vector<int64_t>{1}));
  EXPECT_EQ(Argmax<int64_t>("int64", {2, 1}, {7, 9}, 1, {2}), (std::vector<int64_t>{0, 0}));
  // A rank-3 reference: axis 1 of [2, 3, 2].
  const std::vector<int32_t> x = {1, 9, 5, 2, 7, 3, 0, 0, 4, 8, 4, 1};
  std::vector<int64_t> expected;
  for (int n = 0; n < 2; ++n) {
    for (int k = 0; k < 2; ++k) {
      int best = 0;
      for (int i = 1; i < 3; ++i) {
        if (!(x[n * 6 + best * 2 + k] > x[n * 6 + i * 2 + k])) best = i;
      }
      expected.push_back(best);
    }
  }
  EXPECT_EQ(Argmax<int32_t>("int32", {2, 3, 2}, x, 1, {2, 2}), expected);
}

TEST(ArgmaxComputeTest, Refusals) {
  EXPECT_THROW(Argmax<float>("fp32", {2}, {1, 2}, 0, {}, 5), std::exception);
  EXPECT_THROW(Argmax<float>("fp32", {2, 0}, {}, 1, {2}), std::exception);  // no candidates
  EXPECT_THROW(Argmax<int32_t>("fp32", {2}, {1, 2}, 0, {}), std::exception);  // wrong type
  // An Out short of the winners; one with room to spare takes them first.
  EXPECT_THROW(Argmax<float>("fp32", {2, 2}, {1, 2, 3, 4}, 1, {1}), std::exception);
  const auto longer = Argmax<float>("fp32", {2, 2}, {1, 2, 4, 3}, 1, {3});
  EXPECT_EQ(std::vector<int64_t>(longer.begin(), longer.begin() + 2), (std::vector<int64_t>{1, 0}));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
