#include "rezizodivi/ocr_engine/decoder_steps.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

namespace ocr_engine {

namespace {

bool beam_buffers_fit(int beam, int score_dim) {
  constexpr uint64_t kMaxAllocation = 0xFFFFFFFFull;
  const uint64_t b = uint64_t(std::max(beam, 0));
  return b * std::max(sizeof(void*), sizeof(int)) <= kMaxAllocation &&
         b * uint64_t(std::max(score_dim, 0)) * sizeof(float) <= kMaxAllocation;
}

}  // namespace

DecoderStepFailure run_decoder_steps(const DecoderSteps& s) {
  // Every input is decoded from the first step: the model's decoder and the search start
  // again, whether or not the caller reset them after its last input.
  if (s.infer->reset() != 0) return DecoderStepFailure::kDecode;
  s.decoder->reset();
  for (int b = 0; b < s.beam; ++b) {
    s.state_in[b] = s.state_out[b] = nullptr;
    s.labels[b] = s.sos_id;
  }
  const long score_capacity = long(s.beam) * long(s.score_dim);
  for (int step = 0; step < s.max_decode_step; ++step) {
    if (s.infer->ocr_decode(s.state_in, s.labels, s.state_out, s.scores, s.beam, score_capacity) != 0)
      return DecoderStepFailure::kDecode;
    if (s.decoder->beam_search(s.scores) != 0) return DecoderStepFailure::kBeamSearch;
    if (s.decoder->get_cur_beam_result(s.labels, s.sources) != 0) return DecoderStepFailure::kBeamResult;
    for (int b = 0; b < s.beam; ++b) {
      // A hypothesis the search could not fill (fewer candidates than the beam) has no source;
      // it goes on as an ended one rather than reading outside the states.
      if (s.sources[b] < 0 || s.sources[b] >= s.beam) {
        s.sources[b] = 0;
        s.labels[b] = s.eos_id;
      }
    }
    for (int b = 0; b < s.beam; ++b) s.state_in[b] = s.state_out[s.sources[b]];
    if (s.decoder->is_end()) break;
  }
  return DecoderStepFailure::kNone;
}

bool allocate_beam_buffers(int beam, int score_dim, float*& scores, void**& state_in, void**& state_out,
                           int*& labels, int*& sources) {
  if (!beam_buffers_fit(beam, score_dim)) return false;
  const unsigned b = unsigned(beam);
  scores = static_cast<float*>(ocr_malloc(b * unsigned(score_dim) * unsigned(sizeof(float))));
  state_in = static_cast<void**>(ocr_malloc(b * unsigned(sizeof(void*))));
  state_out = static_cast<void**>(ocr_malloc(b * unsigned(sizeof(void*))));
  labels = static_cast<int*>(ocr_malloc(b * unsigned(sizeof(int))));
  sources = static_cast<int*>(ocr_malloc(b * unsigned(sizeof(int))));
  return scores && state_in && state_out && labels && sources;
}

bool size_encoder_output(int frames, int width, std::vector<float>& out) {
  const uint64_t f = uint64_t(std::max(frames, 0));
  if (f > 0 && width < 0) return false;
  const uint64_t values = f * uint64_t(std::max(width, 0)) * 2;  // below 2^63: no wrap
  if (values > out.max_size()) return false;
  try {
    out.assign(size_t(values), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace ocr_engine
