/*
 * Builds small synthetic decoder models in memory as serialized bytes, with weights drawn from
 * fixed sine or integer sequences so that repeated runs yield the same values. Some functions
 * return a struct of shapes, values and attributes that a caller can alter before passing it to
 * the matching model function; others build the bytes directly. Buffers are numbered in the order
 * they are added, inline weights first and then empty ones for tensors fed or computed at run
 * time, so the hand-computed indices hold only while that order is kept. Sub-graph lists rely in
 * the same way on the order in which operators are added.
 */
#include "decoder_models.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

#include "model_writer.h"

namespace seqinfer_test {

// Wires x through a scale to e, and e plus the weights in ins into the decoder operator. The
// model's own outputs are e and, when single_head has values, that head; probs and split stay
// internal tensors. Dimensions must be positive, since the matrix amplitude divides by the square
// root of the first one.
std::vector<uint8_t> ocr_decoder_model(const OcrDecoderShape& s) {
  const int32_t H = s.hidden;
  struct In {
    std::vector<int32_t> dims;
    float base;  // 1 for layer-norm scales
  };
  // Four shared inputs come first, then 26 per block, so two blocks give 4 + 52 = 56 before the
  // optional split matrix. The decoder receives them by position, so inserting or moving an entry
  // shifts all that follow.
  std::vector<In> ins = {{{H, s.vocab}, 0}, {{H, s.tags}, 0}, {{H}, 1}, {{H}, 0}};
  for (int32_t b = 0; b < s.blocks; ++b)
    ins.insert(ins.end(), {{{H, s.inner0}, 0}, {{s.inner0}, 0}, {{s.inner0, H}, 0}, {{H}, 0},
                           {{H}, 1},           {{H}, 0},        {{H, 3 * H}, 0},    {{3 * H}, 0},
                           {{H, H}, 0},        {{H}, 0},        {{H}, 1},           {{H}, 0},
                           {{H, H}, 0},        {{H}, 0},        {{H, 2 * H}, 0},    {{2 * H}, 0},
                           {{H, H}, 0},        {{H}, 0},        {{H}, 1},           {{H}, 0},
                           {{H, s.inner1}, 0}, {{s.inner1}, 0}, {{s.inner1, H}, 0}, {{H}, 0},
                           {{H}, 1},           {{H}, 0}});
  if (s.split > 0) ins.push_back({{H, s.split}, 0});
  ModelWriter w;
  int64_t seed = 0;
  for (const auto& in : ins) {
    int64_t n = 1;
    for (int32_t d : in.dims) n *= d;
    std::vector<float> v(n);
    // Products over H terms stay of order one.
    const float amplitude = in.dims.size() == 2 ? 1.5f / std::sqrt(static_cast<float>(in.dims[0]))
                                                : 0.2f;
    // The seed runs on across tensors instead of restarting, so two weights of the same shape get
    // different values and mixing them up can show in the results. A matrix with 16 rows has
    // amplitude 1.5 / 4 = 0.375, while a layer-norm scale stays within 0.8 to 1.2.
    for (auto& e : v) e = in.base + amplitude * std::sin(0.37f * static_cast<float>(++seed));
    // The hook gets a one-based position, which equals the decoder input index because e is input
    // 0; the tensor names below count from zero instead. It runs before the bytes are taken, so
    // changes it makes to v reach the model. The subtraction works only because the loop variable
    // is a reference into ins.
    if (s.weights) s.weights(static_cast<int32_t>(&in - ins.data()) + 1, v);
    w.add_inline_buffer(float_bytes(v));
  }
  const int32_t D = static_cast<int32_t>(s.single_head.size());
  if (D > 0) {
    // The head's pair must follow the last decoder weight and precede the first empty buffer,
    // since head_w and head_b are bound below to ins.size() and ins.size() + 1. The matrix is all
    // zeros; the caller's values go in as the vector.
    w.add_inline_buffer(float_bytes(std::vector<float>(static_cast<size_t>(H) * D, 0.0f)));
    w.add_inline_buffer(float_bytes(s.single_head));
  }
  const auto kept = static_cast<int32_t>(ins.size()) + (D > 0 ? 2 : 0);
  // From kept on, the slots are x, e, probs, split, last and single_head. The fourth is added even
  // when split is 0, so the last two stay at kept + 4 and kept + 5. With one block, no split and a
  // head there are 30 weights, kept is 32 and single_head takes buffer 37.
  for (int i = 0; i < (D > 0 ? 6 : 4); ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, H}, 1, kept);
  const int e = w.add_tensor("e", {1, H}, 1, kept + 1);
  const int probs = w.add_tensor("probs", {1, s.vocab}, 1, kept + 2);
  std::vector<int32_t> decoder = {e};
  for (size_t i = 0; i < ins.size(); ++i)
    decoder.push_back(w.add_tensor("w" + std::to_string(i), ins[i].dims, 1, static_cast<int32_t>(i)));
  std::vector<int32_t> outputs = {probs};
  if (s.split > 0) outputs.push_back(w.add_tensor("split", {1, s.split}, 1, kept + 3));
  // A factor of 1 makes e equal to x, so whoever feeds the model controls the decoder's input
  // exactly.
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  std::vector<AttrSpec> attrs = {AttrSpec::Int("num_blocks", s.blocks),
                                 AttrSpec::Int("num_heads", s.heads), AttrSpec::Int("is_glu", 0)};
  if (s.split > 0) attrs.push_back(AttrSpec::Int("is_split_line", 1));
  w.add_operator("decoder", "ocr_decoder", decoder, outputs, 0, attrs);
  w.set_inputs({x});
  if (D > 0) {
    const auto base = static_cast<int32_t>(ins.size());
    const int head_w = w.add_tensor("head_w", {H, D}, 1, base);
    const int head_b = w.add_tensor("head_b", {D}, 1, base + 1);
    const int last = w.add_tensor("last", {1, H}, 1, kept + 4);
    const int head = w.add_tensor("single_head", {1, D}, 1, kept + 5);
    w.add_operator("last", "get_last_time", {e}, {last}, 0, {});
    w.add_operator("head", "full", {last, head_w, head_b}, {head}, 0, {});
    w.set_outputs({e, head});
  } else {
    w.set_outputs({e});
  }
  return w.build();
}

