// Self-made handwriting decoder models for tests, fuzzers and benchmarks:
// x [T, H] -> scale 1 -> the encoder output -> ocr_decoder, every weight
// drawn from a fixed sequence, so the same shape always gives one model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model_writer.h"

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
  // When set, the model's last output is a [1, size] row of these values, computed from the
  // last encoder frame with zero weights and these as the bias: what a recogniser reads as
  // its single-head scores.
  std::vector<float> single_head;
  // When set, sees the values drawn for every decoder input (1 on, by index) and may change
  // them, e.g. to make the decoder give a chosen label.
  std::function<void(int32_t input, std::vector<float>& values)> weights;
};

// The model file; its input is "x" and its output the encoder output "e".
std::vector<uint8_t> ocr_decoder_model(const OcrDecoderShape& s);

// A listen-attend-spell model: x [T, enc] -> scale 1 -> the encoder output
// "e"; e -> full (ctc_w, ctc_b) -> softmax -> align_ctc_peak -> "count";
// (e, the decoder inputs 1 to 50) -> las_decoder -> "scores". Its outputs
// are count, e and the CTC probabilities, as the encode call reads them.
struct LasModelParts {
  int32_t enc = 0;
  std::vector<float> ctc_w, ctc_b;  // [enc, classes], [classes]
  std::vector<std::vector<float>> inputs;  // decoder inputs 1 to 50, in order
  std::vector<std::vector<int32_t>> dims;
  std::vector<AttrSpec> attrs;        // of the decoder node
  std::vector<AttrSpec> model_attrs;  // of the model ("init_state")
  std::string decoder = "las_decoder";
  int32_t fed = -1;  // a decoder input (1 to 50) fed instead of constant
};
std::vector<uint8_t> las_decoder_model(const LasModelParts& p);

// Widths of a listen-attend-spell decoder whose weights come from a fixed
// sequence, for the fuzzers and benchmarks.
struct LasShape {
  int32_t enc = 5, emb = 3, att = 4, cell0 = 4, proj0 = 3, cell1 = 3, proj1 = 3, cell2 = 2,
          proj2 = 3, vocab = 7, ctc = 4;
};
LasModelParts las_model_parts(const LasShape& s);

// A streamed translation model: x [T, enc] -> scale 1 (or, with encoder
// weights, a streamed encoder_block) -> the cached encoder output "e" ->
// transformer_decoder (inputs 1 to 1 + 22 blocks) -> "scores".
struct TransformerDecoderParts {
  std::string type = "transformer_decoder";
  int32_t enc = 0;
  std::vector<std::vector<float>> encoder_weights;  // encoder_block inputs 1 to 14
  std::vector<std::vector<int32_t>> encoder_dims;
  std::vector<std::vector<float>> weights;  // decoder inputs 1 on, in order
  std::vector<std::vector<int32_t>> dims;
  std::vector<AttrSpec> attrs;        // of the decoder node
  std::vector<AttrSpec> model_attrs;  // "num_heads"
  // When set, the embedding (decoder input 1) is INT8 with these bytes (the
  // values, then one float scale per raw column) and no quantisation record.
  std::vector<uint8_t> int8_embedding;
  bool second_output = false;  // a further decoder output after "scores"
};
std::vector<uint8_t> transformer_decoder_model(const TransformerDecoderParts& p);

// Widths of a translation decoder whose weights come from a fixed sequence,
// for the fuzzers and benchmarks.
struct TransformerDecoderShape {
  int32_t enc = 5, hidden = 8, heads = 2, blocks = 2, vocab = 7, cos = 4, package = 4,
          downsample = 2;
};
TransformerDecoderParts transformer_decoder_parts(const TransformerDecoderShape& s);
// The greedy decoder's step form over frames of the hidden width, block b
// looking 2b frames ahead.
TransformerDecoderParts greedy_stream_decoder_parts(const TransformerDecoderShape& s);

// A streamed punctuation model: x [T, enc] -> scale 1 -> the cached encoder
// output "e"; labels [n, 1] -> embed (the table) -> "emb" -> the punctuation
// decoder (labels, labels, emb, weights in order) -> "y".
struct PuncDecoderParts {
  std::string type = "punc_transformer_decoder";
  int32_t enc = 0, hidden = 0, vocab = 0;
  std::vector<float> table;                 // [vocab, hidden]
  std::vector<std::vector<float>> weights;  // decoder inputs 3 on, in order
  std::vector<std::vector<int32_t>> dims;
  std::vector<AttrSpec> attrs;
  uint8_t activation = 0;      // in the file's numbering
  bool second_output = false;  // a further decoder output after "y"
};
std::vector<uint8_t> punc_decoder_model(const PuncDecoderParts& p);
// Version 1 or 2 of the punctuation decoder with weights from a fixed
// sequence (enc 5, hidden 8, 2 heads, vocabulary 9, time delay 1), for the
// fuzzers.
PuncDecoderParts punc_decoder_parts(int32_t version);

// A synthesis model of a step decoder: x [T, enc] -> scale 1, 2 -> the
// memory and the processed memory (attention width = enc) -> the decoder
// (weights in order) -> "y" [1, width].
struct TacotronStreamParts {
  std::string type = "tacotron_decoder_stream";
  int32_t enc = 0, width = 0;
  std::vector<std::vector<float>> weights;
  std::vector<std::vector<int32_t>> dims;
  std::vector<AttrSpec> attrs;
  uint8_t activation = 0;  // in the file's numbering
  int outputs = 1;         // of the decoder; the frame is the first
};
std::vector<uint8_t> tacotron_stream_model(const TacotronStreamParts& p);
// Kind 0: "tacotron_decoder_stream" with separate LSTM weights; 1: with
// joint ones; 2: "tacotron_decoder_tf_stream". Prenet 3 -> 4 -> 3, memory
// width 3, two location convolutions (one for kind 2), frames of 6 values,
// 3 stop values; weights from a fixed sequence, for the fuzzers. Kind 3:
// "tacotron_decoder_v3_stream" (residual second stack, 3 stop values);
// kind 4: "tacotron_decoder_v4_stream" (Gaussian attention); kind 5:
// "tacotron_decoder_v5_stream" (softmax of the Gaussian, caller's weights).
TacotronStreamParts tacotron_stream_parts(int kind);
// A small "tacotron_decoder_v1" model fed "x" [T, 3]: prenet 2 -> 3, LSTM
// stacks of 4 cells (3 and 2 wide), attention 4 wide, location conv 3 x 2
// with bias, two frames of 2 a step, dropout 0.5 from random masks.
std::vector<uint8_t> tacotron_v1_model();
// A small "tacotron_decoder_v2" model fed "x" [T, 3]: prenet 4 -> 3, one
// LSTM of 4, attention 4 wide, location convolutions 3 x 2 and 2 x 1, two
// frames of 2 a step, dropout 0.5, a stop bias of 1.
std::vector<uint8_t> tacotron_v2_model();
// A small "tacotron_decoder_v3" model fed "x" [T, 3] and, with `fixed`, a
// duration score "d" [N, T]: prenet 2 -> 3, first stack of 4, attention 4
// wide, location conv 3 x 2 with bias, append projection to 4, one
// residual layer, two frames of 2 a step, dropout 0.5 from random masks.
std::vector<uint8_t> tacotron_v3_model(bool fixed);
// A "wavernn" model fed "x" [T, 6H] with H-wide halves and C classes:
// float weights, or int8 ones (scales 0.01) in fast mode.
std::vector<uint8_t> wavernn_model(bool int8, int32_t H, int32_t C);

}  // namespace seqinfer_test
