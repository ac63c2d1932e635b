// "distribute_fpn_proposals": the regions of FpnRois spread over the pyramid
// levels `min_level` to `max_level`, one MultiFpnRois tensor [-1, 4] per
// level, with RestoreIndex [-1, 1] giving back their order.
#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/fpn_binding.h"

namespace varsok::lite {
namespace operators {
namespace {

class DistributeFpnProposalsOpLite : public OpLite {
 public:
  explicit DistributeFpnProposalsOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.FpnRois || !r.RestoreIndex || r.MultiFpnRois.size() < 2) return false;
    if (r.max_level < r.min_level) return false;
    return static_cast<int64_t>(r.MultiFpnRois.size()) == Levels();
  }

  // Refuses more levels than MultiFpnRois holds.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    const int64_t levels = std::max<int64_t>(Levels(), 0);
    if (levels > static_cast<int64_t>(r.MultiFpnRois.size())) return false;
    for (int64_t i = 0; i < levels; ++i) {
      r.MultiFpnRois[static_cast<size_t>(i)]->Resize(std::vector<int64_t>{-1, 4});
    }
    for (TensorLite* num : r.MultiLevelRoIsNum) num->Resize(std::vector<int64_t>{-1});
    r.RestoreIndex->Resize(std::vector<int64_t>{-1, 1});
    return true;
  }

  std::string DebugString() const override { return "distribute_fpn_proposals"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<DistributeFpnProposalsParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.FpnRois = FirstInput(desc, scope, "FpnRois");
    BindRoisNum(desc, scope, &r.RoisNum);
    r.MultiFpnRois = EveryOutput(desc, scope, "MultiFpnRois");
    BindLevelRoIsNum(desc, scope, &r.MultiLevelRoIsNum);
    r.RestoreIndex = FirstOutput(desc, scope, "RestoreIndex");
    r.min_level = desc.GetAttr<int32_t>("min_level");
    r.max_level = desc.GetAttr<int32_t>("max_level");
    r.refer_level = desc.GetAttr<int32_t>("refer_level");
    r.refer_scale = desc.GetAttr<int32_t>("refer_scale");
    return true;
  }

 private:
  // The 32-bit level count of the range.
  int64_t Levels() const {
    return static_cast<int32_t>(static_cast<uint32_t>(record_.max_level) -
                                static_cast<uint32_t>(record_.min_level) + 1u);
  }

  DistributeFpnProposalsParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(distribute_fpn_proposals, DistributeFpnProposalsOpLite)

}  // namespace varsok::lite
