// The other frame-level autoregressive decoders against the reference: the
// mixture-sampling decoder (its own generator after the dropout tables,
// carried on or restarted per call), the in-full-res decoder (the projected
// row before the prenet output and added to every layer), and the
// full-covariance decoder (noise drawn once and carried across calls, U⁻¹
// rebuilt each step); the component choice and the clamps; refused models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/graph/graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

std::string num(const char* stem, int i) { return stem + std::to_string(i); }

// The prenet pairs on frames of D values, then (with `lstm`) the LSTM pairs
// whose first layer reads `first_in` values besides h.
void add_prenet(OpModel& m, const NamedCase& c, int32_t D) {
  const std::vector<float> widths = c.f("widths");
  int32_t in = D;
  for (int32_t i = 0; i < c.i("P"); ++i) {
    const int32_t w = static_cast<int32_t>(widths[i]);
    m.inputs.push_back(OpInput::Const(num("wp", i), {in, w}, c.f(num("wp", i))));
    m.inputs.push_back(OpInput::Const(num("bp", i), {w}, c.f(num("bp", i))));
    in = w;
  }
}

void add_lstm(OpModel& m, const NamedCase& c, int32_t first_in,
              const std::vector<int32_t>& hidden) {
  int32_t in = first_in;
  for (int32_t i = 0; i < c.i("L"); ++i) {
    const int32_t H = hidden[i];
    m.inputs.push_back(OpInput::Const(num("wl", i), {in + H, 4 * H}, c.f(num("wl", i))));
    m.inputs.push_back(OpInput::Const(num("bl", i), {4 * H}, c.f(num("bl", i))));
    in = H;
  }
}

std::vector<int32_t> widths_from(const NamedCase& c, size_t from) {
  const std::vector<int32_t> w = c.ints("widths");
  return std::vector<int32_t>(w.begin() + from, w.end());
}

std::vector<AttrSpec> stack_attrs(const NamedCase& c) {
  return {AttrSpec::Int("prenet_layer_num", c.i("P")), AttrSpec::Int("lstm_layer_num", c.i("L")),
          AttrSpec::Float("dropout_rate", c.f("rate")[0]),
          AttrSpec::Float("zoneout_cell", c.f("zc")[0]),
          AttrSpec::Float("zoneout_outputs", c.f("zo")[0])};
}

void set_attr(OpModel& m, const AttrSpec& a) {
  for (auto& attr : m.attrs)
    if (attr.name == a.name) {
      attr = a;
      return;
    }
  m.attrs.push_back(a);
}

void replace_input(OpModel& m, size_t k, std::vector<int32_t> dims,
                   std::vector<float> values = {}) {
  int64_t n = 1;
  for (int32_t d : dims) n *= d;
  if (values.empty()) values.assign(n, 0.1f);
  m.inputs[k] = OpInput::Const(m.inputs[k].name, std::move(dims), values);
}

void expect_close(const std::vector<float>& got, const std::vector<float>& want, size_t from,
                  const std::string& what) {
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[from + i], 1e-4f) << what << " at " << i;
}

// --- mixture sampling -------------------------------------------------------

