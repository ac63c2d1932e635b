// The beam decoder of recognition models against the reference's beam
// search: three beams over two blocks, the greedy beam whose best
// hypothesis ends at once (no rows), a width of 3 (one position frequency)
// that ends before the step limit; the step limit; the shared selection and
// state-growth kernels; and the refused models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/math/transformer.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;

OpModel decoder_model(const NamedCase& c, const std::string& mode = "normal") {
  OpModel m{"decoder", {OpInput::Fed("x")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  m.attrs = {AttrSpec::Int("num_blocks", c.i("N")), AttrSpec::Int("beam_size", c.i("B")),
             AttrSpec::Float("lp_alpha", static_cast<float>(c.d("alpha"))),
             AttrSpec::Str("mode", mode)};
  m.model_attrs = {AttrSpec::Int("num_heads", c.i("M")), AttrSpec::Int("hidden_units", c.i("H"))};
  return m;
}

void expect_rows(const std::vector<float>& got, const NamedCase& c) {
  const int32_t L = c.i("L"), V = c.i("V");
  ASSERT_EQ(got.size(), static_cast<size_t>(L) * V) << c.name;
  const auto& want = c.a.at("rows");
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 2e-4 + 1e-5 * std::fabs(want[k])) << c.name << " " << k;
}

TEST(DecoderOpTest, WholeUtterancesMatchTheReferenceBeamSearch) {
  for (const auto& c : layer_cases("beam_decoder")) {
    OpGraph g(decoder_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    EXPECT_EQ(g.graph->_transformer_uni, 2) << c.name;
    const Fed x{c.f("enc"), {c.i("T"), c.i("D")}};
    ASSERT_TRUE(g.run({x})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("L"), c.i("V")})) << c.name;
    expect_rows(g.y(), c);
    // Every run starts afresh.
    ASSERT_TRUE(g.run({x})) << c.name;
    expect_rows(g.y(), c);
  }
}

// A further output is not written: output 0 holds the same rows.
// The output bias is read for its first V values.
TEST(DecoderOpTest, ALongerOutputBiasKeepsTheRows) {
  for (const auto& c : layer_cases("beam_decoder")) {
    OpModel m = decoder_model(c);
    std::vector<float> bias = c.f("in" + std::to_string(c.i("inputs")));
    bias.insert(bias.end(), {100.0f, -100.0f});
    m.inputs.back() = OpInput::Const("bo", {static_cast<int32_t>(bias.size())}, bias);
    ReportCapture log;
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g.run({{c.f("enc"), {c.i("T"), c.i("D")}}})) << c.name;
    expect_rows(g.y(), c);
  }
}

TEST(DecoderOpTest, FurtherOutputsAreLeftAlone) {
  const NamedCase c = layer_cases("beam_decoder").front();
  OpModel m = decoder_model(c);
  m.outputs = 2;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("enc"), {c.i("T"), c.i("D")}}}));
  expect_rows(g.y(), c);
}

TEST(DecoderOpTest, RunsThroughTheInterface) {
  const NamedCase c = layer_case("beam_decoder", "beam3");
  KestoInstance k(decoder_model(c).build());
  ASSERT_NE(k.handle, nullptr);
  const std::vector<float> x = c.f("enc");
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {0};
  const int32_t ranks[] = {2};
  const int32_t dims[] = {c.i("T"), c.i("D")};
  ASSERT_EQ(kesto_inference(k.handle, 1, names, datas, types, ranks, dims), KESTO_SUCCESS);
  auto* g = static_cast<mobile::Graph*>(k.handle);
  const auto& y = *g->_tensors[g->_model->outputs[0]];
  expect_rows(std::vector<float>(y.data<const float>(), y.data<const float>() + y.size()), c);
  // Not a streaming model: the fixed step is not handed out.
  int32_t fixed = -1, back = -1;
  EXPECT_NE(kesto_get_transformer_fixed_step_and_back_off(k.handle, &fixed, &back), KESTO_SUCCESS);
}

TEST(DecoderOpTest, EveryHundredRowsAllowSixSteps) {
  // A greedy model that never ends: the rows are the steps taken.
  const NamedCase c = layer_case("beam_decoder", "beam3");
  OpModel m = decoder_model(c);
  m.attrs[1] = AttrSpec::Int("beam_size", 1);
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  for (const auto& [rows, steps] : {std::pair{1, 6}, {100, 6}, {101, 12}, {250, 18}}) {
    std::vector<float> x(static_cast<size_t>(rows) * c.i("D"));
    for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.3f * static_cast<float>(k));
    ASSERT_TRUE(g.run({{x, {rows, c.i("D")}}})) << rows;
    EXPECT_EQ(g.dims()[0], steps) << rows;
  }
}

