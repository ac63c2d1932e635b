// The handwriting decoder and its kernels: the layer-normalised LSTM step,
// the scaled embedding lookup and the gated feed-forward module; then a
// tiny self-made handwriting model (image_conv, image_pool, transpose and
// reshape, then the decoder) through the function interface: greedy
// decoding of the reference's tokens, a beam of three with parents, the
// split scores, clearing, and the refusals of set-up and steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "model_writer.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/graph/rpc_graph.h"
#include "seqinfer/kernels/feed_forward.h"
#include "seqinfer/kernels/recurrent.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::Array;
using mobile::Buffer;
using mobile::KestoDataType;
using mobile::KestoQuantizationType;
using mobile::make_matrix;
using mobile::make_vector;
using mobile::Shape;
using mobile::Tensor;

Array<1, const float> vec_of(const std::vector<float>& v) {
  return make_vector(v.data(), static_cast<int32_t>(v.size()));
}

// Rows of n = 3 take the library functions only, n = 4 the four-lane
// approximations only, n = 5 and 9 both.
TEST(LstmWithLayerNormUnitTest, MatchesTheReference) {
  for (const auto& c : layer_cases("lstm_layer_norm")) {
    const int32_t n = c.i("n"), rows = c.i("rows");
    auto gates = c.f("gates"), cell = c.f("cell");
    std::vector<float> h(rows * n, -9);
    std::vector<std::vector<float>> v;
    for (const char* k : {"wi", "si", "bi", "wf", "sf", "bf", "sc", "bc", "wo", "so", "bo", "sm",
                          "bm"})
      v.push_back(c.f(k));
    mobile::kesto_lstm_with_layer_norm_unit(
        make_matrix(gates.data(), rows, 4 * n), make_matrix(cell.data(), rows, n), vec_of(v[0]),
        vec_of(v[1]), vec_of(v[2]), vec_of(v[3]), vec_of(v[4]), vec_of(v[5]), vec_of(v[6]),
        vec_of(v[7]), vec_of(v[8]), vec_of(v[9]), vec_of(v[10]), vec_of(v[11]), vec_of(v[12]),
        make_matrix(h.data(), rows, n), static_cast<float>(c.d("epsilon")), rows);
    const auto check = [&](const std::vector<float>& got, const char* key) {
      const auto& want = c.a.at(key);
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 2e-5) << c.name << " " << key << k;
    };
    check(gates, "gates_out");
    check(cell, "cell_out");
    check(h, "h");
  }
  // No rows: nothing is touched.
  std::vector<float> g(8, 3), cell(2, 4), h(2, 5), z(2, 0);
  mobile::kesto_lstm_with_layer_norm_unit(
      make_matrix(g.data(), 1, 8), make_matrix(cell.data(), 1, 2), vec_of(z), vec_of(z), vec_of(z),
      vec_of(z), vec_of(z), vec_of(z), vec_of(z), vec_of(z), vec_of(z), vec_of(z), vec_of(z),
      vec_of(z), vec_of(z), make_matrix(h.data(), 1, 2), 1e-6f, 0);
  EXPECT_EQ(g, std::vector<float>(8, 3));
  EXPECT_EQ(cell, std::vector<float>(2, 4));
  EXPECT_EQ(h, std::vector<float>(2, 5));
}

// A table of `rows` ids of `cols` values in the re-laid layout.
Tensor float_table(std::vector<float>& v, int32_t rows, int32_t cols) {
  return Tensor(std::make_shared<Buffer>(v.data(), 4 * v.size()), Shape{rows, cols},
                KestoDataType::FLOAT32);
}

