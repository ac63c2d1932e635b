// "lookup_table_v2": ids of any shape into rows of the table [V, D]: Out is
// the ids' shape followed by D.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/lookup_table_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class LookupTableV2OpLite : public OpLite {
 public:
  explicit LookupTableV2OpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    return record_.W && record_.Ids && record_.Out && record_.W->dims().size() == 2;
  }
  bool InferShapeImpl() const override {
    LookupOutput(*record_.Ids, record_.Out, TableWidth(*record_.W), true);
    return true;
  }
  std::string DebugString() const override { return "LookupTable"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LookupTableParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    BindLookup(desc, scope, &record_);
    return true;
  }

 private:
  LookupTableParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(lookup_table_v2, LookupTableV2OpLite)

}  // namespace varsok::lite