// The workspace of a whole utterance: the areas (keys and values per block,
// the block-output cache, the token history, the log-probabilities and the
// parents) and the scratch of a step at the longest history, with one token
// position more than the other areas for the last step's token.
TEST(DecoderOpTest, TheWholeUtteranceWorkspaceHoldsTheAreasAndTheStepScratch) {
  const NamedCase c = layer_case("beam_decoder", "beam3");
  OpGraph g(decoder_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("enc"), {c.i("T"), c.i("D")}}}));
  const int64_t N = c.i("N"), B = c.i("B"), H = c.i("H"), M = c.i("M"), V = c.i("V"), T = c.i("T"),
                S = 100, d = H / M;
  const int64_t X = std::max({std::max({2 * T * H, B * S, N * B * S * H}),
                              3 * B * S * H + B * H + std::max(S + B * H + S * d, B * S * H),
                              B * H + std::max(9 * B * H, 3 * B * H + T * B * M)});
  const int64_t W = 2 * N * T * H + N * B * S * H + 2 * B * S + B * V + X;
  EXPECT_EQ(g.graph->_workspace->size(), static_cast<uint64_t>(4 * (W + B)));
}

// 1700 rows allow 102 steps: the first run raises the step capacity from
// 100 to 102 at step 99 and keeps every position decoded before; a second
// run, which starts at 102, gives the same rows.
TEST(DecoderOpTest, RaisingTheStepCapacityMidRunKeepsTheDecodedRows) {
  const NamedCase c = layer_case("beam_decoder", "beam3");
  for (int32_t beams : {1, 2}) {
    OpModel m = decoder_model(c);
    m.attrs[1] = AttrSpec::Int("beam_size", beams);
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr);
    std::vector<float> x(static_cast<size_t>(1700) * c.i("D"));
    for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.3f * static_cast<float>(k));
    ASSERT_TRUE(g.run({{x, {1700, c.i("D")}}})) << beams;
    const std::vector<float> grown = g.y();
    if (beams == 1) EXPECT_EQ(g.dims()[0], 102);
    ASSERT_TRUE(g.run({{x, {1700, c.i("D")}}})) << beams;
    EXPECT_EQ(g.y(), grown) << beams;
  }
}

struct StreamApi : KestoInstance {
  explicit StreamApi(const OpModel& m) : KestoInstance(m.build()) {}
  // One call on `frames` rows of D values; the delivered rows.
  std::vector<float> call(int32_t pos, const float* x, int32_t frames, int32_t D) {
    const char* names[] = {"x"};
    const void* datas[] = {x};
    const int32_t types[] = {0};
    const int32_t ranks[] = {2};
    const int32_t dims[] = {frames, D};
    EXPECT_EQ(kesto_inference_stream(handle, 1, pos, names, datas, types, ranks, dims),
              KESTO_SUCCESS);
    auto* g = static_cast<mobile::Graph*>(handle);
    const auto& y = *g->_tensors[g->_model->outputs[0]];
    return std::vector<float>(y.data<const float>(), y.data<const float>() + y.size());
  }
  const mobile::Tensor& state(int i) const {
    return *static_cast<mobile::Graph*>(handle)->_state_tensors[i];
  }
};

OpModel stream_model(const NamedCase& c) {
  OpModel m = decoder_model(c, "stream");
  m.attrs.push_back(AttrSpec::Int("fixed_step", c.i("low")));
  m.attrs.push_back(AttrSpec::Int("back_off", c.i("back")));
  return m;
}

void expect_near_rows(const std::vector<float>& got, const std::vector<double>& want, int32_t L,
                      int32_t V, const std::string& what) {
  ASSERT_EQ(got.size(), static_cast<size_t>(L) * V) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 2e-4 + 1e-5 * std::fabs(want[k])) << what << " " << k;
}

