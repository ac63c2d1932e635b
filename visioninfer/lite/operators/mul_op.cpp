// "mul": X and Y each flattened to a matrix at their split positions
// ("x_num_col_dims", "y_num_col_dims") and multiplied; Out keeps X's leading
// and Y's trailing dimensions.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class MulOpLite : public OpLite {
 public:
  explicit MulOpLite(const std::string& type) : OpLite(type) {}

  // Also: X's columns must be Y's rows, as the kernels multiply them.
  bool CheckShape() const override {
    if (!record_.x || !record_.y || !record_.output) return false;
    const DDimLite& x = record_.x->dims();
    const DDimLite& y = record_.y->dims();
    if (record_.x_num_col_dims < 0 || x.size() <= static_cast<size_t>(record_.x_num_col_dims)) {
      return false;
    }
    if (record_.y_num_col_dims < 0 || y.size() <= static_cast<size_t>(record_.y_num_col_dims)) {
      return false;
    }
    return x.Flatten2D(record_.x_num_col_dims)[1] == y.Flatten2D(record_.y_num_col_dims)[0];
  }

  bool InferShapeImpl() const override {
    if (!CheckShape()) return false;
    const auto& x = record_.x->dims().data();
    const auto& y = record_.y->dims().data();
    std::vector<int64_t> out(x.begin(), x.begin() + record_.x_num_col_dims);
    out.insert(out.end(), y.begin() + record_.y_num_col_dims, y.end());
    record_.output->Resize(out);
    if (record_.output != record_.x) record_.output->set_lod(record_.x->lod());
    return true;
  }

  std::string DebugString() const override { return "mul"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MulParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    Check(!desc.Input("X").empty() && !desc.Input("Y").empty() && !desc.Output("Out").empty());
    record_.x = FirstReadOnlyInput(desc, scope, "X");
    record_.y = FirstReadOnlyInput(desc, scope, "Y");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.x_num_col_dims = desc.GetAttr<int32_t>("x_num_col_dims");
    record_.y_num_col_dims = desc.GetAttr<int32_t>("y_num_col_dims");
    return true;
  }

 private:
  MulParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(mul, MulOpLite)

}  // namespace varsok::lite