TEST(EmbeddingV2Test, FloatAndInt8TablesScaledOnce) {
  std::vector<float> v = {0, 1, 2, 10, 11, 12, 20, 21, 22};
  Tensor table = float_table(v, 3, 3);
  const int32_t ids[] = {2, 0};
  std::vector<float> out(6, -1);
  const auto run = [&](const Tensor& t, float scale,
                       std::initializer_list<KestoQuantizationType> q) {
    return mobile::kesto_embedding_v2(make_matrix(ids, 1, 2), &t, scale, 2,
                                      make_matrix(out.data(), 2, 3), q);
  };
  ASSERT_TRUE(run(table, 1.0000005f, {KestoQuantizationType::KESTO_COL}));
  EXPECT_EQ(out, (std::vector<float>{20, 21, 22, 0, 1, 2}));  // within 1e-6 of 1: unscaled
  ASSERT_TRUE(run(table, 2.0f, {KestoQuantizationType::KESTO_COL}));
  EXPECT_EQ(out, (std::vector<float>{40, 42, 44, 0, 2, 4}));
  // INT8: 3 x 3 values, then one scale per id at the next multiple of 4.
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  for (float s : {0.5f, 1.0f, 2.0f}) {
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    bytes.insert(bytes.end(), p, p + 4);
  }
  Tensor q8(std::make_shared<Buffer>(bytes.data(), bytes.size()), Shape{3, 3}, KestoDataType::INT8,
            KestoQuantizationType::KESTO_COL);
  ASSERT_TRUE(run(q8, 1.0f, {KestoQuantizationType::KESTO_COL}));
  EXPECT_EQ(out, (std::vector<float>{14, 16, 18, 0.5f, 1, 1.5f}));
  ReportCapture log;
  q8._quantization_type = KestoQuantizationType::KESTO_ROW;
  EXPECT_FALSE(run(q8, 1.0f,
                   {KestoQuantizationType::KESTO_COL, KestoQuantizationType::NO_QUANTIZATION_TYPE}));
  EXPECT_TRUE(log.contains("quan_type == KestoQuantizationType::KESTO_COL || quan_type == "
                           "KestoQuantizationType::NO_QUANTIZATION_TYPE was not true."));
  EXPECT_FALSE(run(q8, 1.0f, {KestoQuantizationType::KESTO_COL}));
  EXPECT_TRUE(log.contains("quan_type == KestoQuantizationType::KESTO_COL was not true."));
  Tensor other(std::make_shared<Buffer>(v.data(), 36), Shape{3, 3}, KestoDataType::COMPLEX64);
  EXPECT_FALSE(run(other, 1.0f, {KestoQuantizationType::KESTO_COL}));
  EXPECT_TRUE(log.contains("false was not true."));
  // An id outside the table stops the lookup; the rows before it stay.
  const int32_t bad[] = {1, 3};
  out.assign(6, -1);
  EXPECT_FALSE(mobile::kesto_embedding_v2(make_matrix(bad, 1, 2), &table, 2.0f, 2,
                                          make_matrix(out.data(), 2, 3),
                                          {KestoQuantizationType::KESTO_COL}));
  EXPECT_TRUE(log.contains("index < weight.size(0) was not true."));
  EXPECT_EQ(out, (std::vector<float>{10, 11, 12, -1, -1, -1}));
  const int32_t negative[] = {-1};
  EXPECT_FALSE(mobile::kesto_embedding_v2(make_matrix(negative, 1, 1), &table, 1.0f, 1,
                                          make_matrix(out.data(), 1, 3),
                                          {KestoQuantizationType::KESTO_COL}));
  EXPECT_TRUE(log.contains("index >= 0 was not true."));
}

// out = (t1 ⊙ sigmoid(gate)) · w2ᵀ + b2 with t1 = x·wᵀ + b and the gate t1
// (swish) or x·vᵀ + bv (gated linear unit).
TEST(FeedForwardTest, SwishAndGatedLinearUnit) {
  std::vector<float> x = {0.5f, -1.0f, 2.0f, 0.25f};  // 2 x 2
  std::vector<float> w = {1, 0, 0, 1, 1, 1};           // 3 x 2, re-laid
  std::vector<float> v = {0.5f, 0, 0, -1, 2, 0};
  std::vector<float> w2 = {1, -1, 0.5f, 0, 2, 1};  // 2 x 3
  std::vector<float> b = {0.1f, 0.2f, 0.3f}, bv = {0, 0.5f, -0.5f}, b2 = {1, -1};
  Tensor tw = float_table(w, 3, 2), tv = float_table(v, 3, 2), tw2 = float_table(w2, 2, 3);
  auto ctx = std::make_unique<mobile::GemmContext>();
  const auto sig = [](double a) { return 1 / (1 + std::exp(-a)); };
  for (bool glu : {false, true}) {
    std::vector<float> t1(6), t2(6), out(4);
    ASSERT_TRUE(mobile::kesto_ff_hidden(make_matrix<const float>(x.data(), 2, 2), &tw, &tv, &tw2,
                                        vec_of(b), vec_of(bv), vec_of(b2),
                                        make_matrix(t1.data(), 2, 3), make_matrix(t2.data(), 2, 3),
                                        make_matrix(out.data(), 2, 2), ctx, glu));
    for (int r = 0; r < 2; ++r)
      for (int o = 0; o < 2; ++o) {
        double want = b2[o];
        for (int k = 0; k < 3; ++k) {
          const double lin = x[2 * r] * w[2 * k] + x[2 * r + 1] * w[2 * k + 1] + b[k];
          const double gate = glu ? x[2 * r] * v[2 * k] + x[2 * r + 1] * v[2 * k + 1] + bv[k] : lin;
          want += lin * sig(gate) * w2[3 * o + k];
        }
        EXPECT_NEAR(out[2 * r + o], want, 1e-5) << glu << " " << r << "," << o;
      }
  }
}

