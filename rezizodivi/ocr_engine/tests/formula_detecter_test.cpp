// The formula recogniser on real models written for the test: the engine's own decoder made
// transparent (its last layer norm of scale 0 and shift 1, the shared embedding pointing at one
// label) so that every step gives a chosen token, with the features passed through a scale-1
// encoder.
#include "rezizodivi/ocr_engine/formula_detecter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "rezizodivi/ocr_engine/tests/transparent_model.h"

namespace {

using ocr_engine::FormulaDetecter;
using ocr_engine::PkgResourceParser;
using ocrtest::OcrLogCapture;

constexpr int kVocab = 160;
constexpr int kHidden = 8;  // the feature width, passed through by the encoder

std::string fixedLabelModel(int label) { return ocrtest::fixedLabelModel(label, kVocab, kHidden); }

// "t0" to "t147", with index 100 an empty line.
std::u16string dictionaryText() {
  std::u16string text;
  for (int i = 0; i < 148; ++i) {
    if (i != 100) {
      const std::string t = "  t" + std::to_string(i) + "\t";
      text += std::u16string(t.begin(), t.end());
    }
    text += u"\r\n";
  }
  return text;
}

struct FormulaPackage {
  int label = 4 + 85;
  bool model = true;
  std::string dict_tag = "formula_dict";
  std::map<std::string, std::string> keys = {
      {"dict_name", "formula_dict"}, {"infer_type", "1"},       {"beam", "2"},
      {"max_decode_step", "3"},      {"encoder_head_dim", "4"}, {"decoder_head_dim", "160"}};
  std::string bytes() const {
    std::string config = "[FORMULA_DETECTER]\n";
    for (const auto& [k, v] : keys) config += k + " = " + v + "\n";
    config += "[END]\n";
    std::vector<ocrtest::PackageEntry> entries = {
        {"config", config}, {dict_tag, ocrtest::utf16Entry(dictionaryText())}};
    if (model) entries.push_back({"formula_model", fixedLabelModel(label)});
    return ocrtest::writePackage(entries);
  }
};

struct Loaded {
  std::string bytes;
  PkgResourceParser package;
  FormulaDetecter detecter;
  int result = -1;
  explicit Loaded(const FormulaPackage& s) : bytes(s.bytes()) {
    if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 0)
      result = detecter.init(&package, "FORMULA_DETECTER");
  }
};

