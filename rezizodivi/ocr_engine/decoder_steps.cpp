#include "rezizodivi/ocr_engine/decoder_steps.h"

#include <algorithm>

#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"

namespace ocr_engine {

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

bool decoder_fits_package(int beam, int max_decode_step, long package_length) {
  const uint64_t states = uint64_t(std::max(beam, 0)) * uint64_t(std::max(max_decode_step, 0));
  return states * (sizeof(State) + sizeof(State*)) <= uint64_t(std::max(package_length, 0L));
}

const char* unusable_decoder_size(int beam, int max_decode_step, int encoder_head_dim, int decoder_head_dim,
                                  long package_length, int& value) {
  constexpr uint64_t kMaxAllocation = 0xFFFFFFFFull;
  const uint64_t beam_bytes = uint64_t(std::max(beam, 0)) * std::max(sizeof(void*), sizeof(int));
  const struct {
    const char* key;
    int value;
    uint64_t bytes;
  } sizes[] = {{"beam", beam, beam_bytes},
               {"max_decode_step", max_decode_step, 0},
               {"encoder_head_dim", encoder_head_dim, uint64_t(std::max(encoder_head_dim, 0)) * 2 * sizeof(float)},
               {"decoder_head_dim", decoder_head_dim,
                uint64_t(std::max(beam, 0)) * uint64_t(std::max(decoder_head_dim, 0)) * sizeof(float)}};
  for (const auto& s : sizes) {
    if (s.value <= 0 || s.bytes > kMaxAllocation) {
      value = s.value;
      return s.key;
    }
  }
  if (!decoder_fits_package(beam, max_decode_step, package_length)) {
    value = max_decode_step;
    return "max_decode_step";
  }
  return nullptr;
}

}  // namespace ocr_engine
