// "__vxu__block_fuse_op": a block whose convolutions are described only by
// attribute lists, passed to the kernel as read.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

// Binds the block's tensors and copies its attribute lists into the record. Shape inference
// settles only OutputMax and the LoD, so whoever reads Output's dimensions must wait until the
// kernel has run.
class VXUBlockFuseOp : public VXUOp<VXUBlockFuseParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override {
    Check(record_.Input && record_.Output);
    return true;
  }
  // The output's dimensions are the kernel's to set.
  bool InferShapeImpl() const override {
    // OutputMax is tested here because CheckShape looks at Input and Output only.
    if (!record_.Input || !record_.Output || !record_.OutputMax) return false;
    record_.OutputMax->Resize({4});
    ShareLoD(*record_.Input, record_.Output);
    return true;
  }
  std::string DebugString() const override { return "BlockFuse Op"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    auto& r = record_;
    // Only these three arguments are required. Bias, Filter and FilterMax are bound below without
    // such a demand.
    RequireInputVariable(desc, scope, "Input");
    RequireOutputVariable(desc, scope, "Output");
    RequireOutputVariable(desc, scope, "OutputMax");
    r.Input = FirstInput(desc, scope, "Input");
    r.Bias = FirstInput(desc, scope, "Bias");
    r.Output = FirstOutput(desc, scope, "Output");
    r.OutputMax = FirstOutput(desc, scope, "OutputMax");
    r.Filter = FirstInput(desc, scope, "Filter");
    r.FilterMax = FirstInput(desc, scope, "FilterMax");
    using Ints = std::vector<int32_t>;
    // The lists are stored without comparing their lengths or values, so a mismatch between them
    // is not noticed here.
    r.op_type = desc.GetAttr<Ints>("op_type");
    r.place_x = desc.GetAttr<Ints>("place_x");
    r.place_y = desc.GetAttr<Ints>("place_y");
    r.place_z = desc.GetAttr<Ints>("place_z");
    r.filter_dims = desc.GetAttr<Ints>("filter_dims");
    r.strides = desc.GetAttr<Ints>("strides");
    r.paddings = desc.GetAttr<Ints>("paddings");
    r.dilations = desc.GetAttr<Ints>("dilations");
    r.groups = desc.GetAttr<Ints>("groups");
    r.act_type = desc.GetAttr<Ints>("act_type");
    r.act_param = desc.GetAttr<std::vector<float>>("act_param");
    r.block_lod = desc.GetAttr<Ints>("block_lod");
    // The record's present InputMax goes in as an argument and the result replaces it.
    r.InputMax = InputMaxWhenFlagged(desc, scope, r.InputMax);
    return true;
  }
};

}  // namespace
}  // namespace operators

// The suffix _op is part of this registered type, unlike __vxu__conv2d or __vxu__fc.
VISIONINFER_REGISTER_OP(__vxu__block_fuse_op, VXUBlockFuseOp)

}  // namespace varsok::lite
