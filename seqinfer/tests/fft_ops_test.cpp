// The short-time transforms against numpy's rfft: every power of two from 2
// to 1024, the framing rules (channels, Hamming and Hann windows, padding,
// the input scale), the dereverberation that first changes frame 3; the
// inverse as a round trip; the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "op_model.h"
#include "seqinfer/mobile/math/fft.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::complex64;

OpModel fft_model(int N, int W, int C, std::vector<AttrSpec> more = {}) {
  OpModel m{"fft", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("channels", C), AttrSpec::Int("shift", 1), AttrSpec::Int("nfft", N),
             AttrSpec::Int("window", W)};
  m.attrs.insert(m.attrs.end(), more.begin(), more.end());
  m.output_type = 11;
  return m;
}

// got: interleaved complex values; want: real and imaginary parts.
void expect_bins(const std::vector<float>& got, const NamedCase& c, const char* re,
                 const char* im, double tol, const std::string& what) {
  const auto& r = c.a.at(re);
  const auto& i = c.a.at(im);
  ASSERT_EQ(got.size(), 2 * r.size()) << what;
  for (size_t k = 0; k < r.size(); ++k) {
    EXPECT_NEAR(got[2 * k], r[k], tol * (1 + std::fabs(r[k]))) << what << " re " << k;
    EXPECT_NEAR(got[2 * k + 1], i[k], tol * (1 + std::fabs(i[k]))) << what << " im " << k;
  }
}

TEST(FftOpTest, EveryPowerOfTwoMatchesTheReference) {
  for (const auto& c : layer_cases("rfft")) {
    const int N = c.i("N");
    OpGraph g(fft_model(N, N, 1));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({{c.f("x"), {3, N}}})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{3, N / 2 + 1})) << c.name;
    expect_bins(g.floats(), c, "re", "im", 2e-5 * std::log2(2.0 * N), c.name);
  }
}

// Only the first two dimensions are read: frames of a third dimension of
// extent 1 transform as rows, one of extent 0 leaves no samples to read.
TEST(FftOpTest, FramesOfHigherRankTransformTheirFirstTwoDimensions) {
  const NamedCase c = layer_cases("rfft").front();
  const int N = c.i("N");
  OpGraph g(fft_model(N, N, 1));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {3, N, 1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{3, N / 2 + 1}));
  expect_bins(g.floats(), c, "re", "im", 2e-5 * std::log2(2.0 * N), c.name);
  ReportCapture log;
  g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{3, N, 0};
  EXPECT_FALSE(g.graph->run());
  EXPECT_TRUE(log.contains("x->size() >= int64_t{_frames} * x->size(1) was not true."))
      << log.all();
}

TEST(FftOpTest, FramesAreWindowedPaddedAndScaled) {
  for (const auto& c : layer_cases("fft_frames")) {
    const int N = c.i("N"), W = c.i("W"), C = c.i("C"), T = c.i("T");
    OpGraph g(fft_model(N, W, C,
                        {AttrSpec::Int("use_hamming", c.i("hamming")),
                         AttrSpec::Int("use_librosa", c.i("librosa")),
                         AttrSpec::Int("use_periodic", c.i("periodic")),
                         AttrSpec::Int("input_norm", c.i("norm"))}));
    ASSERT_NE(g.graph, nullptr) << c.name;
    const int L = c.i("librosa") ? N : W;
    ASSERT_TRUE(g.run({{c.f("x"), {T, C * L}}})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{T * C, N / 2 + 1})) << c.name;
    expect_bins(g.floats(), c, "re", "im", 1e-5, c.name);
  }
  // One symmetric sample passes unweighted; the Hann window is centred.
  EXPECT_EQ(zur_eredi::mobile::fft_window(4, 1, false, false), (std::vector<float>{1, 0, 0, 0}));
  const auto hann = zur_eredi::mobile::fft_window(8, 4, true, false);
  EXPECT_EQ(hann[0], 0.0f);
  EXPECT_EQ(hann[2], 0.0f);  // cos(-π)·0.5 + 0.5
  EXPECT_NEAR(hann[4], 1.0f, 1e-7);
  EXPECT_EQ(hann[6], 0.0f);
}

