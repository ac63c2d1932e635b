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

  // The inner sizes of the two matrices are the kernels' to compare.
  bool CheckShape() const override {
    return record_.x && record_.y && record_.output && SplitsFit();
  }

  // False when X or Y, checked at the first run only, no longer has the
  // dimensions to split at.
  bool InferShapeImpl() const override {
    if (!SplitsFit()) return false;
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
  // Each split position lies within its operand's rank.
  bool SplitsFit() const {
    const auto fits = [](const TensorLite* t, int32_t at) {
      return at >= 0 && t->dims().size() > static_cast<size_t>(at);
    };
    return fits(record_.x, record_.x_num_col_dims) && fits(record_.y, record_.y_num_col_dims);
  }

  MulParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(mul, MulOpLite)

}  // namespace varsok::lite