// The tiny model of the reference file: x [6, 8] -> reshape (1, 1, 6, 8)
// -> image_conv 3×3, 4 maps, relu -> image_pool max 2×2 -> transpose
// (0, 3, 1, 2) -> reshape [4, 12] = the encoder output -> ocr_decoder.
struct OcrOptions {
  std::vector<AttrSpec> decoder_attrs = {AttrSpec::Int("num_blocks", 2),
                                         AttrSpec::Int("num_heads", 2), AttrSpec::Int("is_glu", 0),
                                         AttrSpec::Int("is_split_line", 1)};
  int drop_inputs = 0;    // inputs left out at the end
  int split_outputs = 2;  // decoder outputs
  uint8_t activation = 0;
  // Replaces decoder input i (1-based) by a float tensor of these dims:
  // of these values, or of the case's own followed by fives when there are
  // none and the dims hold more, or else of tenths.
  int replaced = 0;
  std::vector<int32_t> replaced_dims;
  std::vector<float> replaced_values;
  bool extended = false;
  std::vector<AttrSpec> model_attrs;
};

std::vector<uint8_t> ocr_model(const NamedCase& c, const OcrOptions& o = {}) {
  ModelWriter w;
  const int inputs = c.i("inputs");
  w.add_inline_buffer(float_bytes(c.f("conv_w")));
  w.add_inline_buffer(float_bytes(c.f("conv_b")));
  for (int i = 1; i <= inputs; ++i) {
    auto v = c.f("in" + std::to_string(i));
    if (i == o.replaced) {
      int64_t n = 1;
      for (int32_t d : o.replaced_dims) n *= d;
      if (!o.replaced_values.empty())
        v = o.replaced_values;
      else if (o.extended)
        v.resize(n, 5.0f);
      else
        v.assign(n, 0.1f);
    }
    w.add_inline_buffer(float_bytes(v));
  }
  const int kept = inputs + 2;
  for (int i = 0; i < 8; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {6, 8}, 1, kept);
  const int x4 = w.add_tensor("x4", {1, 1, 6, 8}, 1, kept + 1);
  const int conv = w.add_tensor("conv", {1, 4, 6, 8}, 1, kept + 2);
  const int pool = w.add_tensor("pool", {1, 4, 3, 4}, 1, kept + 3);
  const int cols = w.add_tensor("cols", {1, 4, 4, 3}, 1, kept + 4);
  const int enc = w.add_tensor("enc", {4, 12}, 1, kept + 5);
  const int probs = w.add_tensor("probs", {1, 9}, 1, kept + 6);
  const int split = w.add_tensor("split", {1, 3}, 1, kept + 7);
  const int cw = w.add_tensor("conv_w", {4, 9}, 1, 0);
  const int cb = w.add_tensor("conv_b", {4}, 1, 1);
  std::vector<int32_t> dec = {enc};
  for (int i = 1; i <= inputs - o.drop_inputs; ++i)
    dec.push_back(w.add_tensor("in" + std::to_string(i),
                               i == o.replaced ? o.replaced_dims
                                               : c.ints("in" + std::to_string(i) + "_dims"),
                               1, i + 1));
  w.add_operator("to_image", "reshape", {x}, {x4}, 0, {AttrSpec::Ints("dims", {1, 1, 6, 8})});
  w.add_operator("conv", "image_conv", {x4, cw, cb}, {conv}, 2,
                 {AttrSpec::Int("output_maps", 4), AttrSpec::Int("filter_height", 3),
                  AttrSpec::Int("filter_width", 3), AttrSpec::Int("padding_height", 1),
                  AttrSpec::Int("padding_width", 1)});
  w.add_operator("pool", "image_pool", {conv}, {pool}, 0,
                 {AttrSpec::Int("win_height", 2), AttrSpec::Int("win_width", 2),
                  AttrSpec::Int("stride_height", 2), AttrSpec::Int("stride_width", 2),
                  AttrSpec::Str("pool_type", "maxPooling")});
  w.add_operator("columns", "transpose", {pool}, {cols}, 0,
                 {AttrSpec::Ints("transpose", {0, 3, 1, 2})});
  w.add_operator("frames", "reshape", {cols}, {enc}, 0, {AttrSpec::Ints("dims", {4, 12})});
  std::vector<int32_t> outs = {probs, split};
  outs.resize(o.split_outputs);
  w.add_operator("decoder", "ocr_decoder", dec, outs, o.activation, o.decoder_attrs);
  for (const auto& a : o.model_attrs) w.add_model_attribute(a);
  w.set_inputs({x});
  w.set_outputs({enc});
  return w.build();
}

