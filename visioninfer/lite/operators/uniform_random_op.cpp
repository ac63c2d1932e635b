// "uniform_random": Out of the shape that ShapeTensor's values give, else the
// first values of the ShapeTensorList tensors, else "shape"; the kernel
// draws the values between "min" and "max".
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// The values of a 32- or 64-bit integer tensor; none for another type.
std::vector<int64_t> IntegerValues(const TensorLite& t) {
  if (t.precision() == PrecisionType::kInt64) return TensorValues<int64_t>(t);
  if (t.precision() != PrecisionType::kInt32) return {};
  const auto values = Int32Values(t);
  return {values.begin(), values.end()};
}

class UniformRandomOpLite : public OpLite {
 public:
  explicit UniformRandomOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return true; }

  // Throws without any source of a shape.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    std::vector<int64_t> shape;
    if (r.ShapeTensor != nullptr) {
      shape = IntegerValues(*r.ShapeTensor);
    } else if (!r.ShapeTensorList.empty()) {
      for (const TensorLite* t : r.ShapeTensorList) {
        const auto values = IntegerValues(*t);
        if (t->precision() == PrecisionType::kInt32 || t->precision() == PrecisionType::kInt64) {
          Check(!values.empty());
          shape.push_back(values.front());
        }
      }
    } else {
      Check(!r.shape.empty());
      shape = r.shape;
    }
    r.Out->Resize(shape);
    return true;
  }

  std::string DebugString() const override { return "uniform_random"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<UniformRandomParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.shape = desc.GetAttr<std::vector<int64_t>>("shape");
    r.min = desc.GetAttr<float>("min");
    r.max = desc.GetAttr<float>("max");
    r.seed = desc.GetAttr<int32_t>("seed");
    r.dtype = desc.GetAttr<int32_t>("dtype");
    r.ShapeTensor = OptionalStrictInput(desc, scope, "ShapeTensor");
    r.ShapeTensorList.clear();
    if (InputPresent(desc, "ShapeTensorList")) {
      r.ShapeTensorList = EveryInput(desc, scope, "ShapeTensorList");
    }
    r.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  UniformRandomParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(uniform_random, UniformRandomOpLite)

}  // namespace varsok::lite
