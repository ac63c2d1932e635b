// The quasi-recurrent layer in one-operator models: float64 references
// (bias, reversal, one frame), the carried state across calls, zero weights,
// and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;

OpModel qrnn_model(const NamedCase& c) {
  const int D = c.i("D"), n = c.i("n");
  OpModel m{"qrnn",
            {OpInput::Fed("x"), OpInput::Const("w", {D, 3 * n}, c.f("w")),
             OpInput::Const("u", {D, 3 * n}, c.f("u"))}};
  if (c.i("with_b")) m.inputs.push_back(OpInput::Const("b", {3 * n}, c.f("b")));
  m.attrs = {AttrSpec::Int("reversed", c.i("reversed"))};
  return m;
}

// A bias fed at run time is read for its first 3n values, as a constant's
// is.
TEST(QrnnOpTest, ALongerFedBiasReadsItsFirstValues) {
  for (const auto& c : named_cases("qrnn")) {
    if (!c.i("with_b")) continue;
    SCOPED_TRACE(c.name);
    expect_longer_fed_bias_reads_its_first(qrnn_model(c), 3, {{c.f("x"), {c.i("T"), c.i("D")}}});
  }
}

TEST(QrnnOpTest, MatchesReference) {
  const auto all = named_cases("qrnn");
  ASSERT_EQ(all.size(), 3u);
  // Frames are the rows of the first two dimensions, also of a third of extent 1.
  for (const auto& c : all) for (const int rank : {2, 3}) {
    OpGraph g(qrnn_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    std::vector<int32_t> dims = {c.i("T"), c.i("D")};
    if (rank == 3) dims.push_back(1);
    ASSERT_TRUE(g.run({{c.f("x"), dims}})) << c.name << " " << rank;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("T"), c.i("n")}));
    const auto y = g.y(), s = g.state(0);
    for (size_t k = 0; k < y.size(); ++k)
      EXPECT_TRUE(near(y[k], c.a.at("y")[k], 64, 2e-5)) << c.name << " " << k;
    for (size_t k = 0; k < s.size(); ++k)
      EXPECT_TRUE(near(s[k], c.a.at("c")[k], 64, 2e-5)) << c.name << " c " << k;
  }
}

// Two calls agree with one call up to the frame before the boundary, and
// the state carries: a second graph fed the same two calls agrees exactly.
TEST(QrnnOpTest, CallsCarryTheState) {
  const auto c = named_cases("qrnn").at(0);  // T 5, D 3
  const auto x = c.f("x");
  const int D = c.i("D"), n = c.i("n");
  OpGraph whole(qrnn_model(c));
  ASSERT_TRUE(whole.run({{x, {5, D}}}));
  OpGraph split(qrnn_model(c));
  ASSERT_TRUE(split.run({{std::vector<float>(x.begin(), x.begin() + 3 * D), {3, D}}}));
  const auto first = split.y();
  const auto want = whole.y();
  EXPECT_EQ(std::vector<float>(first.begin(), first.begin() + 2 * n),
            std::vector<float>(want.begin(), want.begin() + 2 * n));
  EXPECT_NE(first[2 * n], want[2 * n]);  // no next-frame term at the boundary
  ASSERT_TRUE(split.run({{std::vector<float>(x.begin() + 3 * D, x.end()), {2, D}}}));
  const auto carried = split.y();
  split.graph->clear_state();
  ASSERT_TRUE(split.run({{std::vector<float>(x.begin() + 3 * D, x.end()), {2, D}}}));
  EXPECT_NE(split.y(), carried);
}

TEST(QrnnOpTest, ZeroWeightsKeepAZeroState) {
  const int D = 2, n = 6;
  const std::vector<float> zero(D * 3 * n, 0.0f);
  OpGraph g({"qrnn",
             {OpInput::Fed("x"), OpInput::Const("w", {D, 3 * n}, zero),
              OpInput::Const("u", {D, 3 * n}, zero),
              OpInput::Const("b", {3 * n}, std::vector<float>(3 * n, 0.0f))}});
  ASSERT_TRUE(g.run({{{1, 2, 3, 4, 5, 6}, {3, D}}}));
  EXPECT_EQ(g.y(), std::vector<float>(3 * n, 0.0f));
  EXPECT_EQ(g.state(0), std::vector<float>(n, 0.0f));
}

TEST(QrnnOpTest, RefusedModelsAndInputs) {
  const auto c = named_cases("qrnn").at(0);  // D 3, n 6
  const OpModel base = qrnn_model(c);
  auto replaced = [&](int i, OpInput in) {
    OpModel m = base;
    m.inputs[i] = std::move(in);
    return m;
  };
  OpModel two = base;
  two.inputs.resize(2);
  OpModel rev = base;
  rev.attrs = {AttrSpec::Int("reversed", 2)};
  OpModel batch = base;
  batch.model_attrs = {AttrSpec::Int("batch", 2)};
  const std::vector<float> v(60, 0.1f);
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {two, {}, "input_num == 3u || input_num == 4u"},
      {replaced(1, OpInput::Const("w", {3, 17}, {v.begin(), v.begin() + 51})), {},
       "w_width % 3 == 0"},
      {replaced(2, OpInput::Const("u", {2, 18}, {v.begin(), v.begin() + 36})), {},
       "u->raw_width() == w_width && u->raw_height() == w->raw_height()"},
      {replaced(3, OpInput::Const("b", {17}, {v.begin(), v.begin() + 17})), {},
       "b->size() == w_width"},
      {batch, {}, "_graph->_rnn_batch == 1"},
      {rev, {}, "_reverse == 0 || _reverse == 1"},
      {base, {2, 4}, "w->size(1) == x->size(1)"},
      {base, {6}, "holds_frame_rows(x)"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
}

}  // namespace
