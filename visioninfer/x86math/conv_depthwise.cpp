/*
 * Computes a depthwise convolution from NCHW to NCHW by way of channel-blocked scratch tensors.
 * Run checks the parameters, picks 8 or 4 lanes, blocks and pads the input, blocks the filter,
 * convolves and unblocks the result. The output's dimensions must be set beforehand, because its
 * height and width fix how many windows are computed.
 */
#include "visioninfer/x86math/conv_depthwise.h"

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/conv_depthwise_pack4.h"
#include "visioninfer/x86math/conv_depthwise_pack8.h"
#include "visioninfer/x86math/conv_utils.h"

namespace varsok::lite::kernels::x86 {

namespace math = ::varsok::lite::x86::math;

DepthwiseConv<float>::~DepthwiseConv() = default;

void DepthwiseConv<float>::Run() {
  auto& param = Param<operators::ConvParam>();
  Check(mutable_context() != nullptr);
  Check(param.input != nullptr && param.filter != nullptr && param.output != nullptr);
  Check(param.paddings != nullptr && param.dilations != nullptr);
  Check(param.input->dims().size() == 4);
  const int64_t channels = param.input->dims()[1];
  // The library holds no scalar convolution: other channel counts would
  // leave Output unwritten. No channel is 0 blocks of 8.
  Check(channels >= 0 && channels % 4 == 0);
  Check(param.strides.size() >= 2 && param.dilations->size() >= 2);
  const std::vector<int>& paddings = *param.paddings;
  const int sh = param.strides[0], sw = param.strides[1];
  const int dh = (*param.dilations)[0], dw = (*param.dilations)[1];
  Check(param.filter->dims().size() == 4);
  const int64_t kh = param.filter->dims()[2], kw = param.filter->dims()[3];
  Check(param.output->dims().size() == 4);
  const bool has_act = param.activation_param.act_enabled;
  const ActivationType act = param.activation_param.act_type;

  // The 8-lane routines have no steps: shapes they cannot compute go through
  // the 4-lane routine, which takes the strides and dilations.
  const bool square3 = kh == 3 && kw == 3 && dh == 1 && dw == 1;
  const bool s1 = square3 && sh == 1 && sw == 1;
  const bool s2 = square3 && sh == 2 && sw == 2;
  const bool plain = sh == 1 && sw == 1 && dh == 1 && dw == 1;
  // 16 channels with a 3×3 filter at stride 2 run as 2 blocks of 8; with a 5×5 filter at stride 2
  // they run as 4 blocks of 4, and 12 channels run as 3 blocks of 4 for any shape. The 8-lane
  // routines fuse multiply and add while the 4-lane one rounds in between, so moving a shape from
  // one to the other can change the last bits of its results.
  const int lanes = channels % 8 == 0 && (s1 || s2 || plain) ? 8 : 4;
  const int blocks = static_cast<int>(channels / lanes);

  if (lanes == 8) {
    math::pack_padding8_m256(param.input, &padded_input_, blocks, paddings);
    math::pack8_m256(param.filter, &packed_filter_, blocks, true);
  } else {
    math::pack4_m128(param.input, &packed_input_, blocks, false);
    // With all paddings 0, padded_input_ shares the buffer of packed_input_, so that buffer must
    // stay as it is until the convolution below has read it.
    math::padding4_m128(&packed_input_, &padded_input_, paddings);
    math::pack4_m128(param.filter, &packed_filter_, blocks, true);
  }
  const DDimLite& out = param.output->dims();
  packed_output_.Resize({out[0], blocks, out[2], out[3], lanes});
  if (lanes == 8) {
    // A 3×3 filter at unit steps satisfies both s1 and plain; testing s1 first sends it to the
    // tiled routine.
    if (s1) {
      math::conv_depthwise_3x3s1_m256(&padded_input_, &packed_output_, &packed_filter_, param.bias,
                                      has_act, act);
    } else if (s2) {
      math::conv_depthwise_3x3s2_m256(&padded_input_, &packed_output_, &packed_filter_, param.bias,
                                      has_act, act);
    } else {
      math::conv_depthwise_m256(&padded_input_, &packed_output_, &packed_filter_, param.bias,
                                has_act, act);
    }
    math::unpack8_m256(&packed_output_, param.output);
  } else {
    math::conv_depthwise_m128(&padded_input_, &packed_output_, &packed_filter_, param.bias, sh, sw,
                              dh, dw, has_act, act);
    math::unpack4_m128(&packed_output_, param.output);
  }
}

}  // namespace varsok::lite::kernels::x86
