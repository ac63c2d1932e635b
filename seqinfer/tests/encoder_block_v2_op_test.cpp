// The convolution-augmented encoder layer against the reference: whole
// sequences (gated and swish feed-forwards, kernels 1 and 4), both
// frame-halving options, streams whose frames see a window of earlier and
// later frames and whose convolution is causal, a chunk standing alone;
// the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

OpModel block_model(const NamedCase& c, const char* mode = nullptr) {
  OpModel m{"encoder_block_v2", {OpInput::Fed("x")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  m.attrs = {AttrSpec::Int("num_heads", c.i("heads")), AttrSpec::Int("is_glu", c.i("glu")),
             AttrSpec::Int("is_downsample", c.i("down")),
             AttrSpec::Str("encoder_downsample_option", c.i("qkv") ? "qkv" : "q")};
  if (mode) {
    m.attrs.push_back(AttrSpec::Str("mode", mode));
    m.attrs.push_back(AttrSpec::Int("history_num", c.i("h")));
    m.attrs.push_back(AttrSpec::Int("future_num", c.i("f")));
  }
  return m;
}

TEST(EncoderBlockV2OpTest, WholeSequencesMatchTheReference) {
  // Gated with K 4 (one zero row before, two after); swish with K 1 and
  // 29 inputs; 7 frames halved to 4, attending to all 7 ("q") or to the 4
  // kept ("qkv", swish, 31 inputs).
  // Three heads over 8 columns leave two to no head: their context is zero.
  for (const char* name : {"whole", "whole_swish_k1", "down_q", "down_qkv", "whole_heads3"}) {
    const NamedCase c = layer_case("encoder_block_v2", name);
    OpGraph g(block_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    const int32_t T = c.i("T"), rows = c.i("down") ? (T + 1) / 2 : T;
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(g.run({{c.f("x"), {T, c.i("D0")}}})) << name;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{rows, c.i("Do")})) << name;
      expect_layer_near(g.y(), c.f("y"), name);
    }
  }
}

// Models that differ from the gated case only in what the block does not
// read give its output.
TEST(EncoderBlockV2OpTest, WhatTheBlockDoesNotReadLeavesItsOutput) {
  const NamedCase c = layer_case("encoder_block_v2", "whole");
  struct Case {
    const char* name;
    std::function<void(OpModel&)> change;
  } cases[] = {
      // The depthwise step adds a bias for each channel: a longer bias is
      // read for its first values.
      {"longer depthwise bias", [&](OpModel& m) { m.inputs[20] = longer_const(c, 20); }},
      // The gated form's input count is not verified: a further input is
      // left alone.
      {"a further input",
       [](OpModel& m) {
         m.inputs.push_back(OpInput::Const("more", {2}, {5.0f, 6.0f}));
       }},
  };
  for (const Case& k : cases) {
    OpModel m = block_model(c);
    k.change(m);
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << k.name;
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("D0")}}})) << k.name;
    expect_layer_near(g.y(), c.f("y"), k.name);
  }
}

TEST(EncoderBlockV2OpTest, AQkvOptionWithoutHalvingIsTheQOption) {
  const NamedCase c = layer_case("encoder_block_v2", "whole");
  OpModel m = block_model(c);
  m.attrs[3] = AttrSpec::Str("encoder_downsample_option", "qkv");
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("D0")}}}));
  expect_layer_near(g.y(), c.f("y"), "qkv without halving");
}

