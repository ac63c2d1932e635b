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
  // The group count is the kernels' to use: they refuse a count below 1 and
  // leave channels past the last whole group as they are.
  bool CheckShape() const override { return record_.x && record_.output; }
  bool InferShapeImpl() const override {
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
