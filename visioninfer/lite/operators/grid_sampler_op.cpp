// "grid_sampler": Output of X's shape, X [N, C, H, W] sampled at the
// positions of Grid [N, H, W, 2].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class GridSamplerOp : public OpLite {
 public:
  explicit GridSamplerOp(const std::string& type) : OpLite(type) {}

  // False for an unbound tensor; throws for the ranks and dimensions.
  bool CheckShape() const override {
    if (!record_.X || !record_.Output || !record_.Grid) return false;
    const DDimLite& x = record_.X->dims();
    const DDimLite& grid = record_.Grid->dims();
    Check(x.size() == 4);
    Check(grid.size() == 4);
    Check(grid[0] == x[0]);
    Check(grid[1] == x[2]);
    Check(grid[2] == x[3]);
    return true;
  }

  bool InferShapeImpl() const override {
    record_.Output->Resize(record_.X->dims());
    return true;
  }

  std::string DebugString() const override { return "grid_sampler"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<GridSamplerParam>(record_); }

  // Corners align unless the description says otherwise.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Grid = FirstInput(desc, scope, "Grid");
    record_.Output = FirstOutput(desc, scope, "Output");
    record_.align_corners = true;
    if (desc.HasAttr("align_corners")) record_.align_corners = desc.GetAttr<bool>("align_corners");
    if (desc.HasAttr("padding_mode")) {
      record_.padding_mode = desc.GetAttr<std::string>("padding_mode");
    }
    if (desc.HasAttr("mode")) record_.mode = desc.GetAttr<std::string>("mode");
    return true;
  }

 private:
  GridSamplerParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(grid_sampler, GridSamplerOp)

}  // namespace varsok::lite
