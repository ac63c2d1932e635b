/*
 * Converts between named weights, the engine's model file and the resource package, and computes
 * the features the model takes as input. parseWeights fills the map, modelFromWeights checks the
 * shapes against each other and lays out the graph, and shapePackage stores the result beside the
 * configuration texts. Sizes such as the width H, the convolution count and the block count are
 * read from the weights, so a differently sized network needs no change here. figureFeatures
 * stands apart from that path and serves both training data and evaluation.
 */
#include "rezizodivi/shape/tools/shape_model.h"

#include <cstring>
#include <memory>

#include "rezizodivi/ocr_engine/formula_detecter.h"
#include "rezizodivi/ocr_engine/stroke/hw_feater.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "seqinfer/tests/model_writer.h"

namespace shapegen {
namespace {

using seqinfer_test::AttrSpec;

constexpr char kMagic[] = "SHPW";
constexpr uint8_t kRelu = 2;  // the model file's activation codes
constexpr uint8_t kSoftmax = 6;

// The decoder's inputs after the encoder output, in its order: four for the embeddings, then
// 26 for each block.
const char* const kEmbeddingInputs[] = {"w_embedding", "w_tag_embedding", "ln_embedding_scale",
                                        "ln_embedding_shift"};
// The order must match the shapes table in modelFromWeights, which pairs names and dimensions by
// position, and it is also the order in which the decoder operator receives them.
const char* const kBlockInputs[] = {
    "w_glu_0",       "b_glu_0",       "w_ff_0",       "b_ff_0",        "ln_ff_0_scale",
    "ln_ff_0_shift", "w_qkv",         "b_qkv",        "w_linear_self", "b_linear_self",
    "ln_self_scale", "ln_self_shift", "w_q",          "b_q",           "w_kv",
    "b_kv",          "w_linear_van",  "b_linear_van", "ln_van_scale",  "ln_van_shift",
    "w_glu_1",       "b_glu_1",       "w_ff_1",       "b_ff_1",        "ln_ff_1_scale",
    "ln_ff_1_shift"};

// Cursor over a byte string it does not own. The position never passes the end, so the subtraction
// in take cannot wrap; with 10 bytes and the position at 8, asking for 4 fails and moves nothing.
struct Reader {
  const std::string& bytes;
  size_t at = 0;
  bool take(void* out, size_t n) {
    if (n > bytes.size() - at) return false;
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
};

// Appends memory as it stands, so numbers come out in the host's byte order; on a little-endian
// machine that is the order the weights format asks for.
void put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }

// Number of values in a tensor: {40, 64} gives 2560.
int64_t count(const std::vector<int32_t>& dims) {
  int64_t n = 1;
  for (int32_t d : dims) n *= d;
  return n;
}

// The corner settings of the polygon builders, for drawings from a few dozen to a few
// thousand units across: every length that would be absolute is only a floor under a share of
// the stroke's own length.
constexpr char kCornerKeys[] =
    "a_min_point_range = 3\na_threshold_ratio = 0.03\na_min_cos_angle = -0.9\na_max_cos_angle = "
    "0.97\n"
    "a_perimeter_param = 0.03\na_end2end_perimeter_param = 0.2\na_end2end_perimeter_thres = 30\n"
    "a_end2end_point_num_coeff = 4.5\nia_min_cos_angle = -0.9\nia_max_cos_angle = 0.97\n"
    "ia_insert_threshold_ratio = 0.1\nia_insert_min_len_threshold = "
    "6\nia_insert_len_threshold_param = 0.9\n"
    "ia_vec_threshold_ratio = 0.2\nia_vec_min_point_range = 3\nia_vec_min_len_threshold = 4\n"
    "ia_vec_perimeter_param = 0.1\n";

// Builds one builder's section. The corner keys end in a newline of their own, so [END] starts a
// fresh line with or without them.
std::string section(int n, const char* type, int class_id, bool corners) {
  return "[SHAPE_" + std::to_string(n) + "]\ntype = " + type +
         "\nclass_id = " + std::to_string(class_id) + "\n" + (corners ? kCornerKeys : "") +
         "[END]\n";
}

}  // namespace

// Reads tensor by tensor and stops at the first fault with a reason. The map is cleared at the
// start but not on failure, so after a false result it can hold the tensors read up to that point.
bool parseWeights(const std::string& bytes, Weights& weights, std::string& error) {
  weights.clear();
  Reader r{bytes};
  char magic[4];
  uint32_t n = 0;
  if (!r.take(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !r.take(&n, 4)) {
    error = "not a weights file";
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t name_length = 0, rank = 0;
    // The length is checked before the string is allocated, so a damaged length field cannot ask
    // for gigabytes.
    if (!r.take(&name_length, 4) || name_length == 0 || name_length > 256) {
      error = "weight " + std::to_string(i) + ": bad name";
      return false;
    }
    std::string name(name_length, '\0');
    if (!r.take(name.data(), name_length) || !r.take(&rank, 4) || rank == 0 || rank > 4) {
      error = "weight " + std::to_string(i) + ": bad rank";
      return false;
    }
    Tensor t;
    t.dims.resize(rank);
    if (!r.take(t.dims.data(), 4 * size_t(rank))) {
      error = name + ": cut short";
      return false;
    }
    for (int32_t d : t.dims)
      if (d <= 0 || d > (1 << 20)) {
        error = name + ": bad dimension " + std::to_string(d);
        return false;
      }
    const int64_t values = count(t.dims);
    if (values > int64_t(bytes.size()) / 4) {
      error = name + ": cut short";
      return false;
    }
    t.values.resize(size_t(values));
    if (!r.take(t.values.data(), 4 * size_t(values))) {
      error = name + ": cut short";
      return false;
    }
    // emplace keeps the first tensor when the name is already there and reports false, which turns
    // a repeated name into an error instead of a silent choice.
    if (!weights.emplace(name, std::move(t)).second) {
      error = name + ": given twice";
      return false;
    }
  }
  // The tensor count and the file's length must agree exactly.
  if (r.at != bytes.size()) {
    error = "bytes after the last weight";
    return false;
  }
  return true;
}

// Inverse of parseWeights. The map iterates in name order, so equal weights give equal bytes. A
// tensor "decoder.heads" of dimensions {1} takes 4 + 13 + 4 + 4 + 4 = 29 bytes.
std::string weightsFile(const Weights& weights) {
  std::string out(kMagic, 4);
  const auto n = uint32_t(weights.size());
  put(out, &n, 4);
  for (const auto& [name, t] : weights) {
    const auto length = uint32_t(name.size()), rank = uint32_t(t.dims.size());
    put(out, &length, 4);
    out += name;
    put(out, &rank, 4);
    put(out, t.dims.data(), 4 * t.dims.size());
    put(out, t.values.data(), 4 * t.values.size());
  }
  return out;
}

// Works in two passes: first all weights are looked up and their shapes checked, then buffers,
// tensors and operators are written. A missing or misshapen weight therefore ends the call before
// anything reaches the writer.
std::vector<uint8_t> modelFromWeights(const Weights& weights, std::string& error) {
  // An empty dims list accepts whatever shape the weight has; callers use it where they must read
  // a size from the weight. The returned pointer leads into the caller's map, which stays
  // unchanged throughout.
  auto find = [&](const std::string& name, std::vector<int32_t> dims) -> const Tensor* {
    const auto it = weights.find(name);
    if (it == weights.end()) {
      error = "no weight " + name;
      return nullptr;
    }
    if (!dims.empty() && it->second.dims != dims) {
      error = name + " is not shaped as the network needs";
      return nullptr;
    }
    return &it->second;
  };
  const Tensor* embedding = find("decoder.w_embedding", {});
  if (!embedding) return {};
  const Tensor* heads = find("decoder.heads", {1});
  if (!heads) return {};
  const Tensor* blocks = find("decoder.blocks", {1});
  if (!blocks) return {};
  if (embedding->dims.size() != 2 || embedding->dims[1] != kVocabulary) {
    error = "decoder.w_embedding is not (H, 14)";
    return {};
  }
  const int32_t H = embedding->dims[0];
  // The block and head counts are stored as one-value float tensors beside the trained weights and
  // cut to integers here.
  const auto block_count = int32_t(blocks->values[0]);
  const auto head_count = int32_t(heads->values[0]);
  // The heads must divide the width evenly: H = 64 with 4 heads passes, while 6 heads leave a
  // remainder of 4 and are refused.
  if (block_count < 1 || block_count > 8 || head_count < 1 || H % head_count != 0) {
    error = "the decoder's blocks or heads do not fit its width";
    return {};
  }

  seqinfer_test::ModelWriter w;
  std::vector<std::pair<std::string, const Tensor*>> constants;
  // Checks a weight and queues it for writing. Its position in this list later becomes its buffer
  // number.
  auto constant = [&](const std::string& name, std::vector<int32_t> dims) {
    const Tensor* t = find(name, std::move(dims));
    if (t) constants.emplace_back(name, t);
    return t != nullptr;
  };
  // The encoder (its convolutions' width and number from the weights), then the frame scores,
  // then the decoder's weights.
  const Tensor* first = find("encoder.conv0.w", {});
  if (!first) return {};
  // The first dimension is the kernel width times the 8 input features, so 40 means a width of 5.
  // A size such as 41 also divides to 5 but then fails the exact shape check in the loop below. An
  // odd width lets "same" padding be equal on both sides.
  const int32_t width = first->dims.size() == 2 ? first->dims[0] / kFeatureWidth : 0;
  if (width < 1 || width % 2 == 0 || width > 15) {
    error = "encoder.conv0.w is not (width x 8, H) with an odd width";
    return {};
  }
  int layers = 0;
  // Counts convolutions upwards from 0 and stops at the first number without a weight. The first
  // takes 8 inputs and later ones take H: with width 5 and H = 64 the weights are {40, 64}, then
  // {320, 64}.
  for (int32_t in = kFeatureWidth; weights.count("encoder.conv" + std::to_string(layers) + ".w");
       in = H, ++layers) {
    const std::string p = "encoder.conv" + std::to_string(layers);
    if (!constant(p + ".w", {width * in, H}) || !constant(p + ".b", {H})) return {};
  }
  if (!constant("encoder.frames.w", {H, kFrameClasses}) ||
      !constant("encoder.frames.b", {kFrameClasses}))
    return {};
  const Tensor* tags = find("decoder.w_tag_embedding", {});
  if (!tags || tags->dims.size() != 2 || tags->dims[0] != H) {
    // When the weight is missing, find has already set the reason, which must not be overwritten.
    if (tags) error = "decoder.w_tag_embedding is not (H, tags)";
    return {};
  }
  if (!constant("decoder.w_embedding", {H, kVocabulary}) ||
      !constant("decoder.w_tag_embedding", tags->dims) ||
      !constant("decoder.ln_embedding_scale", {H}) || !constant("decoder.ln_embedding_shift", {H}))
    return {};
  const Tensor* inner0 = find("decoder0.b_glu_0", {});
  const Tensor* inner1 = find("decoder0.b_glu_1", {});
  if (!inner0 || !inner1) return {};
  // The two inner widths are read from block 0, and the shape checks below hold all blocks to
  // them.
  const int32_t F0 = inner0->dims[0], F1 = inner1->dims[0];
  for (int32_t b = 0; b < block_count; ++b) {
    const std::string p = "decoder" + std::to_string(b) + ".";
    // One entry for each name in kBlockInputs, in the same order. An entry added or moved here
    // must be added or moved there too.
    const std::vector<std::vector<int32_t>> shapes = {
        {H, F0}, {F0}, {F0, H}, {H},    {H},     {H},        {H, 3 * H}, {3 * H}, {H, H},
        {H},     {H},  {H},     {H, H}, {H},     {H, 2 * H}, {2 * H},    {H, H},  {H},
        {H},     {H},  {H, F1}, {F1},   {F1, H}, {H},        {H},        {H}};
    for (size_t k = 0; k < shapes.size(); ++k)
      if (!constant(p + kBlockInputs[k], shapes[k])) return {};
  }

  std::map<std::string, int32_t> tensor_of;
  // These buffers must be added before anything else, because the tensors below name them by their
  // index i. Activations add empty buffers of their own, and one added earlier would shift the
  // numbering.
  for (size_t i = 0; i < constants.size(); ++i)
    w.add_inline_buffer(seqinfer_test::float_bytes(constants[i].second->values));
  for (size_t i = 0; i < constants.size(); ++i)
    tensor_of[constants[i].first] =
        w.add_tensor(constants[i].first, constants[i].second->dims, 1, int32_t(i));
  // A tensor computed at run time: it gets an empty buffer in place of stored values.
  auto activation = [&](const std::string& name, std::vector<int32_t> dims) {
    return w.add_tensor(name, std::move(dims), 1, w.add_empty_buffer());
  };
  const int x = activation("x", {1, kFeatureWidth});
  int h = x;
  const std::vector<AttrSpec> conv = {AttrSpec::Int("kernel", width), AttrSpec::Int("stride", 1),
                                      AttrSpec::Str("padding", "same")};
  for (int l = 0; l < layers; ++l) {
    const std::string p = "encoder.conv" + std::to_string(l);
    // The last convolution writes "e" and has no ReLU. If there is only one convolution, it is
    // also the last.
    const int out = activation(l + 1 < layers ? p + ".out" : "e", {1, H});
    w.add_operator(p, "conv1d", {h, tensor_of[p + ".w"], tensor_of[p + ".b"]}, {out},
                   l + 1 < layers ? kRelu : 0, conv);
    h = out;
  }
  const int e = h;
  const int frames = activation("frame_scores", {1, kFrameClasses});
  w.add_operator("encoder.frames", "full",
                 {e, tensor_of["encoder.frames.w"], tensor_of["encoder.frames.b"]}, {frames},
                 kSoftmax);
  // Inputs go by position: e, the 4 embedding weights, then 26 for each block, so two blocks make
  // 1 + 4 + 52 = 57. Looking up an unknown name in tensor_of would quietly give tensor 0, so names
  // used here must have passed through constant above.
  std::vector<int32_t> decoder = {e};
  for (const char* name : kEmbeddingInputs)
    decoder.push_back(tensor_of[std::string("decoder.") + name]);
  for (int32_t b = 0; b < block_count; ++b)
    for (const char* name : kBlockInputs)
      decoder.push_back(tensor_of["decoder" + std::to_string(b) + "." + name]);
  const int probs = activation("label_probs", {1, kVocabulary});
  w.add_operator("decoder", "ocr_decoder", decoder, {probs}, 0,
                 {AttrSpec::Int("num_blocks", block_count), AttrSpec::Int("num_heads", head_count),
                  AttrSpec::Int("is_glu", 0)});
  w.set_inputs({x});
  // The frame scores come last, as the engine expects. label_probs is not listed, since the
  // decoder is stepped label by label and not run with the encoder.
  w.set_outputs({e, frames});
  return w.build();
}

// Both sections share one set of keys, and only the second generation's also names rebuild_info.
// The threshold is written with six decimals, 0.5 as 0.500000, so finer differences are lost.
std::string rebuilderConfig(const PackageSettings& s) {
  std::string keys = "graph_model = graph_model\ninfer_type = 1\nbeam = " + std::to_string(s.beam) +
                     "\nmax_decode_step = " + std::to_string(s.max_decode_step) +
                     "\nencoder_head_dim = " + std::to_string(kFrameClasses) +
                     "\ndecoder_head_dim = " + std::to_string(kVocabulary) +
                     "\nsos_id = " + std::to_string(kStartLabel) +
                     "\neos_id = " + std::to_string(kEndLabel) +
                     "\nblank_id = 4\ngraph_label_offset = " + std::to_string(kLabelOffset) +
                     "\nlp_alpha = 1.6\nrebuild_thred = " + std::to_string(s.rebuild_thred) +
                     "\nsingle_mode = 1\n";
  // The second generation rebuilds; the first, on the same model, is its fallback.
  return "[REBUILDER_V2]\n" + keys + "rebuild_info = rebuild_info\n[END]\n[REBUILDER]\n" + keys +
         "[END]\n";
}

// The section number is just a running index; class_id ties a builder to the model's class.
// Ellipse and circle go without the corner keys.
std::string builderSections() {
  return section(0, "triangle", kTriangle, true) + section(1, "ellipse", kEllipse, false) +
         section(2, "quad", kQuad, true) + section(3, "square", kSquare, true) +
         section(4, "rectangle", kRectangle, true) + section(5, "circle", kCircle, false);
}

// The entry names are lookup keys: Classifier::load asks for "config", and the graph_model and
// rebuild_info settings in that text name the other two.
std::string shapePackage(const std::vector<uint8_t>& model, const PackageSettings& settings) {
  return ocrtest::writePackage({{"config", rebuilderConfig(settings)},
                                {"graph_model", std::string(model.begin(), model.end())},
                                {"rebuild_info", builderSections()}},
                               "shape-1");
}

std::vector<float> figureFeatures(const Figure& figure) {
  // One feater serves all strokes, fed in drawing order as a stream, so it is not recreated inside
  // the loop.
  auto feater = std::make_unique<hwsdk::HwFeater>();
  std::vector<float> all;
  for (const auto& stroke : figure.strokes) {
    std::vector<hwsdk::RawPoint> points;
    // A stroke is a flat list of x, y pairs that ends at an x of 0xFFFF or at the end of the list:
    // {10, 20, 30, 40, 0xFFFF, 0xFFFF} gives two points. An unpaired last value is ignored.
    for (size_t i = 0; i + 1 < stroke.size() && stroke[i] != 0xFFFF; i += 2)
      points.push_back({stroke[i], stroke[i + 1]});
    if (points.empty()) continue;
    feater->append_points_stream(points.data(), unsigned(points.size()));
    const unsigned steps = feater->seqlen_stream();
    if (steps == 0) continue;
    std::vector<float> feats(size_t(steps) * kFeatureWidth, 0.0f);
    feater->output_feats_stream(feats.data());
    all.insert(all.end(), feats.begin(), feats.end());
  }
  // Normalisation runs once over the joined strokes, not stroke by stroke, so it sees the whole
  // figure.
  ocr_engine::feature_normalization(all.data(), int(all.size() / kFeatureWidth), kFeatureWidth);
  return all;
}

}  // namespace shapegen
