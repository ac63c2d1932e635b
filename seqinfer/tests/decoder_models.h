// Self-made handwriting decoder models for tests, fuzzers and benchmarks:
// x [T, H] -> scale 1 -> the encoder output -> ocr_decoder, every weight
// drawn from a fixed sequence, so the same shape always gives one model.
#pragma once

#include <cstdint>
#include <vector>

namespace seqinfer_test {

struct OcrDecoderShape {
  int32_t hidden = 8;  // H
  int32_t vocab = 6;
  int32_t tags = 2;
  int32_t blocks = 1;
  int32_t heads = 1;
  int32_t inner0 = 4;  // F0
  int32_t inner1 = 4;  // F1
  int32_t split = 0;   // split-line classes; 0 for none
};

// The model file; its input is "x" and its output the encoder output "e".
std::vector<uint8_t> ocr_decoder_model(const OcrDecoderShape& s);

}  // namespace seqinfer_test
