#pragma once
// The activation operators: X in, Out of X's dimensions and LoD. The type
// name picks the activation code and the attributes read into the record;
// the same class serves the activation types registered elsewhere.

#include <string>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

class ActivationOp : public OpLite {
 public:
  explicit ActivationOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override;
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "activation_op"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ActivationParam>(record_); }
  // A type name without a branch keeps the code 0 and the construction values.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;

 private:
  ActivationParam record_;
};

}  // namespace varsok::lite::operators
