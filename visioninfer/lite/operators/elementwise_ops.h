#pragma once
// The elementwise binary operators: X and Y combined position by position
// into Out, the operand of lower rank (X when the ranks are equal) placed at
// "axis" of the other and broadcast.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

// Out's dimensions: X's when X and Y are alike; otherwise the larger of each
// pair of aligned dimensions, or -1 (unknown) where either is -1. No pair is
// compared: whether the operands fit is the kernels' to check. `axis` -1
// aligns the trailing dimensions; other values must lie in [0, max rank -
// min rank], else nullopt, since the shorter operand would not fit.
std::optional<std::vector<int64_t>> BroadcastDims(const DDimLite& x, const DDimLite& y,
                                                  int32_t axis);

class ElementwiseOp : public OpLite {
 public:
  explicit ElementwiseOp(const std::string& type) : OpLite(type) {}
  // Also refuses operands that do not broadcast.
  bool CheckShape() const override;
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "elementwise_op"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ElementwiseParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;

 private:
  ElementwiseParam record_;
};

// X, Y, Out and "axis" of either elementwise family.
void AttachElementwise(const general::OpDesc& desc, Scope* scope, ElementwiseParam* record);

}  // namespace varsok::lite::operators