TEST(FftOpTest, DereverberationFirstChangesTheFourthFrame) {
  const NamedCase c = layer_case("fft_wpe", "two_channels");
  const int N = c.i("N"), C = c.i("C"), T = c.i("T"), B = N / 2 + 1;
  OpGraph g(fft_model(N, N, C,
                      {AttrSpec::Int("use_wpe", 1),
                       AttrSpec::Float("wpe_miu", static_cast<float>(c.d("miu")))}));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {T, C * N}}}));
  const std::vector<float> y = g.floats();
  expect_bins(y, c, "re", "im", 1e-4, "dereverberated");
  const auto& plain = c.a.at("plain_re");
  for (int t = 0; t < T; ++t) {
    bool same = true;
    for (int k = 0; k < C * B; ++k)
      same = same && std::fabs(y[2 * (t * C * B + k)] - plain[t * C * B + k]) < 1e-5;
    EXPECT_EQ(same, t < 3) << t;
  }
  // The filters carry over to the next call; clearing starts afresh.
  ASSERT_TRUE(g.run({{c.f("x"), {T, C * N}}}));
  EXPECT_NE(g.floats(), y);
  g.graph->clear_state();
  ASSERT_TRUE(g.run({{c.f("x"), {T, C * N}}}));
  EXPECT_EQ(g.floats(), y);
}

// x [1, N] -> fft -> complex bins -> ifft -> z [1, N].
std::vector<uint8_t> round_trip_model(int N, int inverse_nfft) {
  ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, N}, 1, 0);
  const int s = w.add_tensor("s", {1, N / 2 + 1}, 11, 1);
  const int z = w.add_tensor("z", {1, N}, 1, 2);
  w.add_operator("fft", "fft", {x}, {s}, 0,
                 {AttrSpec::Int("channels", 1), AttrSpec::Int("shift", 1),
                  AttrSpec::Int("nfft", N), AttrSpec::Int("window", N)});
  w.add_operator("ifft", "ifft", {s}, {z}, 0, {AttrSpec::Int("nfft", inverse_nfft)});
  w.set_inputs({x});
  w.set_outputs({z});
  return w.build();
}

// Bins are x's second dimension; y has a row per frame of its first, so of
// another rank x's matrix view would have more rows than y.
TEST(IFftOpTest, BinsAreTheSecondDimensionOfATwoDimensionalInput) {
  OpInput x = OpInput::Fed("x");
  x.data_type = 11;
  const OpModel m{"ifft", {x}, {AttrSpec::Int("nfft", 8)}};
  expect_fed_refused(m, {{std::vector<float>(2 * 2 * 3 * 5, 0.5f), {2, 3, 5}}},
                     "x->size(1) == (_nfft / 2 + 1) was not true.");
  expect_fed_refused(m, {{std::vector<float>(2 * 2 * 5, 0.5f), {2, 5, 1}}},
                     "x->ndim() == 2 was not true.");
}

TEST(IFftOpTest, InvertsTheForwardTransform) {
  for (int N : {2, 4, 8, 16, 64, 512}) {
    Loaded l = load_both(round_trip_model(N, N));
    ASSERT_EQ(l.memory_rc, 0);
    auto g = make_graph(*l.from_memory);
    ASSERT_NE(g, nullptr) << N;
    std::vector<float> x(3 * N);
    for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.7f * static_cast<float>(k)) + 0.1f;
    const char* names[] = {"x"};
    const void* datas[] = {x.data()};
    const int32_t types[] = {1};
    const int32_t ranks[] = {2};
    const int32_t dims[] = {3, N};
    ASSERT_TRUE(g->set_input_data(1, names, datas, types, ranks, dims)) << N;
    ASSERT_TRUE(g->run()) << N;
    const std::vector<float> z = tensor_values(*g, 2);
    ASSERT_EQ(z.size(), x.size()) << N;
    for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(z[k], x[k], 2e-5 * std::log2(2.0 * N)) << N;
  }
  // The imaginary parts of the first and last bins are not read.
  auto plan = zur_eredi::mobile::make_ifft_plan(8);
  ASSERT_NE(plan, nullptr);
  std::vector<complex64> bins = {{4, 9}, {1, 1}, {0, -2}, {0.5f, 0}, {2, -7}};
  std::vector<float> a(8), b(8);
  zur_eredi::mobile::kesto_irfft(*plan, bins.data(), a.data());
  bins[0] = {4, 0};
  bins[4] = {2, 0};
  zur_eredi::mobile::kesto_irfft(*plan, bins.data(), b.data());
  EXPECT_EQ(a, b);
}

