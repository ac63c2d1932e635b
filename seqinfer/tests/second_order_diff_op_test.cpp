// Delta and delta-delta features: whole utterances against the reference
// (v1 zero padding, v2 repeated end frames, one frame), streams equal to one
// whole call (v1 on chunks repeating 4N frames, v2 from its state), the
// activation of whole calls, and the refused models and calls.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "op_model.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

OpModel diff_model(const char* version, int N, int L, int R, int D, bool stream) {
  OpModel m{"second_order_diff", {OpInput::Fed("x")}};
  m.inputs[0].dims = {1, D};
  m.attrs = {AttrSpec::Int("num_channel", 1),   AttrSpec::Int("windows", N),
             AttrSpec::Int("left_context", L),  AttrSpec::Int("right_context", R),
             AttrSpec::Str("version", version), AttrSpec::Int("is_stream", stream ? 1 : 0)};
  return m;
}

std::vector<float> frames(const std::vector<float>& x, int D, int from, int n) {
  return std::vector<float>(x.begin() + from * D, x.begin() + (from + n) * D);
}

std::vector<float> ramp_frames(int T, int D) {
  std::vector<float> x;
  for (int t = 0; t < T; ++t)
    for (int d = 0; d < D; ++d) x.push_back(std::sin(0.37f * static_cast<float>(t * D + d)) * 3.0f);
  return x;
}

// A whole "v1" call by the regression's definition: the frames padded with
// L and R zero rows, the first difference of the frames' rows over the static
// block, the second over the first-difference block, whose other rows are zero.
std::vector<double> v1_whole_reference(const std::vector<float>& x, int T, int D, int N, int L,
                                       int R) {
  const int rows = L + T + R, W = D * (N + 1);
  double norm = 0;
  for (int k = 1; k <= N; ++k) norm += k * k;
  norm *= 2;
  std::vector<double> stat(static_cast<size_t>(rows) * D, 0.0), first = stat, second = stat;
  for (int t = 0; t < T; ++t)
    for (int d = 0; d < D; ++d) stat[(L + t) * D + d] = x[t * D + d];
  const auto regress = [&](const std::vector<double>& from, std::vector<double>& to) {
    for (int t = L; t < L + T; ++t)
      for (int d = 0; d < D; ++d) {
        double sum = 0;
        for (int k = 1; k <= N; ++k) sum += k * (from[(t + k) * D + d] - from[(t - k) * D + d]);
        to[t * D + d] = sum / norm;
      }
  };
  regress(stat, first);
  regress(first, second);
  std::vector<double> y(static_cast<size_t>(rows) * W, 0.0);
  for (int t = 0; t < rows; ++t)
    for (int d = 0; d < D; ++d) {
      y[t * W + d] = stat[t * D + d];
      y[t * W + D + d] = first[t * D + d];
      y[t * W + 2 * D + d] = second[t * D + d];
    }
  return y;
}

TEST(SecondOrderDiffOpTest, WholeUtterancesMatchTheReference) {
  for (const auto& c : layer_cases("second_order_diff")) {
    const int T = c.i("T"), D = c.i("D");
    OpGraph g(diff_model(c.i("v2") ? "v2" : "v1", c.i("N"), c.i("L"), c.i("R"), D, false));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({{c.f("x"), {T, D}}})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("L") + T + c.i("R"), D * (c.i("N") + 1)}));
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
  // The activation follows a whole call.
  const NamedCase c = layer_case("second_order_diff", "v2");
  OpModel m = diff_model("v2", 2, 5, 5, 2, false);
  m.activation = 2;  // relu
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), 2}}}));
  const std::vector<float> y = g.y();
  for (size_t k = 0; k < y.size(); ++k)
    EXPECT_TRUE(near(y[k], std::max(0.0, c.a.at("y")[k]), 64, 2e-5)) << k;
}

