// "lookup_table_dequant": a packed table [V, C] whose two leading columns
// yield nothing and each further column four values: ids [..., 1] give
// Out [..., 4 (C - 2)].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/lookup_table_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class LookupTableDequantOpLite : public OpLite {
 public:
  explicit LookupTableDequantOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.W || !record_.Ids || !record_.Out) return false;
    const DDimLite& w = record_.W->dims();
    const DDimLite& ids = record_.Ids->dims();
    return w.size() == 2 && !ids.empty() && ids[ids.size() - 1] == 1 && w[1] > 2;
  }
  bool InferShapeImpl() const override {
    LookupOutput(*record_.Ids, record_.Out, 4 * (TableWidth(*record_.W) - 2), false);
    return true;
  }
  std::string DebugString() const override { return "LookupTableDequant"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<LookupTableDequantParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const std::string w = FirstName(desc.Input("W"));
    const std::string ids = FirstName(desc.Input("Ids"));
    const std::string out = FirstName(desc.Output("Out"));
    record_.W = GetMutableTensor(scope, w);
    record_.Ids = GetMutableTensor(scope, ids);
    record_.Out = GetMutableTensor(scope, out);
    record_.padding_idx = desc.GetAttr<int64_t>("padding_idx");
    return true;
  }

 private:
  LookupTableDequantParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(lookup_table_dequant, LookupTableDequantOpLite)

}  // namespace varsok::lite