OpModel v2_model(const NamedCase& c, bool reset, uint8_t activation) {
  const std::vector<int32_t> Ks = c.ints("Ks");
  const int32_t R = static_cast<int32_t>(Ks.size()), M = c.i("M");
  const std::vector<int32_t> hidden = widths_from(c, c.i("P"));
  const int32_t H = hidden.back();
  OpModel m{"tp_ar_decoder_v2", {OpInput::Fed("x")}};
  add_prenet(m, c, R);
  add_lstm(m, c, c.ints("widths")[c.i("P") - 1] + c.i("Dx"), hidden);
  m.inputs.push_back(OpInput::Const("wq0", {H, 3 * Ks[0]}, c.f("wq0")));
  m.inputs.push_back(OpInput::Const("bq0", {3 * Ks[0]}, c.f("bq0")));
  for (int32_t i = 0; i + 1 < R; ++i) {
    const std::string mi = num("m", i) + "_";
    m.inputs.push_back(OpInput::Const(num("wq", i + 1), {1, H}, c.f(num("wq", i + 1))));
    m.inputs.push_back(OpInput::Const(num("bq", i + 1), {H}, c.f(num("bq", i + 1))));
    m.inputs.push_back(OpInput::Const(mi + "0", {H, M}, c.f(mi + "0")));
    m.inputs.push_back(OpInput::Const(mi + "1", {M}, c.f(mi + "1")));
    m.inputs.push_back(OpInput::Const(mi + "2", {M, 3 * Ks[i + 1]}, c.f(mi + "2")));
    m.inputs.push_back(OpInput::Const(mi + "3", {3 * Ks[i + 1]}, c.f(mi + "3")));
  }
  m.attrs = stack_attrs(c);
  m.attrs.push_back(AttrSpec::Int("reference_latent_dim", R));
  m.attrs.push_back(AttrSpec::Int("with_gauss_reset", reset ? 1 : 0));
  m.activation = activation;
  return m;
}

TEST(TpArDecoderV2OpTest, DrawsFollowTheReferenceAcrossCalls) {
  {
    // Three values a frame, tanh on the output only: the second call keeps the
    // states and carries the generator on, so it differs from the first.
    const NamedCase c = layer_case("tp_ar_decoder_v2", "three_values");
    const int32_t T = c.i("T"), Dx = c.i("Dx");
    OpGraph g(v2_model(c, false, 3));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{c.f("x"), {T, Dx}}}));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, 3}));
    expect_close(g.y(), c.f("y1"), 0, "first call");
    ASSERT_TRUE(g.run({{c.f("x"), {T, Dx}}}));
    expect_close(g.y(), c.f("y2"), 0, "second call");
  }
  {
    // With the reset every call draws from the seed again: the same states
    // give the same frames, the states left by a call do not.
    const NamedCase c = layer_case("tp_ar_decoder_v2", "one_value_reset");
    const int32_t T = c.i("T"), Dx = c.i("Dx");
    OpGraph g(v2_model(c, true, 0));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{c.f("x"), {T, Dx}}}));
    expect_close(g.y(), c.f("y1"), 0, "first call");
    ASSERT_TRUE(g.run({{c.f("x"), {T, Dx}}}));
    expect_close(g.y(), c.f("y2"), 0, "states carried");
    g.graph->clear_state();
    ASSERT_TRUE(g.run({{c.f("x"), {T, Dx}}}));
    expect_close(g.y(), c.f("y1"), 0, "after a clear");
  }
}

// One value from a mixture row whose projection weight is zero, so the row
// is the bias: [weights, means, log deviations] of two components.
TEST(TpArDecoderV2OpTest, TheHeaviestComponentIsChosenAndTheValueClamped) {
  const NamedCase c = layer_case("tp_ar_decoder_v2", "one_value_reset");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> row;
    float lo, hi;
  } cases[] = {
      // Equal weights take component 0: mean 5 clamps to 1 (component 1 gives -1).
      {"first of equal weights", {1, 1, 5, -5, 0, 0}, 1.0f, 1.0f},
      {"the heavier second", {0, 2, 5, -5, 0, 0}, -1.0f, -1.0f},
      // A tiny deviation leaves the mean; no weight above the lowest float: component 0.
      {"no weight is a number", {nan, nan, 0.25f, -0.75f, -30, 0}, 0.2499f, 0.2501f},
  };
  for (const Case& k : cases) {
    OpModel m = v2_model(c, false, 0);
    const std::vector<int32_t> hidden = widths_from(c, c.i("P"));
    const size_t wq0 = 1 + 2 * c.i("P") + 2 * c.i("L");
    replace_input(m, wq0, {hidden.back(), 6}, std::vector<float>(6 * hidden.back(), 0.0f));
    replace_input(m, wq0 + 1, {6}, k.row);
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << k.name;
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("Dx")}}})) << k.name;
    for (float v : g.y()) {
      EXPECT_GE(v, k.lo) << k.name;
      EXPECT_LE(v, k.hi) << k.name;
    }
  }
}

