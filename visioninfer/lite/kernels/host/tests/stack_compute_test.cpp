#include "visioninfer/lite/kernels/host/stack_compute.h"

#include <gtest/gtest.h>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

std::unique_ptr<KernelBase> Create(const std::string& op, PrecisionType p,
                                   const std::string& alias = "def") {
  for (auto& k : KernelFactory::Global().Create(op, TargetType::kHost, p, DataLayoutType::kAny)) {
    if (k->alias() == alias) return std::move(k);
  }
  ADD_FAILURE() << op << " " << alias;
  return nullptr;
}

template <typename T>
TensorLite Make(std::vector<int64_t> dims, T start) {
  TensorLite t;
  t.Resize(dims);
  T* data = t.mutable_data<T>();
  for (int64_t i = 0; i < t.numel(); ++i) data[i] = start + static_cast<T>(i);
  return t;
}

template <typename T>
std::vector<T> Values(const TensorLite& t) {
  return std::vector<T>(t.data<T>(), t.data<T>() + t.numel());
}

// Stacks copies; the operator would have shaped Y.
std::vector<float> Stack(std::vector<TensorLite>* inputs, int axis, std::vector<int64_t> y_dims) {
  TensorLite y;
  y.Resize(y_dims);
  operators::StackParam param;
  for (auto& t : *inputs) param.x.push_back(&t);
  param.y = &y;
  param.axis = axis;
  auto kernel = Create("stack", PrecisionType::kFloat);
  kernel->SetParam(param);
  kernel->Run();
  return Values<float>(y);
}

TEST(StackComputeTest, LaysInputsOutAroundTheAxis) {
  std::vector<TensorLite> inputs = {Make<float>({2, 3}, 0), Make<float>({2, 3}, 10)};
  EXPECT_EQ(Stack(&inputs, 0, {2, 2, 3}),
            (std::vector<float>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(Stack(&inputs, -1, {2, 3, 2}),
            (std::vector<float>{0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15}));
  EXPECT_EQ(Stack(&inputs, 1, {2, 2, 3}),
            (std::vector<float>{0, 1, 2, 10, 11, 12, 3, 4, 5, 13, 14, 15}));
  std::vector<TensorLite> one = {Make<float>({3}, 7)};
  EXPECT_EQ(Stack(&one, 0, {1, 3}), (std::vector<float>{7, 8, 9}));
  // Refused before anything is read: no inputs, a shorter input, an axis out of range.
  std::vector<TensorLite> none;
  EXPECT_THROW(Stack(&none, 0, {0}), std::exception);
  std::vector<TensorLite> uneven = {Make<float>({2, 3}, 0), Make<float>({2, 2}, 0)};
  EXPECT_THROW(Stack(&uneven, 0, {2, 2, 3}), std::exception);
  // Only the first input's shape is used: a longer one gives its first elements.
  std::vector<TensorLite> longer = {Make<float>({2}, 0), Make<float>({3}, 10)};
  EXPECT_EQ(Stack(&longer, 0, {2, 2}), (std::vector<float>{0, 1, 10, 11}));
  EXPECT_THROW(Stack(&inputs, 3, {2, 3, 2}), std::exception);
  EXPECT_THROW(Stack(&inputs, -4, {2, 3, 2}), std::exception);
}

std::vector<std::vector<int32_t>> Unstack(const TensorLite& x, int axis, size_t outputs,
                                          std::vector<int64_t> out_dims) {
  std::vector<TensorLite> outs(outputs);
  operators::UnstackParam param;
  param.x = &x;
  for (auto& o : outs) {
    o.Resize(out_dims);
    param.output.push_back(&o);
  }
  param.axis = axis;
  auto kernel = Create("unstack", PrecisionType::kFloat, "unstack_int32");
  kernel->SetParam(param);
  kernel->Run();
  std::vector<std::vector<int32_t>> values;
  for (const auto& o : outs) {
    EXPECT_EQ(o.precision(), PrecisionType::kInt32);
    values.push_back(Values<int32_t>(o));
  }
  return values;
}

TEST(StackComputeTest, UnstackTakesAxisPositions) {
  const TensorLite x = Make<int32_t>({3, 4}, 0);
  EXPECT_EQ(Unstack(x, 0, 3, {4}),
            (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}));
  EXPECT_EQ(Unstack(x, -1, 4, {3}),
            (std::vector<std::vector<int32_t>>{{0, 4, 8}, {1, 5, 9}, {2, 6, 10}, {3, 7, 11}}));
  EXPECT_THROW(Unstack(x, 2, 3, {4}), std::exception);
  // Fewer outputs than positions take the first ones; more would read past X.
  EXPECT_EQ(Unstack(x, 0, 2, {4}), (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}, {4, 5, 6, 7}}));
  EXPECT_THROW(Unstack(x, 0, 4, {4}), std::exception);
  EXPECT_THROW(Unstack(x, 0, 3, {3}), std::exception) << "an output too small";
  const TensorLite empty = Make<int32_t>({3, 0}, 0);
  EXPECT_EQ(Unstack(empty, 0, 3, {0}), (std::vector<std::vector<int32_t>>(3)));
}

TEST(StackComputeTest, UnstackThenStackGivesTheInputBack) {
  const TensorLite x = Make<float>({2, 3, 2}, 1);
  std::vector<TensorLite> parts(3);
  operators::UnstackParam un;
  un.x = &x;
  un.axis = 1;
  for (auto& p : parts) {
    p.Resize(std::vector<int64_t>{2, 2});
    un.output.push_back(&p);
  }
  auto unstack = Create("unstack", PrecisionType::kFloat);
  unstack->SetParam(un);
  unstack->Run();
  EXPECT_EQ(Stack(&parts, 1, {2, 3, 2}), Values<float>(x));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
