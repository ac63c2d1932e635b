// Frame-rate raising: the interpolation kernel on its own, whole utterances
// against interpolation on half-sample centres written out, chunked streams
// against the whole, repeated projections and durations; refused pairings,
// sizes and stream positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "model_writer.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::make_matrix;

// Output o sits at source position (o + 0.5)/s − 0.5, clamped to the ends.
std::vector<float> interpolated(const std::vector<float>& x, int32_t T, int32_t D, int32_t s) {
  // The cast comes first so that the whole product is formed in size_t. The result is row-major, T
  // * s rows of D features.
  std::vector<float> y(static_cast<size_t>(T) * s * D);
  for (int32_t o = 0; o < T * s; ++o) {
    // With T = 2 and s = 2 the positions are -0.25, 0.25, 0.75 and 1.25, and the clamp turns them
    // into 0, 0.25, 0.75 and 1. Without it the first and last rows would extrapolate beyond the
    // input.
    const double p = std::clamp((o + 0.5) / s - 0.5, 0.0, double(T - 1));
    const auto k = std::min(static_cast<int32_t>(std::floor(p)), T - 1);
    // On the last frame k1 falls back to k, so the difference is zero and nothing past the T rows
    // of x is read.
    const int32_t k1 = std::min(k + 1, T - 1);
    for (int32_t c = 0; c < D; ++c)
      y[o * D + c] = static_cast<float>(x[k * D + c] + (p - k) * (x[k1 * D + c] - x[k * D + c]));
  }
  return y;
}

// Reproducible input without a random source: a sine of amplitude a and step b radians on a slope
// of 0.1 per element.
std::vector<float> ramp(int32_t n, float a, float b) {
  std::vector<float> v(n);
  for (int32_t i = 0; i < n; ++i) v[i] = a * std::sin(b * float(i + 1)) + 0.1f * float(i);
  return v;
}

// Checks the kernel against results worked out by hand, then against interpolated(). For {0, 3}
// with s = 3 the source positions are -1/3, 0, 1/3, 2/3, 1 and 4/3; clamped to the range 0 to 1
// and multiplied by 3 they give 0, 0, 1, 2, 3, 3.
TEST(UpsampleOpTest, TheKernelInterpolatesOnHalfSampleCentres) {
  struct Case {
    std::vector<float> x;
    int32_t s;
    std::vector<float> want;
  } cases[] = {
      {{0, 1}, 2, {0, 0.25f, 0.75f, 1}},
      {{0, 3}, 3, {0, 0, 1, 2, 3, 3}},
      {{4, -2, 7}, 1, {4, -2, 7}},
      {{5}, 3, {5, 5, 5}},  // a lone frame is repeated
  };
  for (const Case& k : cases) {
    // No expected value is -1, so an output the kernel leaves unwritten fails the comparison.
    std::vector<float> y(k.x.size() * k.s, -1.0f);
    const auto L = static_cast<int32_t>(k.x.size());
    // The kernel has time along the columns: a 1 x L view goes in and a 1 x (L * s) view comes
    // out. The operator's tensors are the other way round, [T, D] with time in the rows.
    zur_eredi::mobile::kesto_upsample_linear(make_matrix<const float>(k.x.data(), 1, L),
                                             make_matrix(y.data(), 1, L * k.s), k.s);
    EXPECT_EQ(y, k.want) << "s " << k.s;
  }
  const std::vector<float> x = ramp(9, 2.0f, 0.7f);
  for (int32_t s : {2, 3, 4}) {
    std::vector<float> y(9 * s);
    zur_eredi::mobile::kesto_upsample_linear(make_matrix<const float>(x.data(), 1, 9),
                                             make_matrix(y.data(), 1, 9 * s), s);
    const std::vector<float> want = interpolated(x, 9, 1, s);
    for (size_t i = 0; i < y.size(); ++i)
      EXPECT_NEAR(y[i], want[i], 1e-5f) << "s " << s << " at " << i;
  }
}

OpModel linear_model(int32_t s) {
  OpModel m{"upsample", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Str("upsample_type", "linear"), AttrSpec::Int("scale_factor", s)};
  return m;
}

