// "lookup_table": ids [..., 1] into rows of the table [V, D]: Out [..., D].
#include "visioninfer/lite/operators/lookup_table_op.h"

#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {
namespace operators {
namespace {

class LookupTableOpLite : public OpLite {
 public:
  explicit LookupTableOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.W || !record_.Ids || !record_.Out) return false;
    if (record_.W->dims().size() != 2) return false;
    const DDimLite& ids = record_.Ids->dims();
    return !ids.empty() && ids[ids.size() - 1] == 1;
  }
  bool InferShapeImpl() const override {
    LookupOutput(*record_.Ids, record_.Out, TableWidth(*record_.W), false);
    return true;
  }
  std::string DebugString() const override { return "LookupTable"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LookupTableParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    BindLookup(desc, scope, &record_);
    if (desc.HasAttr("is_test")) record_.is_test = desc.GetAttr<bool>("is_test");
    if (desc.HasAttr("entry_config")) {
      record_.entry_config = desc.GetAttr<std::string>("entry_config");
    }
    if (desc.HasAttr("entry")) record_.entry = desc.GetAttr<std::string>("entry");
    return true;
  }

 private:
  LookupTableParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(lookup_table, LookupTableOpLite)

}  // namespace varsok::lite
