// The transformer encoder layer against the reference: a whole sequence
// (every frame sees every frame), a stream of two chunks (a frame sees the
// stream up to itself), a stream past the caches' 512 rows, a new stream
// after it; the refused models and calls. Sentence pooling by structured
// self-attention.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "op_model.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

OpModel encoder_block_model(const NamedCase& c, const char* mode) {
  OpModel m{"encoder_block", {OpInput::Fed("x")}};
  for (int i = 1; i <= 14; ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  m.attrs = {AttrSpec::Str("mode", mode)};
  m.model_attrs = {AttrSpec::Int("hidden_units", c.i("D")),
                   AttrSpec::Int("num_heads", c.i("heads"))};
  return m;
}

std::vector<float> rows_of(const NamedCase& c, const char* key, int32_t from, int32_t n) {
  const std::vector<float> v = c.f(key);
  const int32_t D = c.i("D");
  return std::vector<float>(v.begin() + int64_t{from} * D, v.begin() + int64_t{from + n} * D);
}

void expect_near(const std::vector<float>& got, const std::vector<float>& want,
                 const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 2e-4 + 1e-5 * std::fabs(want[k])) << what << " " << k;
}

TEST(EncoderBlockOpTest, WholeSequencesSeeEveryFrame) {
  const NamedCase c = layer_case("encoder_block", "whole");
  OpGraph g(encoder_block_model(c, "normal"));
  ASSERT_NE(g.graph, nullptr);
  EXPECT_FALSE(g.graph->_is_stream_model);
  EXPECT_EQ(g.graph->_transformer_uni, 2);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("D")}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("T"), c.i("D")}));
  expect_near(g.y(), c.f("y"), "whole");
}

// The second norm reads D gains and offsets: longer ones are read for
// their first D values; shorter ones are refused.
TEST(EncoderBlockOpTest, TheSecondNormReadsItsFirstGainsAndOffsets) {
  const NamedCase c = layer_case("encoder_block", "whole");
  OpModel m = encoder_block_model(c, "normal");
  for (int i : {13, 14}) m.inputs[i] = longer_const(c, i);
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("D")}}}));
  expect_near(g.y(), c.f("y"), "longer second norm");
  OpModel shorter = encoder_block_model(c, "normal");
  for (int i : {13, 14}) shorter.inputs[i] = OpInput::Const("s", {7}, std::vector<float>(7, 1.0f));
  expect_fed_refused(shorter, {}, "s_norm_ff->size() >= _hidden_units was not true.");
}

TEST(EncoderBlockOpTest, StreamedFramesSeeTheStreamUpToThemselves) {
  for (const auto& [name, chunks] :
       {std::pair{"stream", std::vector<int32_t>{4, 4}},
        std::pair{"long_stream", std::vector<int32_t>{300, 250, 50}}}) {
    const NamedCase c = layer_case("encoder_block", name);
    OpGraph g(encoder_block_model(c, "stream"));
    ASSERT_NE(g.graph, nullptr) << name;
    EXPECT_TRUE(g.graph->_is_stream_model);
    EXPECT_EQ(g.graph->_transformer_uni, 1);
    // Twice: a START forgets the stream before it but keeps the capacity.
    for (int pass = 0; pass < 2; ++pass) {
      int32_t at = 0;
      for (size_t k = 0; k < chunks.size(); ++k) {
        // END and NONE continue the stream like MIDDLE.
        const KestoStreamPos pos = k == 0   ? KestoStreamPos::START
                                   : k == 1 ? KestoStreamPos::MIDDLE
                                            : KestoStreamPos::NONE;
        ASSERT_TRUE(g.run({{rows_of(c, "x", at, chunks[k]), {chunks[k], c.i("D")}}}, pos));
        expect_near(g.y(), rows_of(c, "y", at, chunks[k]),
                    std::string(name) + " chunk " + std::to_string(k));
        at += chunks[k];
      }
      const int32_t rows = g.graph->_operators[0]->_states[0]->size(0);
      EXPECT_EQ(rows, c.i("T") > 512 ? 1024 : 512) << name;
    }
  }
}

