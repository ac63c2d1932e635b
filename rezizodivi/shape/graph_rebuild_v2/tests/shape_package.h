#pragma once
// Packages for the shape rebuilder's tests, fuzzer and benchmark: a "REBUILDER_V2" section, a
// transparent classification model that fixes the class, and the builders' "SHAPE_<n>"
// sections; and drawings streamed through the feature extractor as the recogniser does.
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

struct ShapePackage {
  int label = kOffset + 7;
  bool model = true;
  std::string rebuild_info = allBuilders();
  std::map<std::string, std::string> keys = {{"graph_model", "graph_model"}, {"infer_type", "1"},
                                             {"beam", "2"},                  {"max_decode_step", "2"},
                                             {"encoder_head_dim", "4"},      {"decoder_head_dim", "16"},
                                             {"rebuild_info", "shapes"},     {"single_mode", "1"}};
  std::string config() const {
    std::string text = "[REBUILDER_V2]\n";
    for (const auto& [k, v] : keys) text += k + " = " + v + "\n";
    return text + "[END]\n";
  }
  std::string bytes() const {
    std::vector<ocrtest::PackageEntry> entries = {{"config", config()}, {"shapes", rebuild_info}};
    if (model) entries.push_back({"graph_model", ocrtest::fixedLabelModel(label, kVocab)});
    return ocrtest::writePackage(entries);
  }
};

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
