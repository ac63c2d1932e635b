// Writes the model fuzzer's seed corpus: models of every stored weight form
// the loader decodes, made by the test writer. Usage: seqinfer_write_corpus DIR
#include <cstdio>
#include <string>
#include <vector>

#include "model_writer.h"

using seqinfer_test::AttrSpec;
using seqinfer_test::float_bytes;
using seqinfer_test::ModelWriter;

namespace {

// Builds the part shared by the single-activation models. The last argument of add_tensor here is
// a buffer index, and `kept` is the number of weight buffers that come first. The caller must add
// exactly `kept` buffers and then two more: with 2, the weights are buffers 0 and 1, x uses 2 and
// y uses 3.
ModelWriter with_activation(int kept, const char* type) {
  ModelWriter w;
  const int x = w.add_tensor("x", {2, 4}, 1, kept);
  const int y = w.add_tensor("y", {2, 4}, 1, kept + 1);
  w.add_operator("act", "activation", {x}, {y}, 0, {AttrSpec::Str("type", type)});
  w.set_inputs({x});
  w.set_outputs({y});
  return w;
}

// Puts the raw bytes of the floats behind the packed codes, where these weights carry their
// scales. `a` is taken by value, so a vector passed in, such as planes, stays unchanged.
std::vector<uint8_t> append(std::vector<uint8_t> a, const std::vector<float>& f) {
  auto b = float_bytes(f);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // Supplies the two buffers that x and y of with_activation point at. Buffers are numbered in the
  // order they are added, so this must run after the weight buffers, and before emplace_back,
  // which stores a copy of w that later additions would not reach.
  auto finish = [](ModelWriter& w) {
    w.add_empty_buffer();
    w.add_empty_buffer();
  };
  std::vector<std::pair<std::string, ModelWriter>> models;
  {
    ModelWriter w = with_activation(0, "relu");
    finish(w);
    models.emplace_back("plain", w);
  }
  {
    ModelWriter w = with_activation(2, "swish");
    w.add_inline_buffer(float_bytes({1, 2, 3, 4}));
    // Six one-byte codes for the 2x3 tensor q, then two floats, one per row: 6 + 2 * 4 = 14 bytes.
    // As the second buffer it has index 1.
    w.add_external_buffer(append({1, 2, 3, 4, 5, 6}, {0.5f, 2}));
    w.add_tensor("f", {2, 2}, 1, 0);
    w.add_tensor("q", {2, 3}, 1, 1, 3, 1);
    w.add_model_attribute(AttrSpec::Int("init_state", 1));
    finish(w);
    models.emplace_back("int8_to_float", w);
  }
  {
    ModelWriter w = with_activation(3, "tanh");
    // Three 4-bit codes need 12 bits, hence two bytes, and three floats follow. The next buffer
    // holds five 2-bit codes, 10 bits and so again two bytes, with five floats.
    w.add_inline_buffer(append({0x8F, 0x05}, {1, 1, 1}));
    w.add_inline_buffer(append({0x1B, 0xFE}, {1, 1, 1, 1, 1}));
    w.add_inline_buffer(append({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60}, {1, 1}));
    w.add_tensor("q4", {1, 3}, 3, 0, 15, 0);
    w.add_tensor("q2", {1, 5}, 3, 1, 16, 2);
    w.add_tensor("h", {2, 2}, 3, 2, 14, 2);
    finish(w);
    models.emplace_back("packed_and_huffman", w);
  }
  {
    ModelWriter w = with_activation(2, "gelu");
    // Two planes of 16 bytes each, although the three weights of bp need only three bits per
    // plane. The 5 sets bits 0 and 2 of the first plane; the second stays zero. One float per
    // plane follows.
    std::vector<uint8_t> planes(2 * 16, 0);
    planes[0] = 5;
    w.add_inline_buffer(append(planes, {2, 1}));
    // Two planes of 16 bytes for each of the 3 columns of the 5x3 tensor, then one float per plane
    // and column: 96 + 24 = 120 bytes.
    w.add_inline_buffer(std::vector<uint8_t>(2 * 3 * 16 + 4 * 2 * 3, 1));
    w.add_tensor("bp", {1, 3}, 1, 0, 7, 1);
    w.add_tensor("kept", {5, 3}, 7, 1, 0, 2);
    w.add_subgraph("sg", "transformer", {});
    finish(w);
    models.emplace_back("bitplanes", w);
  }
  {
    // Image layers over one fed image; an int8 kernel with a scale per map.
    ModelWriter w;
    // A kernel row holds input maps times filter area: 2 * 3 * 3 = 18, for three output maps. The
    // int8 kernel below reads the three maps of c, so its rows are 3 * 9 = 27 long.
    w.add_inline_buffer(float_bytes(std::vector<float>(3 * 18, 0.25f)));
    w.add_inline_buffer(float_bytes({0.1f, 0.2f, 0.3f}));
    std::vector<uint8_t> q8(2 * 27, 3);
    w.add_inline_buffer(append(q8, {0.5f, 0.25f}));
    // Rows follow the input maps here, not the output maps: three rows for c, each with 2 output
    // maps * 2 * 2 = 8 values.
    w.add_inline_buffer(float_bytes(std::vector<float>(3 * 2 * 4, 0.5f)));
    w.add_inline_buffer(float_bytes({1, 1}));
    w.add_inline_buffer(float_bytes({0, 0}));
    // Buffers 0 to 5 hold weights; these seven are 6 to 12, for x and the operators' results. The
    // tensors below name their indices by hand, so one more weight buffer would shift all seven.
    for (int i = 0; i < 7; ++i) w.add_empty_buffer();
    const int x = w.add_tensor("x", {1, 2, 6, 6}, 1, 6);
    const int cw = w.add_tensor("cw", {3, 18}, 1, 0);
    const int cb = w.add_tensor("cb", {3}, 1, 1);
    const int qw = w.add_tensor("qw", {2, 27}, 3, 2, 3, 1);
    const int tw = w.add_tensor("tw", {3, 8}, 1, 3);
    const int g = w.add_tensor("g", {2}, 1, 4);
    const int b = w.add_tensor("b", {2}, 1, 5);
    const int c = w.add_tensor("c", {1, 3, 6, 6}, 1, 7);
    const int q = w.add_tensor("q", {1, 2, 4, 4}, 1, 8);
    const int t = w.add_tensor("t", {1, 2, 5, 5}, 1, 9);
    const int p = w.add_tensor("p", {1, 2, 3, 3}, 1, 10);
    const int n = w.add_tensor("n", {1, 2, 3, 3}, 1, 11);
    const int u = w.add_tensor("u", {1, 2, 6, 6}, 1, 12);
    w.add_operator("conv", "image_conv", {x, cw, cb}, {c}, 2,
                   {AttrSpec::Int("output_maps", 3), AttrSpec::Int("filter_height", 3),
                    AttrSpec::Int("filter_width", 3), AttrSpec::Int("padding_height", 1),
                    AttrSpec::Int("padding_width", 1)});
    w.add_operator("conv8", "image_conv", {c, qw}, {q}, 0,
                   {AttrSpec::Int("output_maps", 2), AttrSpec::Int("filter_height", 3),
                    AttrSpec::Int("filter_width", 3), AttrSpec::Int("dilation_height", 1)});
    w.add_operator("up", "image_conv_transpose", {c, tw}, {t}, 0,
                   {AttrSpec::Int("output_maps", 2), AttrSpec::Int("filter_height", 2),
                    AttrSpec::Int("filter_width", 2), AttrSpec::Int("stride_height", 2)});
    w.add_operator("pool", "image_pool", {t}, {p}, 0,
                   {AttrSpec::Int("win_height", 2), AttrSpec::Int("win_width", 2),
                    AttrSpec::Int("stride_height", 2), AttrSpec::Int("stride_width", 2),
                    AttrSpec::Str("pool_type", "maxPooling")});
    w.add_operator("norm", "image_bat_norm", {p, g, b}, {n}, 0,
                   {AttrSpec::Str("norm_type", "norm_1c11")});
    // Input and output are the same tensor even though a row is added on top. The instance norm
    // below also works on one tensor in place.
    w.add_operator("pad", "image_pad", {n}, {n}, 0,
                   {AttrSpec::Str("padding", "explicit4d"), AttrSpec::Int("padding_top", 1),
                    AttrSpec::Str("padding_mode", "replicate")});
    w.add_operator("resize", "interpolate", {n}, {u}, 0,
                   {AttrSpec::Floats("scalar_factor", {2.0f}), AttrSpec::Str("mode", "nearest")});
    w.add_operator("inorm", "instance_norm", {u}, {u}, 0, {AttrSpec::Float("epsilon", 1e-5f)});
    w.set_inputs({x});
    w.set_outputs({u});
    models.emplace_back("image_layers", w);
  }
  {
    ModelWriter w;
    for (int i = 0; i < 9; ++i) w.add_empty_buffer();
    const int score = w.add_tensor("score", {1, 4, 3, 3}, 1, 0);
    const int bbox = w.add_tensor("bbox", {1, 8, 3, 3}, 1, 1);
    const int info = w.add_tensor("info", {3}, 1, 2);
    const int feat = w.add_tensor("feat", {1, 8, 3, 3}, 1, 3);
    const int rois = w.add_tensor("rois", {1, 5}, 1, 4);
    const int pooled = w.add_tensor("pooled", {1, 2, 2, 2}, 1, 5);
    const int deltas = w.add_tensor("deltas", {1, 8}, 1, 6);
    const int cls = w.add_tensor("cls", {1, 2}, 1, 7);
    const int det = w.add_tensor("det", {1, 5}, 1, 8);
    // Two ratios times one scale give two anchors per cell, which fixes the depths: 2 * 2 = 4
    // score maps and 2 * 4 = 8 box maps.
    w.add_operator("proposal", "proposal", {score, bbox, info}, {rois}, 0,
                   {AttrSpec::Int("pre_nms_topn", 10), AttrSpec::Int("post_nms_topn", 4),
                    AttrSpec::Int("stride", 16), AttrSpec::Floats("ratios", {0.5f, 2.0f}),
                    AttrSpec::Floats("scales", {8.0f})});
    // The eight maps of feat are output_dim times the 2x2 bins. The scale 0.0625 is 1/16 and has
    // to agree with the proposal's stride of 16.
    w.add_operator("pool", "psroi_pool", {feat, rois}, {pooled}, 0,
                   {AttrSpec::Int("output_dim", 2), AttrSpec::Int("group_size", 2),
                    AttrSpec::Float("spatial_scale", 0.0625f)});
    w.add_operator("restore", "restore_nms", {deltas, cls, rois, info}, {det}, 0,
                   {AttrSpec::Floats("means", {0, 0, 0, 0}),
                    AttrSpec::Floats("stds", {0.1f, 0.1f, 0.2f, 0.2f})});
    w.set_inputs({score, bbox, info, feat, deltas, cls});
    w.set_outputs({det, pooled});
    models.emplace_back("detection", w);
  }
  {
    // Complex layers of a two-microphone front end, with the direction.
    ModelWriter w;
    // A complex value takes two floats, hence the leading 2 in the first three buffers: the 4x3
    // tensor fw needs 24 floats. The fourth buffer backs the real tensor aw and has just 4 * 6.
    w.add_inline_buffer(float_bytes(std::vector<float>(2 * 4 * 3, 0.5f)));
    w.add_inline_buffer(float_bytes(std::vector<float>(2 * 2 * 18, 0.25f)));
    w.add_inline_buffer(float_bytes(std::vector<float>(2 * 2 * 4, 1.0f)));
    w.add_inline_buffer(float_bytes(std::vector<float>(4 * 6, 0.5f)));
    for (int i = 0; i < 9; ++i) w.add_empty_buffer();
    const int fw = w.add_tensor("fw", {4, 3}, 11, 0);
    const int cw = w.add_tensor("cw", {2, 18}, 11, 1);
    const int lw = w.add_tensor("lw", {2, 4}, 11, 2);
    const int aw = w.add_tensor("aw", {4, 6}, 1, 3);
    const int x = w.add_tensor("x", {2, 4}, 11, 4);
    const int doa = w.add_tensor("doa", {1, 1}, 1, 5);
    const int beams = w.add_tensor("beams", {2, 4}, 11, 6);
    const int full = w.add_tensor("full", {2, 3}, 11, 7);
    const int mag = w.add_tensor("mag", {2, 3}, 1, 8);
    const int feat = w.add_tensor("feat", {1, 4}, 1, 9);
    const int img = w.add_tensor("img", {1, 2, 3, 4}, 11, 10);
    const int conv = w.add_tensor("conv", {1, 2, 3, 4}, 11, 11);
    const int band = w.add_tensor("band", {1, 4}, 1, 12);
    w.add_operator("beam", "complex_linear", {x, lw}, {beams}, 0,
                   {AttrSpec::Str("op_type", "fix_beam"), AttrSpec::Int("channel", 2)});
    w.add_operator("full", "complex_full", {beams, fw}, {full}, 0, {AttrSpec::Int("dsp_mock", 1)});
    w.add_operator("abs", "complex_abs", {full}, {mag}, 0);
    w.add_operator("doa", "add_doa_feat", {x, doa}, {feat}, 0,
                   {AttrSpec::Float("array_dist", 0.05f), AttrSpec::Floats("zone_begin", {0.2f}),
                    AttrSpec::Floats("zone_end", {0.4f})});
    w.add_operator("conv", "complex_image_conv", {img, cw}, {conv}, 0,
                   {AttrSpec::Int("output_maps", 2), AttrSpec::Int("filter_height", 3),
                    AttrSpec::Int("filter_width", 3), AttrSpec::Int("padding_height", 1),
                    AttrSpec::Int("padding_width", 1)});
    w.add_operator("bands", "audio_conv", {feat, aw}, {band}, 0,
                   {AttrSpec::Int("group", 2), AttrSpec::Int("kernel", 3), AttrSpec::Int("fbank", 4),
                    AttrSpec::Int("delta", 1), AttrSpec::Int("context", 2)});
    w.set_inputs({x, doa});
    w.set_outputs({mag, band});
    models.emplace_back("complex_layers", w);
  }
  {
    // Forms the loader once refused: placeholder dimensions on the fed
    // input and the graph output, packed and Huffman weights of one and
    // three dimensions, kept bit planes of quantisation type 3.
    ModelWriter w;
    // Six 4-bit codes would fit in three bytes; there are four because each of the two rows of
    // three codes starts on a new byte.
    w.add_inline_buffer(append({0x8F, 0x05, 0x7A, 0xF9}, {1, 1, 1}));
    w.add_inline_buffer({0x1B, 0xFE});
    w.add_inline_buffer(append({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60}, {1, 1}));
    // Three planes for each of two rows. A row of 130 bits does not fit one 16-byte block and
    // takes two, so the planes fill 3 * 2 * 32 = 192 bytes and the six floats 24. The fill byte
    // makes each float about 1.47e13, which is finite.
    w.add_inline_buffer(std::vector<uint8_t>(3 * 2 * 32 + 4 * 3 * 2, 0x55));
    const int x = w.add_tensor("x", {-1, 4}, 1, 4);
    const int y = w.add_tensor("y", {-1, 4}, 1, 5);
    w.add_tensor("q4", {2, 3, 1}, 3, 0, 15, 0);
    w.add_tensor("q2", {5}, 3, 1, 16, 2);
    w.add_tensor("h", {2, 2, 1}, 3, 2, 14, 2);
    w.add_tensor("bp", {2, 130}, 8, 3, 0, 3);
    w.add_operator("act", "activation", {x}, {y}, 0, {AttrSpec::Str("type", "relu")});
    w.set_inputs({x});
    w.set_outputs({y});
    finish(w);
    models.emplace_back("placeholder_and_ranks", w);
  }
  {
    // Found by fuzzing: bit planes whose scales add to infinity, declared
    // int8. Refused at load.
    ModelWriter w = with_activation(1, "relu");
    std::vector<uint8_t> planes(2 * 16, 0);
    // Bit 0 of both planes is the same position, so one weight receives both scales. 3e38 alone
    // fits a float, whose largest value is about 3.4e38, but the sum of 6e38 does not.
    planes[0] = 1;
    planes[16] = 1;
    w.add_inline_buffer(append(planes, {3e38f, 3e38f}));
    w.add_tensor("bp", {1, 3}, 3, 0, 7, 1);
    finish(w);
    models.emplace_back("fault_bitplane_int8_overflow", w);
  }
  // The name becomes the file name, so it must be unique: "plain" is written to DIR/plain.bin.
  for (const auto& [name, w] : models) w.write(dir + "/" + name + ".bin");
  return 0;
}
