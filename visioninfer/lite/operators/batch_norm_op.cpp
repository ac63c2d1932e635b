// "batch_norm" and "sync_batch_norm": X [N, C, ...] normalised per channel
// with Mean and Variance, then scaled and shifted by Scale and Bias, into Y.
// Outside inference the running and saved statistics are outputs too.
// Shapes are cached on X.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class BatchNormOp : public OpLite {
 public:
  explicit BatchNormOp(const std::string& type) : OpLite(type) {}

  // Throws for an X of rank outside 2 to 5 and for statistics that are not
  // vectors; their lengths are the kernels' to check.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.x || !r.bias || !r.scale || !r.mean || !r.variance || !r.y) return false;
    if (!r.is_test && (!r.mean_out || !r.variance_out || !r.saved_mean || !r.saved_variance)) {
      return false;
    }
    const DDimLite& x = r.x->dims();
    Check(x.size() >= 2 && x.size() <= 5);
    for (const TensorLite* stat : {r.scale, r.bias, r.mean, r.variance}) {
      Check(stat->dims().size() == 1);
    }
    return true;
  }

  // False when X, checked at the first run only, has since lost its channels.
  bool InferShapeImpl() const override {
    Check(record_.data_layout == DataLayoutType::kNCHW);
    if (record_.x->dims().size() < 2) return false;
    // A copy: a model may name X as one of the statistics it writes, and
    // resizing that one changes X's shape under a reference.
    const DDimLite x = record_.x->dims();
    if (!record_.is_test) {
      for (TensorLite* stat :
           {record_.mean_out, record_.variance_out, record_.saved_mean, record_.saved_variance}) {
        stat->Resize(std::vector<int64_t>{x[1]});
      }
    }
    record_.y->Resize(x);
    if (record_.y != record_.x) record_.y->set_lod(record_.x->lod());
    return true;
  }

  std::string DebugString() const override { return "batch_norm"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<BatchNormParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.x = FirstInput(desc, scope, "X");
    record_.bias = FirstInput(desc, scope, "Bias");
    record_.scale = FirstInput(desc, scope, "Scale");
    record_.mean = FirstInput(desc, scope, "Mean");
    record_.variance = FirstInput(desc, scope, "Variance");
    record_.y = FirstOutput(desc, scope, "Y");
    record_.is_test = IsTestAttr(desc);
    if (desc.HasAttr("use_global_stats")) {
      record_.use_global_stats = desc.GetAttr<bool>("use_global_stats");
    }
    if (!record_.is_test) {
      record_.mean_out = FirstOutput(desc, scope, "MeanOut");
      record_.variance_out = FirstOutput(desc, scope, "VarianceOut");
      record_.saved_mean = FirstOutput(desc, scope, "SavedMean");
      record_.saved_variance = FirstOutput(desc, scope, "SavedVariance");
    }
    record_.epsilon = desc.GetAttr<float>("epsilon");
    record_.momentum = desc.GetAttr<float>("momentum");
    Check(desc.GetAttr<std::string>("data_layout") == "NCHW");
    return true;
  }

 private:
  BatchNormParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(batch_norm, BatchNormOp)
VISIONINFER_REGISTER_OP(sync_batch_norm, BatchNormOp)

}  // namespace varsok::lite