// Runs two branches from e: a CTC branch through full, softmax and peak alignment to count, and
// the decoder under test, which writes scores. The class count comes from ctc_b, so ctc_w must
// hold enc times that many values, and dims must run parallel to inputs.
std::vector<uint8_t> las_decoder_model(const LasModelParts& p) {
  ModelWriter w;
  const int32_t classes = static_cast<int32_t>(p.ctc_b.size());
  w.add_inline_buffer(float_bytes(p.ctc_w));
  w.add_inline_buffer(float_bytes(p.ctc_b));
  int32_t kept = 2;
  // An entry left at -1 marks the one decoder input that gets no inline weight because it is fed
  // at run time. p.fed is one-based, with 0 for none. With three inputs and fed = 2, the map
  // becomes 2, -1, 3, as buffers 0 and 1 belong to the CTC layer.
  std::vector<int32_t> buffer_of(p.inputs.size(), -1);
  for (size_t i = 0; i < p.inputs.size(); ++i) {
    if (static_cast<int32_t>(i) + 1 == p.fed) continue;
    w.add_inline_buffer(float_bytes(p.inputs[i]));
    buffer_of[i] = kept++;
  }
  int32_t empty = kept;
  // Adds the buffer and its tensor in one step so the index cannot drift from the number of
  // buffers. The counter starts at the number of inline buffers, so no inline buffer may be added
  // after the first call.
  const auto fresh = [&w, &empty](const std::string& name, std::vector<int32_t> dims) {
    w.add_empty_buffer();
    return w.add_tensor(name, std::move(dims), 1, empty++);
  };
  const int x = fresh("x", {1, p.enc});
  const int e = fresh("e", {1, p.enc});
  const int logits = fresh("logits", {1, classes});
  const int probs = fresh("probs", {1, classes});
  const int count = fresh("count", {1, 1});
  const int scores = fresh("scores", {1, 1});
  const int cw = w.add_tensor("ctc_w", {p.enc, classes}, 1, 0);
  const int cb = w.add_tensor("ctc_b", {classes}, 1, 1);
  std::vector<int32_t> decoder = {e};
  for (size_t i = 0; i < p.inputs.size(); ++i) {
    const std::string name = "d" + std::to_string(i + 1);
    // A fed input takes its empty buffer here, after the six tensors above. In the example with
    // three inputs, those six hold buffers 4 to 9 and d2 gets 10.
    decoder.push_back(buffer_of[i] < 0 ? fresh(name, p.dims[i])
                                       : w.add_tensor(name, p.dims[i], 1, buffer_of[i]));
  }
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("ctc", "full", {e, cw, cb}, {logits});
  w.add_operator("ctc_softmax", "softmax", {logits}, {probs});
  w.add_operator("peaks", "align_ctc_peak", {probs}, {count});
  w.add_operator("decoder", p.decoder, decoder, {scores}, 0, p.attrs);
  for (const auto& a : p.model_attrs) w.add_model_attribute(a);
  std::vector<int32_t> inputs = {x};
  // Since e sits at decoder[0], the one-based p.fed indexes the list without adjustment. It must
  // not exceed inputs.size(), as the access is unchecked.
  if (p.fed > 0) inputs.push_back(decoder[p.fed]);
  w.set_inputs(inputs);
  w.set_outputs({count, e, probs});
  return w.build();
}

// Lists the decoder inputs in operator order, 6 + 13 + 31 = 50 in all, and draws values for each.
// The operator type, the attributes and fed are not set here and keep their struct defaults until
// the caller changes them. s.vocab must be greater than 2, because the last input has vocab - 2
// entries.
LasModelParts las_model_parts(const LasShape& s) {
  const int32_t in0 = s.att + s.emb, in1 = s.enc + s.att + s.emb;
  // Matrices as [in, out]; 1 marks a layer-norm scale.
  struct In {
    std::vector<int32_t> dims;
    float base;
  };
  // Produces one vector of length c per listed base, so the list of zeros and ones at the call
  // spells out which of the consecutive vectors are layer-norm scales.
  const auto cells = [](int32_t c, std::initializer_list<float> bases) {
    std::vector<In> v;
    for (float b : bases) v.push_back({{c}, b});
    return v;
  };
  std::vector<In> ins = {{{s.vocab, s.emb}, 0}, {{s.emb}, 1}, {{s.emb}, 0},
                         {{in0, 4 * s.cell0}, 0}, {{4 * s.cell0}, 0}, {{s.proj0, 4 * s.cell0}, 0}};
  for (const In& c : cells(s.cell0, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0})) ins.push_back(c);
  const std::vector<In> rest = {
      {{s.cell0, s.proj0}, 0}, {{s.proj0}, 1},  {{s.proj0}, 0},  {{s.proj0, s.enc}, 0},
      {{s.enc}, 1},            {{s.enc}, 0},    {{s.enc, s.att}, 0}, {{s.att}, 1},
      {{s.att}, 0},            {{in1}, 1},      {{in1}, 0},      {{in1, 4 * s.cell1}, 0},
      {{4 * s.cell1}, 0},      {{s.cell1}, 0},  {{s.cell1}, 0},  {{s.cell1}, 0},
      {{s.proj1, 4 * s.cell1}, 0}, {{s.cell1, s.proj1}, 0}, {{s.proj1}, 1}, {{s.proj1}, 0},
      {{s.proj1, 4 * s.cell2}, 0}, {{4 * s.cell2}, 0}, {{s.cell2}, 0}, {{s.cell2}, 0},
      {{s.cell2}, 0},          {{s.proj2, 4 * s.cell2}, 0}, {{s.cell2, s.proj2}, 0},
      {{s.proj2}, 1},          {{s.proj2}, 0},  {{s.proj2, s.vocab}, 0}, {{s.vocab - 2}, 2}};
  ins.insert(ins.end(), rest.begin(), rest.end());
  LasModelParts p;
  p.enc = s.enc;
  int64_t seed = 0;
  const auto draw = [&seed](int64_t n, float base, float amplitude) {
    std::vector<float> v(n);
    for (auto& e : v) e = base + amplitude * std::sin(0.37f * static_cast<float>(++seed));
    return v;
  };
  for (const In& in : ins) {
    int64_t n = 1;
    for (int32_t d : in.dims) n *= d;
    // Base 2 is only a marker for the prior, not a value: the draw below replaces it with 1.0,
    // giving entries between 0.5 and 1.5. Matrices shrink with their first dimension, so one with
    // 9 rows gets 1.5 / 3 = 0.5.
    const float amplitude = in.dims.size() == 2 ? 1.5f / std::sqrt(static_cast<float>(in.dims[0]))
                            : in.base == 2 ? 0.5f  // a prior stays positive
                                           : 0.2f;
    p.inputs.push_back(draw(n, in.base == 2 ? 1.0f : in.base, amplitude));
    p.dims.push_back(in.dims);
  }
  // The CTC weights continue the same seed, so they must be drawn after the decoder inputs to keep
  // all values stable. Their shapes are not recorded in dims, because the model function derives
  // them from enc and the length of ctc_b.
  p.ctc_w = draw(int64_t{s.enc} * s.ctc, 0, 1.5f);
  p.ctc_b = draw(s.ctc, 0, 0.2f);
  return p;
}