// A START forgets the stream only when the chunk runs, so the capacity test
// before it still counts the old stream's frames.
TEST(EncoderBlockOpTest, AStartForgetsTheStreamWhenItRuns) {
  const NamedCase c = layer_case("encoder_block", "stream");
  const int32_t D = c.i("D");
  OpGraph h(encoder_block_model(c, "stream"));
  ASSERT_NE(h.graph, nullptr);
  ASSERT_TRUE(
      h.run({{std::vector<float>(size_t{510} * D, 0.25f), {510, D}}}, KestoStreamPos::START));
  EXPECT_EQ(h.graph->_operators[0]->_states[0]->size(0), 512);
  // 510 + 4 > 512, though the new stream holds only 4 frames.
  ASSERT_TRUE(h.run({{rows_of(c, "x", 0, 4), {4, D}}}, KestoStreamPos::START));
  EXPECT_EQ(h.graph->_operators[0]->_states[0]->size(0), 1024);
  EXPECT_EQ(h.graph->_operators[0]->_states[1]->size(0), 1024);
  expect_near(h.y(), rows_of(c, "y", 0, 4), "new stream in grown caches");
}

// A START chunk without frames (an upstream layer may yield none; the
// graph's own inputs cannot be empty, so the block is driven directly)
// still forgets the stream before it: the next MIDDLE chunk is the first of
// a new stream.
TEST(EncoderBlockOpTest, AnEmptyStartChunkBeginsANewStream) {
  const NamedCase c = layer_case("encoder_block", "stream");
  const int32_t D = c.i("D");
  OpGraph g(encoder_block_model(c, "stream"));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{rows_of(c, "x", 0, 4), {4, D}}}, KestoStreamPos::START));
  zur_eredi::mobile::Operator* op = g.graph->_operators[0].get();
  for (const KestoStreamPos start : {KestoStreamPos::START, KestoStreamPos::START_END}) {
    op->_inputs[0]->_shape = zur_eredi::mobile::Shape{0, D};
    g.graph->_stream_pos = start;
    ASSERT_TRUE(op->resize());
    ASSERT_TRUE(op->run());
    EXPECT_EQ(op->_outputs[0]->size(0), 0);
    ASSERT_TRUE(g.run({{rows_of(c, "x", 0, 4), {4, D}}}, KestoStreamPos::MIDDLE));
    expect_near(g.y(), rows_of(c, "y", 0, 4), "first chunk after an empty start");
  }
}

TEST(EncoderBlockOpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("encoder_block", "whole");  // D 8, F 24
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = encoder_block_model(c, "normal");
    edit(m);
    return m;
  };
  const auto floats = [](std::vector<int32_t> d, size_t count) {
    return OpInput::Const("w", std::move(d), std::vector<float>(count, 0.1f));
  };
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }), "input_num == 15"},
      {"activation", with([](OpModel& m) { m.activation = 1; }),
       "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {"heads", with([](OpModel& m) { m.model_attrs[1] = AttrSpec::Int("num_heads", 3); }),
       "_hidden_units % _num_heads == 0"},
      {"no width", with([](OpModel& m) { m.model_attrs.erase(m.model_attrs.begin()); }),
       "_hidden_units > 0 && _num_heads > 0"},
      {"mode", with([](OpModel& m) { m.attrs = {AttrSpec::Str("mode", "Stream")}; }),
       "invalid mode value : Stream"},
      {"ff wider than 4D", with([&](OpModel& m) {
         m.inputs[7] = floats({8, 40}, 320);
         m.inputs[8] = floats({40}, 40);
         m.inputs[9] = floats({8, 40}, 320);
         m.inputs[10] = floats({40}, 40);
         m.inputs[11] = floats({40, 8}, 320);
       }),
       "w_ff->size(1) * 4 >= w_glu->size(1)"},
      {"gate shape", with([&](OpModel& m) {
         m.inputs[9] = floats({6, 24}, 144);
       }),
       "w_glu->_shape == v_glu->_shape"},
      {"weights of another width than the graph's",
       with([](OpModel& m) { m.model_attrs[0] = AttrSpec::Int("hidden_units", 4); }),
       "w_query is [D, 3D]"},
      {"mode before the graph's width", with([](OpModel& m) {
         m.model_attrs[0] = AttrSpec::Int("hidden_units", 4);
         m.attrs = {AttrSpec::Str("mode", "Normal")};
       }),
       "invalid mode value : Normal"},
      {"a flat output projection", with([&](OpModel& m) { m.inputs[3] = floats({64}, 64); }),
       "w_linear->size(1) == b_linear->size()"},
      {"fed gain", with([](OpModel& m) {
         m.inputs[5] = OpInput{"s", {8}};
       }),
       "input 5: a FLOAT32 constant was not true."},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // Also the weight check the decoders share reports from this layer's file.
  for (const Case& k : cases) expect_refused_in(k.m, "encoder_block_op");
  expect_fed_refused(encoder_block_model(c, "normal"), {{std::vector<float>(12, 0.1f), {2, 6}}},
                     "x->size(1) == w_query->size(1)");
  // Frames an earlier layer gives (declared, never set, so nothing of their
  // size is held): 2^32 rows, past int32, and a stream of 2^30 + 1 frames,
  // past which its cache capacity would double beyond int32; both refused
  // before the output grows.
  const int32_t D = c.i("D");
  OpModel rows = encoder_block_model(c, "normal");
  rows.inputs[0] = OpInput::Unset("x", {1 << 16, 1 << 16, D});
  expect_unfed_run_refused(rows, "T <= INT32_MAX was not true.");
  OpModel stream = encoder_block_model(c, "stream");
  stream.inputs[0] = OpInput::Unset("x", {(1 << 30) + 1, D});
  expect_unfed_run_refused(stream, "needed <= (int64_t{1} << 30) was not true.",
                           KestoStreamPos::START);
}

