#pragma once
// What the one-hot operators share: their bindings. The kernels write one row
// of `depth` values per id, so a depth must come from the attribute or from a
// depth tensor that holds data, and "allow_out_of_range" is off unless set.

#include <limits>

#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/integer_values.h"

namespace varsok::lite::operators {

inline void BindOneHot(const general::OpDesc& desc, Scope* scope, OneHotParam* record) {
  const std::string x = FirstName(desc.Input("X"));
  const std::string out = FirstName(desc.Output("Out"));
  Variable* x_var = scope->FindVar(x);
  Check(x_var != nullptr);
  record->X = x_var->GetMutable<TensorLite>();
  Variable* out_var = scope->FindVar(out);
  record->Out = out_var == nullptr ? nullptr : out_var->GetMutable<TensorLite>();
  bool has_depth = desc.HasAttr("depth");
  if (has_depth) record->depth = desc.GetAttr<int32_t>("depth");
  if (InputPresent(desc, "depth_tensor")) {
    record->depth_tensor = FirstInput(desc, scope, "depth_tensor");
    // Either integer width: the first element is the depth.
    const auto values = IntegerValues(*record->depth_tensor);
    Check(!values.empty() && values.front() <= std::numeric_limits<int32_t>::max());
    record->depth = static_cast<int32_t>(values.front());
    has_depth = true;
  }
  // The kernel must not run with a depth no source gave; the value itself is
  // compared with nothing.
  Check(has_depth);
  if (desc.HasAttr("allow_out_of_range")) {
    record->allow_out_of_range = desc.GetAttr<bool>("allow_out_of_range");
  }
  record->dtype = desc.GetAttr<int32_t>("dtype");
}

// Both one-hot classes: the bindings and the hand-over; each gives its own
// output shape.
class OneHotOpBase : public OpLite {
 public:
  using OpLite::OpLite;
  bool CheckShape() const override { return record_.X && record_.Out; }
  bool InferShapeImpl() const override {
    Check(CheckShape());
    record_.Out->Resize(OutputDims(record_.X->dims().data()));
    if (record_.Out != record_.X) record_.Out->set_lod(record_.X->lod());
    return true;
  }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<OneHotParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    BindOneHot(desc, scope, &record_);
    return true;
  }

 protected:
  // Throws for ids without the dimensions it reads; what the ids hold is the
  // kernel's to check.
  virtual std::vector<int64_t> OutputDims(std::vector<int64_t> ids) const = 0;
  OneHotParam record_;
};

}  // namespace varsok::lite::operators
