// The conformer block against the reference: one frame (the relative shift
// of a 1x1 score), pads on both sides with two heads and more position rows
// than frames, three heads with an activation, four heads that leave two
// columns of the width to no head; then the refused models and inputs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

OpModel conformer_model(const NamedCase& c) {
  OpModel m{"conformer_encoder", {OpInput::Fed("x"), OpInput::Fed("pos")}};
  for (int i = 2; i < 34; ++i)
    m.inputs.push_back(OpInput::Const("p" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  m.attrs = {AttrSpec::Int("head_num", c.i("heads")), AttrSpec::Int("left_pad", c.i("lpad")),
             AttrSpec::Int("right_pad", c.i("rpad")),
             AttrSpec::Float("scale", static_cast<float>(c.d("scale"))),
             AttrSpec::Float("epsilon", static_cast<float>(c.d("epsilon")))};
  m.activation = static_cast<uint8_t>(c.i("act"));
  return m;
}

std::vector<Fed> conformer_inputs(const NamedCase& c) {
  return {{c.f("x"), {c.i("T"), c.i("D")}}, {c.f("pos"), {c.i("P"), c.i("E")}}};
}

TEST(ConformerEncoderOpTest, MatchesTheReference) {
  for (const auto& c : layer_cases("conformer")) {
    OpGraph g(conformer_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run(conformer_inputs(c))) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("T"), c.i("D")})) << c.name;
    const auto y = g.y();
    const auto& want = c.a.at("y");
    ASSERT_EQ(y.size(), want.size()) << c.name;
    for (size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], want[k], 2e-4) << c.name << " " << k;
    // Every call encodes only its own frames.
    ASSERT_TRUE(g.run(conformer_inputs(c))) << c.name;
    EXPECT_EQ(g.y(), y) << c.name;
  }
}

// A block of width 0 (every vector and weight of no values) takes frames of
// no values and gives as many rows of none.
TEST(ConformerEncoderOpTest, ABlockOfNoWidthGivesRowsOfNone) {
  const int32_t T = 3, P = 4, E = 2;
  OpModel m{"conformer_encoder", {OpInput::Unset("x", {T, 0}), OpInput::Fed("pos")}};
  for (int i = 2; i < 34; ++i) {
    const int k = i - 2;
    // ff0_w0, ff0_w1, self_w_qkv, self_w, self_w_linear, conv_w0, conv_w2,
    // ff1_w0, ff1_w1 are matrices; self_w reads E position values a row.
    const bool matrix =
        k == 2 || k == 4 || k == 8 || k == 9 || k == 12 || k == 16 || k == 22 || k == 26 || k == 28;
    m.inputs.push_back(
        OpInput::Unset("p" + std::to_string(i),
                       matrix ? std::vector<int32_t>{k == 9 ? E : 0, 0} : std::vector<int32_t>{0}));
  }
  m.attrs = {AttrSpec::Int("head_num", 2), AttrSpec::Int("left_pad", 1),
             AttrSpec::Int("right_pad", 1)};
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  ASSERT_TRUE(g.run({{std::vector<float>(P * E, 0.5f), {P, E}}})) << log.all();
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, 0}));
}

TEST(ConformerEncoderOpTest, RefusedModelsAndInputs) {
  const NamedCase c = layer_case("conformer", "two_heads_pads");
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = conformer_model(c);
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
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }), {}, "input_num == 34"},
      {"epsilon 0",
       with([&](OpModel& m) { attr(m, AttrSpec::Float("epsilon", 0)); }),
       {},
       "_epsilon > 0 && _epsilon < 1"},
      {"epsilon 1",
       with([&](OpModel& m) { attr(m, AttrSpec::Float("epsilon", 1)); }),
       {},
       "_epsilon > 0 && _epsilon < 1"},
      {"heads 0",
       with([&](OpModel& m) { attr(m, AttrSpec::Int("head_num", 0)); }),
       {},
       "_head_num >= 1"},
      {"pad",
       with([&](OpModel& m) { attr(m, AttrSpec::Int("left_pad", -1)); }),
       {},
       "_left_pad >= 0 && _right_pad >= 0"},
      {"taps",
       with([&](OpModel& m) { attr(m, AttrSpec::Int("right_pad", 2)); }),
       {},
       "conv_w1->size() == (_left_pad + _right_pad + 1) * _out_dim"},
      // A tap count past int32 is refused only after the widths: the
      // taps' weights are held against it first.
      {"taps past int32",
       with([&](OpModel& m) {
         attr(m, AttrSpec::Int("left_pad", INT32_MAX));
         attr(m, AttrSpec::Int("right_pad", 1));
       }),
       {},
       "conv_w1->size() == (_left_pad + _right_pad + 1) * _out_dim"},
      {"expansion",
       with([](OpModel& m) {
         m.inputs[4].dims = {8, 18};
       }),
       {},
       "ff0_w0->raw_width() == 4 * _out_dim"},
      {"rows",
       with([](OpModel& m) {
         m.inputs[6] = OpInput::Const("p6", {18, 6}, std::vector<float>(108, 0.1f));
       }),
       {},
       "ff0_w1 is [4D, D]"},
      {"fed vector",
       with([](OpModel& m) {
         m.inputs[9] = OpInput{"b", {6}};
       }),
       {},
       "input 9: a FLOAT32 constant was not true."},
      {"frame width",
       conformer_model(c),
       {{std::vector<float>(10), {2, 5}}, conformer_inputs(c)[1]},
       "x->view_cols() == _out_dim"},
      {"position rows",
       conformer_model(c),
       {{std::vector<float>(48), {8, 6}}, conformer_inputs(c)[1]},
       "pos->view_rows() >= T"},
      {"position width",
       conformer_model(c),
       {conformer_inputs(c)[0], {std::vector<float>(35), {7, 5}}},
       "pos->view_cols() == _pos_width"},
      // Taps whose weights are declared by an earlier layer, not set, so
      // that the widths hold: 2^31 taps.
      {"taps past int32, declared",
       with([&](OpModel& m) {
         attr(m, AttrSpec::Int("left_pad", INT32_MAX - 1));
         attr(m, AttrSpec::Int("right_pad", 1));
         m.inputs[20] = OpInput::Unset("p20", {1 << 16, 1 << 15, c.i("D")});
       }),
       {},
       "int64_t{_left_pad} + _right_pad < INT32_MAX"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  // Frames and positions an earlier layer declares, never set, so nothing of
  // their size is held: with the pads (3) past int32 rows, and, just within
  // them, a workspace past 64-bit bytes, refused before the output grows.
  const auto frames = [&](int32_t T) {
    return with([&](OpModel& m) {
      m.inputs[0] = OpInput::Unset("x", {T, c.i("D")});
      m.inputs[1] = OpInput::Unset("pos", {T, c.i("E")});
    });
  };
  expect_unfed_run_refused(frames(INT32_MAX - 2),
                           "T + _left_pad + _right_pad <= INT32_MAX was not true.");
  expect_unfed_run_refused(frames(INT32_MAX - 3), "the workspace fits in 64 bits was not true.");
}

}  // namespace
}  // namespace seqinfer_test
