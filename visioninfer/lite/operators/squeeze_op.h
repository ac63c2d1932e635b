#pragma once
// "squeeze" removes dimensions of size 1 (all of them, or those "axes" name);
// "unsqueeze" inserts dimensions of size 1 at the given positions, from
// "axes", else "AxesTensor", else "AxesTensorList". The "2" types also give
// "XShape" X's dimensions behind a leading 0.

#include <string>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

// Shared by both families' attach. X, when the scope has it, must hold a
// tensor and Out is made one; either left null when its variable is missing,
// for the attach to refuse once the rest is bound.
void BindSqueezeArgs(const general::OpDesc& desc, Scope* scope, SqueezeParam* record);
void BindXShape(const general::OpDesc& desc, Scope* scope, SqueezeParam* record);

class SqueezeOp : public OpLite {
 public:
  explicit SqueezeOp(const std::string& type) : OpLite(type) { param_ = &record_; }
  // Throws for an axis not below X's rank.
  bool CheckShape() const override;
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "squeeze"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SqueezeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;

 protected:
  SqueezeParam record_;
};

class Squeeze2Op : public SqueezeOp {
 public:
  using SqueezeOp::SqueezeOp;
  bool CheckShape() const override;
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "squeeze2"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;
};

class UnsqueezeOp : public OpLite {
 public:
  explicit UnsqueezeOp(const std::string& type) : OpLite(type) { param_ = &record_; }
  bool CheckShape() const override { return record_.x && record_.output; }
  // At most 6 dimensions come out.
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "unsqueeze"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<UnsqueezeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;

 protected:
  UnsqueezeParam record_;
};

class Unsqueeze2Op : public UnsqueezeOp {
 public:
  using UnsqueezeOp::UnsqueezeOp;
  bool CheckShape() const override { return record_.xshape != nullptr; }
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "unsqueeze2"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;
};

}  // namespace varsok::lite::operators
