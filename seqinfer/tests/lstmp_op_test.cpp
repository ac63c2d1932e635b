// The projected peephole LSTM in one-operator models: float64 references
// with clip, zoneout of both states, reversal, skip_num streams and the
// projection's activation; split calls; every refused model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;

// A case stores rec_act as an index into this array, so the order has to match the numbering of
// the stored cases: a stored 2 selects "relu".
const char* const kRecActs[] = {"tanh", "linear", "relu", "sigmoid"};

// The operator takes its inputs by position, and RefusedModelsAndInputs overwrites them by index
// (1 is wc_i, 3 wc_f, 4 wr, 5 wy), so a new input must not shift these. Both x and the columns of
// wr are 4 * H wide, one H-wide block for each of four gates; wy projects H cells to the P values
// that wr reads back.
OpModel lstmp_model(const NamedCase& c) {
  const int H = c.i("H"), P = c.i("P");
  return {"lstmp",
          {OpInput::Fed("x"), OpInput::Const("wc_i", {1, H}, c.f("wc_i")),
           OpInput::Const("wc_o", {1, H}, c.f("wc_o")), OpInput::Const("wc_f", {1, H}, c.f("wc_f")),
           OpInput::Const("wr", {P, 4 * H}, c.f("wr")), OpInput::Const("wy", {H, P}, c.f("wy"))},
          {AttrSpec::Int("reversed", c.i("reversed")), AttrSpec::Int("skip_num", c.i("skip_num")),
           AttrSpec::Float("low_limit", static_cast<float>(c.d("low_limit"))),
           AttrSpec::Float("hi_limit", static_cast<float>(c.d("hi_limit"))),
           AttrSpec::Float("zoneout_cell", static_cast<float>(c.d("zoneout_cell"))),
           AttrSpec::Float("zoneout_outputs", static_cast<float>(c.d("zoneout_outputs"))),
           AttrSpec::Str("rec_act", kRecActs[c.i("rec_act")])},
          0,
          1,
          {AttrSpec::Int("batch", c.i("B"))}};
}

// The ASSERT leaves only this helper, not the calling test, but it does keep the loop from reading
// past the end of want.
void expect_all_near(const std::vector<float>& got, const std::vector<double>& want,
                     const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_TRUE(near(got[k], want[k], 64, 3e-5)) << what << " " << k;
}

TEST(LstmpOpTest, MatchesReference) {
  const auto all = named_cases("lstmp");
  ASSERT_EQ(all.size(), 5u);
  // Frames are the rows of the first two dimensions, also of a third of extent 1.
  for (const auto& c : all) for (const int rank : {2, 3}) {
    // A new graph for each rank, so that the second run starts from fresh states and not from
    // those the first run left.
    OpGraph g(lstmp_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    std::vector<int32_t> dims = {c.i("N"), 4 * c.i("H")};
    if (rank == 3) dims.push_back(1);
    ASSERT_TRUE(g.run({{c.f("x"), dims}})) << c.name << " " << rank;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("N"), c.i("P")})) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name + " y");
    // State 0 holds the projected output r and state 1 the cell c; the other tests rely on the
    // same order.
    expect_all_near(g.state(0), c.a.at("r"), c.name + " r");
    expect_all_near(g.state(1), c.a.at("c"), c.name + " c");
  }
}

TEST(LstmpOpTest, ClipBoundsTheCellAndSkipNumSetsTheStreams) {
  const auto all = named_cases("lstmp");
  const auto& clipped = all.at(1);  // limits ±0.3
  OpGraph g(lstmp_model(clipped));
  ASSERT_TRUE(g.run({{clipped.f("x"), {clipped.i("N"), 4 * clipped.i("H")}}}));
  bool at_limit = false;
  for (float v : g.state(1)) {
    EXPECT_LE(std::fabs(v), 0.3f);
    // Exact equality is meant here: a clipped cell holds the limit itself, not a value computed
    // close to it.
    at_limit |= std::fabs(v) == 0.3f;
  }
  EXPECT_TRUE(at_limit);  // the case does reach the clip
  // skip_num 3 with a graph batch of 1: three state rows, and row 1 of x
  // starts a recurrence of its own.
  const auto& skip = all.at(3);
  const int H = skip.i("H"), P = skip.i("P");
  OpGraph s(lstmp_model(skip));
  ASSERT_TRUE(s.run({{skip.f("x"), {skip.i("N"), 4 * H}}}));
  EXPECT_EQ(s.graph->_operators[0]->_states[0]->size(0), 3);
  const auto x = skip.f("x");
  OpGraph one(lstmp_model(skip));
  // Row 1 of x is the floats from 4 * H up to 8 * H. Fed alone to a fresh graph, it must give
  // exactly the second output row of the full run, floats P up to 2 * P, since no earlier row
  // belongs to its stream.
  ASSERT_TRUE(one.run({{std::vector<float>(x.begin() + 4 * H, x.begin() + 8 * H), {1, 4 * H}}}));
  const auto ys = s.y();
  EXPECT_EQ(one.y(), std::vector<float>(ys.begin() + P, ys.begin() + 2 * P));
}