TEST(TpArDecoderV2OpTest, RefusedModels) {
  const NamedCase c = layer_case("tp_ar_decoder_v2", "one_value_reset");
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = v2_model(c, false, 0);
    edit(m);
    return m;
  };
  const size_t wq0 = 1 + 2 * c.i("P") + 2 * c.i("L");
  const int32_t H = widths_from(c, c.i("P")).back();
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      // The inputs are counted before the latent width is looked at.
      {"no latent value",
       with([](OpModel& m) { set_attr(m, AttrSpec::Int("reference_latent_dim", 0)); }),
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + _reference_latent_dim "
       "* 2 + "
       "(_reference_latent_dim - 1) * 4"},
      // A count that matches no latent value leaves the stacks' inputs out.
      {"no latent value, inputs for none", with([](OpModel& m) {
         set_attr(m, AttrSpec::Int("reference_latent_dim", 0));
         m.inputs.resize(m.inputs.size() - 6);
       }),
       "_reference_latent_dim > 0"},
      {"zoneout 1", with([](OpModel& m) { set_attr(m, AttrSpec::Float("zoneout_cell", 1.0f)); }),
       "_zoneout_cell >= 0.f && _zoneout_cell < 1.f"},
      {"two values, inputs for one",
       with([](OpModel& m) { set_attr(m, AttrSpec::Int("reference_latent_dim", 2)); }),
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + _reference_latent_dim "
       "* 2 + "
       "(_reference_latent_dim - 1) * 4"},
      {"projection bias", with([&](OpModel& m) { replace_input(m, wq0 + 1, {6}); }),
       "_w_projection[0]->raw_width() == _bias_projection[0].size()"},
      {"a frame of two values", with([&](OpModel& m) {
         replace_input(m, 1, {2, c.ints("widths")[0]});
       }),
       "out_cur.size(1) == _reference_latent_dim"},
      {"four parameters", with([&](OpModel& m) {
         replace_input(m, wq0, {H, 4});
         replace_input(m, wq0 + 1, {4});
       }),
       "a mixture row is 3 K values, K >= 1"},
      {"projection rows", with([&](OpModel& m) {
         replace_input(m, wq0, {H + 1, 9});
       }),
       "projection 0 reads the top LSTM layer"},
  };
  for (const Case& k : cases) expect_refused(k.m, {}, k.report);
}

// --- in full resolution -------------------------------------------------------

OpModel infullres_model(const NamedCase& c) {
  const int32_t E = c.i("E"), Dx = c.i("Dx"), D = c.i("D");
  OpModel m{"tp_ar_decoder_infullres", {OpInput::Fed("x")}};
  add_prenet(m, c, D);
  m.inputs.push_back(OpInput::Const("wi", {Dx, E}, c.f("wi")));
  m.inputs.push_back(OpInput::Const("bi", {E}, c.f("bi")));
  add_lstm(m, c, E + c.ints("widths").back(), std::vector<int32_t>(c.i("L"), E));
  m.inputs.push_back(OpInput::Const("wo", {E, D}, c.f("wo")));
  m.inputs.push_back(OpInput::Const("bo", {D}, c.f("bo")));
  m.attrs = stack_attrs(c);
  return m;
}

std::vector<float> rows(const std::vector<float>& x, int32_t from, int32_t to, int32_t width) {
  return std::vector<float>(x.begin() + int64_t{from} * width, x.begin() + int64_t{to} * width);
}

TEST(TpArDecoderInfullresOpTest, FramesFollowTheReferenceWholeAndInTwoCalls) {
  // Two layers with the residual into the second; a negative rate keeps every unit.
  for (const char* name : {"two_layers", "negative_rate"}) {
    SCOPED_TRACE(name);
    const NamedCase c = layer_case("tp_ar_decoder_infullres", name);
    const int32_t T = c.i("T"), Dx = c.i("Dx"), D = c.i("D"), split = c.i("split");
    const std::vector<float> x = c.f("x");
    OpGraph g(infullres_model(c));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{x, {T, Dx}}}));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, D}));
    expect_close(g.y(), c.f("y"), 0, "whole");
    g.graph->clear_state();
    ASSERT_TRUE(g.run({{rows(x, 0, split, Dx), {split, Dx}}}));
    expect_close(g.y(), c.f("y_split"), 0, "first call");
    ASSERT_TRUE(g.run({{rows(x, split, T, Dx), {T - split, Dx}}}));
    expect_close(g.y(), c.f("y_split"), int64_t{split} * D, "second call");
  }
}

