/*
 * Builds the shared streaming decoder with its first constructor argument false; the subclass
 * overrides nothing, and the factory returns a newly allocated operator.
 */
#include "seqinfer/mobile/operators/tacotron_ops.h"
#include "seqinfer/mobile/operators/tacotron_stream_decoder.h"

namespace zur_eredi::mobile {
namespace {

class TacotronDecoderStreamOp : public tacotron::TacotronStreamDecoder {
 public:
  TacotronDecoderStreamOp() : TacotronStreamDecoder(false, __FILE__, __LINE__) {}
};

}  // namespace

Operator* create_tacotron_decoder_stream_op(const OperatorConfig&) { return new TacotronDecoderStreamOp; }

}  // namespace zur_eredi::mobile
