#pragma once
// Models for the recognisers' tests, fuzzers and benchmarks: the engine's own decoder made
// transparent (its last layer norm of scale 0 and shift 1, the shared embedding pointing at one
// label), so that every step puts almost all probability on a chosen label, over an encoder of
// scale 1 that passes `hidden`-wide features through.
#include <algorithm>
#include <string>
#include <vector>

#include "seqinfer/tests/decoder_models.h"

namespace ocrtest {

inline std::string fixedLabelModel(int label, int vocab, int hidden = 8) {
  seqinfer_test::OcrDecoderShape shape;
  shape.hidden = hidden;
  shape.vocab = vocab;
  shape.weights = [label, vocab](int32_t input, std::vector<float>& v) {
    if (input == 1) {  // w_embedding, H x V, shared with the output projection
      for (size_t i = 0; i < v.size(); ++i) v[i] = int(i % size_t(vocab)) == label ? 1.0f : 0.0f;
    } else if (input == 29) {  // the last layer norm's scale
      std::fill(v.begin(), v.end(), 0.0f);
    } else if (input == 30) {  // and its shift
      std::fill(v.begin(), v.end(), 1.0f);
    }
  };
  const auto bytes = seqinfer_test::ocr_decoder_model(shape);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace ocrtest