struct Ocr : KestoInstance {
  explicit Ocr(const std::vector<uint8_t>& bytes, int32_t beam = 3, int32_t steps = 8) {
    load(bytes);
    EXPECT_EQ(kesto_ocr_set_max_beam_size(model, beam), KESTO_SUCCESS);
    EXPECT_EQ(kesto_ocr_set_max_step(model, steps), KESTO_SUCCESS);
    kesto_create(model, &handle);
  }
  mobile::RpcGraph& graph() const { return *static_cast<mobile::RpcGraph*>(handle); }
};

void expect_rows_near(const float* got, const std::vector<double>& want, size_t offset, size_t n,
                      const std::string& what) {
  for (size_t k = 0; k < n; ++k)
    EXPECT_NEAR(got[k], want[offset + k], 2e-5) << what << " " << k;
}

TEST(OcrDecoderOpTest, GreedyBeamOfOneDecodesTheReference) {
  const auto c = layer_case("ocr_model", "tiny");
  ReportCapture log;
  Ocr ocr(ocr_model(c));
  ASSERT_NE(ocr.handle, nullptr) << log.all();
  ASSERT_EQ(kesto_ocr_set_tag(ocr.handle, 1), KESTO_SUCCESS);
  const auto feats = c.f("feats");
  std::vector<float> enc(48);
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 6, 8, enc.data()), KESTO_SUCCESS)
      << log.all();
  expect_all_near(enc, c.a.at("enc"), "encoder");
  const auto greedy = c.ints("greedy");
  std::vector<float> probs(9), split(3);
  float* outs[] = {probs.data(), split.data()};
  void* in_ref = nullptr;
  void* out_ref = nullptr;
  int32_t label = 0;
  for (size_t s = 0; s < greedy.size(); ++s) {
    ASSERT_EQ(kesto_ocr_decode_v2(ocr.handle, &in_ref, &label, &out_ref, 2, outs, 1),
              KESTO_SUCCESS)
        << s << log.all();
    expect_rows_near(probs.data(), c.a.at("greedy_probs"), 9 * s, 9, "probs " + std::to_string(s));
    expect_rows_near(split.data(), c.a.at("greedy_split"), 3 * s, 3, "split " + std::to_string(s));
    label = static_cast<int32_t>(std::max_element(probs.begin(), probs.end()) - probs.begin());
    EXPECT_EQ(label, greedy[s]) << s;
    in_ref = out_ref;
  }
  // Clearing starts the next sample at step 0 on the cached encoder output.
  ASSERT_EQ(kesto_clear_state(ocr.handle), KESTO_SUCCESS);
  EXPECT_EQ(ocr.graph()._step, 0);
  label = 0;
  ASSERT_EQ(kesto_ocr_decode(ocr.handle, &in_ref, &label, &out_ref, probs.data(), 1),
            KESTO_SUCCESS);
  expect_rows_near(probs.data(), c.a.at("greedy_probs"), 0, 9, "after clearing");
}