// Places the decoder weights in buffers from 0, the encoder weights right after them, and three
// run-time buffers last. With no encoder weights the encoder is a scale by 1, so e equals x;
// otherwise an encoder_block in stream mode computes e.
std::vector<uint8_t> transformer_decoder_model(const TransformerDecoderParts& p) {
  ModelWriter w;
  // When int8_embedding is given, its bytes replace the values of weight 0, but weights[0] must
  // still exist: this loop and the tensor loop below both run over weights, and buffer and tensor
  // numbers depend on its slot. The tensor loop repeats the same condition to choose type 3 over
  // 1, so the two must change together.
  for (size_t i = 0; i < p.weights.size(); ++i)
    w.add_inline_buffer(i == 0 && !p.int8_embedding.empty() ? p.int8_embedding
                                                            : float_bytes(p.weights[i]));
  for (const auto& v : p.encoder_weights) w.add_inline_buffer(float_bytes(v));
  const auto kept = static_cast<int32_t>(p.weights.size() + p.encoder_weights.size());
  // The decoder's output takes the last buffer, which the decoder commits.
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  std::vector<int32_t> decoder;
  const int x = w.add_tensor("x", {1, p.enc}, 1, kept);
  const int e = w.add_tensor("e", {1, p.enc}, 1, kept + 1);
  const int scores = w.add_tensor("scores", {1, 1}, 1, kept + 2);
  std::vector<int32_t> outs = {scores};
  // On the encoder output's buffer, which the encoding fills.
  if (p.second_output) outs.push_back(w.add_tensor("extra", {1, 1}, 1, kept + 1));
  decoder.push_back(e);
  for (size_t i = 0; i < p.weights.size(); ++i)
    decoder.push_back(w.add_tensor("w" + std::to_string(i + 1), p.dims[i],
                                   i == 0 && !p.int8_embedding.empty() ? 3 : 1,
                                   static_cast<int32_t>(i)));
  if (p.encoder_weights.empty()) {
    w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  } else {
    std::vector<int32_t> encoder = {x};
    for (size_t i = 0; i < p.encoder_weights.size(); ++i)
      encoder.push_back(w.add_tensor("v" + std::to_string(i + 1), p.encoder_dims[i], 1,
                                     static_cast<int32_t>(p.weights.size() + i)));
    w.add_operator("enc", "encoder_block", encoder, {e}, 0, {AttrSpec::Str("mode", "stream")});
  }
  w.add_operator("dec", p.type, decoder, outs, 0, p.attrs);
  // The other decoder kinds are listed in the model's sub-graph.
  if (p.type != "transformer_decoder") w.add_subgraph("decoder", "transformer", {1});
  for (const auto& a : p.model_attrs) w.add_model_attribute(a);
  w.set_inputs({x});
  w.set_outputs({e});
  return w.build();
}

// Fills shapes, values and attributes for a decoder with one leading matrix and 22 inputs per
// block. The head count goes into the model attributes rather than the operator's, unlike in
// greedy_stream_decoder_parts. encoder_dims and encoder_weights are left for the caller.
TransformerDecoderParts transformer_decoder_parts(const TransformerDecoderShape& s) {
  const int32_t H = s.hidden;
  TransformerDecoderParts p;
  p.enc = s.enc;
  p.attrs = {AttrSpec::Int("num_blocks", s.blocks), AttrSpec::Int("cos", s.cos),
             AttrSpec::Int("package_size", s.package),
             AttrSpec::Int("downsample_step", s.downsample)};
  p.model_attrs = {AttrSpec::Int("num_heads", s.heads)};
  p.dims = {{H, s.vocab}};
  for (int32_t b = 0; b < s.blocks; ++b)
    p.dims.insert(p.dims.end(), {{H, 3 * H}, {3 * H}, {H, H}, {H},     {H},         {H},
                                 {H, H},     {H},     {s.enc, 2 * H}, {2 * H}, {H, H},
                                 {H},        {H},     {H},     {H, 4 * H}, {4 * H},
                                 {H, 4 * H}, {4 * H}, {4 * H, H}, {H}, {H}, {H}});
  int64_t seed = 0;
  for (size_t i = 0; i < p.dims.size(); ++i) {
    int64_t n = 1;
    for (int32_t d : p.dims[i]) n *= d;
    std::vector<float> v(n);
    const bool matrix = p.dims[i].size() == 2;
    // Layer-norm gains sit at offsets 4, 12 and 20 of every block.
    const int64_t k = i == 0 ? -1 : (static_cast<int64_t>(i) - 1) % 22;
    const float base = k == 4 || k == 12 || k == 20 ? 1.0f : 0.0f;
    const float amplitude =
        matrix ? 1.5f / std::sqrt(static_cast<float>(p.dims[i][0])) : 0.2f;
    for (auto& e : v) e = base + amplitude * std::sin(0.41f * static_cast<float>(++seed));
    p.weights.push_back(std::move(v));
  }
  return p;
}

