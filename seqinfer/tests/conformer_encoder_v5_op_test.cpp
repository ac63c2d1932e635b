// The conformer block with a width per module against the reference: with
// attention (two heads, uneven pads; one frame without the per-channel
// affine), streamed without attention (streamed = whole, even pads and
// uneven ones), streamed with attention (each block attends alone); the
// first block that holds back all its frames; the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "op_model.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

// Builds the op's inputs in the order it reads them: the frames, the position table if the case
// has attention, then the constants. Parameter k therefore sits at m.inputs[1 + k] with attention
// and at m.inputs[k] without it, which matters to a test that edits an input by index.
OpModel conformer_v5_model(const NamedCase& c) {
  OpModel m{"conformer_encoder_v5", {OpInput::Fed("x")}};
  if (c.i("mha")) m.inputs.push_back(OpInput::Fed("pos"));
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("p" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // Attributes such as attention_type, with_rel_shift and conv_pointwise1 are left unset, so a
  // test that needs one has to append it.
  m.attrs = {AttrSpec::Int("head_num", c.i("heads")),
             AttrSpec::Int("left_pad", c.i("lpad")),
             AttrSpec::Int("right_pad", c.i("rpad")),
             AttrSpec::Float("scale", static_cast<float>(c.d("scale"))),
             AttrSpec::Int("with_MHA", c.i("mha")),
             AttrSpec::Str("conv_norm_type", c.i("norm") ? "batch_norm" : "none")};
  return m;
}

// Frames `from` .. `from + n` (and the position rows with attention).
std::vector<Fed> frames(const NamedCase& c, int32_t from, int32_t n) {
  // Cuts n rows of D values out of the case's frames; from + n must not pass T. Frames 2 to 9 with
  // D 6, say, are values 12 up to 54. The row index is widened before it is multiplied, so the
  // offset is computed in 64 bits.
  const int32_t D = c.i("D");
  const std::vector<float> x = c.f("x");
  std::vector<Fed> fed{
      {std::vector<float>(x.begin() + int64_t{from} * D, x.begin() + int64_t{from + n} * D),
       {n, D}}};
  // The position table goes in whole, whatever n is: a block needs at least as many position rows
  // as frames, and spare rows are allowed.
  if (c.i("mha")) fed.push_back({c.f("pos"), {c.i("P"), c.i("Hd")}});
  return fed;
}

// Compares all of got with the count values of want that start at `at`, so one reference array can
// serve several blocks. The size check comes first because the loop indexes got up to count; when
// it fails it leaves this helper only, and the calling test goes on. The caller keeps at + count
// within want.
void expect_rows(const std::vector<float>& got, const std::vector<double>& want, size_t at,
                 size_t count, const std::string& what) {
  ASSERT_EQ(got.size(), count) << what;
  // The tolerance grows with the reference value: 2e-4 near zero, but 1.2e-3 for a value of 100.
  for (size_t k = 0; k < count; ++k)
    EXPECT_NEAR(got[k], want[at + k], 2e-4 + 1e-5 * std::fabs(want[at + k])) << what << " " << k;
}

// NONE and START_END must both give all T rows at once, with nothing held back for the right pad.
// They run in turn on one graph, so the second run also shows that the first left nothing behind
// that changes the result.
TEST(ConformerEncoderV5OpTest, WholeRunsMatchTheReference) {
  for (const auto& c : layer_cases("conformer_v5")) {
    OpGraph g(conformer_v5_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    const size_t n = static_cast<size_t>(c.i("T")) * c.i("D");
    for (KestoStreamPos pos : {KestoStreamPos::NONE, KestoStreamPos::START_END}) {
      ASSERT_TRUE(g.run(frames(c, 0, c.i("T")), pos)) << c.name;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("T"), c.i("D")})) << c.name;
      expect_rows(g.y(), c.a.at("whole"), 0, n, c.name);
    }
  }
}