TEST(OcrDecoderOpTest, BeamOfThreeFollowsItsParents) {
  const auto c = layer_case("ocr_model", "tiny");
  ReportCapture log;
  Ocr ocr(ocr_model(c));
  ASSERT_NE(ocr.handle, nullptr) << log.all();
  ASSERT_EQ(kesto_ocr_set_tag(ocr.handle, 0), KESTO_SUCCESS);
  const auto feats = c.f("feats");
  std::vector<float> enc(48);
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 6, 8, enc.data()), KESTO_SUCCESS);
  const auto labels = c.ints("beam_labels");    // 4 steps of 3
  const auto parents = c.ints("beam_parents");  // steps 1 to 3
  std::vector<void*> refs(3, nullptr), chosen(3, nullptr);
  std::vector<float> probs(27);
  for (int s = 0; s < 4; ++s) {
    if (s > 0)
      for (int j = 0; j < 3; ++j) chosen[j] = refs[parents[3 * (s - 1) + j]];
    ASSERT_EQ(kesto_ocr_decode(ocr.handle, chosen.data(), labels.data() + 3 * s, refs.data(),
                               probs.data(), 3),
              KESTO_SUCCESS)
        << s << log.all();
    expect_rows_near(probs.data(), c.a.at("beam_probs"), 27 * s, 27, "beam " + std::to_string(s));
    if (s == 0) {
      // The same token in every hypothesis gives the same rows.
      for (int k = 0; k < 9; ++k) EXPECT_EQ(probs[k], probs[18 + k]);
    }
  }
}

TEST(OcrDecoderOpTest, LabelsOutsideTheTablesFailTheStep) {
  const auto c = layer_case("ocr_model", "tiny");
  ReportCapture log;
  Ocr ocr(ocr_model(c));
  ASSERT_NE(ocr.handle, nullptr);
  const auto feats = c.f("feats");
  std::vector<float> enc(48), probs(9);
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 6, 8, enc.data()), KESTO_SUCCESS);
  void* in_ref = nullptr;
  void* out_ref = nullptr;
  for (const auto& [label, report] :
       {std::pair{9, "index < weight.size(0) was not true."}, std::pair{-1, "index >= 0"}}) {
    EXPECT_EQ(kesto_ocr_decode(ocr.handle, &in_ref, &label, &out_ref, probs.data(), 1),
              KESTO_FAILURE);
    EXPECT_TRUE(log.contains(report)) << log.all();
    EXPECT_EQ(ocr.graph()._step, 0);
  }
  // The refused steps changed nothing: a valid one is step 0 again.
  const int32_t start = 0;
  ASSERT_EQ(kesto_ocr_set_tag(ocr.handle, 1), KESTO_SUCCESS);
  ASSERT_EQ(kesto_ocr_decode(ocr.handle, &in_ref, &start, &out_ref, probs.data(), 1),
            KESTO_SUCCESS);
  expect_rows_near(probs.data(), c.a.at("greedy_probs"), 0, 9, "after refusals");
}