OpModel sentence_model(const NamedCase& c) {
  const int r = c.i("r"), u = c.i("u"), a = c.i("a"), O = c.i("O");
  OpModel m{
      "sentence_embedding",
      {OpInput::Fed("x"), OpInput::Const("w_s1", {a, u}, c.f("w_s1")),
       OpInput::Const("w_s2", {r, a}, c.f("w_s2")), OpInput::Const("w", {r * u, O}, c.f("w"))}};
  if (c.i("bias")) m.inputs.push_back(OpInput::Const("b", {O}, c.f("b")));
  m.attrs = {AttrSpec::Int("r_dim", r), AttrSpec::Int("a_dim", a)};
  return m;
}

TEST(SentenceEmbeddingOpTest, TheLastRowPoolsTheFrames) {
  for (const auto& c : layer_cases("sentence_embedding")) {
    OpGraph g(sentence_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    const int N = c.i("N"), u = c.i("u");
    std::vector<float> x = c.f("x");
    ASSERT_TRUE(g.run({{x, {N, u}}})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{N, c.i("O")})) << c.name;
    expect_near(g.y(), c.f("y"), c.name);
    // The pooling does not depend on the frames' order.
    std::reverse(x.begin(), x.end());
    for (int t = 0; t < N; ++t) std::reverse(x.begin() + t * u, x.begin() + (t + 1) * u);
    ASSERT_TRUE(g.run({{x, {N, u}}})) << c.name;
    expect_near(g.y(), c.f("y"), c.name + " reversed");
  }
  // Zero rows come out of a sigmoid as one half.
  const NamedCase c = layer_case("sentence_embedding", "three_hops");
  OpModel m = sentence_model(c);
  m.activation = 1;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("N"), c.i("u")}}}));
  EXPECT_NEAR(g.y()[0], 0.5f, 1e-6);
}

// INT8 scoring layers with one scale per row scale each score column by
// its own row's scale: the result is the float layers' within the 8-bit
// quantisation of the frames and scores. Column scales would scale the
// score columns by the wrong factors and are refused.
TEST(SentenceEmbeddingOpTest, RowScaledInt8ScoringLayersRun) {
  const NamedCase c = layer_case("sentence_embedding", "three_hops");  // r 3, u 5, a 4, O 7
  const int r = c.i("r"), u = c.i("u"), a = c.i("a"), N = c.i("N");
  const auto [from_bytes, from_floats] = int8_and_float_models(
      sentence_model(c),
      {{1, int8_table("w_s1", a, u, true)}, {2, int8_table("w_s2", r, a, true)}});
  OpGraph q(from_bytes), f(from_floats);
  ASSERT_NE(q.graph, nullptr);
  ASSERT_NE(f.graph, nullptr);
  ASSERT_TRUE(q.run({{c.f("x"), {N, u}}}));
  ASSERT_TRUE(f.run({{c.f("x"), {N, u}}}));
  const std::vector<float> yq = q.y(), yf = f.y();
  ASSERT_EQ(yq.size(), yf.size());
  float top = 0;
  for (float v : yf) top = std::max(top, std::fabs(v));
  ASSERT_GT(top, 0.0f);
  for (size_t k = 0; k < yq.size(); ++k) EXPECT_NEAR(yq[k], yf[k], 0.03f * top) << k;
  for (int layer : {1, 2}) {
    OpModel cols = sentence_model(c);
    cols.inputs[layer] =
        layer == 1 ? int8_table("w_s1", a, u, false).bytes : int8_table("w_s2", r, a, false).bytes;
    expect_fed_refused(cols, {}, "the scoring layers are FLOAT32, or INT8 with one scale per row");
  }
}