// The encoder width equals the hidden size here, so the per-block matrix {H, 2 * H} that stands
// where the other variant has {s.enc, 2 * H} needs no separate width. The type set here also makes
// transformer_decoder_model add its sub-graph.
TransformerDecoderParts greedy_stream_decoder_parts(const TransformerDecoderShape& s) {
  const int32_t H = s.hidden;
  TransformerDecoderParts p;
  p.type = "transformer_decoder_v2_stream";
  p.enc = H;
  std::vector<int32_t> delays(s.blocks);
  // One delay per block, growing by 2: three blocks give 0, 2, 4.
  for (int32_t b = 0; b < s.blocks; ++b) delays[b] = 2 * b;
  p.attrs = {AttrSpec::Int("num_blocks", s.blocks), AttrSpec::Int("num_heads", s.heads),
             AttrSpec::Int("sos", 0), AttrSpec::Int("eos", 1), AttrSpec::Float("scalar", 0.9f),
             AttrSpec::Ints("time_delay", delays)};
  p.dims = {{s.vocab, H}, {H}, {H}};
  for (int32_t b = 0; b < s.blocks; ++b)
    p.dims.insert(p.dims.end(), {{H, 3 * H}, {3 * H}, {H, H}, {H}, {H},     {H}, {H, H},
                                 {H},        {H, 2 * H}, {2 * H}, {H, H}, {H}, {H}, {H},
                                 {H, H},     {H},     {H, H}, {H}, {H}, {H}});
  p.dims.insert(p.dims.end(), {{H, s.vocab}, {s.vocab}});
  int64_t seed = 0;
  for (size_t i = 0; i < p.dims.size(); ++i) {
    int64_t n = 1;
    for (int32_t d : p.dims[i]) n *= d;
    std::vector<float> v(n);
    const bool matrix = p.dims[i].size() == 2;
    // The embedding gain and the blocks' gains at offsets 4, 12 and 18.
    const int64_t k = i < 3 ? -1 : (static_cast<int64_t>(i) - 3) % 20;
    const float base = i == 1 || k == 4 || k == 12 || k == 18 ? 1.0f : 0.0f;
    const float amplitude =
        matrix ? 1.5f / std::sqrt(static_cast<float>(p.dims[i][0])) : 0.2f;
    for (auto& e : v) e = base + amplitude * std::sin(0.37f * static_cast<float>(++seed));
    p.weights.push_back(std::move(v));
  }
  return p;
}

// Embeds the fed labels through the table in buffer 0 and passes the result to the decoder as emb.
// The weights follow the table, so weight i sits in buffer i + 1.
std::vector<uint8_t> punc_decoder_model(const PuncDecoderParts& p) {
  ModelWriter w;
  w.add_inline_buffer(float_bytes(p.table));
  for (const auto& v : p.weights) w.add_inline_buffer(float_bytes(v));
  const int32_t kept = 1 + static_cast<int32_t>(p.weights.size());
  // Five run-time slots hold x, e, labels, emb and y; the sixth exists only for the extra output
  // at kept + 5. This count and the offsets below must change together.
  for (int i = 0; i < (p.second_output ? 6 : 5); ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, p.enc}, 1, kept);
  const int e = w.add_tensor("e", {1, p.enc}, 1, kept + 1);
  const int labels = w.add_tensor("labels", {1, 1}, 1, kept + 2);
  const int emb = w.add_tensor("emb", {1, p.hidden}, 1, kept + 3);
  const int y = w.add_tensor("y", {1, p.hidden}, 1, kept + 4);
  std::vector<int32_t> outs = {y};
  if (p.second_output) outs.push_back(w.add_tensor("extra", {1, 1}, 1, kept + 5));
  const int table = w.add_tensor("table", {p.vocab, p.hidden}, 1, 0);
  std::vector<int32_t> inputs = {labels, labels, emb};
  // Names start at w3 because three inputs that are not weights come first, which makes the number
  // in the name equal to the operator's input index.
  for (size_t i = 0; i < p.weights.size(); ++i)
    inputs.push_back(w.add_tensor("w" + std::to_string(i + 3), p.dims[i], 1, static_cast<int32_t>(i + 1)));
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("embed", "embed", {labels, table}, {emb});
  w.add_operator("punc", p.type, inputs, outs, p.activation, p.attrs);
  // Operators 1 and 2 are embed and punc, counted in the order they are added; enc, at 0, stays
  // outside the sub-graph.
  w.add_subgraph("decoder", "punc_transformer_decoder", {1, 2});
  w.set_inputs({x, labels});
  w.set_outputs({y});
  return w.build();
}

