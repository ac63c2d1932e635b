/*
 * Builds the shared streaming decoder with its first constructor argument true; the subclass
 * overrides nothing, and the factory returns a newly allocated operator.
 */
#include "seqinfer/mobile/operators/tacotron_ops.h"
#include "seqinfer/mobile/operators/tacotron_stream_decoder.h"

namespace zur_eredi::mobile {
namespace {

class TacotronTfStreamDecoderOp : public tacotron::TacotronStreamDecoder {
 public:
  TacotronTfStreamDecoderOp() : TacotronStreamDecoder(true, __FILE__, __LINE__) {}
};

}  // namespace

Operator* create_tacotron_decoder_tf_stream_op(const OperatorConfig&) { return new TacotronTfStreamDecoderOp; }

}  // namespace zur_eredi::mobile
