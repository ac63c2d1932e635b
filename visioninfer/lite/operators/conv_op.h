#pragma once
// "conv2d" and "depthwise_conv2d": Input [N, C, H, W] convolved with Filter
// [M, C / groups, KH, KW] into Output [N, M, OH, OW], with an optional Bias,
// ResidualData and fused activation. Also the padding helpers that the
// transposed convolutions and pooling share.

#include <cstdint>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

// [a, b] becomes [a, a, b, b]; four values stay as they are; any other count fails.
std::vector<int32_t> ExpandPaddings(const std::vector<int32_t>& paddings);

// What every convolution needs of its record: Input, Filter and Output
// bound, a four-dimensional Input and Filter with two strides, and the
// extents that ConvExtentsReadable asks for.
bool ConvRecordFits(const ConvParam& record);

// The extents that a convolution's shape inference reads: Input and Filter
// (both bound) with a dimension from position 2 for every stride, two
// paddings and a dilation per stride.
bool ConvExtentsReadable(const ConvParam& record);

// "SAME" pads so that the output is ceil(size / stride) along each of the
// strides' axes, the odd unit after, and resets the dilations to 1; "VALID"
// zeroes every padding; any other text changes nothing. `in` and `k` are the
// input's and the filter's dimensions, spatial ones from position 2.
// Expects extents that ConvExtentsReadable; "SAME" fails for a stride of 0.
void UpdatePaddingAndDilation(std::vector<int32_t>* paddings, std::vector<int32_t>* dilations,
                              const std::vector<int32_t>& strides, const std::string& algorithm,
                              const DDimLite& in, const DDimLite& k);

// With "with_act" present and true, the fused activation named by "act_type"
// and the attributes it reads: relu, relu6 and leaky_relu, and with
// `hard_activations` hard_swish and hard_sigmoid; any other name fails.
void ReadFusedActivation(const general::OpDesc& desc, bool hard_activations, ConvParam* record);

class ConvOpLite : public OpLite {
 public:
  explicit ConvOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override;
  // False for an Input that has lost the extents it reads; fails for a
  // stride of 0. An output extent below 1 is sized as it is.
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "conv2d"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ConvParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override;

 protected:
  ConvParam record_;
  std::string padding_algorithm_;
};

}  // namespace varsok::lite::operators