// Version 1 yields 6 + 8 + 6 = 20 weights, and any other value is treated as version 2 with 6 + 6
// + 8 + 6 = 26. Only the version 2 path sets type and activation; version 1 relies on the struct
// defaults.
PuncDecoderParts punc_decoder_parts(int32_t version) {
  constexpr int32_t E = 5, H = 8, F = 12;
  PuncDecoderParts p;
  p.enc = E;
  p.hidden = H;
  p.vocab = 9;
  p.attrs = {AttrSpec::Int("num_heads", 2), AttrSpec::Float("scalar", 0.9f), AttrSpec::Int("time_delay", 1)};
  // Matrix, vector and gain inputs: self-attention, then (v1) cross-attention
  // and one feed-forward block, or (v2) a feed-forward block, cross-attention
  // and a second one.
  const std::vector<std::vector<int32_t>> self = {{H, 3 * H}, {3 * H}, {H, H}, {H}, {H}, {H}};
  const std::vector<std::vector<int32_t>> cross = {{H, H}, {H}, {E, 2 * H}, {2 * H}, {H, H}, {H}, {H}, {H}};
  const std::vector<std::vector<int32_t>> ff = {{H, F}, {F}, {F, H}, {H}, {H}, {H}};
  std::vector<std::vector<int32_t>> dims = self;
  // The operator reads its weights by position, so this order is what separates the two layouts.
  // Self-attention is already in dims and leads both.
  const std::vector<std::vector<std::vector<int32_t>>> order =
      version == 1 ? std::vector<std::vector<std::vector<int32_t>>>{cross, ff}
                   : std::vector<std::vector<std::vector<int32_t>>>{ff, cross, ff};
  for (const auto& part : order) dims.insert(dims.end(), part.begin(), part.end());
  if (version == 1) {
    p.attrs.push_back(AttrSpec::Int("use_gelu", 1));
  } else {
    p.type = "punc_transformer_decoder_v2";
    p.activation = 3;
  }
  p.dims = dims;
  int64_t seed = 0;
  const auto fill = [&seed](int64_t n, float base, float amplitude) {
    std::vector<float> v(n);
    for (auto& e : v) e = base + amplitude * std::sin(0.37f * static_cast<float>(++seed));
    return v;
  };
  p.table = fill(int64_t{p.vocab} * H, 0.0f, 1.0f);
  for (const auto& d : dims) {
    const bool matrix = d.size() == 2;
    // Vectors near 1 serve as gains and biases alike.
    const int64_t n = matrix ? int64_t{d[0]} * d[1] : d[0];
    // Every vector gets values between 0.8 and 1.2, so no bookkeeping of gain offsets is needed as
    // in the transformer functions. An {H, 3 * H} matrix has amplitude 1.2 / sqrt(8), about 0.42.
    p.weights.push_back(fill(n, matrix ? 0.0f : 1.0f, matrix ? 1.2f / std::sqrt(static_cast<float>(d[0])) : 0.2f));
  }
  return p;
}

std::vector<uint8_t> tacotron_stream_model(const TacotronStreamParts& p) {
  const int32_t n = static_cast<int32_t>(p.weights.size());
  ModelWriter w;
  for (const auto& v : p.weights) w.add_inline_buffer(float_bytes(v));
  // Four slots serve x, e0, e1 and y, and each output beyond the first adds one. With three
  // outputs there are six, and y1 and y2 land on n + 4 and n + 5. The clamp keeps y's slot in
  // place when outputs is 0, a case in which the operator lists no output but y is still declared
  // and named as the model's output.
  for (int i = 0; i < 4 + std::max(0, p.outputs - 1); ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, p.enc}, 1, n);
  const int e0 = w.add_tensor("e0", {1, p.enc}, 1, n + 1);
  const int e1 = w.add_tensor("e1", {1, p.enc}, 1, n + 2);
  const int y = w.add_tensor("y", {1, p.width}, 1, n + 3);
  std::vector<int32_t> ins = {e0, e1};
  for (int i = 0; i < n; ++i) ins.push_back(w.add_tensor("w" + std::to_string(i + 1), p.dims[i], 1, i));
  std::vector<int32_t> outs;
  if (p.outputs > 0) outs.push_back(y);
  for (int i = 1; i < p.outputs; ++i)
    outs.push_back(w.add_tensor("y" + std::to_string(i), {1, 1}, 1, n + 3 + i));
  w.add_operator("enc0", "scale", {x}, {e0}, 0, {AttrSpec::Float("scalar", 1.0f)});
  // The factor differs from enc0's so that e1 is twice e0, and a decoder that swaps or merges its
  // two inputs gives a different result.
  w.add_operator("enc1", "scale", {x}, {e1}, 0, {AttrSpec::Float("scalar", 2.0f)});
  w.add_operator("dec", p.type, ins, outs, p.activation, p.attrs);
  // Two encoder operators come first, which puts dec at index 2.
  w.add_subgraph("decoder", "tacotron_decoder", {2});
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

namespace {

// A one-decoder model fed "x" [T, D] giving "y" [1, W]; its weights inline,
// in order, `fill` choosing the values of weight i.
std::vector<uint8_t> fed_decoder_model(const char* type, int32_t D, int32_t W,
                                       const std::vector<std::vector<int32_t>>& dims,
                                       const std::function<std::vector<float>(size_t, int64_t)>& fill,
                                       std::vector<AttrSpec> attrs) {
  ModelWriter w;
  for (size_t i = 0; i < dims.size(); ++i) {
    int64_t n = 1;
    for (int32_t k : dims[i]) n *= k;
    // fill is called once per weight in ascending order. Callers pass generators that carry a seed
    // from call to call, so changing this order would change the weights.
    w.add_inline_buffer(float_bytes(fill(i, n)));
  }
  const int32_t n = static_cast<int32_t>(dims.size());
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, D}, 1, n);
  const int y = w.add_tensor("y", {1, W}, 1, n + 1);
  std::vector<int32_t> ins = {x};
  for (int i = 0; i < n; ++i) ins.push_back(w.add_tensor("w" + std::to_string(i + 1), dims[i], 1, i));
  w.add_operator("dec", type, ins, {y}, 0, std::move(attrs));
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

}  // namespace