TEST(OcrDecoderOpTest, RefusedModels) {
  const auto c = layer_case("ocr_model", "tiny");
  const auto attrs = [](int blocks, int heads, bool glu_attr, int glu, bool split) {
    std::vector<AttrSpec> a = {AttrSpec::Int("num_blocks", blocks),
                               AttrSpec::Int("num_heads", heads)};
    if (glu_attr) a.push_back(AttrSpec::Int("is_glu", glu));
    if (split) a.push_back(AttrSpec::Int("is_split_line", 1));
    return a;
  };
  OcrOptions no_glu, glu_one, no_heads, no_split, one_output, short_inputs, activ, wide_qkv,
      short_bias;
  no_glu.decoder_attrs = attrs(2, 2, false, 0, true);
  glu_one.decoder_attrs = attrs(2, 2, true, 1, true);
  no_heads.decoder_attrs = attrs(2, 0, true, 0, true);
  no_split.decoder_attrs = attrs(2, 2, true, 0, false);  // two outputs, no split line
  one_output.split_outputs = 1;
  short_inputs.drop_inputs = 1;
  activ.activation = 1;
  wide_qkv.replaced = 5 + 6;  // block 0's w_qkv (12, 36) as (12, 35)
  wide_qkv.replaced_dims = {12, 35};
  short_bias.replaced = 5 + 26 + 7;  // block 1's b_qkv of 35 values
  short_bias.replaced_dims = {35};
  const struct {
    OcrOptions o;
    const char* report;
  } cases[] = {
      {no_glu, "i_is_glu == 0 was not true."},
      {glu_one, "i_is_glu == 0 was not true."},
      {no_heads, "_num_heads > 0 was not true."},
      {no_split, "_outputs.size() == 1u was not true."},
      {one_output, "_outputs.size() == 2u was not true."},
      {short_inputs, "input_num == 5 + 26 * _num_blocks + split_cnt was not true."},
      {activ, "_activation == KestoActivationType::NO_ACTIVATION_TYPE was not true."},
      {wide_qkv, "w_qkv is (H, 3H) was not true."},
      {short_bias, "input 38: FLOAT32 of its layer's width was not true."},
  };
  for (const auto& k : cases) {
    ReportCapture log;
    void* model = nullptr;
    const auto bytes = ocr_model(c, k.o);
    ASSERT_EQ(kesto_load_model_from_memory(bytes.data(), bytes.size(), KestoDevice::CPU, 0, &model),
              0)
        << k.report;
    ASSERT_EQ(kesto_ocr_set_max_beam_size(model, 2), KESTO_SUCCESS);
    void* handle = nullptr;
    EXPECT_EQ(kesto_create(model, &handle), KESTO_FAILURE) << k.report;
    EXPECT_TRUE(log.contains(k.report)) << k.report << ": " << log.all();
    EXPECT_TRUE(log.contains("op decoder init failed")) << log.all();
    kesto_unload_model(model);
  }
}

// Decodes `steps` greedy steps of tag 1 from the tiny case's features and
// gives every step's probabilities.
std::vector<float> greedy_probs(const std::vector<uint8_t>& bytes, int steps) {
  const auto c = layer_case("ocr_model", "tiny");
  ReportCapture log;
  Ocr ocr(bytes);
  EXPECT_NE(ocr.handle, nullptr) << log.all();
  if (!ocr.handle) return {};
  EXPECT_EQ(kesto_ocr_set_tag(ocr.handle, 1), KESTO_SUCCESS);
  const auto feats = c.f("feats");
  std::vector<float> enc(48), probs(9), all;
  EXPECT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 6, 8, enc.data()), KESTO_SUCCESS);
  void* in_ref = nullptr;
  void* out_ref = nullptr;
  int32_t label = 0;
  for (int s = 0; s < steps; ++s) {
    EXPECT_EQ(kesto_ocr_decode(ocr.handle, &in_ref, &label, &out_ref, probs.data(), 1),
              KESTO_SUCCESS)
        << s << log.all();
    all.insert(all.end(), probs.begin(), probs.end());
    label = static_cast<int32_t>(std::max_element(probs.begin(), probs.end()) - probs.begin());
    in_ref = out_ref;
  }
  return all;
}

// Vectors longer than their layer's width and a tag table higher than the
// model width are read by their first values: the reference decodes. A
// bias of 37 values for a width of 36, and a tag table of 13 rows (its
// model layout, the extra row last) for a width of 12.
TEST(OcrDecoderOpTest, LongerVectorsAndTablesAreReadByTheirFirstValues) {
  const auto c = layer_case("ocr_model", "tiny");
  OcrOptions long_bias, tall_tags;
  long_bias.replaced = 5 + 26 + 7;  // block 1's b_qkv
  long_bias.replaced_dims = {37};
  long_bias.extended = true;
  tall_tags.replaced = 2;  // w_tag_embedding (12, 2)
  tall_tags.replaced_dims = {13, 2};
  tall_tags.extended = true;
  for (const OcrOptions& o : {long_bias, tall_tags}) {
    const auto got = greedy_probs(ocr_model(c, o), 6);
    ASSERT_EQ(got.size(), 54u);
    expect_rows_near(got.data(), c.a.at("greedy_probs"), 0, 54, "input " + std::to_string(o.replaced));
  }
  // A table of 11 rows loads; the look-up would read its rows past their
  // end and refuses the step.
  OcrOptions short_tags;
  short_tags.replaced = 2;
  short_tags.replaced_dims = {11, 2};
  ReportCapture log;
  Ocr ocr(ocr_model(c, short_tags));
  ASSERT_NE(ocr.handle, nullptr) << log.all();
  std::vector<float> enc(48), probs(9);
  const auto feats = c.f("feats");
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 6, 8, enc.data()), KESTO_SUCCESS);
  void* in_ref = nullptr;
  void* out_ref = nullptr;
  const int32_t label = 0;
  EXPECT_EQ(kesto_ocr_decode(ocr.handle, &in_ref, &label, &out_ref, probs.data(), 1),
            KESTO_FAILURE);
  EXPECT_TRUE(log.contains("C <= width was not true.")) << log.all();
}