// Feeds the chunks in order on one graph and checks each block's row count, its values and the
// total. The case supplies the expected count as R0, R1 and so on, and the values as rows0, rows1
// and so on.
TEST(ConformerEncoderV5OpTest, StreamedBlocksLagByTheRightPad) {
  for (const char* name : {"conv_only_streamed", "conv_only_uneven_pads", "attention_streamed"}) {
    const NamedCase c = layer_case("conformer_v5", name);
    OpGraph g(conformer_v5_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    const std::vector<int32_t> chunks = c.ints("chunks");
    const int32_t D = c.i("D");
    // Twice: the first block forgets what the last utterance left.
    for (int pass = 0; pass < 2; ++pass) {
      // `at` counts frames fed and `rows` counts rows delivered. They need separate counters
      // because the output trails the input until the last block.
      int32_t at = 0, rows = 0;
      for (size_t k = 0; k < chunks.size(); ++k) {
        // The first-block test wins over the last-block test, so a list of one chunk would be sent
        // as START and never as END. The chunk lists need two entries or more for the held-back
        // rows to come out.
        const KestoStreamPos pos = k == 0                   ? KestoStreamPos::START
                                   : k + 1 == chunks.size() ? KestoStreamPos::END
                                                            : KestoStreamPos::MIDDLE;
        ASSERT_TRUE(g.run(frames(c, at, chunks[k]), pos)) << name << " " << k;
        at += chunks[k];
        const int32_t R = c.i("R" + std::to_string(k));
        EXPECT_EQ(g.dims(), (std::vector<int32_t>{R, D})) << name << " " << k;
        const std::string what = std::string(name) + " block " + std::to_string(k);
        // Each rows array begins at its own block's first row, hence offset 0; the comparison with
        // the whole run needs the running offset instead.
        expect_rows(g.y(), c.a.at("rows" + std::to_string(k)), 0, static_cast<size_t>(R) * D, what);
        // Without attention the blocks together are the whole run.
        if (!c.i("mha"))
          expect_rows(g.y(), c.a.at("whole"), static_cast<size_t>(rows) * D,
                      static_cast<size_t>(R) * D, what + " against the whole run");
        // Advanced only after the comparisons, which use it as the index of this block's first row
        // in the whole run.
        rows += R;
      }
      // The last block must have released what was held back, so the total equals the frames fed,
      // with no row lost or delivered twice.
      EXPECT_EQ(rows, c.i("T")) << name;
    }
  }
}

// Row counts with a right pad of 2: the first block gives 2 - 2 = 0, the middle one 7, and the
// last 3 + 2 = 5, which makes 12 rows for 12 frames.
TEST(ConformerEncoderV5OpTest, AFirstBlockOfRightPadFramesDeliversNothing) {
  const NamedCase c = layer_case("conformer_v5", "conv_only_streamed");  // pads 2, 2
  OpGraph g(conformer_v5_model(c));
  ASSERT_NE(g.graph, nullptr);
  // Exactly right_pad frames is the shortest first block accepted; a single frame is refused in
  // RefusedModelsAndCalls. The empty output still keeps its width D.
  ASSERT_TRUE(g.run(frames(c, 0, 2), KestoStreamPos::START));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{0, c.i("D")}));
  // The held-back frames come out with the next blocks, as in one run.
  ASSERT_TRUE(g.run(frames(c, 2, 7), KestoStreamPos::MIDDLE));
  // Nine frames are in by now, but only rows 0 to 6 are out; the last two still wait for the
  // frames to their right.
  expect_rows(g.y(), c.a.at("whole"), 0, 7u * c.i("D"), "middle");
  ASSERT_TRUE(g.run(frames(c, 9, 3), KestoStreamPos::END));
  expect_rows(g.y(), c.a.at("whole"), 7u * c.i("D"), 5u * c.i("D"), "end");
}

// Without attention the heads are not read, so any count of them loads;
// inputs past the layout's are not read either.
TEST(ConformerEncoderV5OpTest, WithoutAttentionTheHeadsAreNotRead) {
  const NamedCase c = layer_case("conformer_v5", "conv_only_streamed");
  OpModel m = conformer_v5_model(c);
  for (auto& a : m.attrs)
    if (a.name == "head_num") a = AttrSpec::Int("head_num", 0);
  // Appended last so that the real parameters keep their positions. The input count is checked as
  // a minimum, so an extra one passes.
  m.inputs.push_back(OpInput::Const("unread", {2}, {1.0f, 2.0f}));
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run(frames(c, 0, c.i("T"))));
  expect_rows(g.y(), c.a.at("whole"), 0, static_cast<size_t>(c.i("T")) * c.i("D"), c.name);
}