// Each call continues after the committed prefix and delivers the best
// hypothesis so far, committed rows (bias added once) included.
TEST(DecoderOpTest, StreamedChunksCommitTheStablePrefix) {
  const NamedCase c = layer_case("stream_decoder", "chunks");
  StreamApi a(stream_model(c));
  ASSERT_NE(a.handle, nullptr);
  int32_t fixed = -1, back = -1;
  ASSERT_EQ(kesto_get_transformer_fixed_step_and_back_off(a.handle, &fixed, &back), KESTO_SUCCESS);
  EXPECT_EQ(fixed, c.i("low"));
  EXPECT_EQ(back, c.i("back"));
  const std::vector<float> x = c.f("enc");
  const int32_t D = c.i("D"), V = c.i("V");
  const auto chunks = c.ints("chunks");
  for (int round = 0; round < 2; ++round) {
    int32_t at = 0;
    for (size_t k = 0; k < chunks.size(); ++k) {
      const int32_t pos = k == 0 ? 0 : k + 1 == chunks.size() ? 2 : 1;
      const auto rows = a.call(pos, x.data() + at * D, chunks[k], D);
      expect_near_rows(rows, c.a.at("rows" + std::to_string(k)), c.i("L" + std::to_string(k)), V,
                       "call " + std::to_string(k));
      at += chunks[k];
    }
    // A whole utterance in one call starts afresh and commits nothing, so
    // the next utterance starts afresh too.
    expect_near_rows(a.call(3, x.data(), c.i("T"), D), c.a.at("whole"), c.i("whole_L"), V, "whole");
  }
  // Not a whole-utterance model.
  ReportCapture log;
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {0}, ranks[] = {2}, dims[] = {2, D};
  EXPECT_NE(kesto_inference(a.handle, 1, names, datas, types, ranks, dims), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("stream model must call stream api")) << log.all();
}

TEST(DecoderOpTest, StreamStatesGrowByDoublingAndKeepTheirRows) {
  const NamedCase c = layer_case("stream_decoder", "chunks");
  OpModel m = stream_model(c);
  m.attrs[1] = AttrSpec::Int("beam_size", 1);
  StreamApi a(m);
  ASSERT_NE(a.handle, nullptr);
  const int32_t D = c.i("D"), H = c.i("H"), N = c.i("N");
  std::vector<float> x(600 * D);
  for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.1f * static_cast<float>(k));
  const auto dims = [&a](int i) {
    const auto& s = a.state(i).shape();
    return std::vector<int32_t>(s._dims, s._dims + s._ndim);
  };
  a.call(0, x.data(), 99, D);
  EXPECT_EQ(dims(0), (std::vector<int32_t>{1, 100}));
  EXPECT_EQ(dims(2), (std::vector<int32_t>{512, H}));
  const std::vector<float> keys(a.state(2).data<const float>(),
                                a.state(2).data<const float>() + 99 * H);
  a.call(1, x.data() + 99 * D, 1, D);  // 100 frames: the step capacity doubles
  EXPECT_EQ(dims(0), (std::vector<int32_t>{1, 200}));
  EXPECT_EQ(dims(1), (std::vector<int32_t>{N * 200, H}));
  EXPECT_EQ(dims(2 + 2 * N), (std::vector<int32_t>{200, c.i("V")}));
  a.call(1, x.data() + 100 * D, 500, D);  // 600 frames: the memory doubles
  EXPECT_EQ(dims(2), (std::vector<int32_t>{1024, H}));
  EXPECT_EQ(dims(3), (std::vector<int32_t>{H, 1024}));
  EXPECT_EQ(
      std::vector<float>(a.state(2).data<const float>(), a.state(2).data<const float>() + 99 * H),
      keys);
}

TEST(TransformerMathTest, TopKOrdersByValueThenLargerIndex) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> v = {1, 3, nan, 3, -1, 2};
  int32_t idx[6];
  float top[6];
  mobile::kesto_top_k(v.data(), 6, 6, idx, top);
  EXPECT_EQ(std::vector<int32_t>(idx, idx + 6), (std::vector<int32_t>{3, 1, 5, 0, 4, 2}));
  EXPECT_EQ(top[0], 3.0f);
}

