/*
 * Attaching fills one record of tensor pointers, which the shape check, the inference and the
 * hand-over to the kernel then read, so AttachImpl has to run first. The two derived classes add
 * nothing but the debug name they pass to the shared base.
 */
#pragma once
// "sin" and "cos" differ only in their name: both bind X and Out for writing
// and give Out X's dimensions, no LoD.

#include <string>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::operators {

class TrigonometricOpLite : public OpLite {
 public:
  TrigonometricOpLite(const std::string& type, std::string debug)
      : OpLite(type), debug_(std::move(debug)) {}
  bool CheckShape() const override { return record_.X && record_.Out; }
  // Replaces InferShape itself, not InferShapeImpl as the neighbouring operators do, so whatever
  // the base version does is bypassed. The pointers are tested here again: an unbound one fails
  // the Check before it is dereferenced.
  bool InferShape() override {
    Check(record_.X && record_.Out);
    record_.Out->Resize(record_.X->dims());
    return true;
  }
  std::string DebugString() const override { return debug_; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<TrigonometricParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    return true;
  }

 private:
  TrigonometricParam record_;
  std::string debug_;
};

class SinOpLite : public TrigonometricOpLite {
 public:
  explicit SinOpLite(const std::string& type) : TrigonometricOpLite(type, "sin") {}
};

class CosOpLite : public TrigonometricOpLite {
 public:
  explicit CosOpLite(const std::string& type) : TrigonometricOpLite(type, "cos") {}
};

}  // namespace varsok::lite::operators