TEST(LstmpOpTest, SplitCallsGiveTheRowsOfOneCall) {
  for (const auto& c : named_cases("lstmp")) {
    // A reversed run starts from the last rows, so its first rows depend on rows that a first
    // partial call would not have.
    if (c.i("reversed")) continue;
    const int N = c.i("N"), H = c.i("H"), P = c.i("P");
    // A positive skip_num sets the number of streams in place of the graph's batch. The cut must
    // fall on a multiple of it: the first call brings one row for each stream, the second the
    // other N - B rows.
    const int B = c.i("skip_num") > 0 ? c.i("skip_num") : c.i("B");
    const auto x = c.f("x");
    OpGraph whole(lstmp_model(c));
    ASSERT_TRUE(whole.run({{x, {N, 4 * H}}}));
    const auto y = whole.y();
    OpGraph split(lstmp_model(c));
    ASSERT_TRUE(split.run({{std::vector<float>(x.begin(), x.begin() + B * 4 * H), {B, 4 * H}}}));
    auto first = split.y();
    ASSERT_TRUE(split.run({{std::vector<float>(x.begin() + B * 4 * H, x.end()), {N - B, 4 * H}}}));
    auto second = split.y();
    first.insert(first.end(), second.begin(), second.end());
    // Compared without tolerance: the states carried between the calls must be the very floats
    // that the single call holds at that point.
    EXPECT_EQ(first, y) << c.name;
    EXPECT_EQ(split.state(0), whole.state(0)) << c.name;
    (void)P;
  }
}

// Takes the model by value, so the base model stays intact for the next case.
OpModel with(OpModel m, std::vector<AttrSpec> attrs) {
  for (auto& a : attrs) {
    // The old attribute goes first, so that the name does not appear twice; a name the model lacks
    // is simply added.
    std::erase_if(m.attrs, [&](const AttrSpec& b) { return b.name == a.name; });
    m.attrs.push_back(std::move(a));
  }
  return m;
}

TEST(LstmpOpTest, RefusedModelsAndInputs) {
  const auto c = named_cases("lstmp").at(0);  // H 6, P 3
  const OpModel m = lstmp_model(c);
  OpModel five = m;
  five.inputs.pop_back();
  OpModel odd = m;
  // 22 columns leave a remainder of 2 when divided by 4, while the 3 rows still equal P, so only
  // the column count is at fault. The replacements below likewise break one extent each.
  odd.inputs[4] = OpInput::Const("wr", {3, 22}, std::vector<float>(66, 0.1f));
  OpModel peep_rows = m;
  peep_rows.inputs[1] = OpInput::Const("wc_i", {2, 6}, std::vector<float>(12, 0.1f));
  OpModel peep_width = m;
  peep_width.inputs[3] = OpInput::Const("wc_f", {1, 5}, std::vector<float>(5, 0.1f));
  OpModel proj_rows = m;
  proj_rows.inputs[5] = OpInput::Const("wy", {5, 3}, std::vector<float>(15, 0.1f));
  OpModel proj_width = m;
  proj_width.inputs[5] = OpInput::Const("wy", {6, 2}, std::vector<float>(12, 0.1f));
  const float nan = std::nanf("");
  // Empty x_dims mark a fault in the model itself; the last two cases pair the intact model with a
  // bad x. There wr wants rows of 24, so 20 is refused, and a flat 48 is refused although it would
  // make two rows. A NaN limit meets the same report as crossed limits because comparisons with
  // NaN are false.
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {five, {}, "input_num == 6u"},
      {with(m, {AttrSpec::Float("hi_limit", -1.0f)}),
       {},
       "_cec_out_limit_high >= _cec_out_limit_low"},
      {with(m, {AttrSpec::Float("low_limit", nan)}),
       {},
       "_cec_out_limit_high >= _cec_out_limit_low"},
      {with(m, {AttrSpec::Int("reversed", 3)}), {}, "_reverse == 0 || _reverse == 1"},
      {with(m, {AttrSpec::Int("skip_num", -1)}), {}, "skip_num >= 0"},
      {odd, {}, "w_width % 4 == 0"},
      {peep_rows, {}, "wc_i->size(0) == 1"},
      {peep_width, {}, "wc_f->size(1) == wc_i->size(1)"},
      {proj_rows, {}, "wy->size(0) == wr_cifo->size(1) / 4"},
      {proj_width, {}, "wy->raw_width() == wr_cifo->raw_height()"},
      {m, {2, 20}, "x->size(1) == wr_cifo->size(0)"},
      {m, {48}, "holds_frame_rows(x)"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
}

}  // namespace
