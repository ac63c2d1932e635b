/*
 * Runs the base step decoder with frames read from input 0: step 0 sizes the cross caches, and
 * later steps need the same frame count.
 */
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/transformer_step_decoder.h"

namespace zur_eredi::mobile {
namespace {

class TransformerDecoderV3Op : public translation::TransformerStepDecoder {
 public:
  TransformerDecoderV3Op() : TransformerStepDecoder(true, __FILE__, __LINE__) {}
};

}  // namespace

Operator* create_transformer_decoder_v3_op(const OperatorConfig&) { return new TransformerDecoderV3Op; }

}  // namespace zur_eredi::mobile
