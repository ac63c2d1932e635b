// "group_norm": Y of X's dimensions, normalised over `groups` groups of X's
// channels; SavedMean and SavedVariance hold one value per sample and group
// of `channels` / `groups` channels.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class GroupNormOp : public OpLite {
 public:
  explicit GroupNormOp(const std::string& type) : OpLite(type) {}

  // False for an unbound tensor; throws for the rest. "groups" must be a
  // positive divisor of "channels".
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Scale || !r.Bias || !r.Y || !r.SavedMean || !r.SavedVariance) return false;
    const DDimLite& x = r.X->dims();
    Check(x.size() >= 2 && x.size() <= 5);
    Check(r.Scale->dims().size() == 1);
    Check(r.Bias->dims().size() == 1);
    Check(r.epsilon > 0.0f && r.epsilon < 0.01f);
    Check(r.channels == x[1]);
    // Groups of 0 would divide the channels by zero.
    Check(r.groups != 0 && r.channels % r.groups == 0);
    return true;
  }

  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.groups == 0 || r.X->dims().empty()) return false;
    const int64_t per_sample = r.channels / r.groups;
    int64_t stats = 0;
    Check(!__builtin_mul_overflow(r.X->dims()[0], per_sample, &stats));
    r.SavedMean->Resize(std::vector<int64_t>{stats});
    r.SavedVariance->Resize(std::vector<int64_t>{stats});
    // After the statistics: a model that names X as one of them gives Y
    // their shape.
    r.Y->Resize(r.X->dims());
    return true;
  }

  std::string DebugString() const override { return "group_norm"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<GroupNormParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Scale = FirstInput(desc, scope, "Scale");
    record_.Bias = FirstInput(desc, scope, "Bias");
    record_.SavedMean = FirstOutput(desc, scope, "SavedMean");
    record_.SavedVariance = FirstOutput(desc, scope, "SavedVariance");
    record_.Y = FirstOutput(desc, scope, "Y");
    record_.epsilon = desc.GetAttr<float>("epsilon");
    record_.groups = desc.GetAttr<int32_t>("groups");
    record_.channels = desc.GetAttr<int32_t>("channels");
    return true;
  }

 private:
  GroupNormParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(group_norm, GroupNormOp)

}  // namespace varsok::lite