TEST(UpsampleOpTest, WholeUtterancesInterpolateEveryFeature) {
  // T and D differ, so swapping the extents or stepping by the wrong stride gives other dimensions
  // or values. Features are interleaved: the next value in time of one feature lies D elements on.
  const int32_t T = 7, D = 3;
  const std::vector<float> x = ramp(T * D, 1.5f, 1.3f);
  for (int32_t s : {1, 2, 3}) {
    OpGraph g(linear_model(s));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{x, {T, D}}}));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{T * s, D}));
    const std::vector<float> want = interpolated(x, T, D, s), got = g.y();
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 1e-5f) << "s " << s << " at " << i;
  }
  // One frame is repeated s times.
  OpGraph one(linear_model(3));
  ASSERT_TRUE(one.run({{{1, 2}, {1, 2}}}));
  EXPECT_EQ(one.y(), (std::vector<float>{1, 2, 1, 2, 1, 2}));
}

// x [T, D] -> streaming linear upsampling by s.
std::vector<uint8_t> stream_model(int32_t s, int32_t D) {
  // Written with ModelWriter because the streaming state takes its feature width from the declared
  // output, so y has to be declared [1, D] here.
  ModelWriter w;
  // Buffers are numbered in the order they are added, and the last argument of add_tensor picks
  // one: x uses buffer 0 and y buffer 1.
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, D}, 1, 0);
  const int y = w.add_tensor("y", {1, D}, 1, 1);
  w.add_operator("up", "upsample", {x}, {y}, 0,
                 {AttrSpec::Str("upsample_type", "linear"), AttrSpec::Int("scale_factor", s),
                  AttrSpec::Int("is_stream", 1)});
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

// One chunk at `pos`; the rows it gives.
std::vector<float> chunk(void* h, int32_t pos, const std::vector<float>& x, int32_t T, int32_t D,
                         int32_t s, zur_eredi::KestoStatus want = zur_eredi::KESTO_SUCCESS) {
  using namespace zur_eredi;
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, dims[] = {T, D};
  EXPECT_EQ(kesto_inference_stream(h, 1, pos, names, datas, types, ranks, dims), want);
  if (want != KESTO_SUCCESS) return {};
  // The first chunk holds back s rows and the last one delivers them, so the counts add up to s
  // times all frames. Chunks of 2, 2 and 2 frames with s = 2 give 2 + 4 + 6 = 12 rows; a one-frame
  // start gives none.
  const int32_t rows = pos == 0 ? (T - 1) * s : pos == 1 ? T * s : (T + 1) * s;
  // The spare element keeps data() pointing at real storage when rows is 0, and pop_back removes
  // it afterwards. The max keeps a negative count, as T = 0 would give at the start, out of the
  // cast to size_t.
  std::vector<float> y(static_cast<size_t>(std::max(rows, 0)) * D + 1);
  const char* out_names[] = {"y"};
  void* out_datas[] = {y.data()};
  const int32_t out_dims[] = {rows, D};
  EXPECT_EQ(kesto_get_output_data(h, 1, out_names, out_datas, types, ranks, out_dims),
            KESTO_SUCCESS);
  y.pop_back();
  return y;
}

// Sends one signal in pieces through one instance and compares the joined rows with interpolation
// over the whole. They agree only if the stream remembers the frame before a boundary, since rows
// there mix the last frame of one chunk with the first of the next.
TEST(UpsampleOpTest, ChunkedStreamsEqualTheWholeUtterance) {
  struct Case {
    int32_t s, D;
    std::vector<int32_t> chunks;
  } cases[] = {
      {2, 1, {2, 2, 2}},     // [0, 1], [2, 3], [4, 5]: 2, 4 and 6 rows
      {3, 2, {3, 1, 2, 4}},  // a one-frame middle chunk
      {2, 3, {2, 5}},        // START then END
      {4, 1, {1, 3}},        // a one-frame start carries that frame twice
  };
  for (const Case& k : cases) {
    int32_t T = 0;
    for (int32_t n : k.chunks) T += n;
    std::vector<float> x = ramp(T * k.D, 3.0f, 0.9f);
    // Counting input makes the rows equal to their source positions: the start gives 0 and 0.25,
    // the middle chunk 0.75 to 2.25, the end 2.75 to 5.
    if (k.s == 2 && k.D == 1)
      for (int32_t i = 0; i < T; ++i) x[i] = static_cast<float>(i);
    KestoInstance inst(stream_model(k.s, k.D));
    ASSERT_NE(inst.handle, nullptr);
    std::vector<float> joined;
    int32_t at = 0;
    for (size_t c = 0; c < k.chunks.size(); ++c) {
      const int32_t n = k.chunks[c];
      // Position 0 is START, 1 MID and 2 END. A case needs at least two chunks: a single one would
      // be sent as START alone, and its last s rows would not come out.
      const int32_t pos = c == 0 ? 0 : c + 1 == k.chunks.size() ? 2 : 1;
      const std::vector<float> part(x.begin() + at * k.D, x.begin() + (at + n) * k.D);
      const std::vector<float> y = chunk(inst.handle, pos, part, n, k.D, k.s);
      joined.insert(joined.end(), y.begin(), y.end());
      at += n;
    }
    const std::vector<float> want = interpolated(x, T, k.D, k.s);
    ASSERT_EQ(joined.size(), want.size()) << "s " << k.s;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_NEAR(joined[i], want[i], 1e-5f) << "s " << k.s << " at " << i;
  }
  // Without a position the stream cannot place the chunk.
  KestoInstance inst(stream_model(2, 1));
  ReportCapture log;
  chunk(inst.handle, 4, {1, 2}, 2, 1, 2, zur_eredi::KESTO_FAILURE);
  EXPECT_TRUE(log.contains("Stream pos should be one of [START|MID|END]!")) << log.all();
}

