#pragma once
// The step loop shared by the recognisers that run an encoder-decoder model with beam search:
// every hypothesis starts from the start label, each step runs the decoder on the kept
// hypotheses, searches, and hands each one the state of the hypothesis it extends.
#include <cstdint>

namespace ocr_engine {

class Decode;
class OcrInfer;

struct DecoderSteps {
  OcrInfer* infer = nullptr;
  Decode* decoder = nullptr;
  void** state_in = nullptr;    // beam
  void** state_out = nullptr;   // beam
  int* labels = nullptr;        // beam
  int* sources = nullptr;       // beam
  float* scores = nullptr;      // beam x score_dim
  int beam = 0;
  int score_dim = 0;
  int sos_id = 0;
  int eos_id = 0;
  int max_decode_step = 0;
};

enum class DecoderStepFailure { kNone, kDecode, kBeamSearch, kBeamResult };

// Runs until every hypothesis has ended or max_decode_step steps are done; stops at the first
// failure and names it, for the caller's own error line.
DecoderStepFailure run_decoder_steps(const DecoderSteps& s);

// The first of the sizes a recogniser's buffers are made from that is not positive or would
// not fit the 32-bit allocator, with its value; null when all are usable. The search's
// hypotheses (beam x max_decode_step states) must also fit in as many bytes as the package
// holds: its settings could otherwise ask for gigabytes a few megabytes at a time.
const char* unusable_decoder_size(int beam, int max_decode_step, int encoder_head_dim, int decoder_head_dim,
                                  long package_length, int& value);
// Whether beam x max_decode_step hypotheses fit in package_length bytes.
bool decoder_fits_package(int beam, int max_decode_step, long package_length);

}  // namespace ocr_engine