// Only a fifth input is a bias: with six inputs none is added, and neither
// the sixth input nor a second output is read. A fed bias is added like a
// stored one.
TEST(SentenceEmbeddingOpTest, OnlyAFifthInputIsABias) {
  const NamedCase c = layer_case("sentence_embedding", "one_frame");  // no bias, O 5
  OpModel six = sentence_model(c);
  six.inputs.push_back(OpInput::Const("b", {3}, std::vector<float>(3, 9.0f)));
  six.inputs.push_back(OpInput::Const("extra", {2}, std::vector<float>(2, 9.0f)));
  six.outputs = 2;
  OpGraph g(six);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("N"), c.i("u")}}}));
  expect_near(g.y(), c.f("y"), "six inputs");

  const NamedCase b = layer_case("sentence_embedding", "three_hops");
  OpModel fed = sentence_model(b);
  fed.inputs[4] = OpInput::Fed("b");
  OpGraph f(fed);
  ASSERT_NE(f.graph, nullptr);
  ASSERT_TRUE(f.run({{b.f("x"), {b.i("N"), b.i("u")}}, {b.f("b"), {b.i("O")}}}));
  expect_near(f.y(), b.f("y"), "fed bias");
}

TEST(SentenceEmbeddingOpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("sentence_embedding", "three_hops");  // r 3, u 5, a 4, O 7
  OpModel no_r = sentence_model(c);
  no_r.attrs = {AttrSpec::Int("a_dim", 4)};
  expect_fed_refused(no_r, {}, "_r_dim > 0 was not true.");
  OpModel a = sentence_model(c);
  a.attrs[1] = AttrSpec::Int("a_dim", 3);
  expect_fed_refused(a, {}, "w_s1->size(0) == _a_dim");
  OpModel narrow = sentence_model(c);
  narrow.inputs[3] = OpInput::Const("w", {10, 7}, std::vector<float>(70, 0.1f));
  expect_fed_refused(narrow, {}, "w is [r_dim * u, O]");
  OpModel bias = sentence_model(c);
  bias.inputs[4] = OpInput::Const("b", {6}, std::vector<float>(6, 0.1f));
  expect_fed_refused(bias, {{c.f("x"), {c.i("N"), c.i("u")}}}, "w->size(0) == b->size()");
  expect_fed_refused(sentence_model(c), {{std::vector<float>(8, 0.1f), {2, 4}}},
                     "x->size(1) == w_s1->size(1)");
  OpModel three = sentence_model(c);
  three.inputs.resize(3);
  expect_fed_refused(three, {}, "_inputs.size() >= 4u was not true.");
  // 2^16 hops of 2^16 + 1 values: r * u wraps in 32 bits to the 2^16 rows
  // of this w, so the projection would read 2^16 of the pooled values.
  OpModel wide;
  wide.type = "sentence_embedding";
  wide.inputs = {OpInput::Fed("x"),
                 OpInput::Const("w_s1", {1, 65537}, std::vector<float>(65537, 0.1f)),
                 OpInput::Const("w_s2", {65536, 1}, std::vector<float>(65536, 0.1f)),
                 OpInput::Const("w", {65536, 1}, std::vector<float>(65536, 0.1f))};
  wide.attrs = {AttrSpec::Int("r_dim", 65536), AttrSpec::Int("a_dim", 1)};
  expect_fed_refused(wide, {}, "r_dim * u fits was not true.");
}

}  // namespace
}  // namespace seqinfer_test