// Fixed sizes keep the model tiny: two values per frame and an unfold factor of 2 make W = 4. The
// shapes must agree with the attributes passed at the end, such as one layer per stack and an
// attention kernel of 3.
std::vector<uint8_t> tacotron_v1_model() {
  constexpr int32_t D = 3, A = 4, N = 2, U = 2, W = N * U;
  uint32_t seed = 7;
  const auto values = [&](int64_t n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& x : v) {
      // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on all
      // platforms. Dropping the low 8 bits leaves 24, which a float holds exactly, and dividing by
      // 2^24 gives [0, 1) before the shift. From seed 7 the state becomes 1025555898, and the
      // first weight is about -0.261.
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return v;
  };
  std::vector<std::vector<int32_t>> dims = {{N, 3}, {3}};
  // Adds the seven weights of one LSTM with projection: input to four gates, their bias, three
  // vectors of the cell size, projected state to gates, and cell to projection. The projection
  // size p is the width that the next weights must accept.
  const auto stack = [&](int32_t in, int32_t c, int32_t p) {
    dims.insert(dims.end(), {{in, 4 * c}, {4 * c}, {c}, {c}, {c}, {p, 4 * c}, {c, p}});
  };
  // The input is the prenet's 3 values joined with D memory values. The projection to 3 matches
  // the {3, A} matrix that follows, as the second stack's projection to 2 matches {2, W} and {2,
  // 1}.
  stack(3 + D, 4, 3);
  dims.insert(dims.end(), {{3, A}, {3, 2}, {2}, {2, A}, {D, A}, {A}, {A}});
  stack(3 + D, 4, 2);
  dims.insert(dims.end(), {{2, W}, {W}, {2, 1}, {1}});
  return fed_decoder_model(
      "tacotron_decoder_v1", D, W, dims, [&](size_t, int64_t n) { return values(n); },
      {AttrSpec::Int("prenet_layer_num", 1), AttrSpec::Int("f_lstm_layer_num", 1),
       AttrSpec::Int("s_lstm_layer_num", 1), AttrSpec::Float("dropout_rate", 0.5f),
       AttrSpec::Int("attention_kernel", 3), AttrSpec::Int("use_random", 1),
       AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Int("unfold_factor", U)});
}

namespace {

// Weights from a fixed sequence in [-0.5, 0.5).
std::vector<float> fixed_values(uint32_t& seed, int64_t n) {
  // The seed is the caller's and is advanced in place, so successive calls continue one sequence
  // and their order determines each weight.
  std::vector<float> v(static_cast<size_t>(n));
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  }
  return v;
}

// Builds a string-list attribute by hand: type code 6 goes with the strings in ss, the same
// pairing tacotron_stream_parts uses for its activation names.
AttrSpec names_attr(std::string n, std::vector<std::string> v) {
  AttrSpec a{std::move(n), 6};
  a.ss = std::move(v);
  return a;
}

// The product is kept in 64 bits, and an empty shape counts as one element.
int64_t count_of(const std::vector<int32_t>& d) {
  int64_t n = 1;
  for (int32_t k : d) n *= k;
  return n;
}

}  // namespace

// Unlike the v1 model, the prenet takes all W = 4 values of a step instead of one frame's 2, hence
// the {W, 3} matrix at the front.
std::vector<uint8_t> tacotron_v2_model() {
  constexpr int32_t D = 3, A = 4, H = 4, U = 2, W = 2 * U;
  uint32_t seed = 11;
  // The two attention convolutions have 2 filters and 1 filter, and {3, A} takes their 2 + 1 = 3
  // outputs together. The H + D rows take the LSTM output joined with the memory context.
  const std::vector<std::vector<int32_t>> dims = {{W, 3}, {3},   {3 + D, 4 * H}, {4 * H}, {H, 4 * H}, {H, A},
                                                  {3, 2}, {2},   {2, 1},         {1},     {3, A},     {D, A},
                                                  {A},    {A},   {H + D, W},     {W},     {H + D, 3}, {3}};
  // The last weight, the stop bias, is 1 so that decoding stops early.
  const auto fill = [&](size_t i, int64_t n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& x : v) {
      seed = seed * 1664525u + 1013904223u;
      // The test picks the last entry of dims, so the stop bias must stay at the end of the list;
      // a weight appended after it would receive the ones instead.
      x = i + 1 == dims.size() ? 1.0f : static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return v;
  };
  return fed_decoder_model("tacotron_decoder_v2", D, W, dims, fill,
                           {AttrSpec::Int("prenet_layer_num", 1), AttrSpec::Int("lstm_layer_num", 1),
                            AttrSpec::Int("attention_conv1d_num", 2), AttrSpec::Ints("attention_kernel", {3, 2}),
                            AttrSpec::Float("dropout_rate", 0.5f), AttrSpec::Float("zoneout_cell", 0.1f),
                            AttrSpec::Int("unfold_factor", U)});
}