TEST(EncoderBlockV2OpTest, StreamedChunksGiveTheWholeStream) {
  struct Case {
    const char* name;
    std::vector<int32_t> chunks, rows;
  } cases[] = {
      // h 2, f 1: every output frame sees frames i - 2 ... i + 1 that exist.
      {"stream_h2_f1", {2, 2, 2, 2}, {1, 2, 2, 3}},
      // h 3, f 2: the histories fill, overflow and slide.
      {"stream_h3_f2", {4, 3, 4, 2}, {2, 3, 4, 4}},
      // Nothing held back.
      {"stream_f0", {2, 2, 2}, {2, 2, 2}},
      // Heads that leave two columns of the width to no head.
      {"stream_heads3", {2, 2, 2, 2}, {1, 2, 2, 3}},
  };
  for (const Case& k : cases) {
    const NamedCase c = layer_case("encoder_block_v2", k.name);
    OpGraph g(block_model(c, "stream"));
    ASSERT_NE(g.graph, nullptr) << k.name;
    const int32_t D0 = c.i("D0"), Do = c.i("Do");
    const std::vector<float> x = c.f("x"), y = c.f("y");
    // Twice: clearing the states starts a new stream.
    for (int pass = 0; pass < 2; ++pass) {
      g.graph->clear_state();
      int32_t in = 0, out = 0;
      for (size_t i = 0; i < k.chunks.size(); ++i) {
        const KestoStreamPos pos = i == 0                     ? KestoStreamPos::START
                                   : i + 1 == k.chunks.size() ? KestoStreamPos::END
                                                              : KestoStreamPos::MIDDLE;
        const std::string what = std::string(k.name) + " chunk " + std::to_string(i);
        ASSERT_TRUE(g.run({{rows_of(x, D0, in, k.chunks[i]), {k.chunks[i], D0}}}, pos)) << what;
        EXPECT_EQ(g.dims(), (std::vector<int32_t>{k.rows[i], Do})) << what;
        expect_layer_near(g.y(), rows_of(y, Do, out, k.rows[i]), what);
        in += k.chunks[i];
        out += k.rows[i];
        EXPECT_EQ(g.state(0)[0], static_cast<float>(out)) << what;
      }
      EXPECT_EQ(out, c.i("T")) << k.name;
    }
  }
}

TEST(EncoderBlockV2OpTest, AChunkAloneAttendsWithinItselfAndKeepsNoHistory) {
  const NamedCase c = layer_case("encoder_block_v2", "chunk_alone");  // h 2, f 1, K 3
  OpGraph g(block_model(c, "stream"));
  ASSERT_NE(g.graph, nullptr);
  const int32_t T = c.i("T"), D0 = c.i("D0");
  ASSERT_TRUE(g.run({{c.f("x"), {T, D0}}}, KestoStreamPos::START_END));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, c.i("Do")}));
  expect_layer_near(g.y(), c.f("y"), "alone");
  EXPECT_EQ(g.state(0)[0], static_cast<float>(T));
  for (int s = 1; s <= 4; ++s)
    for (float v : g.state(s)) EXPECT_EQ(v, 0.0f) << "state " << s;
  // The convolution context carries over, so the same chunk again differs.
  const std::vector<float> first = g.y();
  ASSERT_TRUE(g.run({{c.f("x"), {T, D0}}}, KestoStreamPos::START_END));
  double moved = 0;
  for (size_t k = 0; k < first.size(); ++k) moved += std::fabs(g.y()[k] - first[k]);
  EXPECT_GT(moved, 1e-3);
  g.graph->clear_state();
  ASSERT_TRUE(g.run({{c.f("x"), {T, D0}}}, KestoStreamPos::START_END));
  expect_layer_near(g.y(), c.f("y"), "alone after clearing");
}

// The histories have no cap: 5000 frames of history and 100 of future
// give states of 5100 rows, and a chunk runs against them.
TEST(EncoderBlockV2OpTest, LongHistoriesRun) {
  const NamedCase c = layer_case("encoder_block_v2", "chunk_alone");
  OpModel m = block_model(c, "stream");
  for (AttrSpec& a : m.attrs) {
    if (a.name == "history_num") a = AttrSpec::Int("history_num", 5000);
    if (a.name == "future_num") a = AttrSpec::Int("future_num", 100);
  }
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  const int32_t D0 = c.i("D0");
  EXPECT_EQ(g.graph->_state_tensors[2]->size(0), 5100);
  std::vector<float> x(static_cast<size_t>(101) * D0);
  for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.1f * static_cast<float>(k));
  ASSERT_TRUE(g.run({{x, {101, D0}}}, KestoStreamPos::START));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, c.i("Do")}));
  EXPECT_EQ(g.state(0)[0], 1.0f);
}