TEST(TpArDecoderInfullresOpTest, RefusedModelsAndRows) {
  const NamedCase c = layer_case("tp_ar_decoder_infullres", "two_layers");
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = infullres_model(c);
    edit(m);
    return m;
  };
  const int32_t P = c.i("P"), E = c.i("E"), Dx = c.i("Dx");
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"rate NaN",
       with([](OpModel& m) { set_attr(m, AttrSpec::Float("dropout_rate", std::nanf(""))); }),
       "fabs(_dropout_rate) >= 0"},
      {"an input short", with([](OpModel& m) { m.inputs.pop_back(); }),
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + 4"},
      {"input bias", with([&](OpModel& m) { replace_input(m, 2 + 2 * P, {E + 1}); }),
       "_w_input->raw_width() == _bias_input.size()"},
      {"output bias", with([&](OpModel& m) { replace_input(m, m.inputs.size() - 1, {1}); }),
       "_w_output->raw_width() == _bias_output.size()"},
      {"a wider input projection", with([&](OpModel& m) {
         replace_input(m, 1 + 2 * P, {Dx, E + 4});
         replace_input(m, 2 + 2 * P, {E + 4});
       }),
       "every LSTM layer is as wide as the input projection"},
  };
  for (const Case& k : cases) expect_refused(k.m, {}, k.report);
  expect_refused(infullres_model(c), {2, Dx - 1}, "x holds the rows the input projection reads");
  // x, the biases and the output are read and written as floats.
  OpModel bytes_out = infullres_model(c);
  bytes_out.output_type = 3;
  OpModel bytes_bias = infullres_model(c);
  bytes_bias.inputs[2 + 2 * P].data_type = 3;
  for (const OpModel& m : {bytes_out, bytes_bias}) expect_fed_refused(m, {}, "holds_floats(");
}

// The projection reads the first Dx values of each of x's rows, the rows
// being dimension 0 and the values dimension 1: a wider x, or one with a
// further extent of 1, gives the frames of x itself, as do x and the output
// declared as another four-byte kind.
TEST(TpArDecoderInfullresOpTest, WiderRowsAndFurtherExtentsAreRead) {
  for (const char* name : {"two_layers", "negative_rate"}) {
    SCOPED_TRACE(name);
    const NamedCase c = layer_case("tp_ar_decoder_infullres", name);
    const int32_t T = c.i("T"), Dx = c.i("Dx"), D = c.i("D");
    const std::vector<float> x = c.f("x");
    std::vector<float> wider;
    for (int32_t t = 0; t < T; ++t) {
      const std::vector<float> row = rows(x, t, t + 1, Dx);
      wider.insert(wider.end(), row.begin(), row.end());
      wider.push_back(100.0f + static_cast<float>(t));
    }
    OpModel kind = infullres_model(c);
    kind.inputs[0].data_type = 2;
    kind.output_type = 2;
    const struct {
      OpModel m;
      Fed fed;
    } runs[] = {{infullres_model(c), {wider, {T, Dx + 1}}},
                {infullres_model(c), {x, {T, Dx, 1}}},
                {kind, {x, {T, Dx}}}};
    for (const auto& r : runs) {
      ReportCapture log;
      OpGraph g(r.m);
      ASSERT_NE(g.graph, nullptr) << log.all();
      ASSERT_TRUE(g.run({r.fed})) << log.all();
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, D}));
      expect_close(g.y(), c.f("y"), 0, "rows");
    }
  }
}

// --- full covariance ----------------------------------------------------------

