/*
 * Gathers a convolution's tensors, attributes and fused activation into one record and computes
 * the output extents from it. Attaching expands the paddings to a before and after value per axis
 * and keeps them, like the dilations, in shared vectors. Shape inference first lets the padding
 * algorithm rewrite those vectors in place, then reads them in the size formula, so that order
 * matters. ConvRecordFits is the full test of a record, and ConvExtentsReadable the smaller one
 * that inference repeats before indexing.
 */
#include "visioninfer/lite/operators/conv_op.h"

#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {

void ReadFusedActivation(const general::OpDesc& desc, bool hard_activations, ConvParam* record) {
  if (!desc.HasAttr("with_act") || !desc.GetAttr<bool>("with_act")) return;
  ActivationParam& act = record->activation_param;
  act.act_enabled = true;
  const std::string type = desc.GetAttr<std::string>("act_type");
  if (type == "relu") {
    act.act_type = ActivationType::kRelu;
    // relu is recorded twice, here and in activation_param, so a change to one must be made to the
    // other; the other activations set activation_param alone.
    record->fuse_relu = true;
  } else if (type == "relu6") {
    act.act_type = ActivationType::kRelu6;
    act.relu_clipped_coef = desc.GetAttr<float>("fuse_brelu_threshold");
  } else if (type == "leaky_relu") {
    act.act_type = ActivationType::kLeakyRelu;
    act.leaky_relu_alpha = desc.GetAttr<float>("leaky_relu_alpha");
  } else if (hard_activations && type == "hard_swish") {
    act.act_type = ActivationType::kHardSwish;
    act.hard_swish_threshold = desc.GetAttr<float>("hard_swish_threshold");
    act.hard_swish_scale = desc.GetAttr<float>("hard_swish_scale");
    act.hard_swish_offset = desc.GetAttr<float>("hard_swish_offset");
  } else if (hard_activations && type == "hard_sigmoid") {
    act.act_type = ActivationType::kHardSigmoid;
    // These two attributes carry no "hard_sigmoid_" prefix, unlike the three that hard_swish
    // reads.
    act.hard_sigmoid_slope = desc.GetAttr<float>("slope");
    act.hard_sigmoid_offset = desc.GetAttr<float>("offset");
  } else {
    // hard_swish and hard_sigmoid also end here when `hard_activations` is false, as the
    // transposed convolutions pass it.
    CheckFailed();
  }
}

std::vector<int32_t> ExpandPaddings(const std::vector<int32_t>& paddings) {
  if (paddings.size() == 4) return paddings;
  Check(paddings.size() == 2);
  // The pairs are before and after for one axis, then the next, which is what the indexes 2 * i
  // and 2 * i + 1 rely on. [1, 2] becomes [1, 1, 2, 2].
  return {paddings[0], paddings[0], paddings[1], paddings[1]};
}

bool ConvRecordFits(const ConvParam& record) {
  if (!record.input || !record.output || !record.filter) return false;
  const DDimLite& in = record.input->dims();
  const DDimLite& k = record.filter->dims();
  if (in.size() != 4 && in.size() != 5) return false;
  // The subtraction is unsigned: more strides than dimensions wraps to a huge value, which still
  // differs from 2 and is refused. The filter's rank of 4 then settles the input's rank too.
  if (in.size() != k.size() || in.size() - record.strides.size() != 2 || k.size() != 4) {
    return false;
  }
  return ConvExtentsReadable(record);
}

bool ConvExtentsReadable(const ConvParam& record) {
  const size_t axes = record.strides.size();
  // Lower bounds are enough here, because inference indexes by stride and ignores what lies
  // beyond.
  return record.input->dims().size() >= axes + 2 && record.filter->dims().size() >= axes + 2 &&
         record.paddings->size() >= 2 * axes && record.dilations->size() >= axes;
}

