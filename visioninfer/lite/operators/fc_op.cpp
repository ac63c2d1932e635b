// "fc": Input flattened to a matrix at "in_num_col_dims", times W [K, N],
// plus an optional Bias of N values, into Out with Input's leading
// dimensions followed by N. With "padding_weights" W carries four padding
// columns. Shapes are cached on Input alone.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class FcOpLite : public OpLite {
 public:
  explicit FcOpLite(const std::string& type) : OpLite(type) {}

  // Sets `in_mat_dims`. W's rows and the bias's length beyond its rank-1 and
  // rank-2 forms are the kernels' to check.
  bool CheckShape() const override {
    if (!record_.input || !record_.output || !record_.w) return false;
    const DDimLite& w = record_.w->dims();
    if (w.size() != 2) return false;
    const int64_t n = w[1] - (record_.padding_weights ? 4 : 0);
    if (record_.bias != nullptr) {
      const DDimLite& b = record_.bias->dims();
      if (b.size() == 1 && b[0] != n) return false;
      if (b.size() == 2 && (b[0] != 1 || b[1] != n)) return false;
    }
    if (!SplitFits()) return false;
    record_.in_mat_dims = DDimLite(record_.input->dims().Flatten2D(record_.in_num_col_dims));
    return true;
  }

  // False when the weights have no second dimension, or when Input, checked
  // at the first run only, has since lost the dimensions to split at.
  bool InferShapeImpl() const override {
    const DDimLite w = record_.w_dims.empty() ? record_.w->dims() : record_.w_dims;
    if (w.size() < 2 || !SplitFits()) return false;
    const int64_t n = w[1] - (record_.padding_weights ? 4 : 0);
    const DDimLite& in = record_.input->dims();
    std::vector<int64_t> out(in.data().begin(), in.data().begin() + record_.in_num_col_dims);
    out.push_back(n);
    record_.output->Resize(out);
    if (record_.output != record_.input) record_.output->set_lod(record_.input->lod());
    return true;
  }

  std::string DebugString() const override { return "fc"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<FcParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.input = FirstInput(desc, scope, "Input");
    record_.w = FirstInput(desc, scope, "W");
    record_.w_dims = record_.w->dims();
    record_.bias = OptionalInput(desc, scope, "Bias");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.in_num_col_dims = desc.GetAttr<int32_t>("in_num_col_dims");
    if (desc.HasAttr("activation_type")) {
      record_.activation_type = desc.GetAttr<std::string>("activation_type");
    }
    if (desc.HasAttr("padding_weights")) {
      record_.padding_weights = desc.GetAttr<bool>("padding_weights");
    }
    ReadQuantScales(desc, "W0_scale", "Out0_scale", &record_);
    return true;
  }

 private:
  // The split position lies within Input's rank.
  bool SplitFits() const {
    return record_.in_num_col_dims >= 0 &&
           record_.input->dims().size() > static_cast<size_t>(record_.in_num_col_dims);
  }

  mutable FcParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(fc, FcOpLite)

}  // namespace varsok::lite