TEST(TransformerMathTest, GrowingStatesKeepTheirContents) {
  const auto state = [](std::vector<float> v, mobile::Shape s) {
    auto t = std::make_unique<mobile::Tensor>(std::make_shared<mobile::Buffer>(), s,
                                              mobile::KestoDataType::FLOAT32);
    t->_buffer->resize(4 * v.size());
    t->_buffer->commit();
    std::memcpy(t->ptr(), v.data(), 4 * v.size());
    return t;
  };
  const auto values = [](const mobile::Tensor& t) {
    return std::vector<float>(t.data<const float>(), t.data<const float>() + t.size());
  };
  auto rows = state({1, 2, 3, 4}, {2, 2});
  ASSERT_TRUE(mobile::kesto_resize_states_row(rows.get(), {3, 2}));
  EXPECT_EQ(values(*rows), (std::vector<float>{1, 2, 3, 4, 0, 0}));
  auto cols = state({1, 2, 3, 4}, {2, 2});
  ASSERT_TRUE(mobile::kesto_resize_states_col(cols.get(), {2, 3}));
  EXPECT_EQ(values(*cols), (std::vector<float>{1, 2, 0, 3, 4, 0}));
  // Two groups of two blocks of one row each become blocks of two rows.
  auto skip = state({1, 2, 3, 4}, {4, 1});
  ASSERT_TRUE(mobile::kesto_resize_states_skip(skip.get(), {8, 1}, 2, 2));
  EXPECT_EQ(values(*skip), (std::vector<float>{1, 0, 2, 0, 3, 0, 4, 0}));
  ReportCapture log;
  EXPECT_FALSE(mobile::kesto_resize_states_row(rows.get(), {3, 2}));
  EXPECT_TRUE(log.contains("new_shape.size() > old_shape.size()")) << log.all();
}

// A state too large to save a copy of: the copy's lack of memory is
// reported and the state keeps its shape and data. The state's block is
// never read (the copy fails first), so a borrowed stand-in serves.
TEST(TransformerMathTest, AStateTooLargeToSaveIsReported) {
  float stand_in[1] = {7.0f};
  const mobile::Shape huge{INT32_MAX, 1024};
  mobile::Tensor state(std::make_shared<mobile::Buffer>(stand_in, sizeof(stand_in)), huge,
                       mobile::KestoDataType::FLOAT32);
  ReportCapture log;
  EXPECT_FALSE(mobile::kesto_resize_states_row(&state, {INT32_MAX, 1025}));
  EXPECT_TRUE(log.reported("tmp_buffer.ptr() != nullptr was not true.")) << log.all();
  EXPECT_EQ(state._shape, huge);
  EXPECT_EQ(state.ptr(), stand_in);
  // Growing a small state to a size that cannot be allocated is the
  // buffer's own failure, reported as such.
  auto small = std::make_unique<mobile::Tensor>(
      std::make_shared<mobile::Buffer>(16), mobile::Shape{2, 2}, mobile::KestoDataType::FLOAT32);
  EXPECT_FALSE(mobile::kesto_resize_states_row(small.get(), huge));
  EXPECT_TRUE(log.contains("kesto out of memory")) << log.all();
}

// Strided views throughout (query, key and output rows padded): only Tk
// key rows and value columns are read, only the heads' output columns are
// written, and the query stays scaled.
TEST(TransformerMathTest, MaskedAttentionMatchesTheReference) {
  for (const auto& c : layer_cases("attention_kernel")) {
    SCOPED_TRACE(c.name);
    const int32_t Tq = c.i("Tq"), Tk = c.i("Tk"), D = c.i("D");
    const auto padded = [](const std::vector<float>& v, int32_t rows, int32_t cols, int32_t ld,
                           float fill) {
      std::vector<float> out(static_cast<size_t>(rows) * ld, fill);
      for (int32_t r = 0; r < rows; ++r)
        std::copy_n(v.begin() + int64_t{r} * cols, cols, out.begin() + int64_t{r} * ld);
      return out;
    };
    std::vector<float> q = padded(c.f("q"), Tq, D, D + 1, 5.0f);
    const std::vector<float> k = padded(c.f("k"), Tk + 2, D, D + 3, 0.0f);
    const std::vector<float> vt = c.f("vt");
    std::vector<float> scores(static_cast<size_t>(Tq) * Tk);
    std::vector<float> out(static_cast<size_t>(Tq) * (D + 2), 9.0f);
    mobile::kesto_multihead_attention<true, true>(
        mobile::make_matrix(q.data(), Tq, D, D + 1),
        mobile::make_matrix<const float>(k.data(), Tk + 2, D, D + 3),
        mobile::make_matrix<const float>(vt.data(), D, Tk + 3),
        mobile::make_matrix(scores.data(), Tq, Tk), c.i("H"),
        mobile::make_matrix(out.data(), Tq, D, D + 2), c.i("off"), c.i("la"));
    std::vector<float> got_q, got_out;
    for (int32_t r = 0; r < Tq; ++r) {
      got_q.insert(got_q.end(), q.begin() + r * (D + 1), q.begin() + r * (D + 1) + D);
      EXPECT_EQ(q[r * (D + 1) + D], 5.0f) << "query padding scaled";
      got_out.insert(got_out.end(), out.begin() + r * (D + 2), out.begin() + r * (D + 2) + D);
      EXPECT_EQ(out[r * (D + 2) + D], 9.0f) << "output padding written";
      EXPECT_EQ(out[r * (D + 2) + D + 1], 9.0f) << "output padding written";
    }
    expect_all_near(got_q, c.a.at("qs"), "query");
    expect_all_near(got_out, c.a.at("out"), "output");
    expect_all_near(scores, c.a.at("scores"), "scores");
  }
}

