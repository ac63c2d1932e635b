#pragma once
// "reshape" and "reshape2": X's elements under new dimensions. The requested
// shape comes from the "ShapeTensor" tensors (one entry each), else the
// "Shape" tensor, else the attribute "shape"; 0 copies X's dimension at that
// position and one -1 is worked out from the element count. "reshape2" also
// gives "XShape" X's dimensions behind a leading 0.

#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

// The resolved dimensions; fails for a second -1, a negative entry other than
// -1, a 0 past X's rank, or a product that does not match X's element count.
std::vector<int64_t> ValidateShape(const std::vector<int32_t>& shape, const DDimLite& input_dims);

class ReshapeOp : public OpLite {
 public:
  // Shapes are inferred through the cache, keyed on X.
  explicit ReshapeOp(const std::string& type) : OpLite(type) { param_ = &record_; }
  bool CheckShape() const override;
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "reshape"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReshapeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;

 protected:
  ReshapeParam record_;
};

class Reshape2Op : public ReshapeOp {
 public:
  using ReshapeOp::ReshapeOp;
  bool CheckShape() const override;
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "reshape2"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;
};

}  // namespace varsok::lite::operators