// A weight of rank 3 is re-laid as its two-dimensional view and read as
// that view: the split-line projection (12, 3) given as (12, 3, 12) keeps
// its model sizes (12 in, 3 out), and its view of 36 rows of 12 turned
// round is read as 3 rows of 12: the first 36 values of the turned view,
// that is the view's first column. Holding the matrix's re-laid values
// there gives the reference's split scores.
TEST(OcrDecoderOpTest, RankThreeWeightIsReadAsItsView) {
  const auto c = layer_case("ocr_model", "tiny");
  const int split_input = 5 + 2 * 26;
  const auto m = c.f("in" + std::to_string(split_input));  // 12 x 3, row-major
  ASSERT_EQ(m.size(), 36u);
  std::vector<float> o(36 * 12, 7.0f);
  // The matrix re-laid holds at j * 12 + k the value of row k, column j.
  for (int r = 0; r < 36; ++r) o[r * 12] = m[(r % 12) * 3 + r / 12];
  OcrOptions ranked;
  ranked.replaced = split_input;
  ranked.replaced_dims = {12, 3, 12};
  ranked.replaced_values = o;
  ReportCapture log;
  Ocr ocr(ocr_model(c, ranked));
  ASSERT_NE(ocr.handle, nullptr) << log.all();
  ASSERT_EQ(kesto_ocr_set_tag(ocr.handle, 1), KESTO_SUCCESS);
  const auto feats = c.f("feats");
  std::vector<float> enc(48), probs(9), split(3);
  ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 6, 8, enc.data()), KESTO_SUCCESS);
  float* outs[] = {probs.data(), split.data()};
  void* in_ref = nullptr;
  void* out_ref = nullptr;
  const int32_t label = 0;
  ASSERT_EQ(kesto_ocr_decode_v2(ocr.handle, &in_ref, &label, &out_ref, 2, outs, 1), KESTO_SUCCESS)
      << log.all();
  expect_rows_near(probs.data(), c.a.at("greedy_probs"), 0, 9, "probs");
  expect_rows_near(split.data(), c.a.at("greedy_split"), 0, 3, "split");
}

// Five heads of 2 columns leave 2 of the 12 to no head; nothing is checked,
// and those columns' attention context is zero.
TEST(OcrDecoderOpTest, HeadsThatDoNotSplitTheWidthDecode) {
  const auto c = layer_case("ocr_model", "tiny");
  OcrOptions five;
  five.decoder_attrs = {AttrSpec::Int("num_blocks", 2), AttrSpec::Int("num_heads", 5),
                        AttrSpec::Int("is_glu", 0), AttrSpec::Int("is_split_line", 1)};
  const auto got = greedy_probs(ocr_model(c, five), 3);
  ASSERT_EQ(got.size(), 27u);
  expect_rows_near(got.data(), layer_case("ocr_model", "five_heads").a.at("greedy_probs"), 0, 27,
                   "five heads");
}

