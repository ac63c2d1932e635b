#pragma once
// "fake_quantize_moving_average_abs_max": simulated quantisation of X with a
// scale tracked as a moving average of the absolute maximum; the definition
// binds X, InScale, Out, OutScale and the bit length only and infers no
// shape. "fake_quantize_dequantize_moving_average_abs_max" binds the same.

#include <string>

#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite::operators {

class FakeQuantizeMovingAvgMaxAbsOpLite : public OpLite {
 public:
  explicit FakeQuantizeMovingAvgMaxAbsOpLite(const std::string& type) : OpLite(type) {}
  std::string DebugString() const override { return "fake_quantize_moving_avg_max_abs"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FakeQuantizeMovingAvgMaxAbsParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // Every argument is looked up before any is bound.
    const auto tensors = FirstTensors(scope, {desc.Input("X"), desc.Input("InScale"),
                                              desc.Output("Out"), desc.Output("OutScale")});
    record_.x = tensors[0];
    record_.in_scale = tensors[1];
    record_.output = tensors[2];
    record_.out_scale = tensors[3];
    record_.bit_length = desc.GetAttr<int32_t>("bit_length");
    return true;
  }

 protected:
  FakeQuantizeMovingAvgMaxAbsParam record_;
};

}  // namespace varsok::lite::operators