TEST(UpsampleOpTest, ScoresRepeatTheProjectionAndDurationsTheFrames) {
  // w [2, 3]; x [2, 2]; each projected frame three times, through relu.
  OpModel score{"upsample",
                {OpInput::Fed("x"), OpInput::Const("w", {2, 3}, {1, -1, 2, 0.5f, 1, -3})}};
  // Frames are multiplied by w before they are repeated: (1, 2) gives 1 * 1 + 2 * 0.5 = 2, 1 *
  // (-1) + 2 * 1 = 1 and 1 * 2 + 2 * (-3) = -4.
  score.attrs = {AttrSpec::Str("upsample_type", "score"), AttrSpec::Int("upsample", 3)};
  score.activation = 2;  // relu
  OpGraph g(score);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{1, 2, -1, 4}, {2, 2}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{6, 3}));
  const std::vector<float> p0 = {2, 1, 0},
                           p1 = {1, 5, 0};  // (2, 1, −4) and (1, 5, −14) through relu
  std::vector<float> want;
  // Copies of one frame stand next to each other, so all three of the first come before the
  // second.
  for (int i = 0; i < 3; ++i) want.insert(want.end(), p0.begin(), p0.end());
  for (int i = 0; i < 3; ++i) want.insert(want.end(), p1.begin(), p1.end());
  EXPECT_EQ(g.y(), want);

  // Repeat counts come from one column of d, multiplied by version1_duration_times and rounded.
  // Column 1 times 2 gives 2.5, 0 and -2, hence 3, 0 and 0 repeats; the nines fill column 0, which
  // must not be read.
  OpModel v1{"upsample", {OpInput::Fed("x"), OpInput::Fed("d")}};
  // version1_duration_dim has to stay the last attribute, because it is replaced through back()
  // further down.
  v1.attrs = {AttrSpec::Str("upsample_type", "version1"),
              AttrSpec::Int("version1_duration_times", 2),
              AttrSpec::Int("version1_duration_dim", 1)};
  OpGraph r(v1);
  ASSERT_NE(r.graph, nullptr);
  const std::vector<float> x = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(r.run({{x, {3, 2}}, {{9, 1.25f, 9, 0, 9, -1}, {3, 2}}}));
  EXPECT_EQ(r.y(), (std::vector<float>{1, 2, 1, 2, 1, 2}));  // 2.5 rounds to 3
  // Now 0.5 * 2 = 1 and 0.75 * 2 = 1.5, which rounds to 2: frame 0 comes once and frame 2 twice.
  ASSERT_TRUE(r.run({{x, {3, 2}}, {{0, 0.5f, 0, NAN, 0, 0.75f}, {3, 2}}}));
  EXPECT_EQ(r.y(), (std::vector<float>{1, 2, 5, 6, 5, 6}));  // NaN repeats nothing
  ReportCapture log;
  // 1e10 * 2 is far above the int32 limit of 2147483647, so the run itself has to fail.
  EXPECT_FALSE(r.run({{x, {3, 2}}, {{0, 1e10f, 0, 1, 0, 1}, {3, 2}}}));
  EXPECT_TRUE(log.contains("the repeated frames fit in int32 was not true.")) << log.all();
  // Durations of any rank are the rows of their 2-D view: [3, 1, 2] is three
  // rows of two, column 0 read.
  v1.attrs.back() = AttrSpec::Int("version1_duration_dim", 0);
  OpGraph three(v1);
  ASSERT_NE(three.graph, nullptr);
  ASSERT_TRUE(three.run({{x, {3, 2}}, {{1.25f, 9, 0, 9, -1, 9}, {3, 1, 2}}})) << log.all();
  EXPECT_EQ(three.y(), (std::vector<float>{1, 2, 1, 2, 1, 2}));
}