// With fixed set, the model is told its length through a second fed tensor d and has 19 weights.
// Otherwise it has a stop layer, which brings the count to 21. is_fixed_length must agree with
// that choice.
std::vector<uint8_t> tacotron_v3_model(bool fixed) {
  constexpr int32_t D = 3, A = 4, N = 2, U = 2, W = N * U, H = 4, E = 4;
  uint32_t seed = 11;
  std::vector<std::vector<int32_t>> dims = {{N, 3}, {3}, {3 + D, 4 * H}, {4 * H}, {H, 4 * H},
                                            {H, A}, {3, 2}, {2}, {2, A}, {D, A}, {A}, {A},
                                            {H + D, E}, {E}, {E, 4 * E}, {4 * E}, {E, 4 * E}, {E, W}, {W}};
  if (!fixed) dims.insert(dims.end(), {{E, 1}, {1}});
  ModelWriter w;
  for (const auto& d : dims) w.add_inline_buffer(float_bytes(fixed_values(seed, count_of(d))));
  const int32_t n = static_cast<int32_t>(dims.size());
  // Fixed mode puts x, d and y at n, n + 1 and n + 2; without d, y moves down to n + 1. That gives
  // y buffer 21 in fixed mode and 22 otherwise.
  for (int k = 0; k < (fixed ? 3 : 2); ++k) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, D}, 1, n);
  std::vector<int32_t> ins = {x}, fed = {x};
  // d goes right after x in both the operator's and the model's inputs, so it must be pushed
  // before the weights are.
  if (fixed) {
    fed.push_back(w.add_tensor("d", {1, 1}, 1, n + 1));
    ins.push_back(fed.back());
  }
  const int y = w.add_tensor("y", {1, W}, 1, fixed ? n + 2 : n + 1);
  for (int i = 0; i < n; ++i) ins.push_back(w.add_tensor("w" + std::to_string(i + 1), dims[i], 1, i));
  w.add_operator("dec", "tacotron_decoder_v3", ins, {y}, 0,
                 {AttrSpec::Int("prenet_layer_num", 1), names_attr("prenet_act_type", {"relu"}),
                  AttrSpec::Floats("elu_alpha", {1.0f}), AttrSpec::Int("f_lstm_layer_num", 1),
                  AttrSpec::Int("s_lstm_layer_num", 1), AttrSpec::Float("dropout_rate", 0.5f),
                  AttrSpec::Int("attention_kernel", 3), AttrSpec::Int("use_random", 1),
                  AttrSpec::Int("is_fixed_length", fixed ? 1 : 0), AttrSpec::Float("zoneout_cell", 0.1f),
                  AttrSpec::Int("unfold_factor", U)});
  w.set_inputs(fed);
  w.set_outputs({y});
  return w.build();
}

// Builds the same eight weights in either mode from one seed; int8 changes only how the first five
// are stored. H and C must be positive.
std::vector<uint8_t> wavernn_model(bool int8, int32_t H, int32_t C) {
  uint32_t seed = 13;
  const std::vector<std::vector<int32_t>> dims = {{2 * H, 6 * H}, {H, H}, {H, C}, {H, H}, {H, C},
                                                  {2, 6 * H},     {6 * H}, {3 * H}};
  ModelWriter w;
  std::vector<int32_t> ins;
  for (size_t i = 0; i < dims.size(); ++i) {
    const std::vector<float> v = fixed_values(seed, count_of(dims[i]));
    // The first five weights are the ones that can be quantized. The tensor loop below tests the
    // same limit to declare type 3, so both must move together or a declared type would not match
    // its bytes.
    if (int8 && i < 5) {
      std::vector<uint8_t> bytes;
      // Values in [-0.5, 0.5) times 254 stay from -127 to below 127, so the cast to int8 cannot
      // overflow. It truncates toward zero: 0.25 becomes 63.5 and is stored as 63.
      for (float f : v) bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(f * 254.0f)));
      // One float scale per column follows the integer data in the same buffer. For an {H, H}
      // weight with H = 4 that makes 16 bytes of data plus 4 * 4 bytes of scales, 32 in all.
      const auto s = float_bytes(std::vector<float>(static_cast<size_t>(dims[i][1]), 0.01f));
      bytes.insert(bytes.end(), s.begin(), s.end());
      w.add_inline_buffer(bytes);
    } else {
      w.add_inline_buffer(float_bytes(v));
    }
  }
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int32_t n = static_cast<int32_t>(dims.size());
  const int x = w.add_tensor("x", {1, 6 * H}, 1, n);
  const int y = w.add_tensor("y0", {1, 1}, 1, n + 1);
  ins.push_back(x);
  for (int32_t i = 0; i < n; ++i)
    ins.push_back(int8 && i < 5 ? w.add_tensor("w" + std::to_string(i), dims[i], 3, i, 3, 2)
                                : w.add_tensor("w" + std::to_string(i), dims[i], 1, i));
  w.add_operator("voc", "wavernn", ins, {y}, 0, {AttrSpec::Str("mode", "fast")});
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

namespace {

// Needs p.dims complete and p.weights empty: it appends one weight per shape, so a second call
// would double the list that tacotron_stream_model counts. Vectors are centred on zero with
// amplitude 0.3, as these layouts have no layer-norm gains.
void fill_stream_weights(TacotronStreamParts& p) {
  int64_t seed = 0;
  for (const auto& dims : p.dims) {
    const int64_t n = dims.size() == 2 ? int64_t{dims[0]} * dims[1] : dims[0];
    std::vector<float> v(n);
    const float amplitude = dims.size() == 2 ? 1.2f / std::sqrt(static_cast<float>(dims[0])) : 0.3f;
    for (auto& e : v) e = amplitude * std::sin(0.53f * static_cast<float>(++seed));
    p.weights.push_back(std::move(v));
  }
}

}  // namespace