void UpdatePaddingAndDilation(std::vector<int32_t>* paddings, std::vector<int32_t>* dilations,
                              const std::vector<int32_t>& strides, const std::string& algorithm,
                              const DDimLite& in, const DDimLite& k) {
  if (algorithm == "SAME") {
    for (size_t i = 0; i < strides.size(); ++i) {
      const int64_t s = strides[i];
      Check(s != 0);
      const int64_t size = in[static_cast<int>(i) + 2];
      const int64_t kernel = k[static_cast<int>(i) + 2];
      // Rounds the division up. Size 6, kernel 3 and stride 2 give out = 7 / 2 = 3 and total = 2 *
      // 2 + 3 - 6 = 1, split into 0 before and 1 after.
      const int64_t out = (size + s - 1) / s;
      // Clamped at 0 because a kernel smaller than the stride can need less than the input: size
      // 4, kernel 1, stride 2 gives 2 + 1 - 4 = -1.
      const int64_t total = std::max<int64_t>((out - 1) * s + kernel - size, 0);
      (*paddings)[2 * i] = static_cast<int32_t>(total / 2);
      (*paddings)[2 * i + 1] = static_cast<int32_t>(total - total / 2);
      (*dilations)[i] = 1;
    }
  } else if (algorithm == "VALID") {
    // The dilations keep their values here, whereas "SAME" resets them.
    std::fill(paddings->begin(), paddings->end(), 0);
  }
}

bool ConvOpLite::CheckShape() const { return ConvRecordFits(record_); }

bool ConvOpLite::InferShapeImpl() const {
  // Only the first run is checked; a later input must still have the extents
  // read here.
  if (!ConvExtentsReadable(record_)) return false;
  const DDimLite in = record_.input->dims();
  const DDimLite k = record_.filter->dims();
  // These are references into the record, so the adjusted values stay there for whoever shares the
  // vectors. "SAME" overwrites them from the current extents, so repeated runs do not accumulate
  // padding.
  auto& paddings = *record_.paddings;
  auto& dilations = *record_.dilations;
  UpdatePaddingAndDilation(&paddings, &dilations, record_.strides, padding_algorithm_, in, k);
  std::vector<int64_t> out = {in[0], k[0]};
  for (size_t i = 0; i < record_.strides.size(); ++i) {
    const int n = static_cast<int>(i) + 2;
    Check(record_.strides[i] != 0);
    // The span a dilated kernel covers: 3 taps with dilation 2 reach over 5 positions.
    const int64_t window = (k[n] - 1) * dilations[i] + 1;
    // The division truncates, dropping a last partial step: 224 with paddings 1 and 1, window 3
    // and stride 2 gives 223 / 2 + 1 = 112.
    const int64_t size =
        (in[n] + paddings[2 * i] + paddings[2 * i + 1] - window) / record_.strides[i] + 1;
    out.push_back(size);
  }
  record_.output->Resize(out);
  if (record_.output != record_.input) record_.output->set_lod(record_.input->lod());
  return true;
}

bool ConvOpLite::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  param_ = &record_;
  record_.input = FirstInput(desc, scope, "Input");
  record_.filter = FirstInput(desc, scope, "Filter");
  record_.output = FirstOutput(desc, scope, "Output");
  record_.strides = desc.GetAttr<std::vector<int32_t>>("strides");
  const auto paddings = desc.GetAttr<std::vector<int32_t>>("paddings");
  record_.groups = desc.GetAttr<int32_t>("groups");
  record_.dilations =
      std::make_shared<std::vector<int32_t>>(desc.GetAttr<std::vector<int32_t>>("dilations"));
  record_.bias = OptionalReadOnlyInput(desc, scope, "Bias");
  record_.residual_data = OptionalReadOnlyInput(desc, scope, "ResidualData");
  ReadFusedActivation(desc, true, &record_);
  if (desc.HasAttr("padding_algorithm")) {
    padding_algorithm_ = desc.GetAttr<std::string>("padding_algorithm");
  }
  ReadQuantScales(desc, "Filter0_scale", "Output0_scale", &record_);
  record_.paddings = std::make_shared<std::vector<int32_t>>(ExpandPaddings(paddings));
  return true;
}

}  // namespace operators

VISIONINFER_REGISTER_OP(conv2d, ConvOpLite)
VISIONINFER_REGISTER_OP(depthwise_conv2d, ConvOpLite)

}  // namespace varsok::lite
