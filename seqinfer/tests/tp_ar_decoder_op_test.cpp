// The frame-level autoregressive decoder against the reference: the dropout
// tables and their wrap, zoneout, the fed-back softplus, the full concat and
// the final activation; the states carry over between calls; refused models.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/graph/graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

struct TpArModel {
  const NamedCase& c;
  std::string act_in_loop = "none";
  bool full_concat = false;
  uint8_t activation = 0;

  OpModel build() const {
    const int32_t P = c.i("P"), L = c.i("L"), D = c.i("D"), Dx = c.i("Dx");
    const std::vector<float> widths = c.f("widths");
    OpModel m{"tp_ar_decoder", {OpInput::Fed("x")}};
    int32_t in = D;
    for (int32_t i = 0; i < P; ++i) {
      const int32_t w = static_cast<int32_t>(widths[i]);
      m.inputs.push_back(
          OpInput::Const("wp" + std::to_string(i), {in, w}, c.f("wp" + std::to_string(i))));
      m.inputs.push_back(
          OpInput::Const("bp" + std::to_string(i), {w}, c.f("bp" + std::to_string(i))));
      in = w;
    }
    in += Dx;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t H = static_cast<int32_t>(widths[P + i]);
      m.inputs.push_back(
          OpInput::Const("wl" + std::to_string(i), {in + H, 4 * H}, c.f("wl" + std::to_string(i))));
      m.inputs.push_back(
          OpInput::Const("bl" + std::to_string(i), {4 * H}, c.f("bl" + std::to_string(i))));
      in = H;
    }
    m.inputs.push_back(OpInput::Const("w_proj", {in + (full_concat ? Dx : 0), D}, c.f("w_proj")));
    m.inputs.push_back(OpInput::Const("b_proj", {D}, c.f("b_proj")));
    m.attrs = {AttrSpec::Int("prenet_layer_num", P),
               AttrSpec::Int("lstm_layer_num", L),
               AttrSpec::Float("dropout_rate", c.f("rate")[0]),
               AttrSpec::Float("zoneout_cell", c.f("zc")[0]),
               AttrSpec::Float("zoneout_outputs", c.f("zo")[0]),
               AttrSpec::Str("act_in_loop", act_in_loop),
               AttrSpec::Int("with_full_concat", full_concat ? 1 : 0)};
    m.activation = activation;
    return m;
  }
};

void expect_frames(const std::vector<float>& got, const std::vector<float>& want, size_t from,
                   float tol, const std::string& what) {
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[from + i], tol) << what << " at " << i;
}

std::vector<float> rows(const std::vector<float>& x, int32_t from, int32_t to, int32_t width) {
  return std::vector<float>(x.begin() + int64_t{from} * width, x.begin() + int64_t{to} * width);
}

TEST(TpArDecoderOpTest, FramesFollowTheReferenceWholeChunkedAndAfterAClear) {
  struct Case {
    const char* name;
    std::string act_in_loop;
    bool full_concat;
    uint8_t activation;
  } cases[] = {
      // Zoneout 0.1 / 0.3, rate 0.5, softplus frames fed back, tanh on the output only, the
      // projection reading [top h ‖ x] with a top layer narrower than the first.
      {"softplus_concat", "softplus", true, 3},  // the model's code for tanh
      // 1004 rows wrap the tables after 1000 steps; split 1001 + 3 wraps once in the first call.
      {"plain_wrap", "none", false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const NamedCase c = layer_case("tp_ar_decoder", k.name);
    const int32_t T = c.i("T"), Dx = c.i("Dx"), D = c.i("D"), split = c.i("split");
    const std::vector<float> x = c.f("x"), want = c.f("y"), want_split = c.f("y_split");
    OpGraph g(TpArModel{c, k.act_in_loop, k.full_concat, k.activation}.build());
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{x, {T, Dx}}}));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, D}));
    expect_frames(g.y(), want, 0, 1e-4f, "whole");
    // From cleared states, two calls: the states carry over and each call starts at table row 0.
    g.graph->clear_state();
    ASSERT_TRUE(g.run({{rows(x, 0, split, Dx), {split, Dx}}}));
    expect_frames(g.y(), want_split, 0, 1e-4f, "first call");
    ASSERT_TRUE(g.run({{rows(x, split, T, Dx), {T - split, Dx}}}));
    expect_frames(g.y(), want_split, int64_t{split} * D, 1e-4f, "second call");
  }
}

TEST(TpArDecoderOpTest, TwoInstancesDrawTheSameTables) {
  const NamedCase c = layer_case("tp_ar_decoder", "plain_wrap");
  const std::vector<float> x = rows(c.f("x"), 0, 20, c.i("Dx"));
  OpGraph a(TpArModel{c}.build()), b(TpArModel{c}.build());
  ASSERT_TRUE(a.run({{x, {20, c.i("Dx")}}}));
  ASSERT_TRUE(b.run({{x, {20, c.i("Dx")}}}));
  EXPECT_EQ(a.y(), b.y());
}

// Equal values, where NaN equals NaN.
bool same_values(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}

