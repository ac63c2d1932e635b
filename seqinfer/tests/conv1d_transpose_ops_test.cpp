// Transposed convolution over time in one-operator models: float64
// references, the streaming form's chunks against the whole input, a chunk
// shorter than the cache, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;
using zur_eredi::mobile::KestoStreamPos;

// Checks the transposed convolution in its whole and streaming forms, both built by one helper
// from the same geometry and weights. The whole form is held to recorded references and then
// serves as the reference for the streaming form, whose chunks must join up to the same rows. A
// streaming graph carries state from call to call, so chunks have to arrive in order, from START
// through MIDDLE to END. Refusals are split into those found by a shared helper and those that
// appear only when a loaded streaming model runs.
struct Geometry {
  // Braced initialisers fill these by position, so reordering them would silently change the
  // cases: {3, 2, 4, 2, 1, 1, 0} means C 3, O 2, K 4, s 2, pt 1, pb 1 and op 0.
  int C, O, K, s, pt, pb, op;
};

std::vector<AttrSpec> geometry_attrs(const Geometry& g) {
  return {AttrSpec::Int("kernel", g.K), AttrSpec::Int("stride", g.s),
          AttrSpec::Int("padding_top", g.pt), AttrSpec::Int("padding_bottom", g.pb),
          AttrSpec::Int("output_padding", g.op)};
}

// The weight has one row per input channel and K * O columns, unlike the plain convolution, where
// the taps lie along the rows. Width over kernel therefore gives the output channels, which the
// bias length must match.
OpModel transpose_model(const std::string& type, const Geometry& g, const std::vector<float>& w,
                        const std::vector<float>& b) {
  OpModel m{
      type,
      {OpInput::Fed("x"), OpInput::Const("w", {g.C, g.K * g.O}, w), OpInput::Const("b", {g.O}, b)}};
  m.attrs = geometry_attrs(g);
  // Needed for the streaming form to run: the same model without this attribute loads but reports
  // "not supported" when called, as the last table below shows.
  if (type == "conv1d_transpose_stream") m.attrs.push_back(AttrSpec::Str("version", "v2"));
  return m;
}

TEST(Conv1dTransposeOpsTest, MatchesReference) {
  const auto all = named_cases("conv1d_transpose");
  // Guards against a shortened case list, which the loop would accept without complaint.
  ASSERT_EQ(all.size(), 3u);
  for (const auto& c : all) {
    const Geometry geo{c.i("C"), c.i("O"), c.i("K"), c.i("s"), c.i("pt"), c.i("pb"), c.i("op")};
    OpGraph g(transpose_model("conv1d_transpose", geo, c.f("w"), c.f("b")));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("N"), geo.C}}})) << c.name;
    const int L = static_cast<int>(c.a.at("y").size()) / geo.O;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{L, geo.O})) << c.name;
    const auto y = g.y();
    for (size_t k = 0; k < y.size(); ++k)
      EXPECT_TRUE(near(y[k], c.a.at("y")[k], 64, 2e-5)) << c.name << " " << k;
  }
}

// A bias fed at run time is read for its first values, one an output
// channel, as a constant's is.
TEST(Conv1dTransposeOpsTest, ALongerFedBiasReadsItsFirstValues) {
  const auto c = named_cases("conv1d_transpose").front();
  const Geometry geo{c.i("C"), c.i("O"), c.i("K"), c.i("s"), c.i("pt"), c.i("pb"), c.i("op")};
  // START is passed because the streaming form refuses a call made outside streaming.
  expect_longer_fed_bias_reads_its_first(
      transpose_model("conv1d_transpose_stream", geo, c.f("w"), c.f("b")), 2,
      {{c.f("x"), {c.i("N"), geo.C}}}, KestoStreamPos::START);
}

// What a stream emitted: the values of all chunks joined in order, and the number of rows each
// call gave.
struct Streamed {
  std::vector<float> rows;
  std::vector<int> counts;
};

// Needs at least two chunks. With one, the first test below picks START and END is never sent, so
// the rows still held back would not come out.
Streamed stream(OpGraph& g, const std::vector<float>& x, int C, const std::vector<int>& chunks) {
  Streamed out;
  // Counted in rows, not values, hence the factor C wherever it indexes x.
  int at = 0;
  for (size_t k = 0; k < chunks.size(); ++k) {
    const KestoStreamPos pos = k == 0                   ? KestoStreamPos::START
                               : k + 1 == chunks.size() ? KestoStreamPos::END
                                                        : KestoStreamPos::MIDDLE;
    const std::vector<float> part(x.begin() + at * C, x.begin() + (at + chunks[k]) * C);
    at += chunks[k];
    // Not an ASSERT, because those return without a value and this function has to return one.
    EXPECT_TRUE(g.run({{part, {chunks[k], C}}}, pos)) << k;
    const auto y = g.y();
    out.rows.insert(out.rows.end(), y.begin(), y.end());
    out.counts.push_back(g.dims()[0]);
  }
  return out;
}

