// Factories of the attention layers ("attention", "attention_pooling",
// "multihead_attention_pooling", "multihead_self_attention",
// "scaled_dot_product_attention"); each class lives in its own source. None
// of them masks: every score takes part in its softmax.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_attention_op(const OperatorConfig& config);
Operator* create_attention_pooling_op(const OperatorConfig& config);
Operator* create_multihead_attention_pooling_op(const OperatorConfig& config);
Operator* create_multihead_self_attention_op(const OperatorConfig& config);
Operator* create_scaled_dot_product_attention_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
