// The inference wrapper on real models written for the test: a handwriting model (graph type 6,
// the engine's own decoder) and a plain scaling model with named input and output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "seqinfer/tests/decoder_models.h"

namespace {

using ocr_engine::OcrInfer;
using ocr_engine::PkgResourceParser;
using ocrtest::OcrLogCapture;

// The string is only a byte container here. Building it from iterators keeps its length, so zero
// bytes inside the model survive.
std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The sizes used by the first test rest on this shape: hidden 8 matches the 8 values of each
// feature step, and vocab 6 is the number of probabilities in each decoded row.
std::string handwritingModel() {
  seqinfer_test::OcrDecoderShape shape;
  shape.hidden = 8;
  shape.vocab = 6;
  return bytesOf(seqinfer_test::ocr_decoder_model(shape));
}

// "feat" [1, 2] -> scale 3 -> "scaled".
std::string scalingModel(const std::string& input_name = "feat") {
  seqinfer_test::ModelWriter w;
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor(input_name, {1, 2}, 1, 0);
  const int y = w.add_tensor("scaled", {1, 2}, 1, 1);
  w.add_operator("triple", "scale", {x}, {y}, 0, {seqinfer_test::AttrSpec::Float("scalar", 3.0f)});
  w.set_inputs({x});
  w.set_outputs({y});
  return bytesOf(w.build());
}

// The parser is set up on a pointer into bytes, so bytes is declared first: it is filled before
// the constructor body runs and destroyed after the parser.
struct Package {
  std::string bytes;
  PkgResourceParser parser;
  explicit Package(const std::vector<ocrtest::PackageEntry>& entries) : bytes(ocrtest::writePackage(entries)) {
    // A constructor cannot use ASSERT, which returns from the function, so a bad package is
    // reported here and the test carries on.
    EXPECT_EQ(parser.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 0);
  }
};

TEST(OcrInferTest, AHandwritingModelEncodesAndDecodesIntoBuffersOfTheirSize) {
  Package pkg({{"ocr_model", handwritingModel()}});
  OcrLogCapture capture;
  OcrInfer infer;
  std::string tag = "ocr_model";
  ASSERT_EQ(infer.init(&pkg.parser, tag, 2, 5), 0);
  EXPECT_TRUE(infer.loaded());
  EXPECT_TRUE(infer.created());

  std::vector<float> feats(3 * 8);
  for (size_t i = 0; i < feats.size(); ++i) feats[i] = 0.1f * float(i % 7) - 0.2f;
  // One float more than the 3 * 8 = 24 needed, filled with -9 to show any write past the end.
  std::vector<float> encoded(25, -9.0f);
  // The last argument is the room in floats, and it is checked before anything is copied out.
  EXPECT_EQ(infer.ocr_encoder(feats.data(), 3, 8, encoded.data(), 23), -1) << "24 floats do not fit 23";
  EXPECT_TRUE(capture.has("kesto runtime error"));
  EXPECT_TRUE(capture.has(":224]kesto forward encoder error"));
  EXPECT_EQ(encoded[0], -9.0f) << "nothing written";
  ASSERT_EQ(infer.ocr_encoder(feats.data(), 3, 8, encoded.data(), 24), 0);
  // The encoder of this test model passes its input through, so the output can be compared
  // directly with the features.
  for (size_t i = 0; i < feats.size(); ++i) EXPECT_FLOAT_EQ(encoded[i], feats[i]) << i;
  EXPECT_EQ(encoded[24], -9.0f);

  // Null states stand for the start of a sequence; the first decode call then fills out_states
  // with the states to continue from.
  void* in_states[2] = {nullptr, nullptr};
  void* out_states[2] = {nullptr, nullptr};
  const int start[2] = {1, 1};
  std::vector<float> probs(12, -9.0f);
  ASSERT_EQ(infer.ocr_decode(in_states, start, out_states, probs.data(), 1, 6), 0);
  // One row of 6 probabilities must sum to 1, and the second half of the buffer must stay
  // untouched.
  EXPECT_NEAR(std::accumulate(probs.begin(), probs.begin() + 6, 0.0), 1.0, 1e-4);
  EXPECT_EQ(probs[6], -9.0f);
  ASSERT_NE(out_states[0], nullptr);

  capture.clear();
  // Both rows continue from the one state produced above. The pointer is copied into in_states
  // first, because the next calls write to out_states again.
  in_states[0] = in_states[1] = out_states[0];
  // Two rows of 6 need 12 floats, so 11 is refused as a whole and not filled as far as it goes.
  EXPECT_EQ(infer.ocr_decode(in_states, start, out_states, probs.data(), 2, 11), -1) << "12 floats";
  EXPECT_TRUE(capture.has(":234]kesto forward decoder error"));
  EXPECT_EQ(probs[6], -9.0f);
  // The same input states are passed again, so this also shows that the refused call left them
  // usable.
  ASSERT_EQ(infer.ocr_decode(in_states, start, out_states, probs.data(), 2, 12), 0) << "the size was the refusal";
  EXPECT_NEAR(std::accumulate(probs.begin() + 6, probs.end(), 0.0), 1.0, 1e-4);

  capture.clear();
  EXPECT_EQ(infer.set_tag(2), -1);
  EXPECT_TRUE(capture.has(":256]set tag error"));
  EXPECT_EQ(infer.set_tag(1), 0);
  EXPECT_EQ(infer.reset(), 0);

  // clear() drops both the loaded model and the created instance, and the same object can be
  // initialised again afterwards, as the file form below does.
  EXPECT_EQ(infer.clear(), 0);
  EXPECT_FALSE(infer.loaded());
  EXPECT_FALSE(infer.created());
  EXPECT_EQ(infer.clear(), 0) << "twice is harmless";
  capture.clear();
  EXPECT_EQ(infer.set_tag(0), -1) << "a cleared wrapper reaches the engine with no instance";
  EXPECT_TRUE(capture.has("kesto runtime error"));

  // The same model from an open file.
  const std::string path = testing::TempDir() + "ocr_infer_model.bin";
  ASSERT_TRUE(ocrtest::writeFile(path, handwritingModel()));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(infer.init(file, 1, 2), 0);
  // The caller keeps ownership of the file and closes it. The instance is still there once the
  // file is closed and removed.
  std::fclose(file);
  std::remove(path.c_str());
  EXPECT_TRUE(infer.created());
}

TEST(OcrInferTest, LoadingFailuresLeaveNothingButWhatClearReleases) {
  Package pkg({{"config", "[X]\nk=1\n[END]\n"}, {"bad_model", "not a model"}, {"plain", scalingModel()}});
  OcrLogCapture capture;
  std::string absent = "ocr_model";
  struct Case {
    std::string name;
    std::function<int(OcrInfer&)> init;
    std::string line;
  };
  // The four rows go through three ways of initialising, and the number in the log prefix tells
  // which one refused. A null parser ends in the same line as a missing entry.
  const std::vector<Case> cases = {
      {"plain form", [&](OcrInfer& o) { return o.init(&pkg.parser, absent); }, ":35]model entry ocr_model not found"},
      {"named form", [&](OcrInfer& o) { return o.init_v2(&pkg.parser, absent, 1, 1); }, ":56]load model ocr_model error"},
      {"handwriting form", [&](OcrInfer& o) { return o.init(&pkg.parser, absent, 2, 5); },
       ":95]load model ocr_model error"},
      {"no parser", [&](OcrInfer& o) { return o.init(nullptr, absent, 2, 5); }, ":95]load model ocr_model error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two rows expect the same text, so a line kept from an earlier row could make a later one
    // pass wrongly.
    capture.clear();
    OcrInfer o;
    EXPECT_EQ(c.init(o), -1);
    EXPECT_TRUE(capture.has(c.line));
    EXPECT_FALSE(o.loaded());
    EXPECT_FALSE(o.created());
  }
  capture.clear();
  OcrInfer o;
  // Here the entry is found but its bytes are no model, so the failure comes from the inference
  // engine and loaded() stays false.
  std::string bad = "bad_model";
  EXPECT_EQ(o.init(&pkg.parser, bad, 2, 5), -1);
  EXPECT_TRUE(capture.has("kesto runtime error"));
  EXPECT_FALSE(o.loaded());

  // A model that loads but refuses the handwriting limits is kept for clear().
  capture.clear();
  std::string plain = "plain";
  // The return value alone does not tell whether something is held: after this -1 the model is
  // still loaded, so the owner has to call clear().
  EXPECT_EQ(o.init(&pkg.parser, plain, 2, 5), -1);
  EXPECT_TRUE(o.loaded());
  EXPECT_FALSE(o.created());
  EXPECT_EQ(o.clear(), 0);
  EXPECT_FALSE(o.loaded());
  // With no instance left, each of these calls returns -1 and logs a line of its own.
  EXPECT_EQ(o.reset(), -1);
  EXPECT_TRUE(capture.has(":167]kesto clear state error"));
  EXPECT_EQ(o.ocr_stream_store_state(), -1);
  EXPECT_TRUE(capture.has(":339]kesto_store_state error"));
  EXPECT_EQ(o.ocr_stream_load_state(), -1);
  EXPECT_TRUE(capture.has(":347]kesto_load_state error"));
  // The result is true when there is no error, the opposite of what the name may suggest.
  EXPECT_TRUE(OcrInfer::check_kesto_errors(zur_eredi::KESTO_SUCCESS));
  EXPECT_FALSE(OcrInfer::check_kesto_errors(zur_eredi::KESTO_FAILURE));
}

TEST(OcrInferTest, StreamingNamesItsInputsAndOutputsAndRefusesWhatDoesNotFit) {
  // The limit is 49 bytes, so 50 is the shortest name that must be refused.
  const std::string long_name(50, 'n');
  Package pkg({{"stream", scalingModel()}, {"long", scalingModel(long_name)}});
  OcrLogCapture capture;
  OcrInfer infer;
  std::string tag = "stream";
  ASSERT_EQ(infer.init_v2(&pkg.parser, tag, 1, 1), 0);

  std::vector<float> in = {1.5f, -2.0f};
  std::vector<float> out(3, -9.0f);
  std::vector<float*> inputs = {in.data()};
  // input_dims holds the number of dimensions of each input and input_values the dimensions
  // themselves, so 2 and {1, 2} describe one tensor of shape [1, 2]. The outputs are described in
  // the same way.
  std::vector<int> input_dims = {2};
  std::vector<int> input_values = {1, 2};
  int output_num = 0;
  std::vector<float*> outputs = {out.data()};
  // The three old entries must be gone afterwards, which shows that the vector is replaced and not
  // extended.
  std::vector<int> output_dims = {7, 7, 7};
  std::vector<int> output_values;
  ASSERT_EQ(infer.ocr_stream_classify(0, 1, inputs, input_dims, input_values, output_num, outputs, output_dims,
                                      output_values, {2}),
            0);
  EXPECT_EQ(output_num, 1);
  EXPECT_EQ(output_dims, std::vector<int>({2}));
  EXPECT_EQ(output_values, std::vector<int>({1, 2}));
  // The model multiplies by 3: 1.5 becomes 4.5 and -2 becomes -6. The third float lies past the
  // capacity of 2 and keeps its mark.
  EXPECT_FLOAT_EQ(out[0], 4.5f);
  EXPECT_FLOAT_EQ(out[1], -6.0f);
  EXPECT_EQ(out[2], -9.0f);

  struct Refusal {
    std::string name;
    int input_num;
    long capacity;
    std::string line;
  };
  // The first two rows fail while the input names are fetched, before the model can run. In the
  // last one the output has two floats but room for one, so the refusal comes only when the result
  // is read.
  const std::vector<Refusal> refusals = {
      {"more inputs than name buffers", 2, 2, ":267]kesto_get_input_keys error"},
      {"no input", 0, 2, ":267]kesto_get_input_keys error"},
      {"an output larger than its buffer", 1, 1, ":330]kesto_get_output_data error"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    capture.clear();
    // The marks are set again for each row, since the successful call above has already written to
    // this buffer.
    out.assign(3, -9.0f);
    EXPECT_EQ(infer.ocr_stream_classify(0, r.input_num, inputs, input_dims, input_values, output_num, outputs,
                                        output_dims, output_values, {r.capacity}),
              -1);
    EXPECT_TRUE(capture.has(r.line));
    EXPECT_EQ(out[0], -9.0f);
  }

  std::vector<float> simple(2);
  // This form takes no capacity for its output, so the caller must provide room for the whole
  // result, here two floats.
  EXPECT_EQ(infer.ocr_classify(in.data(), 1, 2, simple.data()), 0);
  EXPECT_FLOAT_EQ(simple[1], -6.0f);

  capture.clear();
  OcrInfer named;
  std::string long_tag = "long";
  // The name is checked during initialisation, so a name that is too long shows up here and not at
  // the first classify call.
  EXPECT_EQ(named.init_v2(&pkg.parser, long_tag, 1, 1), -1) << "a 50-byte name does not fit its buffer";
  EXPECT_TRUE(capture.has("is longer than 49 bytes"));
}

}  // namespace