// Each case edits a fresh copy of a valid model and names the check that must refuse it. The
// checks run in a fixed order, so an edit has to keep the earlier ones true, which is why some
// cases change two inputs or two attributes together.
TEST(ConformerEncoderV5OpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("conformer_v5", "attention_two_heads");  // D 6, C 4, Hd 4
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = conformer_v5_model(c);
    edit(m);
    return m;
  };
  // Replaces the attribute of that name, or appends it if the model has none. The early return
  // inside the loop is what prevents a duplicate after a replacement.
  const auto attr = [](OpModel& m, AttrSpec a) {
    for (auto& b : m.attrs)
      if (b.name == a.name) return void(b = a);
    m.attrs.push_back(a);
  };
  // Only shapes matter to these refusals, so one filler value will do; count has to be the product
  // of d.
  const auto floats = [](std::vector<int32_t> d, size_t count) {
    return OpInput::Const("w", std::move(d), std::vector<float>(count, 0.1f));
  };
  // Input k of the parameters is m.inputs[1 + k] (after x and pos).
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"rel shift of another attention",
       with([&](OpModel& m) { attr(m, AttrSpec::Str("attention_type", "version2")); }),
       "_attention_type == \"version1\" was not true."},
      {"attention without a context", with([&](OpModel& m) {
         // Version2 alone is stopped by the relative shift check of the case above. Switching the
         // shift off gets past it to the next check.
         attr(m, AttrSpec::Str("attention_type", "version2"));
         attr(m, AttrSpec::Int("with_rel_shift", 0));
       }),
       "_attention_type == \"version1\" && _with_rel_shift was not true."},
      {"pointwise", with([&](OpModel& m) { attr(m, AttrSpec::Str("conv_pointwise1", "v2")); }),
       "_conv_pointwise1 == \"version1\" was not true."},
      {"no heads", with([&](OpModel& m) { attr(m, AttrSpec::Int("head_num", 0)); }),
       "_head_num >= 1 was not true."},
      // A negative pad is refused after the taps' weights are held against
      // the pads.
      {"negative pad", with([&](OpModel& m) {
         // The right pad takes up what the left one loses, so the tap count stays the same: with
         // pads that sum to 3, -1 + 4 + 1 is still 4 taps.
         attr(m, AttrSpec::Int("left_pad", -1));
         attr(m, AttrSpec::Int("right_pad", c.i("lpad") + c.i("rpad") + 1));
       }),
       "_left_pad >= 0 && _right_pad >= 0 was not true."},
      {"negative pad, taps for the old pads",
       with([&](OpModel& m) { attr(m, AttrSpec::Int("left_pad", -1)); }),
       "conv_w1->size() == (_left_pad + _right_pad + 1) * _conv_dim_dconv was not true."},
      // The model's own checks come before the kept attribute checks.
      {"taps before the pointwise kind", with([&](OpModel& m) {
         attr(m, AttrSpec::Str("conv_pointwise1", "v2"));
         // Twelve values at a width of 4 are three taps, while pads that sum to 3 call for four
         // taps, or 16 values.
         m.inputs[1 + 11] = floats({12}, 12);
       }),
       "conv_w1->size() == (_left_pad + _right_pad + 1) * _conv_dim_dconv was not true."},
      {"taps before the heads", with([&](OpModel& m) {
         attr(m, AttrSpec::Int("head_num", 0));
         m.inputs[1 + 11] = floats({12}, 12);
       }),
       "conv_w1->size() == (_left_pad + _right_pad + 1) * _conv_dim_dconv was not true."},
      {"input count", with([](OpModel& m) { m.inputs.pop_back(); }), "input_num >= 35u"},
      {"without attention", with([&](OpModel& m) {
         attr(m, AttrSpec::Int("with_MHA", 0));
         // One input short of the 25 needed without attention.
         m.inputs.resize(24);
       }),
       "input_num >= 25u"},
      {"ff0 output width", with([&](OpModel& m) {
         // Weight and bias both go to 5, so they still pair with each other and the mismatch shows
         // up only at the next module's norm, which has 6 values.
         m.inputs[1 + 5] = floats({10, 5}, 50);
         m.inputs[1 + 6] = floats({5}, 5);
       }),
       "self_ln_s0.size() == _ff0_dim2 was not true."},
      {"ff0 rows", with([&](OpModel& m) {
         m.inputs[1 + 3] = floats({5, 10}, 50);
       }),
       "ff0_w0 is [W0, ff0_dim1] was not true."},
      {"pointwise not twice the taps", with([&](OpModel& m) {
         // The weight and its bias agree on 6 columns, but the depthwise width of 4 calls for 8.
         m.inputs[1 + 9] = floats({6, 6}, 36);
         m.inputs[1 + 10] = floats({6}, 6);
       }),
       "_conv_dim_pconv1 == 2 * _conv_dim_dconv was not true."},
      {"taps", with([&](OpModel& m) { m.inputs[1 + 11] = floats({12}, 12); }),
       "conv_w1->size() == (_left_pad + _right_pad + 1) * _conv_dim_dconv was not true."},
      {"residual of another width", with([&](OpModel& m) {
         m.inputs[1 + 15] = floats({4, 5}, 20);
         m.inputs[1 + 16] = floats({5}, 5);
       }),
       "_ff1_dim_input == _conv_dim_pconv2 was not true."},
      {"qkv width", with([&](OpModel& m) {
         // Three projections of width 4 need 12 columns, not 10.
         m.inputs[1 + 19] = floats({6, 10}, 60);
       }),
       "self_w_qkv is [self_dim_input, 3 * hidden] was not true."},
      {"position projection", with([&](OpModel& m) {
         m.inputs[1 + 21] = floats({4, 6}, 24);
       }),
       "self_w is [hidden, hidden] was not true."},
      {"fed bias", with([&](OpModel& m) {
         // Parameter 2 is reported as input 3 because the op counts x and pos from 0 ahead of
         // parameter 1.
         m.inputs[1 + 2] = OpInput{"b", {6}};
       }),
       "input 3: a FLOAT32 constant was not true."},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);

  // Each matrix one row or column off the widths it must pair with: the
  // first pairing it breaks is the one reported.
  const auto off = [&](int k, int d_rows, int d_cols) {
    // Starts from the case's own shape and shifts it by the given rows and columns. The
    // neighbouring bias or matrix is left alone, so the pairing with it is what breaks.
    std::vector<int32_t> d = c.ints("in" + std::to_string(k) + "_dims");
    d[0] += d_rows;
    d[1] += d_cols;
    return with([&](OpModel& m) { m.inputs[1 + k] = floats(d, static_cast<size_t>(d[0]) * d[1]); });
  };
  const struct {
    int input, rows, cols;
    const char* report;
  } pairings[] = {
      {3, 0, 1, "ff0_w0->raw_width() == _ff0_dim1"},
      {5, 0, 1, "ff0_w1->raw_width() == _ff0_dim2"},
      {9, 1, 0, "conv_w0->raw_height() == _conv_dim_input"},
      {9, 0, 2, "conv_w0->raw_width() == conv_b0.size()"},
      {15, 1, 0, "conv_w2->raw_height() == _conv_dim_dconv"},
      {15, 0, 1, "conv_w2->raw_width() == conv_b2.size()"},
      {19, 1, 0, "self_w_qkv->raw_height() == _self_dim_input"},
      {24, 1, 0, "self_w_linear->raw_height() == _hidden_dim"},
      {28, 0, 1, "ff1_w0->raw_width() == ff1_b0.size()"},
      {28, 1, 0, "ff1_w0->raw_height() == _ff1_dim_input"},
      {30, 1, 0, "ff1_w1->raw_height() == _ff1_dim1"},
      {30, 0, 1, "ff1_w1->raw_width() == ff1_b1.size()"},
  };
  for (const auto& k : pairings)
    expect_fed_refused(off(k.input, k.rows, k.cols), {}, std::string(k.report) + " was not true.");
  expect_fed_refused(with([&](OpModel& m) {
                       // Both vectors grow to 7 so that they still match each other; the size then
                       // disagrees with the 6 columns that come out of the first feed-forward.
                       m.inputs[1 + 17] = floats({7}, 7);
                       m.inputs[1 + 18] = floats({7}, 7);
                     }),
                     {}, "self_ln_s0.size() == _ff0_dim2 was not true.");

  // For models that load but whose call must fail: run has to return false and the log has to
  // contain the report.
  const auto refused_call = [](const NamedCase& k, std::vector<Fed> fed, KestoStreamPos pos,
                               const char* report) {
    ReportCapture log;
    OpGraph g(conformer_v5_model(k));
    ASSERT_NE(g.graph, nullptr);
    EXPECT_FALSE(g.run(fed, pos)) << report;
    EXPECT_TRUE(log.contains(report)) << report << ": " << log.all();
  };
  // A first block shorter than the frames it holds back (right pad 2).
  const NamedCase padded = layer_case("conformer_v5", "conv_only_streamed");
  refused_call(padded, frames(padded, 0, 1), KestoStreamPos::START,
               "a first block of at least right_pad frames");
  std::vector<Fed> wide = frames(c, 0, 5);
  // Five rows of 7 are a consistent tensor of 35 values, so only the width, 7 against 6, is wrong.
  wide[0] = {std::vector<float>(35, 0.1f), {5, 7}};
  refused_call(c, wide, KestoStreamPos::NONE, "x->view_cols() == _ff0_dim2");
  std::vector<Fed> few = frames(c, 0, 5);
  // Four position rows for five frames, at the right width of 4.
  few[1] = {std::vector<float>(16, 0.1f), {4, 4}};
  refused_call(c, few, KestoStreamPos::NONE, "p->view_rows() >= R");
  std::vector<Fed> narrow = frames(c, 0, 5);
  // Nine rows are enough for five frames, which leaves the width, 3 against 4, as the only
  // mismatch.
  narrow[1] = {std::vector<float>(27, 0.1f), {9, 3}};
  refused_call(c, narrow, KestoStreamPos::NONE, "p->view_cols() == _hidden_dim");
  // Sizes past int32 from tensors an earlier layer declares, never set, so
  // nothing of their size is held: 2^31 taps, whose weights meet the pads;
  // frames with the pads (3) past int32 rows; 2^32 position rows; and, just
  // within the rows, a workspace past 64-bit bytes, refused before the
  // output grows.
  expect_fed_refused(with([&](OpModel& m) {
                       // The pads add up to exactly INT32_MAX, the first sum refused. The declared
                       // weight has 2^16 * 2^15 = 2^31 rows of taps, so the earlier size check
                       // holds and this one is reached.
                       attr(m, AttrSpec::Int("left_pad", INT32_MAX - 1));
                       attr(m, AttrSpec::Int("right_pad", 1));
                       m.inputs[1 + 11] = OpInput::Unset("p11", {1 << 16, 1 << 15, c.i("C")});
                     }),
                     {}, "int64_t{_left_pad} + _right_pad < INT32_MAX was not true.");
  const auto declared = [&](std::vector<int32_t> x, std::vector<int32_t> pos) {
    return with([&](OpModel& m) {
      m.inputs[0] = OpInput::Unset("x", std::move(x));
      m.inputs[1] = OpInput::Unset("pos", std::move(pos));
    });
  };
  const int32_t D = c.i("D"), Hd = c.i("Hd");
  // INT32_MAX - 2 frames and 3 pad rows come to one more than INT32_MAX.
  expect_unfed_run_refused(declared({INT32_MAX - 2, D}, {INT32_MAX - 2, Hd}),
                           "T + _left_pad + _right_pad <= INT32_MAX was not true.");
  // The leading dimensions multiply to the row count: 65536 * 65536 is 2^32, which would become 0
  // if cut to 32 bits.
  expect_unfed_run_refused(declared({5, D}, {1 << 16, 1 << 16, Hd}),
                           "p->view_rows() <= INT32_MAX was not true.");
  // One frame fewer than the earlier case: with the pads the rows are exactly INT32_MAX, which is
  // allowed, so the workspace check is the one that refuses.
  expect_unfed_run_refused(declared({INT32_MAX - 3, D}, {INT32_MAX - 3, Hd}),
                           "the workspace fits in 64 bits was not true.");
}

}  // namespace
}  // namespace seqinfer_test