// Kinds 3, 4 and 5 return early with literal shape lists. Kind 1 (joint LSTM), kind 2 (tf) and any
// other value share the general path at the end. W = 6 is two frames of N0 = 3 values.
TacotronStreamParts tacotron_stream_parts(int kind) {
  constexpr int32_t N0 = 3, E = 3, W = 6, S = 3;
  if (kind == 3) {
    // Residual two-stack stream: prenet 3 -> 4, first stack of 5, keys 3
    // wide, append projection to 4, one residual layer, 3 stop values.
    TacotronStreamParts p;
    p.type = "tacotron_decoder_v3_stream";
    p.enc = E;
    p.width = W;
    p.attrs = {AttrSpec::Int("prenet_layer_num", 1), AttrSpec::Int("f_lstm_layer_num", 1),
               AttrSpec::Int("s_lstm_layer_num", 1), AttrSpec::Float("dropout_rate", 0.5f),
               AttrSpec::Int("attention_kernel", 3), AttrSpec::Int("use_random", 1),
               AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Int("unfold_factor", 2)};
    AttrSpec acts{"prenet_act_type", 6};
    acts.ss = {"relu"};
    p.attrs.push_back(acts);
    p.attrs.push_back(AttrSpec::Floats("elu_alpha", {1.0f}));
    // Gate matrices are four times the cell size: 20 for the stack of 5 and 16 for the residual
    // layer of 4. The 5 + E input of the append projection joins the first stack's output with the
    // 3-wide context.
    p.dims = {{N0, 4}, {4}, {4 + E, 20}, {20}, {5, 20}, {5, E}, {3, 2}, {2}, {2, E}, {E}, {E},
              {5 + E, 4}, {4}, {4, 16}, {16}, {4, 16}, {4, W}, {W}, {4, S}, {S}};
    fill_stream_weights(p);
    return p;
  }
  if (kind == 5) {
    // Softmax-Gaussian stream: prenet 3 -> 4, one joint LSTM of 4, a head
    // of 3 then 2, two frames of 3.
    TacotronStreamParts p;
    p.type = "tacotron_decoder_v5_stream";
    p.enc = E;
    p.width = W;
    p.attrs = {AttrSpec::Int("prenet_layer_num", 1), AttrSpec::Int("lstm_layer_num", 1),
               AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Float("sigma_eps", 0.1f)};
    // The joint LSTM multiplies input and previous state by one matrix, so its rows are 4 prenet
    // values, E context values and 4 state values, 11 in total. This kind has no stop layer, and
    // the list ends with the frame projection.
    p.dims = {{N0, 4}, {4}, {4 + E + 4, 16}, {16}, {4, 3}, {3}, {3, 2}, {2}, {4 + E, W}, {W}};
    fill_stream_weights(p);
    return p;
  }
  if (kind == 4) {
    // Gaussian-attention stream: prenet 3 -> 4, one joint LSTM of 4, two
    // frames of 3, 3 stop values.
    TacotronStreamParts p;
    p.type = "tacotron_decoder_v4_stream";
    p.enc = E;
    p.width = W;
    p.attrs = {AttrSpec::Int("prenet_layer_num", 1), AttrSpec::Int("lstm_layer_num", 1),
               AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Float("zoneout_outputs", 0.2f)};
    p.dims = {{N0, 4}, {4}, {4 + E + 4, 16}, {16}, {4, 3}, {3}, {3}, {3}, {4 + E, W}, {W}, {4 + E, S}, {S}};
    fill_stream_weights(p);
    return p;
  }
  const bool joint = kind == 1, tf = kind == 2;
  TacotronStreamParts p;
  p.enc = E;
  p.width = W;
  // Kind 1 has a single LSTM of 4, the others a stack of 5 then 4. lstm_layer_num is taken from
  // this list, whereas the attention attributes below repeat the kernel settings as literals and
  // must be kept in step with kernels.
  const std::vector<int32_t> hidden = joint ? std::vector<int32_t>{4} : std::vector<int32_t>{5, 4};
  const std::vector<int32_t> kernels = tf ? std::vector<int32_t>{3} : std::vector<int32_t>{3, 2};
  p.attrs = {AttrSpec::Int("prenet_layer_num", 2), AttrSpec::Int("lstm_layer_num", static_cast<int32_t>(hidden.size())),
             AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Float("zoneout_outputs", 0.2f)};
  if (tf) {
    p.type = "tacotron_decoder_tf_stream";
    p.attrs.insert(p.attrs.end(), {AttrSpec::Float("dropout_rate", 0.5f), AttrSpec::Int("attention_kernel", 3),
                                   AttrSpec::Float("max_abs_value", 0.8f), AttrSpec::Float("lower_bound_decay", 0.1f),
                                   AttrSpec::Int("unfold_factor", 2)});
  } else {
    p.attrs.insert(p.attrs.end(), {AttrSpec::Int("attention_conv1d_num", 2), AttrSpec::Ints("attention_kernel", kernels),
                                   AttrSpec::Float("inv_temperature", joint ? 2.0f : 1.0f)});
    p.activation = joint ? 3 : 0;
  }
  std::vector<std::vector<int32_t>> d = {{N0, 4}, {4}, {4, 3}, {3}};
  // Starts as the last prenet layer's 3 values plus the context, 6 in all, and afterwards holds
  // the output width of the previous LSTM.
  int32_t width = 3 + E;
  for (int32_t H : hidden) {
    // A joint layer has one matrix over input and state, {10, 16} for kind 1. Separate layers have
    // an input and a state matrix: the stack gives {6, 20}, {20}, {5, 20} and then {5, 16}, {16},
    // {4, 16}.
    if (joint) {
      d.insert(d.end(), {{width + H, 4 * H}, {4 * H}});
    } else {
      d.insert(d.end(), {{width, 4 * H}, {4 * H}, {H, 4 * H}});
    }
    width = H;
  }
  // After the loop, width is the size of the last LSTM, 4 for each kind that gets here, and sizes
  // the attention query and both output projections.
  const int32_t H = width;
  d.push_back({H, E});
  int32_t filters = 0;
  for (size_t i = 0; i < kernels.size(); ++i) {
    d.insert(d.end(), {{kernels[i], 2}, {2}});
    // Each kernel contributes 2 filters, and the matrix after the loop takes their sum: 4 rows for
    // kernels 3 and 2, but 2 rows for the tf kind with its single kernel.
    filters += 2;
  }
  d.insert(d.end(), {{filters, E}, {E}, {E}, {H + E, W}, {W}, {H + E, S}, {S}});
  p.dims = d;
  fill_stream_weights(p);
  return p;
}

}  // namespace seqinfer_test