TEST(TransformerMathTest, AttentionWithoutQueriesOrKeys) {
  // No queries: only the scaling happens (1/sqrt(2) for heads of two).
  std::vector<float> q = {2, 2, 2, 2}, k = {1, 1, 1, 1}, vt = {1, 1, 1, 1};
  std::vector<float> out(4, 9.0f), scores(4, 7.0f);
  mobile::kesto_multihead_attention<true, true>(
      mobile::make_matrix(q.data(), 1, 4), mobile::make_matrix<const float>(k.data(), 1, 4),
      mobile::make_matrix<const float>(vt.data(), 4, 1), mobile::make_matrix(scores.data(), 0, 1),
      2, mobile::make_matrix(out.data(), 0, 4), 0, 0);
  EXPECT_FLOAT_EQ(q[0], 2.0f / std::sqrt(2.0f));
  EXPECT_EQ(out, std::vector<float>(4, 9.0f));
  // No keys: the weighted sum over nothing is zero, and the empty scores are
  // never handed to the products.
  mobile::kesto_multihead_attention<true, true>(
      mobile::make_matrix(q.data(), 1, 4), mobile::make_matrix<const float>(k.data(), 0, 4),
      mobile::make_matrix<const float>(vt.data(), 4, 0, 1),
      mobile::make_matrix(scores.data(), 1, 0, 1), 2, mobile::make_matrix(out.data(), 1, 4), 0, 0);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  EXPECT_EQ(scores, std::vector<float>(4, 7.0f));
}

