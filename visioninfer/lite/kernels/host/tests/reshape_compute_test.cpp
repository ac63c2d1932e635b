#include "visioninfer/lite/kernels/host/reshape_compute.h"

#include <gtest/gtest.h>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

std::unique_ptr<KernelBase> Create(const std::string& op) {
  auto kernels = KernelFactory::Global().Create(op, TargetType::kHost, PrecisionType::kAny,
                                                DataLayoutType::kAny);
  EXPECT_EQ(kernels.size(), 1u) << op;
  return std::move(kernels.front());
}

TensorLite Floats(std::vector<int64_t> dims, float start) {
  TensorLite t;
  t.Resize(dims);
  float* data = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) data[i] = start + static_cast<float>(i);
  return t;
}

TEST(ReshapeComputeTest, SharesOrCopiesUnderTheInferredShape) {
  for (bool inplace : {true, false}) {
    TensorLite x = Floats({2, 3}, 1);
    x.set_lod({{0, 2}});
    TensorLite out;
    out.Resize(std::vector<int64_t>{3, 2});
    operators::ReshapeParam param;
    param.x = &x;
    param.output = &out;
    param.inplace = inplace;
    auto kernel = Create("reshape");
    kernel->SetParam(param);
    kernel->Run();
    EXPECT_EQ(out.dims().data(), (std::vector<int64_t>{3, 2}));
    EXPECT_EQ(out.lod(), x.lod());
    EXPECT_EQ(out.precision(), PrecisionType::kFloat);
    EXPECT_EQ(out.raw_data() == x.raw_data(), inplace);
    const_cast<float*>(x.data<float>())[0] = 100;
    EXPECT_EQ(out.data<float>()[0], inplace ? 100 : 1);
  }
}

TEST(ReshapeComputeTest, EveryViewKernelCopiesAndChecksCounts) {
  for (const char* op : {"reshape2", "flatten", "flatten2"}) {
    TensorLite x = Floats({4}, 0);
    TensorLite out;
    out.Resize(std::vector<int64_t>{2, 2});
    operators::ReshapeParam param;
    param.x = &x;
    param.output = &out;
    auto kernel = Create(op);
    kernel->SetParam(param);
    kernel->Run();
    EXPECT_EQ(out.data<float>()[3], 3) << op;
    out.Resize(std::vector<int64_t>{5});
    EXPECT_THROW(kernel->Run(), std::exception) << op;
  }
  const auto run = [](const std::string& op, const std::vector<int64_t>& out_dims) {
    TensorLite x = Floats({1, 3}, 7);
    TensorLite out;
    out.Resize(out_dims);
    auto kernel = Create(op);
    if (op.rfind("squeeze", 0) == 0) {
      operators::SqueezeParam param;
      param.x = &x;
      param.output = &out;
      kernel->SetParam(param);
    } else {
      operators::UnsqueezeParam param;
      param.x = &x;
      param.output = &out;
      kernel->SetParam(param);
    }
    kernel->Run();
    EXPECT_NE(out.raw_data(), x.raw_data());
    return out.data<float>()[2];
  };
  for (const char* op : {"squeeze", "squeeze2", "unsqueeze", "unsqueeze2"}) {
    EXPECT_EQ(run(op, {3}), 9) << op;
    EXPECT_THROW(run(op, {4}), std::exception) << op;
  }
  // A record of another type fails.
  auto kernel = Create("squeeze");
  kernel->SetParam(operators::UnsqueezeParam{});
  EXPECT_THROW(kernel->Run(), std::exception);
}

TEST(ReshapeComputeTest, ShapeIsEmptyAndArrayLength) {
  TensorLite x;
  x.Resize(std::vector<int64_t>{2, (int64_t{1} << 32) + 5, 4});
  TensorLite out;
  out.Resize(std::vector<int64_t>{3});
  operators::ShapeParam shape{};
  shape.Input = &x;
  shape.Out = &out;
  auto kernel = Create("shape");
  kernel->SetParam(shape);
  kernel->Run();
  EXPECT_EQ(std::vector<int32_t>(out.data<int32_t>(), out.data<int32_t>() + 3),
            (std::vector<int32_t>{2, 5, 4}));
  out.Resize(std::vector<int64_t>{2});
  EXPECT_THROW(kernel->Run(), std::exception);
  out.Resize(std::vector<int64_t>{4});
  kernel->Run();
  EXPECT_EQ(std::vector<int32_t>(out.data<int32_t>(), out.data<int32_t>() + 3),
            (std::vector<int32_t>{2, 5, 4}));

  const auto empty = [](std::vector<int64_t> dims) {
    TensorLite t;
    t.Resize(dims);
    TensorLite flag;
    flag.Resize(std::vector<int64_t>{1});
    operators::IsEmptyParam param{};
    param.X = &t;
    param.Out = &flag;
    auto k = Create("is_empty");
    k->SetParam(param);
    k->Run();
    return flag.data<bool>()[0];
  };
  EXPECT_TRUE(empty({3, 0, 2}));
  EXPECT_FALSE(empty({}));
  EXPECT_FALSE(empty({1}));

  std::vector<TensorLite> array(3);
  TensorLite length;
  length.Resize(std::vector<int64_t>{1});
  operators::LoDArrayLengthParam param{};
  param.X = &array;
  param.Out = &length;
  auto k = Create("lod_array_length");
  k->SetParam(param);
  k->Run();
  EXPECT_EQ(length.data<int64_t>()[0], 3);
  array.clear();
  k->Run();
  EXPECT_EQ(length.data<int64_t>()[0], 0);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
