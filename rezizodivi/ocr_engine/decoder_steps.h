#pragma once
// The step loop shared by the recognisers that run an encoder-decoder model with beam search:
// every hypothesis starts from the start label, each step runs the decoder on the kept
// hypotheses, searches, and hands each one the state of the hypothesis it extends.
#include <cstdint>
#include <vector>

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

// Whether the beam buffers that a recogniser allocates once its decoder has initialised (beam
// state handles, labels and back-pointers of 8 bytes at most, and beam x score_dim scores) fit
// the allocator's 32-bit sizes: a larger one would wrap into a buffer smaller than the steps
// write.
bool beam_buffers_fit(int beam, int score_dim);

// Sizes `out` as the zeroed encoder output of frames x width x 2 floats that the shape and
// formula recognisers hand the model. False when a negative width would size it below zero or
// memory cannot hold it; the caller reports that as its allocation's failure.
bool size_encoder_output(int frames, int width, std::vector<float>& out);

}  // namespace ocr_engine
