// "__vxu__sfa_head": per position of axis 1 of a rank-3 input, two values
// ("meanstd") or four ("moment").
#include <limits>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

// Values per position; 0 for a head this definition does not know.
int64_t ValuesPerPosition(const std::string& op_type) {
  if (op_type == "meanstd") return 2;
  if (op_type == "moment") return 4;
  return 0;
}

class VXUSfaHeadOp : public VXUOp<VXUSfaHeadParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Input || !r.Output || r.op_type.empty()) return false;
    if (ValuesPerPosition(r.op_type) == 0) return true;
    return r.Input->dims().size() == 3;
  }
  bool InferShapeImpl() const override {
    const auto& r = record_;
    const int64_t per = ValuesPerPosition(r.op_type);
    Check(per != 0);
    const DDimLite& in = r.Input->dims();
    // Only the first run is checked: a later Input still needs the two
    // dimensions read here, and a product that fits 64 bits.
    if (in.size() < 2) return false;
    if (in[1] > std::numeric_limits<int64_t>::max() / per ||
        in[1] < std::numeric_limits<int64_t>::min() / per) {
      return false;
    }
    r.Output->Resize({in[0], per * in[1]});
    ShareLoD(*r.Input, r.Output);
    return true;
  }
  std::string DebugString() const override { return "VXUFc"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // Both must exist before either is bound, so a refused description
    // leaves the scope as it was.
    RequireInputVariable(desc, scope, "Input");
    RequireOutputVariable(desc, scope, "Output");
    record_.Input = FirstInput(desc, scope, "Input");
    record_.Output = FirstOutput(desc, scope, "Output");
    record_.op_type = desc.GetAttr<std::string>("op_type");
    return true;
  }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__sfa_head, VXUSfaHeadOp)

}  // namespace varsok::lite
