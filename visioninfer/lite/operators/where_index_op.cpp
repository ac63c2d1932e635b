// "where_index": the coordinates of Condition's non-zero elements. Out is
// sized for the worst case, one row per element; the kernel narrows it.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class WhereIndexdOp : public OpLite {
 public:
  explicit WhereIndexdOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.Condition || !record_.Out) return false;
    // A missing tensor gives false above, but a Condition without dimensions fails the Check: its
    // coordinates would have no columns.
    Check(!record_.Condition->dims().empty());
    return true;
  }
  bool InferShapeImpl() const override {
    const DDimLite& dims = record_.Condition->dims();
    // One column per axis of Condition: dimensions [2, 3] give Out [6, 2], and a zero dimension
    // gives zero rows.
    record_.Out->Resize({dims.production(), static_cast<int64_t>(dims.size())});
    return true;
  }
  std::string DebugString() const override { return "where_index_op"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<WhereIndexParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // The inherited pointer refers to this object's own member, so it is valid only while the
    // operator lives.
    param_ = &record_;
    const std::string condition = FirstName(desc.Input("Condition"));
    const std::string out = FirstName(desc.Output("Out"));
    // Both variables are looked up before either is bound, so a failure here leaves the record's
    // tensor pointers as they were.
    Check(scope->FindVar(condition) != nullptr && scope->FindVar(out) != nullptr);
    record_.Condition = GetTensor(scope, condition);
    record_.Out = GetMutableTensor(scope, out);
    return true;
  }

 private:
  WhereIndexParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(where_index, WhereIndexdOp)

}  // namespace varsok::lite
