// "bilinear_interp_v2" and "nearest_interp_v2", the second generation.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/interpolate_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class InterpolateV2Op : public OpLite {
 public:
  explicit InterpolateV2Op(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return InterpolateBound(record_); }
  bool InferShapeImpl() const override { return InferInterpolateShape(record_, true); }
  std::string DebugString() const override { return "interpolate"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<InterpolateParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachInterpolate(desc, scope, true, &record_);
    return true;
  }

 private:
  InterpolateParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(bilinear_interp_v2, InterpolateV2Op)
VISIONINFER_REGISTER_OP(nearest_interp_v2, InterpolateV2Op)

}  // namespace varsok::lite