// Two segment steps and a pen-up step, 8 floats each.
std::vector<float> someFeatures() {
  return {0.5f, 0.2f,  -0.1f, 0.9f, 0.3f, 0.7f, 0.0f, 1.0f,  //
          0.1f, 0.4f,  0.8f,  0.6f, 0.2f, 0.7f, 0.0f, 1.0f,  //
          2.0f, -1.0f, 0.5f,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

std::u16string recognise(FormulaDetecter& d, int* result = nullptr) {
  d.accept_feats(someFeatures(), 2);
  d.accept_feats({0.3f, 0.3f, 0.3f, 0.1f, 0.2f, 0.5f, 0.0f, 1.0f}, 1);
  std::u16string text = u"=";
  const int r = d.forward(text);
  if (result) *result = r;
  return text;
}

TEST(FormulaDetecterTest, InitReadsItsSectionModelAndDictionary) {
  {
    OcrLogCapture log;
    Loaded ok{FormulaPackage{}};
    ASSERT_EQ(ok.result, 0);
    ASSERT_EQ(ok.detecter.dictionary().size(), 148u);
    EXPECT_EQ(ok.detecter.dictionary()[7], u"t7");  // trimmed
    EXPECT_EQ(ok.detecter.dictionary()[100], u"");  // an empty line is an entry
    EXPECT_EQ(ok.detecter.dictionary()[147], u"t147");
    EXPECT_TRUE(log.has("ConfigParser: has_conf:0 dict_name:formula_dict"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 lp_alpha:1.600000"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 sos_id:2"));
    // A second init replaces the first; the dictionary is not read twice.
    ASSERT_EQ(ok.detecter.init(&ok.package, "FORMULA_DETECTER"), 0);
    EXPECT_EQ(ok.detecter.dictionary().size(), 148u);
  }
  {
    // Without "infer_type" the model runs its first task.
    OcrLogCapture log;
    FormulaPackage s;
    s.keys.erase("infer_type");
    Loaded untagged(s);
    EXPECT_EQ(untagged.result, 0);
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 infer_type:1"));
  }
  const struct {
    const char* name;
    std::function<void(FormulaPackage&)> change;
    std::vector<std::string> lines;
  } cases[] = {
      {"no section",
       [](FormulaPackage& s) { s.keys.clear(); },
       {"[OCR][ERROR][formula_detecter.cpp:143]get config buff error"}},
      // The engine holds no beam or step count below 1.
      {"beam 0",
       [](FormulaPackage& s) { s.keys["beam"] = "0"; },
       {":151]graph infer create handle error"}},
      {"no steps",
       [](FormulaPackage& s) { s.keys["max_decode_step"] = "0"; },
       {":151]graph infer create handle error"}},
      // 2 x 600 million scores of 4 bytes would not fit the 32-bit allocator.
      {"oversized scores",
       [](FormulaPackage& s) { s.keys["decoder_head_dim"] = "600000000"; },
       {":175]ocr_malloc error"}},
      {"no model",
       [](FormulaPackage& s) { s.model = false; },
       {":151]graph infer create handle error"}},
      {"tag beyond the model",
       [](FormulaPackage& s) { s.keys["infer_type"] = "3"; },
       {":156]set tag error"}},
      {"no length penalty",
       [](FormulaPackage& s) { s.keys["lp_alpha"] = "0"; },
       {":163]decode init error"}},
      {"no dictionary",
       [](FormulaPackage& s) { s.dict_tag = "other"; },
       {":187]get formula_dict buff error", ":170]load_dict error"}},
  };
  for (const auto& c : cases) {
    OcrLogCapture log;
    FormulaPackage s;
    c.change(s);
    Loaded loaded(s);
    EXPECT_EQ(loaded.result, -1) << c.name;
    for (const auto& line : c.lines) EXPECT_TRUE(log.has(line)) << c.name << ": " << line;
  }
  // The encoder output is sized per input: a negative width sets up, and only the inputs fail.
  FormulaPackage negative;
  negative.keys["encoder_head_dim"] = "-4";
  Loaded loaded(negative);
  EXPECT_EQ(loaded.result, 0);
}

TEST(FormulaDetecterTest, TheBestPathIsRepairedAndWrittenAsDictionaryWords) {
  const struct {
    const char* name;
    int label;
    int steps;
    std::u16string text;
  } cases[] = {
      // Every 85 takes two groups.
      {"two-group tokens", 4 + 85, 3,
       u"=t85 t73 t74 t73 t74 t85 t73 t74 t73 t74 t85 t73 t74 t73 t74"},
      {"plain tokens", 4 + 7, 2, u"=t7 t7"},
      // Tokens outside the dictionary give no text but keep their separators.
      {"outside the dictionary", 4 + 150, 3, u"=  "},
      {"the empty entry", 4 + 100, 2, u"= "},
      // End labels are entries without text like any other: the search ends at its second step,
      // whose hypotheses all end, so the best path holds two of them and one blank separates them.
      {"the end label at once", 3, 3, u"= "},
      {"the end label in a one-step search", 3, 1, u"="},
      // The model's own ids below 4 are no dictionary entries.
      {"the start label", 2, 2, u"= "},
  };
  for (const auto& c : cases) {
    FormulaPackage s;
    s.label = c.label;
    s.keys["max_decode_step"] = std::to_string(c.steps);
    Loaded loaded(s);
    ASSERT_EQ(loaded.result, 0) << c.name;
    int result = -1;
    EXPECT_EQ(recognise(loaded.detecter, &result), c.text) << c.name;
    EXPECT_EQ(result, 0) << c.name;
    // Recognised again without a reset, it decodes from the first step once more.
    std::u16string again = u"=";
    EXPECT_EQ(loaded.detecter.forward(again), 0) << c.name;
    EXPECT_EQ(again, c.text) << c.name << " again";
    // After a reset the same drawing gives the same text again.
    EXPECT_EQ(loaded.detecter.reset(), 0);
    EXPECT_EQ(recognise(loaded.detecter), c.text) << c.name << " after reset";
  }
}

TEST(FormulaDetecterTest, TheEncoderOutputHasItsSizeAndTooLittleRoomIsRefused) {
  Loaded loaded{FormulaPackage{}};
  ASSERT_EQ(loaded.result, 0);
  std::vector<float> feats = someFeatures();
  // The scale-1 encoder hands the features back: 3 steps of 8 into 2 x 4 floats each.
  std::vector<float> encoded(25, -7.0f);
  ASSERT_EQ(loaded.detecter.infer_forward(feats.data(), 3, 8, encoded.data(), 24), 0);
  for (size_t i = 0; i < feats.size(); ++i) EXPECT_FLOAT_EQ(encoded[i], feats[i]) << i;
  EXPECT_EQ(encoded[24], -7.0f);
  {
    OcrLogCapture log;
    EXPECT_EQ(loaded.detecter.infer_forward(feats.data(), 3, 8, encoded.data(), 23), -1);
    EXPECT_TRUE(log.has(":213]ocr encoder error"));
  }

  // An encoder width below the model's leaves too little room: forward is refused, not overrun.
  FormulaPackage narrow;
  narrow.keys["encoder_head_dim"] = "3";
  Loaded small(narrow);
  ASSERT_EQ(small.result, 0);
  OcrLogCapture log;
  int result = 0;
  EXPECT_EQ(recognise(small.detecter, &result), u"=");
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(log.has(":213]ocr encoder error"));
  EXPECT_TRUE(log.has(":310]infer_forward error"));

  // Without features there is nothing to encode.
  log.clear();
  EXPECT_EQ(small.detecter.reset(), 0);
  std::u16string text;
  EXPECT_EQ(loaded.detecter.reset(), 0);
  EXPECT_EQ(loaded.detecter.forward(text), -1);
  EXPECT_TRUE(log.has(":310]infer_forward error"));
  // After clear the recogniser refuses rather than reaching a released model.
  loaded.detecter.clear();
  loaded.detecter.accept_feats(someFeatures(), 3);
  EXPECT_EQ(loaded.detecter.forward(text), -1);
}

}  // namespace