// Neither the contexts nor the windows have a cap: v1 pads with zero rows,
// so with 5000 rows each side the frames' rows equal those of the reference
// case padded with 2 and 3 (whose rows before L - N are never read), and
// every other row is zero.
TEST(SecondOrderDiffOpTest, LongContextsAndWideFramesRun) {
  const NamedCase c = layer_case("second_order_diff", "v1");
  const int T = c.i("T"), D = c.i("D"), W = 3 * D, L = c.i("L");
  OpGraph g(diff_model("v1", 2, 5000, 5000, D, false));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {T, D}}}));
  ASSERT_EQ(g.dims(), (std::vector<int32_t>{10000 + T, W}));
  const std::vector<float> y = g.y();
  std::vector<float> want(y.size(), 0.0f);
  const std::vector<double>& ref = c.a.at("y");
  for (int t = 0; t < T; ++t)
    for (int j = 0; j < W; ++j) want[(5000 + t) * W + j] = static_cast<float>(ref[(L + t) * W + j]);
  expect_all_near(y, std::vector<double>(want.begin(), want.end()), "5000 rows each side");
  // 100 windows with 100 rows each side: the blocks past the second
  // difference are zero, and the differences follow the regression over the
  // zero-padded frames.
  constexpr int kN = 100, kT = 3, kD = 2, kW = kD * (kN + 1), kRows = kN + kT + kN;
  const std::vector<float> x = ramp_frames(kT, kD);
  OpGraph hundred(diff_model("v1", kN, kN, kN, kD, false));
  ASSERT_NE(hundred.graph, nullptr);
  ASSERT_TRUE(hundred.run({{x, {kT, kD}}}));
  ASSERT_EQ(hundred.dims(), (std::vector<int32_t>{kRows, kW}));
  expect_all_near(hundred.y(), v1_whole_reference(x, kT, kD, kN, kN, kN), "100 windows");
  // Frames of another width than the model declares: a whole call takes the
  // width of the frames it is given.
  OpGraph wide(diff_model("v1", 2, 5, 5, 1, false));
  ASSERT_NE(wide.graph, nullptr);
  ASSERT_TRUE(wide.run({{ramp_frames(4, 3), {4, 3}}}));
  EXPECT_EQ(wide.dims(), (std::vector<int32_t>{14, 9}));
}

struct Chunk {
  int from, n;
  KestoStreamPos pos;
};

std::vector<float> streamed(const OpModel& m, const std::vector<float>& x, int D,
                            const std::vector<Chunk>& chunks) {
  OpGraph g(m);
  EXPECT_NE(g.graph, nullptr);
  if (!g.graph) return {};
  EXPECT_TRUE(g.graph->_is_stream_model);
  std::vector<float> all;
  for (const Chunk& ch : chunks) {
    EXPECT_TRUE(g.run({{frames(x, D, ch.from, ch.n), {ch.n, D}}}, ch.pos)) << ch.from;
    const std::vector<float> y = g.y();
    all.insert(all.end(), y.begin(), y.end());
  }
  return all;
}

std::vector<float> whole(const OpModel& m, const std::vector<float>& x, int T, int D) {
  OpGraph g(m);
  EXPECT_NE(g.graph, nullptr);
  if (!g.graph) return {};
  EXPECT_TRUE(g.run({{x, {T, D}}}));
  return g.y();
}

TEST(SecondOrderDiffOpTest, StreamsGiveTheRowsOfOneWholeCall) {
  const int D = 3, T = 23;
  const std::vector<float> x = ramp_frames(T, D);
  // v1: every chunk after the first repeats the last 4N = 8 frames before it;
  // 11 + 6 + 16 rows.
  EXPECT_EQ(streamed(diff_model("v1", 2, 5, 5, D, true), x, D,
                     {{0, 10, KestoStreamPos::START},
                      {2, 14, KestoStreamPos::MIDDLE},
                      {8, 15, KestoStreamPos::END}}),
            whole(diff_model("v1", 2, 5, 5, D, false), x, T, D));
  // v2 with L = R: chunks of at least R frames, twice over the same graph
  // (a START begins anew from its own frames).
  const std::vector<Chunk> fives = {{0, 6, KestoStreamPos::START},
                                    {6, 5, KestoStreamPos::MIDDLE},
                                    {11, 7, KestoStreamPos::MIDDLE},
                                    {18, 5, KestoStreamPos::END}};
  const std::vector<Chunk> sixes = {
      {0, 6, KestoStreamPos::START}, {6, 6, KestoStreamPos::MIDDLE}, {12, 11, KestoStreamPos::END}};
  const std::vector<Chunk> eights = {
      {0, 8, KestoStreamPos::START}, {8, 8, KestoStreamPos::MIDDLE}, {16, 7, KestoStreamPos::END}};
  for (const auto& [N, C, chunks] : {std::tuple{2, 5, fives}, {2, 6, sixes}, {3, 8, eights}}) {
    std::vector<Chunk> twice = chunks;
    twice.insert(twice.end(), chunks.begin(), chunks.end());
    const std::vector<float> one = whole(diff_model("v2", N, C, C, D, false), x, T, D);
    std::vector<float> two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(streamed(diff_model("v2", N, C, C, D, true), x, D, twice), two) << N << " " << C;
  }
}