// The dropout rate is taken as given. At 1 every unit is dropped and then
// scaled by 1 / 0, and at NaN none is dropped and all are scaled by NaN:
// either way every prenet value is not a number, so both give the same
// frames. Past 1 every unit is dropped and the scale is finite, so the
// prenet gives zeros whatever the rate.
TEST(TpArDecoderOpTest, AnyDropoutRateIsTaken) {
  const NamedCase c = layer_case("tp_ar_decoder", "plain_wrap");
  const int32_t Dx = c.i("Dx");
  const std::vector<float> x = rows(c.f("x"), 0, 6, Dx);
  const auto frames = [&](float rate) {
    OpModel m = TpArModel{c}.build();
    for (auto& attr : m.attrs)
      if (attr.name == "dropout_rate") attr = AttrSpec::Float("dropout_rate", rate);
    OpGraph g(m);
    EXPECT_NE(g.graph, nullptr) << rate;
    if (!g.graph) return std::vector<float>{};
    EXPECT_TRUE(g.run({{x, {6, Dx}}})) << rate;
    return g.y();
  };
  const std::vector<float> one = frames(1.0f), past = frames(1.5f);
  ASSERT_EQ(one.size(), size_t(6) * c.i("D"));
  EXPECT_TRUE(same_values(one, frames(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(same_values(past, frames(4.0f)));
  EXPECT_FALSE(same_values(one, past));
  EXPECT_FALSE(same_values(past, frames(0.0f)));
}

TEST(TpArDecoderOpTest, RefusedModels) {
  const NamedCase c = layer_case("tp_ar_decoder", "softplus_concat");
  const auto with = [&](const char* name, AttrSpec a) {
    OpModel m = TpArModel{c, "softplus", true}.build();
    for (auto& attr : m.attrs)
      if (attr.name == name) attr = a;
    return m;
  };
  struct Case {
    OpModel model;
    std::string report;
  } cases[] = {
      {with("prenet_layer_num", AttrSpec::Int("prenet_layer_num", 0)), "_prenet_layer_num > 0"},
      {with("lstm_layer_num", AttrSpec::Int("lstm_layer_num", 0)), "_lstm_layer_num > 0"},
      {with("zoneout_cell", AttrSpec::Float("zoneout_cell", 1.0f)),
       "_zoneout_cell >= 0.f && _zoneout_cell < 1.f"},
      {with("zoneout_outputs", AttrSpec::Float("zoneout_outputs", -0.1f)),
       "_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f"},
      {with("lstm_layer_num", AttrSpec::Int("lstm_layer_num", 1)),
       "_inputs.size() == 3 + _prenet_layer_num * 2 + _lstm_layer_num * 2"},
      {with("act_in_loop", AttrSpec::Str("act_in_loop", "relu")),
       "_act_in_loop == \"none\" || _act_in_loop == \"softplus\""},
  };
  for (const Case& k : cases) expect_refused(k.model, {}, k.report);
  // The model's own checks come before the test of the types it is read as.
  OpModel typed = with("act_in_loop", AttrSpec::Str("act_in_loop", "relu"));
  typed.output_type = 3;  // INT8 frames
  ReportCapture log;
  OpGraph g(typed);
  EXPECT_EQ(g.graph, nullptr);
  EXPECT_TRUE(
      log.reported("_act_in_loop == \"none\" || _act_in_loop == \"softplus\" was not true."))
      << log.all();
  EXPECT_FALSE(log.contains("FLOAT32")) << log.all();

  const int32_t D = c.i("D"), Dx = c.i("Dx");
  struct Edit {
    size_t input;
    std::vector<int32_t> dims;
    std::string report;
    bool at_run = false;
  } edits[] = {
      {2, {7}, "_w_prenet[i]->raw_width() == _bias_prenet[i].size()"},
      {6, {31}, "_wx_wr_icfo[i]->raw_width() == _bias_icfo[i].size()"},
      {10, {D + 1}, "_w_projection->raw_width() == _bias_projection.size()"},
      {3, {7, 4}, "prenet layer i reads layer i - 1"},
      {7, {9, 16}, "LSTM layer i reads layer i - 1 and h"},
      {1, {D + 1, 6}, "the prenet reads one frame"},
      // A projection as high as the first layer's H + Dx (8 + 3), not the top layer's (4 + 3).
      {9, {11, D}, "the projection reads the top LSTM layer and the row", true},
  };
  for (const Edit& e : edits) {
    OpModel m = TpArModel{c, "softplus", true}.build();
    int64_t n = 1;
    for (int32_t d : e.dims) n *= d;
    m.inputs[e.input] = OpInput::Const(m.inputs[e.input].name, e.dims, std::vector<float>(n, 0.1f));
    expect_refused(m, e.at_run ? std::vector<int32_t>{2, Dx} : std::vector<int32_t>{}, e.report);
  }
  // Gate widths must be whole groups of four, even when they match the bias.
  OpModel odd = TpArModel{c, "softplus", true}.build();
  odd.inputs[7] = OpInput::Const("wl1", {12, 6}, std::vector<float>(72, 0.1f));
  odd.inputs[8] = OpInput::Const("bl1", {6}, std::vector<float>(6, 0.1f));
  expect_refused(odd, {}, "_wx_wr_icfo[i]->raw_width() % 4 == 0");
  expect_refused(TpArModel{c, "softplus", true}.build(), {2, Dx + 1},
                 "the projection reads the top LSTM layer and the row");
  // One LSTM layer: the projection must be as high as H_0 + Dx, reported as such.
  const NamedCase one = layer_case("tp_ar_decoder", "plain_wrap");
  OpModel single = TpArModel{one, "none", true}.build();
  const int32_t H = 4, oneDx = one.i("Dx"), oneD = one.i("D");
  single.inputs[5] =
      OpInput::Const("w_proj", {H + oneDx, oneD}, std::vector<float>((H + oneDx) * oneD, 0.1f));
  expect_refused(single, {2, oneDx + 1},
                 "_w_projection->raw_height() == _wx_wr_icfo[0]->raw_width() / 4 + x->size(1)");
}

}  // namespace
}  // namespace seqinfer_test