// "ocr_max_step" 0 is not range-tested: the graph loads, and every decode
// call is refused before the decoder runs.
TEST(OcrDecoderOpTest, NoStepsLoadAndEveryDecodeIsRefused) {
  const auto c = layer_case("ocr_model", "tiny");
  OcrOptions none;
  none.model_attrs = {AttrSpec::Int("ocr_max_step", 0)};
  const auto bytes = ocr_model(c, none);
  ReportCapture log;
  void* model = nullptr;
  ASSERT_EQ(kesto_load_model_from_memory(bytes.data(), bytes.size(), KestoDevice::CPU, 0, &model),
            0);
  ASSERT_EQ(kesto_ocr_set_max_beam_size(model, 3), KESTO_SUCCESS);
  void* handle = nullptr;
  ASSERT_EQ(kesto_create(model, &handle), KESTO_SUCCESS) << log.all();
  const auto feats = c.f("feats");
  std::vector<float> enc(48), probs(9);
  ASSERT_EQ(kesto_ocr_encode(handle, feats.data(), 6, 8, enc.data()), KESTO_SUCCESS);
  void* in_ref = nullptr;
  void* out_ref = nullptr;
  const int32_t label = 0;
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(kesto_ocr_decode(handle, &in_ref, &label, &out_ref, probs.data(), 1),
              KESTO_FAILURE);
    EXPECT_TRUE(log.contains("step must < max_step 0 vs 0")) << log.all();
  }
  kesto_destroy(handle);
  kesto_unload_model(model);
}

// A weight of a kind that has no re-layout stops optimizatize, and the report
// names the weight by its list, not by its block.
TEST(OcrDecoderOpTest, AWeightThatCannotBeReLaidIsNamed) {
  const auto c = layer_case("ocr_model", "tiny");  // two blocks and the split line
  const struct {
    size_t input;
    const char* report;
  } cases[] = {
      {1, "transpose_tensor(w_embedding) was not true."},
      {2, "transpose_tensor(w_tag_embedding) was not true."},
      {5 + 0, "transpose_tensor(w_glu_0[i]) was not true."},
      {5 + 26 + 2, "transpose_tensor(w_ff_0[i]) was not true."},
      {5 + 26 + 14, "transpose_tensor(w_kv[i]) was not true."},
      {5 + 26 + 22, "transpose_tensor(w_ff_1[i]) was not true."},
      {5 + 2 * 26, "transpose_tensor(w_split_line) was not true."},
  };
  for (const auto& k : cases) {
    Ocr ocr(ocr_model(c));
    ASSERT_NE(ocr.handle, nullptr) << k.report;
    mobile::Operator& op = *ocr.graph()._decoder;
    Tensor& w = *op._inputs[k.input];
    w._dtype = KestoDataType::COMPLEX64;
    w._is_transpose = false;
    ReportCapture log;
    EXPECT_FALSE(op.optimizatize()) << k.report;
    EXPECT_TRUE(log.contains(k.report)) << k.report << ": " << log.all();
    EXPECT_EQ(log.all().find("[0]"), std::string::npos) << log.all();
    EXPECT_EQ(log.all().find("[1]"), std::string::npos) << log.all();
  }
}

// With H 2 or 3 the positional signal has one frequency and no spacing
// between frequencies: steps stay finite and the position still moves them.
TEST(OcrDecoderOpTest, NarrowModelsUseOnePositionFrequency) {
  for (int32_t H : {2, 3}) {
    ReportCapture log;
    OcrDecoderShape shape;
    shape.hidden = H;
    shape.vocab = 3;
    shape.tags = 1;
    shape.inner0 = shape.inner1 = 2;
    Ocr ocr(ocr_decoder_model(shape), 1, 4);
    ASSERT_NE(ocr.handle, nullptr) << H << log.all();
    std::vector<float> feats(2 * H), enc(2 * H);
    for (int32_t k = 0; k < 2 * H; ++k) feats[k] = 0.3f * static_cast<float>(k) - 0.4f;
    ASSERT_EQ(kesto_ocr_encode(ocr.handle, feats.data(), 2, H, enc.data()), KESTO_SUCCESS);
    std::vector<std::vector<float>> steps;
    void* ref = nullptr;
    void* next = nullptr;
    const int32_t label = 1;
    for (int s = 0; s < 3; ++s) {
      std::vector<float> probs(3);
      ASSERT_EQ(kesto_ocr_decode(ocr.handle, &ref, &label, &next, probs.data(), 1), KESTO_SUCCESS)
          << H << " " << s << log.all();
      float sum = 0;
      for (float p : probs) {
        EXPECT_TRUE(std::isfinite(p)) << H << " " << s;
        sum += p;
      }
      EXPECT_NEAR(sum, 1.0f, 1e-5) << H;
      steps.push_back(probs);
      ref = next;
    }
    // Layer norms of two values keep only their order; three move.
    if (H == 3) EXPECT_NE(steps[0], steps[1]);
  }
}

}  // namespace
}  // namespace seqinfer_test