TEST(EncoderBlockV2OpTest, RefusedCallsChangeNothing) {
  const NamedCase c = layer_case("encoder_block_v2", "stream_h2_f1");  // h 2, f 1, D0 8
  OpGraph g(block_model(c, "stream"));
  ASSERT_NE(g.graph, nullptr);
  const std::vector<float> x = c.f("x");
  ASSERT_TRUE(g.run({{rows_of(x, 8, 0, 2), {2, 8}}}, KestoStreamPos::START));
  std::vector<std::vector<float>> states;
  for (int s = 0; s < 6; ++s) states.push_back(g.state(s));
  struct Case {
    const char* name;
    int32_t rows, width;
    KestoStreamPos pos;
    const char* report;
  } cases[] = {
      {"no position", 2, 8, KestoStreamPos::NONE, "pos is none"},
      {"a first chunk of f frames", 1, 8, KestoStreamPos::START,
       "height > _future_num was not true."},
      {"a chunk of h + f frames", 3, 8, KestoStreamPos::MIDDLE,
       "state_height > cur_height was not true."},
      {"a wider frame", 2, 6, KestoStreamPos::MIDDLE, "x->size(1) == scale_0.size()"},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    EXPECT_FALSE(g.run({{std::vector<float>(k.rows * k.width, 0.5f), {k.rows, k.width}}}, k.pos))
        << k.name;
    EXPECT_TRUE(log.contains(k.report)) << k.name << ": " << log.all();
    for (int s = 0; s < 6; ++s) EXPECT_EQ(g.state(s), states[s]) << k.name << " state " << s;
  }
  // The stream goes on as if nothing had been refused.
  const std::vector<float> y = c.f("y");
  for (int32_t i = 1, in = 2, out = 1; i < 4; ++i) {
    const int32_t rows = i == 3 ? 3 : 2;
    ASSERT_TRUE(g.run({{rows_of(x, 8, in, 2), {2, 8}}},
                      i == 3 ? KestoStreamPos::END : KestoStreamPos::MIDDLE));
    expect_layer_near(g.y(), rows_of(y, 8, out, rows), "after the refusals " + std::to_string(i));
    in += 2;
    out += rows;
  }
}

