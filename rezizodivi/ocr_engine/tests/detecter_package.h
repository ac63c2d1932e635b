#pragma once
// Resource packages for the recogniser's tests, fuzzer and benchmark: a text model (a
// transparent decoder that gives one label at every step, its line-id head choosing one line,
// and single-head scores fixed by the package), the word dictionaries, the splitter with its
// pass-through model, the shape rebuilder of the shape tests, and strokes as point streams.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "rezizodivi/ocr_engine/tests/spliter_model.h"
#include "rezizodivi/ocr_engine/tests/stroke_generator.h"
#include "rezizodivi/shape/graph_rebuild_v2/tests/shape_package.h"
#include "seqinfer/tests/decoder_models.h"

namespace ocrtest {

// Labels: 2 start, 3 end, 4..29 the letters a..z, 30 the blank (also `beg`); tokens from 31,
// each read from the code dictionary's slot label - 4.
// The token 33 is six units long.
constexpr int kSos = 2, kEos = 3, kBlank = 30, kTokenNiHao = 31, kTokenGong = 32, kTokenLong = 33;
constexpr int kVocab = 34;
// Words by id: 0 你, 1 好, 2 工, 3 人, 4 口, 5 你好.
const std::u16string kWords = u"你\n好\n工\n人\n口\n你好\n";
constexpr int kWordCount = 6;

inline std::u16string codeDictionary() {
  std::u16string out;
  for (char16_t c = u'a'; c <= u'z'; ++c) out += std::u16string(1, c) + u"\n";
  return out + u"_\n你好\n工\n口口口口口口\n";
}

// The recognition model: every decoder step gives `label`; the line-id head gives `line`. The
// word parser reads a path up to its last label (taken as its end), so two steps give one
// token.
inline std::string textModel(int label, const std::vector<float>& single_head, int line = 0, int lines = 3) {
  seqinfer_test::OcrDecoderShape shape;
  shape.hidden = 8;
  shape.vocab = kVocab;
  shape.split = lines;
  shape.single_head = single_head;
  const int split_input = 4 + 26 * shape.blocks + 1;
  shape.weights = [=](int32_t input, std::vector<float>& v) {
    if (input == 1) {  // w_embedding, H x V, shared with the output projection
      for (size_t i = 0; i < v.size(); ++i) v[i] = int(i % size_t(kVocab)) == label ? 1.0f : 0.0f;
    } else if (input == 29) {  // the last layer norm's scale: the hidden state is its shift, all ones
      std::fill(v.begin(), v.end(), 0.0f);
    } else if (input == 30) {
      std::fill(v.begin(), v.end(), 1.0f);
    } else if (input == split_input) {  // H x lines
      for (size_t i = 0; i < v.size(); ++i) v[i] = int(i % size_t(lines)) == line ? 1.0f : 0.0f;
    }
  };
  const auto bytes = seqinfer_test::ocr_decoder_model(shape);
  return std::string(bytes.begin(), bytes.end());
}

// The code-to-word table: one code value, for word 0.
inline std::string onePair() {
  const int32_t count = 1, word = 0;
  const uint32_t value = 1;
  std::string out(reinterpret_cast<const char*>(&count), 4);
  out.append(reinterpret_cast<const char*>(&value), 4);
  out.append(reinterpret_cast<const char*>(&word), 4);
  return out;
}

struct TextPackage {
  int label = kTokenNiHao;
  int line = 0;
  // Single-head scores of the words 0..5.
  std::vector<float> single_head = {0.1f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f};
  std::map<std::string, std::string> detecter = {
      {"model_version", "7.1.2"}, {"beam", "2"},           {"max_decode_step", "2"},
      {"lp_alpha", "1.0"},        {"sos_id", "2"},         {"eos_id", "3"},
      {"decoder_head_num", "2"},  {"single_head_dim", "6"}, {"multi_head_dim", "34"},
      {"line_id_head_dim", "3"},  {"reco_type", "1"},      {"max_results_num", "5"},
      {"result_sort_mode", "2"}};
  bool text_model = true;
  bool spliter = true;
  bool graph = false;
  shapetest::ShapePackage shape;
  // A formula model whose every step gives the dictionary's token formula_label - 4.
  bool formula = false;
  int formula_label = 4 + 10;
  std::string extra_config;  // more sections
  std::vector<PackageEntry> extra_entries;

  std::string config() const {
    std::string text = "[DETECTER]\n";
    for (const auto& [k, v] : detecter) text += k + " = " + v + "\n";
    text += "[END]\n[WORDPARSER]\nid_to_word_dict = words\nid_to_word_dict_line_num = 6\n"
            "id_to_wubi_dict = codes\nid_to_wubi_dict_line_num = 30\nwubi_to_word_dict = pairs\n"
            "wubi_to_word_dict_line_num = 1\nbeg = 30\nsos_id = 2\neos_id = 3\n[END]\n";
    if (spliter)
      text += "[STROKESPLITER]\nmodel_name = spliter\nalign_model_output_dim = 4\nfirst_package_min_feats_len = 6\n"
              "thres = 0.9\n[END]\n[STROKEALIGNER]\nmean_strokes_eud_scale = 4\n[END]\n";
    if (graph) text += shape.config();
    if (formula)
      text += "[FORMULA_DETECTER]\ndict_name = formula_dict\ninfer_type = 1\nbeam = 2\nmax_decode_step = 3\n"
              "encoder_head_dim = 4\ndecoder_head_dim = 160\n[END]\n";
    return text + extra_config;
  }
  std::string bytes() const {
    std::vector<PackageEntry> entries = {{"config", config()},
                                         {"words", utf16Entry(kWords)},
                                         {"codes", utf16Entry(codeDictionary())},
                                         {"pairs", onePair()}};
    if (text_model) entries.push_back({"ocr_model", textModel(label, single_head, line)});
    if (spliter) entries.push_back({"stroke_spliter_model", passThroughSpliterModel(4)});
    if (spliter) entries.push_back({"spliter", passThroughSpliterModel(4)});
    if (graph) {
      entries.push_back({"shapes", shape.rebuild_info});
      if (shape.model)
        entries.push_back({"graph_model", shape.classifier.empty() ? fixedLabelModel(shape.label, shapetest::kVocab)
                                                                   : shape.classifier});
    }
    if (formula) {
      std::u16string dict;
      for (int i = 0; i < 148; ++i) {
        const std::string t = "t" + std::to_string(i) + "\n";
        dict += std::u16string(t.begin(), t.end());
      }
      entries.push_back({"formula_dict", utf16Entry(dict)});
      entries.push_back({"formula_model", fixedLabelModel(formula_label, 160)});
    }
    entries.insert(entries.end(), extra_entries.begin(), extra_entries.end());
    return writePackage(entries);
  }
};

// A stroke as the recogniser's point stream: x, y pairs and the stroke's end mark.
inline std::vector<unsigned short> strokeStream(const Stroke& s) {
  std::vector<unsigned short> out;
  for (const auto& p : s) out.insert(out.end(), {p.x, p.y});
  out.insert(out.end(), {0xFFFF, 0});
  return out;
}

}  // namespace ocrtest
