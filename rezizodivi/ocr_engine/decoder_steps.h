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

// Allocates the beam buffers that a recogniser needs once its decoder has initialised (beam
// state handles, labels and back-pointers, and beam x score_dim scores) through the engine's
// allocator, uninitialised. False when an allocation fails, also for sizes past the
// allocator's 32 bits, which would wrap into buffers smaller than the steps write; the buffers
// obtained are the caller's to free either way.
bool allocate_beam_buffers(int beam, int score_dim, float*& scores, void**& state_in, void**& state_out,
                           int*& labels, int*& sources);

// Sizes `out` as the zeroed encoder output of frames x width x 2 floats that the shape and
// formula recognisers hand the model. False when a negative width would size it below zero or
// memory cannot hold it; the caller reports that as its allocation's failure.
bool size_encoder_output(int frames, int width, std::vector<float>& out);

}  // namespace ocr_engine