// T frames of no values, as an earlier layer may give them (a graph input
// holds at least one): fed as frames of one value, then narrowed.
bool run_empty_frames(OpGraph& g, int T, KestoStreamPos pos) {
  const std::vector<float> x(T, 1.0f);
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {1}, ranks[] = {2}, dims[] = {T, 1};
  if (!g.graph->set_input_data(1, names, datas, types, ranks, dims)) return false;
  g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{T, 0};
  g.graph->_stream_pos = pos;
  return g.graph->run();
}

// Frames of width 0 run as an empty computation: every mode and position
// gives its table's rows, of no columns.
TEST(SecondOrderDiffOpTest, EmptyFramesGiveRowsOfNoColumns) {
  constexpr int T = 9;  // N 2, L = R = 5
  struct Case {
    const char* version;
    bool stream;
    KestoStreamPos pos;
    int32_t rows;
  } cases[] = {
      {"v1", false, KestoStreamPos::NONE, 19},   {"v2", false, KestoStreamPos::NONE, 19},
      {"v1", true, KestoStreamPos::START, 10},   {"v1", true, KestoStreamPos::MIDDLE, 1},
      {"v1", true, KestoStreamPos::END, 10},     {"v2", true, KestoStreamPos::START, 9},
      {"v2", true, KestoStreamPos::MIDDLE, 9},   {"v2", true, KestoStreamPos::END, 19},
  };
  for (const auto& c : cases) {
    OpGraph g(diff_model(c.version, 2, 5, 5, 0, c.stream));
    ASSERT_NE(g.graph, nullptr) << c.version;
    ASSERT_TRUE(run_empty_frames(g, T, c.pos)) << c.version << " " << static_cast<int>(c.pos);
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.rows, 0}))
        << c.version << " " << static_cast<int>(c.pos);
  }
}

// The frames' kind is not checked: a 4-byte kind is read as floats and gives
// what FLOAT32 gives; a 1-byte kind has no room for them and is refused.
TEST(SecondOrderDiffOpTest, FourByteKindsAreReadAsFloats) {
  const std::vector<float> x = ramp_frames(9, 2);
  OpGraph f(diff_model("v2", 2, 5, 5, 2, false));
  ASSERT_NE(f.graph, nullptr);
  ASSERT_TRUE(f.run({{x, {9, 2}}}));
  OpModel kind = diff_model("v2", 2, 5, 5, 2, false);
  kind.inputs[0].data_type = 2;
  kind.output_type = 2;
  OpGraph k(kind);
  ASSERT_NE(k.graph, nullptr);
  ASSERT_TRUE(k.run({{x, {9, 2}}}));
  EXPECT_EQ(k.y(), f.y());
  OpModel narrow = diff_model("v2", 2, 5, 5, 2, false);
  narrow.inputs[0].data_type = 3;
  expect_fed_refused(narrow, {}, "holds_floats({_inputs[0], _outputs[0]}) was not true.");
}