TEST(UpsampleOpTest, RefusedPairingsAttributesAndShapes) {
  const std::string pairing =
      "(input_num == 2u && _upsample_type == \"score\") || (input_num == 1u && _upsample_type == "
      "\"linear\") || "
      "(input_num == 2u && _upsample_type == \"version1\")";
  const auto op = [](std::vector<OpInput> inputs, std::vector<AttrSpec> attrs) {
    OpModel m{"upsample", std::move(inputs)};
    m.attrs = std::move(attrs);
    return m;
  };
  const OpInput w = OpInput::Const("w", {2, 3}, std::vector<float>(6, 1.0f));
  // The first and fourth cases leave upsample_type out. The fourth passes the pairing check with
  // two inputs and fails on _upsample, so an absent type counts as score; the first is refused
  // because score needs two inputs.
  struct Case {
    OpModel m;
    std::string report;
  } cases[] = {
      {op({OpInput::Fed("x")}, {AttrSpec::Int("upsample", 2)}), pairing},
      {op({OpInput::Fed("x"), OpInput::Fed("y")}, {AttrSpec::Str("upsample_type", "linear")}),
       pairing},
      {op({OpInput::Fed("x"), w}, {AttrSpec::Str("upsample_type", "other")}), pairing},
      {op({OpInput::Fed("x"), w}, {AttrSpec::Int("upsample", 0)}), "_upsample > 0"},
      {op({OpInput::Fed("x")}, {AttrSpec::Str("upsample_type", "linear")}), "_scale_factor > 0"},
      {op({OpInput::Fed("x"), OpInput::Fed("d")}, {AttrSpec::Str("upsample_type", "version1")}),
       "_version1_duration_times > 0"},
  };
  for (const Case& k : cases) expect_refused(k.m, {}, k.report);
  {
    // The state takes the width of an output the model declares as one value:
    // the report holds that condition alone, right after its line number.
    ReportCapture log;
    OpGraph g(
        op({OpInput::Fed("x")}, {AttrSpec::Str("upsample_type", "linear"),
                                 AttrSpec::Int("scale_factor", 2), AttrSpec::Int("is_stream", 1)}));
    EXPECT_EQ(g.graph, nullptr);
    EXPECT_TRUE(std::regex_search(log.all(),
                                  std::regex(R"(:\d+_outputs\[0\]->size\(1\) > 0 was not true\.)")))
        << log.all();
  }
  // w takes two features, as in the score test, while x is [2, 3] and brings three.
  expect_refused(op({OpInput::Fed("x"), w}, {AttrSpec::Int("upsample", 2)}), {2, 3},
                 "w->size(1) == x->size(1)");
  const OpModel v1 =
      op({OpInput::Fed("x"), OpInput::Fed("d")},
         {AttrSpec::Str("upsample_type", "version1"), AttrSpec::Int("version1_duration_times", 1),
          AttrSpec::Int("version1_duration_dim", 2)});
  // Column 2 exists in a [1, 3] duration, so only the row counts, 2 and 1, disagree. In the next
  // case the rows agree and column 2 lies outside 0 to 1.
  expect_fed_refused(v1, {{{1, 2, 3, 4}, {2, 2}}, {{1, 1, 1}, {1, 3}}},
                     "x->size(0) == d->size(0) was not true.");
  expect_fed_refused(
      v1, {{{1, 2, 3, 4}, {2, 2}}, {{1, 1, 1, 1}, {2, 2}}},
      "_version1_duration_dim >= 0 && _version1_duration_dim < _inputs[1]->size(1) was not true.");
  // Durations whose view has 2 x 3 rows for the 2 frames of x would be read
  // past x.
  expect_fed_refused(v1, {{{1, 2, 3, 4}, {2, 2}}, {std::vector<float>(18, 1.0f), {2, 3, 3}}},
                     "d has no more rows than x was not true.");
  // Repeats past int32 rows are refused before any output is sized.
  expect_fed_refused(op({OpInput::Fed("x"), w}, {AttrSpec::Int("upsample", 1 << 30)}),
                     {{{1, 2, 3, 4}, {2, 2}}}, "T * _upsample fits in int32 was not true.");
  // 2 frames times 2^30 is 2^31, one more than int32 holds, though the factor itself fits.
  expect_fed_refused(op({OpInput::Fed("x")}, {AttrSpec::Str("upsample_type", "linear"),
                                              AttrSpec::Int("scale_factor", 1 << 30)}),
                     {{{1, 2, 3, 4}, {2, 2}}}, "T * _scale_factor fits in int32 was not true.");
}

}  // namespace
}  // namespace seqinfer_test
