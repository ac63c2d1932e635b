#include "visioninfer/lite/operators/activation_ops.h"

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {

bool ActivationOp::CheckShape() const { return record_.x && record_.output; }

bool ActivationOp::InferShapeImpl() const {
  if (!CheckShape()) return false;
  if (record_.output != record_.x) {
    record_.output->Resize(record_.x->dims());
    record_.output->set_lod(record_.x->lod());
  }
  return true;
}

bool ActivationOp::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  record_.x = FirstInput(desc, scope, "X");
  const std::string type = desc.Type();
  auto& r = record_;
  if (type == "relu") {
    r.act_type = ActivationType::kRelu;
  } else if (type == "leaky_relu") {
    r.leaky_relu_alpha = desc.GetAttr<float>("alpha");
    r.act_type = ActivationType::kLeakyRelu;
  } else if (type == "relu_clipped") {
    r.relu_clipped_coef = desc.GetAttr<float>("Relu_clipped_coef");
  } else if (type == "prelu") {
    r.prelu_mode = desc.GetAttr<std::string>("mode");
    r.prelu_alpha = FirstInput(desc, scope, "Alpha");
    r.act_type = ActivationType::kPRelu;
  } else if (type == "swish") {
    r.swish_beta = desc.GetAttr<float>("beta");
    r.act_type = ActivationType::kSwish;
  } else if (type == "hard_sigmoid") {
    r.act_type = ActivationType::kHardSigmoid;
    r.hard_sigmoid_slope = desc.GetAttr<float>("slope");
    r.hard_sigmoid_offset = desc.GetAttr<float>("offset");
  } else if (type == "sigmoid") {
    r.act_type = ActivationType::kSigmoid;
  } else if (type == "tanh") {
    r.act_type = ActivationType::kTanh;
  } else if (type == "exp") {
    r.act_type = ActivationType::kExp;
  } else if (type == "log") {
    r.act_type = ActivationType::kLog;
  } else if (type == "abs") {
    r.act_type = ActivationType::kAbs;
  } else if (type == "hard_swish") {
    r.act_type = ActivationType::kHardSwish;
    r.hard_swish_threshold = desc.GetAttr<float>("threshold");
    r.hard_swish_scale = desc.GetAttr<float>("scale");
    r.hard_swish_offset = desc.GetAttr<float>("offset");
  } else if (type == "reciprocal") {
    r.act_type = ActivationType::kReciprocal;
  } else if (type == "thresholded_relu") {
    r.act_type = ActivationType::kThresholdedRelu;
    r.thresholded_relu_threshold = desc.GetAttr<float>("threshold");
  } else if (type == "elu") {
    r.act_type = ActivationType::kElu;
    r.elu_alpha = desc.GetAttr<float>("alpha");
  } else if (type == "relu6") {
    r.act_type = ActivationType::kRelu6;
    r.relu6_threshold = desc.GetAttr<float>("threshold");
  }
  record_.output = FirstOutput(desc, scope, "Out");
  return true;
}

}  // namespace operators

VISIONINFER_REGISTER_OP(sigmoid, ActivationOp)
VISIONINFER_REGISTER_OP(tanh, ActivationOp)
VISIONINFER_REGISTER_OP(relu, ActivationOp)
VISIONINFER_REGISTER_OP(leaky_relu, ActivationOp)
VISIONINFER_REGISTER_OP(relu6, ActivationOp)
VISIONINFER_REGISTER_OP(prelu, ActivationOp)
VISIONINFER_REGISTER_OP(thresholded_relu, ActivationOp)
VISIONINFER_REGISTER_OP(elu, ActivationOp)

}  // namespace varsok::lite