TEST(FftOpTest, RefusedModelsAndCalls) {
  expect_fed_refused(fft_model(12, 8, 1), {}, "_nfft is a power of two");
  expect_fed_refused(fft_model(8, 10, 1), {}, "_nfft >= _window");
  expect_fed_refused(fft_model(9, 8, 1), {}, "_nfft % 2 == 0");
  expect_fed_refused(fft_model(8, 8, 0), {}, "_channels > 0 && _shift > 0 && _window > 0");
  OpModel act = fft_model(8, 8, 1);
  act.activation = 1;
  expect_fed_refused(act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE");
  OpModel real = fft_model(8, 8, 1);
  real.output_type = 1;
  expect_fed_refused(real, {}, "_outputs[0]->data_type() == KestoDataType::COMPLEX64");
  expect_fed_refused(fft_model(8, 6, 2), {{std::vector<float>(10, 0.1f), {1, 10}}},
                     "x->size(1) == _window * _channels");
  expect_fed_refused(fft_model(8, 6, 2, {AttrSpec::Int("use_librosa", 1)}),
                     {{std::vector<float>(12, 0.1f), {1, 12}}}, "x->size(1) == _nfft * _channels");
  // The inverse needs a power of two too (a missing "nfft" is -1).
  for (int n : {-1, 6}) {
    ReportCapture log;
    Loaded l = load_both(round_trip_model(8, n));
    ASSERT_EQ(l.memory_rc, 0);
    EXPECT_EQ(make_graph(*l.from_memory), nullptr) << n;
    EXPECT_TRUE(log.contains("_nfft is a power of two")) << log.all();
  }
  // Bins of another count than the inverse's size.
  ReportCapture log;
  Loaded l = load_both(round_trip_model(8, 16));
  auto g = make_graph(*l.from_memory);
  ASSERT_NE(g, nullptr);
  std::vector<float> x(8, 0.5f);
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {1}, ranks[] = {2}, dims[] = {1, 8};
  ASSERT_TRUE(g->set_input_data(1, names, datas, types, ranks, dims));
  EXPECT_FALSE(g->run());
  EXPECT_TRUE(log.contains("x->size(1) == (_nfft / 2 + 1) was not true.")) << log.all();
  // Sizes past int32: frame rows of 2^16 bins in 2^15 + 1 channels; a
  // dereverberation state of 10362 channels, 4295339136 floats, which int32
  // would wrap to 371840; and, from frames an earlier layer declares, never
  // set, 2^16 frames of 2^15 + 1 channels.
  expect_fed_refused(fft_model(1 << 16, 1, (1 << 15) + 1), {}, "frame rows fit was not true.");
  expect_fed_refused(fft_model(2, 2, 10362, {AttrSpec::Int("use_wpe", 1)}), {},
                     "dereverberation state fits was not true.");
  OpModel frames = fft_model(2, 1, (1 << 15) + 1);
  frames.inputs[0] = OpInput::Unset("x", {1 << 16, (1 << 15) + 1});
  expect_unfed_run_refused(frames, "rows <= INT32_MAX was not true.");
}

OpModel complex_view_model() {
  OpModel m{"float_as_complex", {OpInput::Fed("x")}};
  m.output_type = 11;
  return m;
}

TEST(FloatAsComplexOpTest, PairsBecomeComplexValues) {
  OpGraph g(complex_view_model());
  ASSERT_NE(g.graph, nullptr);
  const std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(g.run({{x, {2, 6}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(g.floats(), x);
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin(), x.begin() + 6), {6}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{3}));
  EXPECT_EQ(g.floats(), std::vector<float>(x.begin(), x.begin() + 6));
  expect_fed_refused(complex_view_model(), {{std::vector<float>(5, 1.0f), {1, 5}}},
                     "s[s.ndim() - 1] % 2 == 0");
  OpModel real = complex_view_model();
  real.output_type = 1;
  expect_fed_refused(real, {}, "_outputs[0]->data_type() == KestoDataType::COMPLEX64");
}

}  // namespace
}  // namespace seqinfer_test