TEST(SecondOrderDiffOpTest, RefusedModelsAndCalls) {
  expect_fed_refused(diff_model("v1", 0, 5, 5, 2, true), {}, "_windows > 0 was not true.");
  OpModel channels = diff_model("v1", 2, 5, 5, 2, true);
  channels.attrs[0] = AttrSpec::Int("num_channel", 2);
  expect_fed_refused(channels, {}, "_num_channel == 1 was not true.");
  expect_fed_refused(diff_model("v1", 2, -1, 5, 2, true), {}, "_left_context >= 0 was not true.");
  expect_fed_refused(diff_model("v1", 2, 5, -1, 2, true), {}, "_right_context >= 0 was not true.");
  expect_fed_refused(diff_model("v3", 2, 5, 5, 2, true), {},
                     "_version == \"v1\" || _version == \"v2\" was not true.");
  // No block for the second difference; contexts the regressions read past.
  expect_fed_refused(diff_model("v1", 1, 5, 5, 2, true), {}, "_windows >= 2 was not true.");
  expect_fed_refused(diff_model("v1", 2, 1, 5, 2, true), {}, "L >= N && R >= N was not true.");
  expect_fed_refused(diff_model("v2", 2, 5, 4, 2, true), {},
                     "L >= 3 * N - 1 && R >= 3 * N - 1 was not true.");
  // A v2 stream fed frames wider than its state; a v1 middle chunk shorter
  // than 4N; v2 at a position outside a stream, which leaves the state alone.
  const std::vector<float> x = ramp_frames(9, 2);
  expect_fed_refused(diff_model("v2", 2, 5, 5, 2, true), {{ramp_frames(6, 3), {6, 3}}},
                     "x->size(1) == _states[0]->size(1) was not true.");
  ReportCapture log;
  OpGraph v1(diff_model("v1", 2, 5, 5, 2, true));
  ASSERT_NE(v1.graph, nullptr);
  EXPECT_FALSE(v1.run({{frames(x, 2, 0, 7), {7, 2}}}, KestoStreamPos::MIDDLE));
  EXPECT_TRUE(log.contains("a chunk long enough for its differences was not true.")) << log.all();
  OpGraph v2(diff_model("v2", 2, 5, 5, 2, true));
  ASSERT_NE(v2.graph, nullptr);
  EXPECT_FALSE(v2.run({{frames(x, 2, 0, 4), {4, 2}}}, KestoStreamPos::START));
  EXPECT_TRUE(log.contains("a first chunk of at least right_context frames was not true."))
      << log.all();
  ASSERT_TRUE(v2.run({{x, {9, 2}}}, KestoStreamPos::START));
  const std::vector<float> held = v2.state(0);
  EXPECT_FALSE(v2.run({{x, {9, 2}}}, KestoStreamPos::NONE));
  EXPECT_TRUE(
      log.contains("pos == KestoStreamPos::START || pos == KestoStreamPos::MIDDLE || "
                   "pos == KestoStreamPos::END"))
      << log.all();
  EXPECT_EQ(v2.state(0), held);
  // The refused call cleared the rows the START call left in y.
  const std::vector<float> y = v2.y();
  ASSERT_FALSE(y.empty());
  EXPECT_EQ(y, std::vector<float>(y.size(), 0.0f));
  // Sizes past 32 bits, refused before anything of that size is allocated:
  // a v2 state of L + R rows, frames of D * (N + 1) columns, and L + T + R
  // output rows.
  expect_fed_refused(diff_model("v2", 2, 1 << 30, 1 << 30, 2, true), {},
                     "L + R <= INT32_MAX was not true.");
  expect_fed_refused(diff_model("v1", 1 << 21, 1 << 21, 1 << 21, 1024, false),
                     {{std::vector<float>(1024, 1.0f), {1, 1024}}},
                     "int64_t{_width} * (int64_t{_windows} + 1) <= INT32_MAX was not true.");
  expect_fed_refused(diff_model("v1", 2, 1 << 30, 1 << 30, 2, false), {{x, {9, 2}}},
                     "rows <= INT32_MAX was not true.");
  OpGraph first(diff_model("v1", 2, INT32_MAX - 2, 5, 2, true));
  ASSERT_NE(first.graph, nullptr);
  ReportCapture rows_log;
  EXPECT_FALSE(first.run({{x, {9, 2}}}, KestoStreamPos::START));
  EXPECT_TRUE(rows_log.contains("rows <= INT32_MAX was not true.")) << rows_log.all();
}

// A v1 stream keeps no state, so contexts whose sum passes 32 bits load, and
// a middle chunk, which reads neither context, gives the rows it gives with
// the default contexts.
TEST(SecondOrderDiffOpTest, V1StreamsTakeContextsPast32BitsInAll) {
  const std::vector<float> x = ramp_frames(11, 2);
  OpGraph wide(diff_model("v1", 2, 1 << 30, 1 << 30, 2, true));
  ASSERT_NE(wide.graph, nullptr);
  ASSERT_TRUE(wide.run({{x, {11, 2}}}, KestoStreamPos::MIDDLE));
  OpGraph plain(diff_model("v1", 2, 5, 5, 2, true));
  ASSERT_NE(plain.graph, nullptr);
  ASSERT_TRUE(plain.run({{x, {11, 2}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(wide.dims(), (std::vector<int32_t>{3, 6}));
  EXPECT_EQ(wide.y(), plain.y());
}

}  // namespace
}  // namespace seqinfer_test
