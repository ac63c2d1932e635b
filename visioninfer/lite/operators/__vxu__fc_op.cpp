// "__vxu__fc": a fully connected layer whose weight carries its max value.
#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUFcOp : public OpLite {
 public:
  explicit VXUFcOp(const std::string& type) : OpLite(type) {}

  // Leaves the input's matrix view in the record, as the kernel reads it.
  bool CheckShape() const override {
    auto& r = record_;
    if (!r.Input || !r.Out || !r.W) return false;
    const DDimLite& w = r.W->dims();
    if (w.size() != 2) return false;
    if (r.Bias != nullptr) {
      const DDimLite& b = r.Bias->dims();
      if (b.size() == 1 && b[0] != w[1]) return false;
      if (b.size() == 2 && (b[0] != 1 || b[1] != w[1])) return false;
    }
    if (r.in_num_col_dims < 0 || r.Input->dims().size() <= size_t(r.in_num_col_dims)) return false;
    r.in_mat_dims = r.Input->dims().Flatten2D(r.in_num_col_dims);
    return r.in_mat_dims[1] == w[0];
  }
  // False when W or Input, checked at the first run only, has since lost the
  // dimensions read here.
  bool InferShapeImpl() const override {
    const auto& in = r().Input->dims().data();
    if (r().W->dims().size() < 2 || r().in_num_col_dims < 0 ||
        in.size() < static_cast<size_t>(r().in_num_col_dims)) {
      return false;
    }
    std::vector<int64_t> dims(in.begin(), in.begin() + r().in_num_col_dims);
    dims.push_back(r().W->dims()[1]);
    r().Out->Resize(dims);
    ShareLoD(*r().Input, r().Out);
    return true;
  }
  std::string DebugString() const override { return "VXUFc"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<VXUFcParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    const std::string out = FirstName(desc.Output("Out"));
    r.Input = FirstInput(desc, scope, "Input");
    r.W = FirstInput(desc, scope, "W");
    const auto inputs = desc.InputArgumentNames();
    if (std::find(inputs.begin(), inputs.end(), "Bias") != inputs.end()) {
      if (TensorLite* bias = OptionalInput(desc, scope, "Bias")) r.Bias = bias;
    }
    r.Out = FirstVariable(scope, {out})->GetMutable<TensorLite>();
    r.in_num_col_dims = desc.GetAttr<int32_t>("in_num_col_dims");
    r.w_max = desc.GetAttr<float>("w_max");
    if (desc.HasAttr("activation_type")) {
      r.activation_type = desc.GetAttr<std::string>("activation_type");
    }
    if (desc.HasAttr("transpose_w")) r.transpose_w = desc.GetAttr<bool>("transpose_w");
    if (desc.HasAttr("precision")) r.precision = desc.GetAttr<std::string>("precision");
    return true;
  }

 private:
  const VXUFcParam& r() const { return record_; }
  // The check writes the matrix view.
  mutable VXUFcParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__fc, VXUFcOp)

}  // namespace varsok::lite