TEST(EncoderBlockV2OpTest, RefusedModels) {
  const NamedCase glu = layer_case("encoder_block_v2", "whole");             // 33 inputs
  const NamedCase swish = layer_case("encoder_block_v2", "whole_swish_k1");  // 29 inputs
  const NamedCase down = layer_case("encoder_block_v2", "down_q");           // 37 inputs
  const auto with = [](const NamedCase& c, const std::function<void(OpModel&)>& edit,
                       const char* mode = nullptr) {
    OpModel m = block_model(c, mode);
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
      {"no heads", with(glu, [](OpModel& m) { m.attrs[0] = AttrSpec::Int("num_heads", 0); }),
       "_num_heads > 0 was not true."},
      {"halving 2", with(glu, [](OpModel& m) { m.attrs[2] = AttrSpec::Int("is_downsample", 2); }),
       "_is_downsample == 0 || _is_downsample == 1"},
      {"option kv",
       with(glu, [](OpModel& m) { m.attrs[3] = AttrSpec::Str("encoder_downsample_option", "kv"); }),
       "_encoder_downsample_option == \"q\" || _encoder_downsample_option == \"qkv\""},
      {"is_glu 2", with(glu, [](OpModel& m) { m.attrs[1] = AttrSpec::Int("is_glu", 2); }),
       "i_is_glu == 0 || i_is_glu == 1"},
      {"mode", with(glu, [](OpModel& m) { m.attrs.push_back(AttrSpec::Str("mode", "Stream")); }),
       "mode == \"stream\" || mode == \"normal\""},
      {"stream and halving",
       with(
           down, [](OpModel&) {}, "stream"),
       "!_is_downsample was not true."},
      {"negative history",
       with(
           glu, [](OpModel& m) { m.attrs[5] = AttrSpec::Int("history_num", -1); }, "stream"),
       "_history_num >= 0 && _future_num >= 0"},
      {"swish short of an input", with(swish, [](OpModel& m) { m.inputs.pop_back(); }),
       "input_num == 29 was not true."},
      {"gated short of an input", with(glu, [](OpModel& m) { m.inputs.pop_back(); }),
       "input_num >= 33 was not true."},
      {"swish with a further input",
       with(swish, [](OpModel& m) { m.inputs.push_back(m.inputs.back()); }),
       "input_num == 29 was not true."},
      {"halving q without gates takes 33",
       with(down, [](OpModel& m) { m.attrs[1] = AttrSpec::Int("is_glu", 0); }),
       "input_num == 33 was not true."},
      // x is 8 wide; a first feed-forward reading 6 would mix widths.
      {"feed-forward of another width",
       with(glu,
            [&](OpModel& m) {
              m.inputs[1] = floats({6, 12}, 72);
              m.inputs[3] = floats({6, 12}, 72);
            }),
       "w_glu_0 is [D0, G0]"},
      {"conv taps of other channels",
       with(glu,
            [&](OpModel& m) {
              m.inputs[19] = floats({5, 4}, 20);
            }),
       "bias_conv1.size() == w_conv2->raw_height()"},
      {"conv bias of other channels", with(glu, [&](OpModel& m) { m.inputs[20] = floats({5}, 5); }),
       "bias_conv2.size() >= w_conv2->raw_height()"},
      {"no taps",
       with(glu,
            [&](OpModel& m) {
              m.inputs[19] = floats({6, 0}, 0);
            }),
       "_kernel > 0 was not true."},
      {"fed gain",
       with(glu,
            [](OpModel& m) {
              m.inputs[7] = OpInput{"s", {8}};
            }),
       "scale_0 is a FLOAT32 constant"},
      // The model's own checks come before the kept ones.
      {"second norm before a fed gain",
       with(glu,
            [&](OpModel& m) {
              m.inputs[7] = OpInput{"s", {8}};
              m.inputs[13] = floats({7}, 7);
            }),
       "scale_1.size() == bias_1.size()"},
      {"second norm before a negative history",
       with(
           glu,
           [&](OpModel& m) {
             m.attrs[5] = AttrSpec::Int("history_num", -1);
             m.inputs[13] = floats({7}, 7);
           },
           "stream"),
       "scale_1.size() == bias_1.size()"},
      {"second norm of another width",
       with(glu, [&](OpModel& m) { m.inputs[13] = floats({7}, 7); }),
       "scale_1.size() == bias_1.size()"},
      {"a flat output projection", with(glu, [&](OpModel& m) { m.inputs[11] = floats({64}, 64); }),
       "w_qkv->raw_width() / 3 == w_linear->raw_height()"},
      // History and future rows of the stream's caches past int32.
      {"history past int32",
       with(
           glu,
           [](OpModel& m) {
             m.attrs[5] = AttrSpec::Int("history_num", INT32_MAX);
             m.attrs[6] = AttrSpec::Int("future_num", 1);
           },
           "stream"),
       "int64_t{_history_num} + _future_num <= INT32_MAX was not true."},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // INT32_MAX - 1 frames an earlier layer declares, never set, with the
  // kernel's taps past int32.
  OpModel tall = block_model(glu);
  tall.inputs[0] = OpInput::Unset("x", {INT32_MAX - 1, 8});
  expect_unfed_run_refused(tall,
                           "x->view_rows() + _future_num + _kernel <= INT32_MAX was not true.");
}

}  // namespace
}  // namespace seqinfer_test
