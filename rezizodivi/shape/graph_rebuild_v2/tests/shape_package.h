#pragma once
// Packages for the shape rebuilder's tests, fuzzer and benchmark: a "REBUILDER_V2" section, a
// transparent classification model that fixes the class, and the builders' "SHAPE_<n>"
// sections; and drawings streamed through the feature extractor as the recogniser does.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/stroke/hw_feater.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "rezizodivi/ocr_engine/tests/stroke_generator.h"
#include "rezizodivi/ocr_engine/tests/transparent_model.h"
#include "rezizodivi/shape/graph_rebuild_v2/graph_builder.h"

namespace shapetest {

constexpr int kVocab = 16;
constexpr int kOffset = 5;  // graph_label_offset

// Corner settings for drawings about 100 units across.
constexpr char kCornerKeys[] =
    "a_min_point_range=3\na_threshold_ratio=0.03\na_min_cos_angle=-0.7\na_max_cos_angle=0.95\n"
    "a_perimeter_param=0.05\na_end2end_perimeter_param=0.1\na_end2end_perimeter_thres=50\n"
    "a_end2end_point_num_coeff=4.5\nia_min_cos_angle=-0.7\nia_max_cos_angle=0.95\n"
    "ia_insert_threshold_ratio=0.1\nia_insert_min_len_threshold=10\nia_insert_len_threshold_param=0.9\n"
    "ia_vec_threshold_ratio=0.2\nia_vec_min_point_range=3\nia_vec_min_len_threshold=10\nia_vec_perimeter_param=0.1\n";

inline std::string section(int n, const std::string& type, int class_id, bool corners = false) {
  return "[SHAPE_" + std::to_string(n) + "]\ntype=" + type + "\nclass_id=" + std::to_string(class_id) + "\n" +
         (corners ? kCornerKeys : "") + "[END]\n";
}

// The builders of the shape ids: class c is built as shape c.
inline std::string allBuilders() {
  return section(0, "triangle", 0, true) + section(1, "ellipse", 1) + section(2, "quad", 2, true) +
         section(3, "square", 4, true) + section(4, "rectangle", 5, true) + section(5, "circle", 7);
}

// A classifier that reads the drawing: its cross-attention averages one feature over every
// frame, the cosine between a segment's first control arm and its chord (1 on a straight
// segment, lower along a curve), and the label is `straight` when that mean is above
// `threshold`, `curved` otherwise. Every other path through the decoder is zeroed by layer
// norms of scale 0.
inline std::string curvedOrStraightModel(int curved, int straight, float threshold) {
  constexpr int H = 8;
  constexpr int kFeature = 5;
  constexpr float K = 100;  // the margin, so that the two normalised values are clear of epsilon
  seqinfer_test::OcrDecoderShape shape;
  shape.hidden = H;
  shape.vocab = kVocab;
  shape.weights = [=](int32_t input, std::vector<float>& v) {
    std::fill(v.begin(), v.end(), 0.0f);
    switch (input) {
      case 1:  // w_embedding, H x V, also the output projection
        v[size_t(0 * kVocab + straight)] = 1;
        v[size_t(1 * kVocab + curved)] = 1;
        break;
      case 19:  // w_kv, H x 2H: the values are +-K times the feature
        v[size_t(kFeature * 2 * H + H + 0)] = K;
        v[size_t(kFeature * 2 * H + H + 1)] = -K;
        break;
      case 20:  // b_kv: centred on the threshold
        v[size_t(H + 0)] = -K * threshold;
        v[size_t(H + 1)] = K * threshold;
        break;
      case 21:  // w_linear_van, H x H: the first two columns through
        v[0] = 1;
        v[size_t(H + 1)] = 1;
        break;
      case 23:  // ln_van_scale
      case 29:  // ln_ff_1_scale
        std::fill(v.begin(), v.end(), 5.0f);
        break;
      default:  // everything else, layer norm scales and shifts included, is 0
        break;
    }
  };
  const auto bytes = seqinfer_test::ocr_decoder_model(shape);
  return std::string(bytes.begin(), bytes.end());
}

struct ShapePackage {
  int label = kOffset + 7;
  // When set, the model instead of the fixed label.
  std::string classifier;
  bool model = true;
  std::string rebuild_info = allBuilders();
  std::map<std::string, std::string> keys = {{"graph_model", "graph_model"}, {"infer_type", "1"},
                                             {"beam", "2"},                  {"max_decode_step", "2"},
                                             {"encoder_head_dim", "4"},      {"decoder_head_dim", "16"},
                                             {"rebuild_info", "shapes"},     {"single_mode", "1"}};
  // When not empty, a "REBUILDER" section for the first generation.
  std::map<std::string, std::string> first_generation;
  std::string config() const {
    std::string text = "[REBUILDER_V2]\n";
    for (const auto& [k, v] : keys) text += k + " = " + v + "\n";
    text += "[END]\n";
    if (first_generation.empty()) return text;
    text += "[REBUILDER]\n";
    for (const auto& [k, v] : first_generation) text += k + " = " + v + "\n";
    return text + "[END]\n";
  }
  std::string bytes() const {
    std::vector<ocrtest::PackageEntry> entries = {{"config", config()}, {"shapes", rebuild_info}};
    if (model)
      entries.push_back({"graph_model", classifier.empty() ? ocrtest::fixedLabelModel(label, kVocab) : classifier});
    return ocrtest::writePackage(entries);
  }
};

// A "REBUILDER" section for the first generation on the same model, in single mode.
inline std::map<std::string, std::string> firstGenerationKeys() {
  return {{"graph_model", "graph_model"}, {"infer_type", "1"},       {"beam", "2"},
          {"max_decode_step", "2"},       {"encoder_head_dim", "8"}, {"decoder_head_dim", "16"},
          {"single_mode", "1"}};
}

struct Loaded {
  std::string bytes;
  ocr_engine::PkgResourceParser package;
  ocr_engine::geometric::GraphBuilder builder;
  int result = -1;
  explicit Loaded(const ShapePackage& s) : Loaded(s.bytes()) {}
  explicit Loaded(std::string b) : bytes(std::move(b)) {
    if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 0)
      result = builder.init(&package, "REBUILDER_V2");
  }
};

inline std::vector<unsigned short> u16(const ocrtest::Stroke& s) {
  std::vector<unsigned short> out;
  for (const auto& p : s) out.insert(out.end(), {p.x, p.y});
  out.insert(out.end(), {65535, 0});
  return out;
}

// Streams the strokes through the feature extractor into the rebuilder, as the recogniser
// does, and returns them in the rebuilder's form.
inline ocr_engine::geometric::GraphBuilder::Strokes draw(ocr_engine::geometric::GraphBuilder& builder,
                                                          const std::vector<ocrtest::Stroke>& strokes) {
  hwsdk::HwFeater feater;
  ocr_engine::geometric::GraphBuilder::Strokes out;
  for (const auto& s : strokes) {
    feater.append_points_stream(s.data(), unsigned(s.size()));
    const unsigned steps = feater.seqlen_stream();
    std::vector<float> feats(size_t(steps) * 8);
    if (steps > 0 && feater.output_feats_stream(feats.data()) > 0) builder.accept_feats(feats, int(steps));
    out.push_back(u16(s));
  }
  return out;
}

}  // namespace shapetest
