#include "decoder_models.h"

#include <cmath>
#include <string>

#include "model_writer.h"

namespace seqinfer_test {

std::vector<uint8_t> ocr_decoder_model(const OcrDecoderShape& s) {
  const int32_t H = s.hidden;
  struct In {
    std::vector<int32_t> dims;
    float base;  // 1 for layer-norm scales
  };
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
    for (auto& e : v) e = in.base + amplitude * std::sin(0.37f * static_cast<float>(++seed));
    w.add_inline_buffer(float_bytes(v));
  }
  const auto kept = static_cast<int32_t>(ins.size());
  for (int i = 0; i < 4; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, H}, 1, kept);
  const int e = w.add_tensor("e", {1, H}, 1, kept + 1);
  const int probs = w.add_tensor("probs", {1, s.vocab}, 1, kept + 2);
  std::vector<int32_t> decoder = {e};
  for (size_t i = 0; i < ins.size(); ++i)
    decoder.push_back(w.add_tensor("w" + std::to_string(i), ins[i].dims, 1, static_cast<int32_t>(i)));
  std::vector<int32_t> outputs = {probs};
  if (s.split > 0) outputs.push_back(w.add_tensor("split", {1, s.split}, 1, kept + 3));
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  std::vector<AttrSpec> attrs = {AttrSpec::Int("num_blocks", s.blocks),
                                 AttrSpec::Int("num_heads", s.heads), AttrSpec::Int("is_glu", 0)};
  if (s.split > 0) attrs.push_back(AttrSpec::Int("is_split_line", 1));
  w.add_operator("decoder", "ocr_decoder", decoder, outputs, 0, attrs);
  w.set_inputs({x});
  w.set_outputs({e});
  return w.build();
}

}  // namespace seqinfer_test
