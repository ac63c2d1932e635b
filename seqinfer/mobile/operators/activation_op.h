// The generic activation operator ("activation"): one element-wise function,
// chosen by the "type" attribute, from input 0 to output 0 of the same shape.
#pragma once

#include <string>

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

// "sigmoid", "tanh" and "relu" map to their kinds; every other name to none.
KestoActivationType kesto_str_to_act(const std::string& name);

class ActivationOp : public Operator {
 public:
  bool inner_init() override;
  bool resize() override;
  bool run() override;

  const std::string& activation_name() const { return _type; }

 private:
  std::string _type;
  float _elu_alpha = 0.0f;
  float _negative_slope = 0.0f;
  float _threshold = 0.0f;
};

Operator* create_activation_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