TEST(DecoderOpTest, RefusedModels) {
  const NamedCase c = layer_case("beam_decoder", "beam3");
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = decoder_model(c);
    edit(m);
    return m;
  };
  const auto attr = [](OpModel& m, AttrSpec a) {
    for (auto& b : m.attrs)
      if (b.name == a.name) b = a;
  };
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"blocks", with([&](OpModel& m) { attr(m, AttrSpec::Int("num_blocks", 0)); }),
       "_num_blocks > 0"},
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }),
       "input_num == 22 * _num_blocks + 3"},
      {"beam", with([&](OpModel& m) { attr(m, AttrSpec::Int("beam_size", 0)); }), "_beam_size > 0"},
      {"alpha", with([&](OpModel& m) { attr(m, AttrSpec::Float("lp_alpha", 0)); }),
       "_lp_alpha != 0.0f"},
      {"mode", with([&](OpModel& m) { attr(m, AttrSpec::Str("mode", "beam")); }),
       "invalid mode value : beam"},
      {"stream without steps", with([&](OpModel& m) { attr(m, AttrSpec::Str("mode", "stream")); }),
       "_low_water_mark > 0 && _back_off > 0"},
      {"heads", with([](OpModel& m) { m.model_attrs[0] = AttrSpec::Int("num_heads", 0); }),
       "_num_heads > 0"},
      // Without a width the blocks' own checks find the weights too wide.
      {"no width", with([](OpModel& m) { m.model_attrs.pop_back(); }),
       "w_query_self->size(0) == _hidden_units"},
      {"qkv of rank 3", with([](OpModel& m) {
         m.inputs[2].dims = {8, 3, 8};
       }),
       "w_query_self->size(1) == bias_query_self->size()"},
      {"self bias", with([](OpModel& m) {
         m.inputs[3] = OpInput::Const("b", {20}, std::vector<float>(20, 0.1f));
       }),
       "w_query_self->size(1) == bias_query_self->size()"},
      {"ff rows", with([](OpModel& m) {
         m.inputs[20] = OpInput::Const("f", {16, 8}, std::vector<float>(128, 0.1f));
       }),
       "w_ff->size(0) == 4 * _hidden_units"},
      {"glu width", with([](OpModel& m) {
         m.inputs[16] = OpInput::Const("g", {8, 16}, std::vector<float>(128, 0.1f));
         m.inputs[17] = OpInput::Const("gb", {16}, std::vector<float>(16, 0.1f));
       }),
       "w_glu is [H, 4H]"},
      {"output bias", with([](OpModel& m) {
         m.inputs.back() = OpInput::Const("bo", {4}, std::vector<float>(4, 0.1f));
       }),
       "bias_output->size() >= V"},
      {"mode before the unnamed widths", with([&](OpModel& m) {
         attr(m, AttrSpec::Str("mode", "beam"));
         m.inputs.back() = OpInput::Const("bo", {4}, std::vector<float>(4, 0.1f));
       }),
       "invalid mode value : beam"},
      // The model's own checks come before the heads and the embedding's
      // rank, which the runs rest on.
      {"self bias before the heads", with([](OpModel& m) {
         m.model_attrs[0] = AttrSpec::Int("num_heads", 3);
         m.inputs[3] = OpInput::Const("b", {20}, std::vector<float>(20, 0.1f));
       }),
       "w_query_self->size(1) == bias_query_self->size()"},
      {"stream steps before the heads", with([&](OpModel& m) {
         attr(m, AttrSpec::Str("mode", "stream"));
         m.model_attrs[0] = AttrSpec::Int("num_heads", 3);
       }),
       "_low_water_mark > 0 && _back_off > 0"},
      {"mode before the embedding's rank", with([&](OpModel& m) {
         attr(m, AttrSpec::Str("mode", "beam"));
         m.inputs[1].dims.push_back(1);
       }),
       "invalid mode value : beam"},
      {"vector of ints", with([](OpModel& m) {
         m.inputs[6] = OpInput{"s", {8}};
         m.inputs[6].data_type = 2;
       }),
       "block 0 input 4: FLOAT32 was not true."},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // Frames an earlier layer gives (declared, never set, so nothing of their
  // size is held), past what int32 counts: 2^30 frames of M = 2 heads' scores
  // in a whole utterance, and 2^30 + 1 frames received by a stream, past
  // which its memory capacity would double beyond int32.
  const int32_t D = c.i("D");
  OpModel whole = decoder_model(c);
  whole.inputs[0] = OpInput::Unset("x", {1 << 30, D});
  whole.graph_inputs = {OpInput::Fed("features")};
  expect_fed_refused(whole, {{{0.5f}, {1}}}, "the rows and scores of a step fit in int32");
  const NamedCase s = layer_case("stream_decoder", "chunks");
  // A stream counts its frames in int32: 65537 x 65536 rows would wrap to
  // 65536 frames.
  OpModel rows = stream_model(s);
  rows.inputs[0] = OpInput::Unset("x", {65537, 65536, s.i("D")});
  expect_unfed_run_refused(rows, "enc->view_rows() <= INT32_MAX was not true.",
                           mobile::KestoStreamPos::START);
  OpModel stream = stream_model(s);
  stream.inputs[0] = OpInput::Unset("x", {(1 << 30) + 1, s.i("D")});
  expect_unfed_run_refused(stream, "the frames received fit in int32 was not true.",
                           mobile::KestoStreamPos::START);
}

// A vector the caller feeds (here the gain after self-attention) is read
// like a stored one: fed with the stored values, the run gives the rows of
// the model that stores them.
TEST(DecoderOpTest, AFedVectorDecodesLikeAStoredOne) {
  const NamedCase c = layer_case("beam_decoder", "beam3");
  OpModel m = decoder_model(c);
  const std::vector<float> gain = c.f("in6");
  m.inputs[6] = OpInput{"gain", {static_cast<int32_t>(gain.size())}};
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(
      g.run({{c.f("enc"), {c.i("T"), c.i("D")}}, {gain, {static_cast<int32_t>(gain.size())}}}));
  expect_rows(g.y(), c);
}

}  // namespace
}  // namespace seqinfer_test

// Under AddressSanitizer an allocation the machine cannot serve comes back
// empty, as it does without the sanitizer, instead of ending the process:
// the engine reports such a failure itself, and the tests check that it does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
