// "assign_value": Out of the dimensions "shape", holding the constant values
// of the list that "dtype" names; the kernel writes them.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

template <typename T>
void ReadIfPresent(const general::OpDesc& desc, const std::string& name, std::vector<T>* out) {
  if (desc.HasAttr(name)) *out = desc.GetAttr<std::vector<T>>(name);
}

class AssignValueOpLite : public OpLite {
 public:
  explicit AssignValueOpLite(const std::string& type) : OpLite(type) {}

  // Some value list must hold one value per element of "shape".
  bool CheckShape() const override {
    const auto& r = record_;
    if (r.Out == nullptr) return false;
    // The extents multiply as they stand, signs and all; a product past 64
    // bits counts no elements that a list could hold.
    int64_t numel = 1;
    for (int32_t d : r.shape) {
      if (__builtin_mul_overflow(numel, int64_t{d}, &numel)) return false;
    }
    for (size_t count : {r.int32_values.size(), r.fp32_values.size(), r.int64_values.size(),
                         r.bool_values.size()}) {
      if (static_cast<int64_t>(count) == numel) return true;
    }
    return false;
  }

  bool InferShapeImpl() const override {
    record_.Out->Resize(std::vector<int64_t>(record_.shape.begin(), record_.shape.end()));
    return true;
  }

  std::string DebugString() const override { return "assign value"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<AssignValueParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.shape = desc.GetAttr<std::vector<int32_t>>("shape");
    record_.dtype = desc.GetAttr<int32_t>("dtype");
    ReadIfPresent(desc, "fp32_values", &record_.fp32_values);
    ReadIfPresent(desc, "int32_values", &record_.int32_values);
    ReadIfPresent(desc, "int64_values", &record_.int64_values);
    ReadIfPresent(desc, "bool_values", &record_.bool_values);
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  AssignValueParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(assign_value, AssignValueOpLite)

}  // namespace varsok::lite
