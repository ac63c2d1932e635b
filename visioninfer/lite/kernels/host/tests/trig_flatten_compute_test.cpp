// The sin, cos and flatten_contiguous_range host kernels.
#include <gtest/gtest.h>

#include <cmath>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

std::unique_ptr<KernelBase> Kernel(const std::string& op, PrecisionType precision,
                                   DataLayoutType layout) {
  auto kernels = KernelFactory::Global().Create(op, TargetType::kHost, precision, layout);
  EXPECT_EQ(kernels.size(), 1u) << op;
  return std::move(kernels.front());
}

TEST(TrigFlattenComputeTest, SineAndCosine) {
  const std::vector<float> values = {0.0f, 0.5f, -1.25f, 3.1415927f, 100.0f, -0.0f};
  for (const std::string op : {"sin", "cos"}) {
    TensorLite x, out;
    x.Resize({2, 3});
    std::copy(values.begin(), values.end(), x.mutable_data<float>());
    out.Resize({2, 3});
    operators::TrigonometricParam p;
    p.X = &x;
    p.Out = &out;
    auto kernel = Kernel(op, PrecisionType::kFloat, DataLayoutType::kNCHW);
    kernel->SetParam(p);
    kernel->Run();
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(out.data<float>()[i], op == "sin" ? std::sin(values[i]) : std::cos(values[i]))
          << op << " " << values[i];
    }

    // An empty X writes nothing; an Out smaller than X is refused.
    TensorLite empty, small;
    empty.Resize({0, 3});
    out.Resize({0});
    p.X = &empty;
    kernel->SetParam(p);
    EXPECT_NO_THROW(kernel->Run());
    small.Resize({5});
    p.X = &x;
    p.Out = &small;
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
  }
}

TEST(TrigFlattenComputeTest, FlattenCopiesUnderTheOpsShape) {
  TensorLite x, out;
  x.Resize({2, 3, 2});
  x.set_lod({{0, 1, 2}});
  int64_t* v = x.mutable_data<int64_t>();
  for (int i = 0; i < 12; ++i) v[i] = int64_t{1} << (i + 30);
  out.Resize({2, 6});
  out.set_lod({{0, 2}});
  operators::FlattenContiguousRangeParam p;
  p.X = &x;
  p.Out = &out;
  auto kernel = Kernel("flatten_contiguous_range", PrecisionType::kAny, DataLayoutType::kAny);
  kernel->SetParam(p);
  kernel->Run();
  EXPECT_EQ(out.dims().data(), (std::vector<int64_t>{2, 6}));
  EXPECT_EQ(out.lod(), (LoD{{0, 2}}));
  EXPECT_EQ(out.precision(), PrecisionType::kInt64);
  ASSERT_NE(out.data<int64_t>(), x.data<int64_t>()) << "a copy, not a shared buffer";
  EXPECT_EQ(std::vector<int64_t>(out.data<int64_t>(), out.data<int64_t>() + 12),
            std::vector<int64_t>(v, v + 12));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