// K 4, s 2, pads 1 and 1: chunks of 3, 3, 2 rows emit 5, 6 and 5 rows, the
// 16 rows of the whole input's transposed convolution. Then K 5, s 1 caches
// four rows and chunks of 3, 2, 1, 2 (shorter than the cache) still give
// the whole result, less the final trim.
TEST(Conv1dTransposeOpsTest, StreamChunksGiveTheWholeResult) {
  // With s rows emitted per input row, START drops pt and END adds the K - s rows still pending,
  // less pb and trunc, plus op. The first case gives 3 * 2 - 1 = 5, then 6, then 2 * 2 + 2 - 1 =
  // 5. The second gives 3 - 2 = 1, then 2 and 1, then 2 + 4 - 1 + 1 - 2 = 4.
  struct Case {
    Geometry g;
    int trunc;
    std::vector<int> chunks;
    std::vector<int> counts;
  } cases[] = {
      {{3, 2, 4, 2, 1, 1, 0}, 0, {3, 3, 2}, {5, 6, 5}},
      {{2, 3, 5, 1, 2, 1, 1}, 2, {3, 2, 1, 2}, {1, 2, 1, 4}},
  };
  for (const auto& c : cases) {
    int N = 0;
    for (int n : c.chunks) N += n;
    std::vector<float> x(N * c.g.C), w(c.g.C * c.g.K * c.g.O), b(c.g.O);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.9f * static_cast<float>(i) + 0.2f);
    for (size_t i = 0; i < w.size(); ++i) w[i] = std::cos(0.45f * static_cast<float>(i)) * 0.5f;
    for (int i = 0; i < c.g.O; ++i) b[i] = 0.25f * static_cast<float>(i) - 0.3f;
    OpGraph whole(transpose_model("conv1d_transpose", c.g, w, b));
    ASSERT_TRUE(whole.run({{x, {N, c.g.C}}}));
    auto want = whole.y();
    // The whole form has no such trim, so the last trunc rows are cut from its result here: 10
    // rows become 8 in the second case.
    want.resize(want.size() - c.trunc * c.g.O);
    OpModel m = transpose_model("conv1d_transpose_stream", c.g, w, b);
    m.attrs.push_back(AttrSpec::Int("final_pack_trunc", c.trunc));
    OpGraph g(m);
    const auto got = stream(g, x, c.g.C, c.chunks);
    // Checked apart from the values, since rows handed out by the wrong call would still join up
    // to the right result.
    EXPECT_EQ(got.counts, c.counts);
    ASSERT_EQ(got.rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got.rows[i], want[i], 1e-5) << i;
  }
}

