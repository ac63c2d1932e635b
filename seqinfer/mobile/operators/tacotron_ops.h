// Factories of the synthesis decoders.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_tacotron_decoder_op(const OperatorConfig& config);
Operator* create_tacotron_decoder_stream_op(const OperatorConfig& config);
Operator* create_tacotron_decoder_tf_stream_op(const OperatorConfig& config);
Operator* create_tacotron_decoder_v1_op(const OperatorConfig& config);
Operator* create_tacotron_decoder_v3_op(const OperatorConfig& config);
Operator* create_tacotron_decoder_v3_stream_op(const OperatorConfig& config);
// Builds the same class as the v5 factory below; a constructor flag selects the variant. Both
// ignore the config and return an object made with new, so a change to that class affects both
// operators.
Operator* create_tacotron_decoder_v4_stream_op(const OperatorConfig& config);
Operator* create_tacotron_decoder_v5_stream_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