OpModel fullcov_model(const NamedCase& c) {
  const int32_t h = c.i("h"), G = c.i("G"), c_w = h * (h + 1) / 2;
  const std::vector<int32_t> hidden = widths_from(c, c.i("P"));
  OpModel m{"tp_ar_decoder_fullcov", {OpInput::Fed("x")}};
  add_prenet(m, c, h);
  add_lstm(m, c, c.ints("widths")[c.i("P") - 1] + c.i("Dx"), hidden);
  const std::vector<int32_t> nw = c.ints("net_widths");
  size_t next = 0;
  const auto net = [&](const char* tag, int32_t layers, int32_t last) {
    int32_t in = hidden.back();
    for (int32_t i = 0; i < layers; ++i) {
      const int32_t w = i + 1 < layers ? nw[next++] : last;
      const std::string t = tag;
      m.inputs.push_back(OpInput::Const(t + num("_w", i), {in, w}, c.f(t + num("_w", i))));
      m.inputs.push_back(OpInput::Const(t + num("_b", i), {w}, c.f(t + num("_b", i))));
      in = w;
    }
  };
  net("pi", c.i("n_pi"), G);
  net("mu", c.i("n_mu"), G * h);
  net("cov", c.i("n_cov"), G * c_w);
  m.attrs = stack_attrs(c);
  for (const AttrSpec& a : {AttrSpec::Int("mlp_pi_layer_num", c.i("n_pi")),
                            AttrSpec::Int("mlp_mu_layer_num", c.i("n_mu")),
                            AttrSpec::Int("mlp_cov_layer_num", c.i("n_cov")),
                            AttrSpec::Int("latent_dim", h), AttrSpec::Int("gauss_mix", G)})
    m.attrs.push_back(a);
  return m;
}

TEST(TpArDecoderFullcovOpTest, FramesFollowTheReferenceAndTheNoiseCarriesOn) {
  // h 2 with three components, called twice on the same rows: the tables
  // restart, the noise columns go on. h 3 over 1002 steps wraps both.
  for (const char* name : {"h2_three_components", "h3_wrap"}) {
    SCOPED_TRACE(name);
    const NamedCase c = layer_case("tp_ar_decoder_fullcov", name);
    const int32_t T = c.i("T"), Dx = c.i("Dx"), h = c.i("h");
    OpGraph g(fullcov_model(c));
    ASSERT_NE(g.graph, nullptr);
    size_t at = 0;
    for (int32_t n : c.ints("calls")) {
      ASSERT_TRUE(g.run({{rows(c.f("x"), 0, n, Dx), {n, Dx}}}));
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{n, h}));
      expect_close(g.y(), c.f("y"), at, "call at " + std::to_string(at));
      for (float v : g.y()) ASSERT_LE(std::fabs(v), 1.0f);
      at += static_cast<size_t>(n) * h;
    }
    EXPECT_EQ(at, c.f("y").size());
    EXPECT_EQ(T, c.ints("calls")[0]);
  }
}

// With the mean at 0 and the parameters (0, 0, 0.5) for every component,
// U = [[1, 0.5], [0, 1]], so each frame is (n₀ − 0.5·n₁, n₁) of its noise
// column: the noise table and the inverse, read off directly.
TEST(TpArDecoderFullcovOpTest, TheInverseFactorOfTheTwoByTwoCase) {
  const NamedCase c = layer_case("tp_ar_decoder_fullcov", "h2_three_components");
  const int32_t G = c.i("G"), Dx = c.i("Dx");
  OpModel m = fullcov_model(c);
  const size_t mu_last = m.inputs.size() - 2 * c.i("n_cov") - 2, cov_last = m.inputs.size() - 2;
  const auto zero_weight = [&](size_t k) {
    replace_input(m, k, {m.inputs[k].dims[0], m.inputs[k].dims[1]},
                  std::vector<float>(int64_t{m.inputs[k].dims[0]} * m.inputs[k].dims[1], 0.0f));
  };
  zero_weight(mu_last);
  replace_input(m, mu_last + 1, {2 * G}, std::vector<float>(2 * G, 0.0f));
  zero_weight(cov_last);
  std::vector<float> p;
  for (int32_t k = 0; k < G; ++k) p.insert(p.end(), {0.0f, 0.0f, 0.5f});
  replace_input(m, cov_last + 1, {3 * G}, p);
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  const int32_t T = c.i("T");
  ASSERT_TRUE(g.run({{c.f("x"), {T, Dx}}}));
  const std::vector<float> noise = c.f("noise"), y = g.y();  // [2, 8]: the first 8 columns
  ASSERT_LE(T, 8);
  for (int32_t t = 0; t < T; ++t) {
    const float n0 = noise[t], n1 = noise[8 + t];
    EXPECT_FLOAT_EQ(y[2 * t], std::max(-1.0f, std::min(1.0f, n0 - 0.5f * n1))) << t;
    EXPECT_FLOAT_EQ(y[2 * t + 1], std::max(-1.0f, std::min(1.0f, n1))) << t;
    EXPECT_LE(std::fabs(n0), 2.0f);
    EXPECT_LE(std::fabs(n1), 2.0f);
  }
}

