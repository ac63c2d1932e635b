#pragma once
// "calib": Input to Out of the same dimensions and LoD, carrying one scale
// factor ("scale", 1 when absent) for the kernel. "calib_once" is the same
// definition run only once.

#include <string>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

class CalibOpLite : public OpLite {
 public:
  explicit CalibOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.input && record_.output; }
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "calib"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CalibParam>(record_); }

  // Both variables are looked up before either is bound; Input must already
  // hold a tensor.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;

 protected:
  CalibParam record_;
};

}  // namespace varsok::lite::operators