TEST(Conv1dTransposeOpsTest, RefusedModelsAndInputs) {
  const Geometry geo{2, 2, 4, 2, 1, 1, 0};
  // Sixteen weights are 2 input channels times 4 taps times 2 output channels, as geo asks.
  const std::vector<float> w(16, 0.5f), b(2, 0.1f);
  const OpModel plain = transpose_model("conv1d_transpose", geo, w, b);
  const OpModel stream_m = transpose_model("conv1d_transpose_stream", geo, w, b);
  // Replaces the whole attribute list, so on stream_m it also drops the version unless the new
  // list names it. The model is taken by value and the shared one stays intact.
  auto with = [](OpModel m, std::vector<AttrSpec> attrs) {
    m.attrs = std::move(attrs);
    return m;
  };
  auto replaced = [](OpModel m, int i, OpInput in) {
    m.inputs[i] = std::move(in);
    return m;
  };
  OpModel one_input = plain;
  one_input.inputs.resize(1);
  // Holds no version, which is what makes it usable below as the unsupported streaming model.
  const std::vector<AttrSpec> base = geometry_attrs(geo);
  // The base attributes with `a` in place of its namesake.
  auto plus = [&](AttrSpec a) {
    auto v = base;
    // Removes the old entry first, so that the list never holds two attributes of one name.
    std::erase_if(v, [&](const AttrSpec& e) { return e.name == a.name; });
    v.push_back(a);
    return v;
  };
  // As in the convolution table, x_dims is set only where the check depends on the input. With
  // kernel 2, stride 1 and pads 2 and 1, a single row gives 2 - 2 - 1 = -1 rows; with kernel 3,
  // the weight's width of 8 leaves a remainder of 2.
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {one_input, {}, "_inputs.size() == 2u || _inputs.size() == 3u"},
      {with(plain, {AttrSpec::Int("stride", 1)}), {}, "_kernel > 0"},
      {with(plain, {AttrSpec::Int("kernel", 2)}), {}, "_stride > 0"},
      {with(plain, plus(AttrSpec::Int("padding_top", -1))), {}, "_padding_top >= 0"},
      {with(plain, plus(AttrSpec::Int("padding_bottom", -1))), {}, "_padding_bottom >= 0"},
      {with(plain, plus(AttrSpec::Int("output_padding", -1))), {}, "_output_padding >= 0"},
      {plain, {3, 3}, "x->size(1) == w->raw_height()"},
      // The model's own checks come before the input's rank.
      {plain, {2, 3, 1}, "x->size(1) == w->raw_height()"},
      {with(plain, {AttrSpec::Int("kernel", 3), AttrSpec::Int("stride", 1)}),
       {2, 2, 1},
       "w->raw_width() % _kernel == 0"},
      {with(plain, {AttrSpec::Int("kernel", 2), AttrSpec::Int("stride", 1),
                    AttrSpec::Int("padding_top", 2), AttrSpec::Int("padding_bottom", 1)}),
       {1, 2},
       "out_len > 0"},
      {with(plain, {AttrSpec::Int("kernel", 3), AttrSpec::Int("stride", 1)}),
       {2, 2},
       "w->raw_width() % _kernel == 0"},
      {replaced(plain, 2, OpInput::Const("b", {3}, {1, 1, 1})),
       {2, 2},
       "out_c == _inputs[2]->size()"},
      {replaced(plain, 2, OpInput::Const("b", {3}, {1, 1, 1})),
       {2, 2, 1},
       "out_c == _inputs[2]->size()"},
      {plain, {2, 2, 1}, "x->ndim() == 2"},
      {with(stream_m, plus(AttrSpec::Str("version", "v3"))),
       {},
       "_version == \"v1\" || _version == \"v2\""},
      {with(stream_m, {AttrSpec::Int("kernel", 4), AttrSpec::Int("stride", 1),
                       AttrSpec::Str("version", "v2"), AttrSpec::Int("final_pack_trunc", -1)}),
       {},
       "_final_pack_trunc >= 0"},
      {with(stream_m, {AttrSpec::Int("kernel", 3), AttrSpec::Int("stride", 1)}),
       {},
       "w->raw_width() % _kernel == 0"},
      {replaced(stream_m, 2, OpInput::Const("b", {3}, {1, 1, 1})),
       {},
       "_bias.size() == w->raw_width() / _kernel"},
      {stream_m, {2, 3}, "x->size(1) == w->raw_height()"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);

  // Plain-text reports of the streaming form.
  struct RunCase {
    // These models load and are refused only by a call, so each needs a stream position and a row
    // count as well.
    OpModel m;
    KestoStreamPos pos;
    int rows;
    const char* report;
  } runs[] = {
      {with(stream_m, base), KestoStreamPos::START, 2, "not supported"},
      {stream_m, KestoStreamPos::NONE, 2,
       "The model is running in complete mode but using stream op!"},
      {stream_m, KestoStreamPos::START_END, 2,
       "The model is running in complete mode but using stream op!"},
      // A START chunk too short to emit a row: s·N ≤ pt.
      {with(stream_m, {AttrSpec::Int("kernel", 4), AttrSpec::Int("stride", 2),
                       AttrSpec::Int("padding_top", 3), AttrSpec::Str("version", "v2")}),
       KestoStreamPos::START, 1, "out_len > 0 was not true."},
      // A stride past kernel and output padding leaves gaps between chunks.
      {with(stream_m, {AttrSpec::Int("kernel", 4), AttrSpec::Int("stride", 6),
                       AttrSpec::Str("version", "v2")}),
       KestoStreamPos::MIDDLE, 2, "pt + top + out_len <= acc_rows was not true."},
  };
  for (const auto& r : runs) {
    ReportCapture log;
    OpGraph g(r.m);
    // Loading has to succeed, or the refusal would come from the wrong stage.
    ASSERT_NE(g.graph, nullptr) << r.report << log.all();
    // The input has two channels, hence rows * 2 values. One START row at stride 2 with a top pad
    // of 3 leaves 2 - 3 = -1 rows. Two MIDDLE rows at stride 6 owe 12 rows, while the second
    // kernel ends at 6 + 4 = 10.
    EXPECT_FALSE(g.run({{std::vector<float>(r.rows * 2, 0.5f), {r.rows, 2}}}, r.pos)) << r.report;
    EXPECT_TRUE(log.contains(r.report)) << r.report << ": " << log.all();
  }
}

}  // namespace
