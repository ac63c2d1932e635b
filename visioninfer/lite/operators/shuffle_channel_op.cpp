// "shuffle_channel": X's channels regrouped in "group" groups; Out has X's
// dimensions.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class ShuffleChannelOpLite : public OpLite {
 public:
  explicit ShuffleChannelOpLite(const std::string& type) : OpLite(type) {}
  // The kernels divide the channels by the group count: it must be at least
  // 1 and divide them, or channels would stay unwritten.
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const DDimLite& x = record_.x->dims();
    return x.size() >= 2 && record_.group >= 1 && x[1] % record_.group == 0;
  }
  bool InferShapeImpl() const override {
    if (!CheckShape()) return false;
    if (record_.output != record_.x) record_.output->Resize(record_.x->dims());
    return true;
  }
  std::string DebugString() const override { return "shuffle_channel"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ShuffleChannelParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.group = desc.GetAttr<int32_t>("group");
    return true;
  }

 private:
  ShuffleChannelParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(shuffle_channel, ShuffleChannelOpLite)

}  // namespace varsok::lite