// The component is the first of the largest weights, read as the shared
// argmax reads them: a weight that is not a number in first place keeps
// component 0. The last weight layer is zeroed so its biases are the
// weights; each component's mean is its own, and a precision of e^20 leaves
// the frame at the mean.
TEST(TpArDecoderFullcovOpTest, TheFirstLargestWeightChoosesTheComponent) {
  const NamedCase c = layer_case("tp_ar_decoder_fullcov", "h2_three_components");
  const int32_t G = c.i("G"), Dx = c.i("Dx"), T = c.i("T");
  ASSERT_EQ(G, 3);
  ASSERT_EQ(c.i("h"), 2);
  const float means[3][2] = {{0.25f, 0.25f}, {-0.25f, -0.25f}, {0.5f, -0.5f}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> weights;
    int chosen;
  } cases[] = {
      {"the largest", {0.0f, 0.2f, 0.9f}, 2},
      {"equal largest", {0.7f, 0.7f, 0.0f}, 0},
      {"not a number first", {nan, 1.0f, 0.5f}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    OpModel m = fullcov_model(c);
    const size_t cov_last = m.inputs.size() - 2, mu_last = cov_last - 2 * c.i("n_cov");
    const size_t pi_last = mu_last - 2 * c.i("n_mu");
    for (size_t w : {pi_last, mu_last, cov_last})
      replace_input(m, w, m.inputs[w].dims,
                    std::vector<float>(int64_t{m.inputs[w].dims[0]} * m.inputs[w].dims[1], 0.0f));
    replace_input(m, pi_last + 1, {G}, k.weights);
    std::vector<float> mu, p;
    for (int32_t j = 0; j < G; ++j) {
      mu.insert(mu.end(), {means[j][0], means[j][1]});
      p.insert(p.end(), {20.0f, 20.0f, 0.0f});
    }
    replace_input(m, mu_last + 1, {2 * G}, mu);
    replace_input(m, cov_last + 1, {3 * G}, p);
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{c.f("x"), {T, Dx}}}));
    const std::vector<float> y = g.y();
    for (int32_t t = 0; t < T; ++t) {
      EXPECT_NEAR(y[2 * t], means[k.chosen][0], 1e-6f) << t;
      EXPECT_NEAR(y[2 * t + 1], means[k.chosen][1], 1e-6f) << t;
    }
  }
}

TEST(TpArDecoderFullcovOpTest, RefusedModels) {
  const NamedCase c = layer_case("tp_ar_decoder_fullcov", "h2_three_components");
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = fullcov_model(c);
    edit(m);
    return m;
  };
  const auto attr = [&](AttrSpec a) { return with([=](OpModel& m) { set_attr(m, a); }); };
  const int32_t G = c.i("G"), h = c.i("h");
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"one mean layer", attr(AttrSpec::Int("mlp_mu_layer_num", 1)), "_mlp_mu_layer_num >= 2"},
      {"no weight layer", attr(AttrSpec::Int("mlp_pi_layer_num", 0)), "_mlp_pi_layer_num > 0"},
      {"no latent value", attr(AttrSpec::Int("latent_dim", 0)), "_latent_dim > 0"},
      {"no component", attr(AttrSpec::Int("gauss_mix", 0)), "_gauss_mix > 0"},
      {"three layers, inputs for two", attr(AttrSpec::Int("mlp_cov_layer_num", 3)),
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + _mlp_pi_layer_num * 2 "
       "+ "
       "_mlp_mu_layer_num * 2 + _mlp_cov_layer_num * 2"},
      {"two components named for three", attr(AttrSpec::Int("gauss_mix", G - 1)),
       "the weight network gives G values"},
      {"a mean short", with([&](OpModel& m) {
         const size_t k = m.inputs.size() - 2 * c.i("n_cov") - 2;
         replace_input(m, k, {m.inputs[k].dims[0], G * h - 1});
         replace_input(m, k + 1, {G * h - 1});
       }),
       "the mean network gives G h values"},
      {"covariance bias", with([&](OpModel& m) { replace_input(m, m.inputs.size() - 1, {2}); }),
       "_mlp_w_cov[i]->raw_width() == _mlp_bias_cov[i].size()"},
      {"a frame of three", attr(AttrSpec::Int("latent_dim", 3)),
       "the mean network gives G h values"},
  };
  for (const Case& k : cases) expect_refused(k.m, {}, k.report);
}

// Every member of the family takes a dropout rate of 1, and all but the
// in-full-res one a NaN rate, whose prenet values are not numbers. The
// in-full-res decoder refuses NaN by its own check.
TEST(TpArFamilyTest, AnyDropoutRateIsTaken) {
  const NamedCase v2 = layer_case("tp_ar_decoder_v2", "one_value_reset");
  const NamedCase full = layer_case("tp_ar_decoder_infullres", "two_layers");
  const NamedCase cov = layer_case("tp_ar_decoder_fullcov", "h2_three_components");
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    OpModel m;
    int32_t T, Dx;
  } cases[] = {
      {"v2 rate 1", v2_model(v2, false, 0), v2.i("T"), v2.i("Dx")},
      {"v2 rate NaN", v2_model(v2, false, 0), v2.i("T"), v2.i("Dx")},
      {"in-full-res rate 1", infullres_model(full), full.i("T"), full.i("Dx")},
      {"full covariance rate 1", fullcov_model(cov), cov.i("T"), cov.i("Dx")},
      {"full covariance rate NaN", fullcov_model(cov), cov.i("T"), cov.i("Dx")},
  };
  for (Case& k : cases) {
    set_attr(k.m,
             AttrSpec::Float("dropout_rate",
                             std::string(k.name).find("NaN") != std::string::npos ? nan : 1.0f));
    OpGraph g(k.m);
    ASSERT_NE(g.graph, nullptr) << k.name;
    ASSERT_TRUE(g.run({{std::vector<float>(size_t(k.T) * k.Dx, 0.3f), {k.T, k.Dx}}})) << k.name;
    EXPECT_EQ(g.dims()[0], k.T) << k.name;
  }
  OpModel m = infullres_model(full);
  set_attr(m, AttrSpec::Float("dropout_rate", nan));
  expect_refused(m, {}, "fabs(_dropout_rate) >= 0");
}

// The latent width is held against its inputs only after the zoneout
// rates, as the decoder's own checks come in that order.
TEST(TpArDecoderV2OpTest, TheZoneoutIsCheckedBeforeTheLatentWidth) {
  const NamedCase c = layer_case("tp_ar_decoder_v2", "one_value_reset");
  OpModel m = v2_model(c, false, 0);
  set_attr(m, AttrSpec::Int("reference_latent_dim", 0));
  set_attr(m, AttrSpec::Float("zoneout_cell", 1.0f));
  ReportCapture log;
  OpGraph g(m);
  EXPECT_EQ(g.graph, nullptr);
  EXPECT_TRUE(log.reported("_zoneout_cell >= 0.f && _zoneout_cell < 1.f was not true."))
      << log.all();
  EXPECT_FALSE(log.contains("_reference_latent_dim > 0")) << log.all();
}

}  // namespace
}  // namespace seqinfer_test
