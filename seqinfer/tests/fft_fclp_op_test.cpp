// The multichannel filter-bank features against a double-precision
// reference written out here (windowed frames, a naive DFT, the spatial and
// spectral complex filters, log magnitude): padding, both window choices,
// one and two spatial filters, the DSP roundings, a silent input, the
// dereverberation that first changes frame 3, and the refused models.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"

namespace seqinfer_test {
namespace {

using cd = std::complex<double>;
constexpr uint8_t kComplex = 11;

struct Fclp {
  int T, C, W, N, M, F;
  bool hamming = false, skip_log = false, dsp = false;
  std::vector<float> x, hc, gc;  // hc, gc: interleaved complex values
  int B() const { return N / 2 + 1; }
};

std::vector<float> wave(size_t n, float a, float b) {
  std::vector<float> v(n);
  for (size_t k = 0; k < n; ++k)
    v[k] = std::sin(a * static_cast<float>(k) + b) * (0.5f + 0.1f * (k % 3));
  return v;
}

Fclp make_case(int T, int C, int W, int N, int M, int F) {
  Fclp c{T, C, W, N, M, F};
  c.x = wave(static_cast<size_t>(T) * C * W, 0.9f, 0.3f);
  c.hc = wave(2 * static_cast<size_t>(M) * C * c.B(), 1.7f, 1.1f);
  c.gc = wave(2 * static_cast<size_t>(c.B()) * F, 2.3f, 0.2f);
  return c;
}

OpModel fclp_model(const Fclp& c, std::vector<AttrSpec> more = {}) {
  OpModel m{"fft_fclp",
            {OpInput::Fed("x"), OpInput{"hc", {c.M, c.C * c.B()}, float_bytes(c.hc), kComplex},
             OpInput{"gc", {c.B(), c.F}, float_bytes(c.gc), kComplex}}};
  m.attrs = {AttrSpec::Int("channels", c.C),
             AttrSpec::Int("shift", 1),
             AttrSpec::Int("window", c.W),
             AttrSpec::Int("nfft", c.N),
             AttrSpec::Int("use_hamming", c.hamming),
             AttrSpec::Int("skip_log", c.skip_log)};
  if (c.dsp) m.attrs.push_back(AttrSpec::Int("dsp_mock", 1));
  m.attrs.insert(m.attrs.end(), more.begin(), more.end());
  return m;
}

// The fixed-point levels of the DSP mode: e is the largest part (at least
// 2^-23) and each part is truncated to a multiple of e / levels.
void round_levels(std::vector<cd>& v, double levels) {
  double e = 1.1920929e-07;
  for (const cd& z : v) e = std::max({e, std::fabs(z.real()), std::fabs(z.imag())});
  for (cd& z : v)
    z = cd(std::trunc(z.real() * (levels / e)) * (e / levels),
           std::trunc(z.imag() * (levels / e)) * (e / levels));
}

std::vector<double> reference(const Fclp& c) {
  const int B = c.B();
  const double pi2 = 6.283185307179586;
  std::vector<std::vector<cd>> gc(c.F, std::vector<cd>(B));  // by filter
  for (int f = 0; f < B; ++f)
    for (int k = 0; k < c.F; ++k)
      gc[k][f] = cd(c.gc[2 * (f * c.F + k)], c.gc[2 * (f * c.F + k) + 1]);
  if (c.dsp)
    for (auto& column : gc) {
      // The weights are rounded once, in single precision, when loaded.
      std::vector<std::complex<float>> cf(column.begin(), column.end());
      float e = 1.1920929e-07f;
      for (auto z : cf) e = std::max({e, std::fabs(z.real()), std::fabs(z.imag())});
      const float up = 127.0f / e, down = e / 127.0f;
      for (int f = 0; f < B; ++f)
        column[f] = cd(std::trunc(cf[f].real() * up) * down, std::trunc(cf[f].imag() * up) * down);
    }
  std::vector<double> y;
  for (int t = 0; t < c.T; ++t) {
    std::vector<std::vector<cd>> spectra(c.C, std::vector<cd>(B));
    for (int ch = 0; ch < c.C; ++ch)
      for (int k = 0; k < B; ++k)
        for (int j = 0; j < c.W; ++j) {
          const double w = c.hamming ? 0.54 - 0.46 * std::cos(j * pi2 / (c.W - 1)) : 1.0;
          spectra[ch][k] += c.x[(t * c.C + ch) * c.W + j] * w * std::polar(1.0, -pi2 * j * k / c.N);
        }
    for (int m = 0; m < c.M; ++m) {
      std::vector<cd> z(B);
      for (int ch = 0; ch < c.C; ++ch)
        for (int f = 0; f < B; ++f) {
          const size_t h = 2 * (static_cast<size_t>(m) * c.C * B + ch * B + f);
          z[f] += spectra[ch][f] * cd(c.hc[h], c.hc[h + 1]);
        }
      if (c.dsp) round_levels(z, 32767.0);
      for (int k = 0; k < c.F; ++k) {
        cd p;
        for (int f = 0; f < B; ++f) p += z[f] * gc[k][f];
        const double mag = std::hypot(p.real() + 1e-6, p.imag());
        y.push_back(c.skip_log ? mag : std::log(mag));
      }
    }
  }
  return y;
}

void expect_matches(OpGraph& g, const Fclp& c, const std::string& what) {
  ASSERT_NE(g.graph, nullptr) << what;
  ASSERT_TRUE(g.run({{c.x, {c.T, c.C * c.W}}})) << what;
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.T, c.M * c.F})) << what;
  const std::vector<float> got = g.y();
  const std::vector<double> want = reference(c);
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 2e-4 * (1 + std::fabs(want[i]))) << what << " " << i;
}

TEST(FftFclpOpTest, FeaturesMatchTheReference) {
  Fclp padded = make_case(3, 2, 6, 8, 2, 3);  // W < N, 6 outputs a frame
  padded.hamming = true;
  Fclp plain = make_case(2, 1, 16, 16, 1, 5);  // 10 outputs: a group of 4 and a rest
  plain.skip_log = true;
  Fclp three = make_case(4, 3, 30, 32, 3, 7);
  three.hamming = true;
  for (const auto& [c, what] : {std::pair{padded, "padded"}, std::pair{plain, "plain"},
                                std::pair{three, "three channels"}}) {
    OpGraph g(fclp_model(c));
    expect_matches(g, c, what);
  }
  // The features go to output 0 whatever outputs follow; none is refused.
  OpModel two = fclp_model(plain);
  two.outputs = 2;
  OpGraph g(two);
  expect_matches(g, plain, "two outputs");
  OpModel none = fclp_model(plain);
  none.outputs = 0;
  expect_fed_refused(none, {}, "!_outputs.empty() was not true.");
  // Inputs past the three read are left alone; fewer are refused.
  OpModel four = fclp_model(plain);
  four.inputs.push_back(OpInput::Const("unread", {2}, {7, 8}));
  OpGraph g4(four);
  expect_matches(g4, plain, "four inputs");
  OpModel short_of = fclp_model(plain);
  short_of.inputs.pop_back();
  expect_fed_refused(short_of, {}, "_inputs.size() >= 3u was not true.");
}

TEST(FftFclpOpTest, DspModeRoundsWeightsAndMixes) {
  Fclp c = make_case(3, 2, 8, 8, 2, 4);
  OpGraph exact(fclp_model(c));
  ASSERT_NE(exact.graph, nullptr);
  ASSERT_TRUE(exact.run({{c.x, {c.T, c.C * c.W}}}));
  c.dsp = true;
  OpGraph by_flag(fclp_model(c));
  expect_matches(by_flag, c, "dsp_mock");
  // The roundings are visible: 8-bit weights move the features.
  EXPECT_NE(by_flag.y(), exact.y());
  c.dsp = false;
  OpGraph by_mode(fclp_model(c, {AttrSpec::Str("mode", "dsp")}));
  ASSERT_NE(by_mode.graph, nullptr);
  ASSERT_TRUE(by_mode.run({{c.x, {c.T, c.C * c.W}}}));
  EXPECT_EQ(by_mode.y(), by_flag.y());
}

// Only the first two dimensions are read: frames of a third dimension of
// extent 1 give the features of their rows, one of extent 0 leaves no
// samples to read.
TEST(FftFclpOpTest, FramesOfHigherRankGiveTheFeaturesOfTheirFirstTwoDimensions) {
  const Fclp c = make_case(3, 2, 6, 8, 2, 3);
  OpGraph g(fclp_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.x, {c.T, c.C * c.W, 1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.T, c.M * c.F}));
  const std::vector<float> got = g.y();
  const std::vector<double> want = reference(c);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 2e-4 * (1 + std::fabs(want[i]))) << i;
  ReportCapture log;
  g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{c.T, c.C * c.W, 0};
  EXPECT_FALSE(g.graph->run());
  EXPECT_TRUE(log.contains("x->size() >= int64_t{_frames} * x->size(1) was not true."))
      << log.all();
}

TEST(FftFclpOpTest, SilenceGivesTheLogOfTheOffset) {
  Fclp c = make_case(2, 2, 8, 8, 2, 3);
  c.x.assign(c.x.size(), 0.0f);
  for (bool dsp : {false, true}) {
    // An all-zero mix keeps its zeros through the 16-bit rounding.
    c.dsp = dsp;
    OpGraph g(fclp_model(c));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{c.x, {c.T, c.C * c.W}}}));
    for (float v : g.y()) EXPECT_FLOAT_EQ(v, std::log(1e-6f)) << dsp;
  }
  OpModel relu = fclp_model(c);
  relu.activation = 2;
  OpGraph g(relu);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.x, {c.T, c.C * c.W}}}));
  EXPECT_EQ(g.y(), std::vector<float>(c.T * c.M * c.F, 0.0f));
}

// Groups of four are taken within a frame's row; a row's last values go
// through hypot, which keeps magnitudes whose squares overflow. One output a
// frame: every value is a rest, also where the frames add up to four.
TEST(FftFclpOpTest, ARowsRestKeepsMagnitudesPastTheSquareRange) {
  Fclp c = make_case(4, 1, 4, 4, 1, 1);
  c.x.assign(c.x.size(), 1e19f);  // bin 0 of every frame: 4e19
  c.hc = {1, 0, 1, 0, 1, 0};
  c.gc = {1, 0, 0, 0, 0, 0};
  c.skip_log = true;
  OpGraph g(fclp_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.x, {c.T, c.C * c.W}}}));
  ASSERT_EQ(g.y().size(), 4u);
  for (float v : g.y()) EXPECT_FLOAT_EQ(v, 4e19f);
}

TEST(FftFclpOpTest, DereverberationFirstChangesTheFourthFrame) {
  const Fclp c = make_case(6, 2, 8, 8, 2, 3);
  OpGraph plain(fclp_model(c));
  ASSERT_NE(plain.graph, nullptr);
  ASSERT_TRUE(plain.run({{c.x, {c.T, c.C * c.W}}}));
  OpGraph wpe(fclp_model(c, {AttrSpec::Int("use_wpe", 1), AttrSpec::Float("wpe_miu", 0.5f)}));
  ASSERT_NE(wpe.graph, nullptr);
  ASSERT_TRUE(wpe.run({{c.x, {c.T, c.C * c.W}}}));
  const std::vector<float> first = wpe.y(), unfiltered = plain.y();
  const int row = c.M * c.F;
  for (int t = 0; t < c.T; ++t) {
    bool same = true;
    for (int k = 0; k < row; ++k)
      same = same && std::fabs(first[t * row + k] - unfiltered[t * row + k]) < 1e-4;
    EXPECT_EQ(same, t < 3) << t;
  }
  // The filters carry over to the next call; clearing starts afresh.
  ASSERT_TRUE(wpe.run({{c.x, {c.T, c.C * c.W}}}));
  EXPECT_NE(wpe.y(), first);
  wpe.graph->clear_state();
  ASSERT_TRUE(wpe.run({{c.x, {c.T, c.C * c.W}}}));
  EXPECT_EQ(wpe.y(), first);
}

// The file format declares no 8-bit complex kind: gc is loaded as COMPLEX64
// and re-declared in memory as [B, F] pairs of int8 (real, imaginary) and a
// float scale per filter, as an engine building its own tensors hands it over.
struct Int8Fclp {
  Int8Fclp(const Fclp& c, const std::vector<uint8_t>& bytes, std::vector<AttrSpec> attrs = {}) {
    Loaded l = load_both(fclp_model(c, std::move(attrs)).build());
    EXPECT_EQ(l.memory_rc, 0);
    model = std::move(l.from_memory);
    auto& config = *model->tensors[2];
    config.type = zur_eredi::mobile::KestoDataType::COMPLEX_INT8;
    auto& t = *config.tensor;
    t._dtype = config.type;
    t._buffer = std::make_shared<zur_eredi::mobile::Buffer>(bytes.size());
    std::memcpy(t.ptr(), bytes.data(), bytes.size());
    graph = make_graph(*model);
  }
  ModelPtr model;
  std::unique_ptr<zur_eredi::mobile::Graph> graph;
};

TEST(FftFclpOpTest, EightBitSpectralWeights) {
  Fclp c = make_case(3, 2, 8, 8, 2, 3);
  // Levels of up to ±127 with a scale per filter; c.gc gets the values they
  // stand for, so the float reference sees the same weights.
  const std::vector<float> scales = {0.01f, 0.004f, 0.02f};
  std::vector<uint8_t> bytes;
  for (int f = 0; f < c.B(); ++f)
    for (int k = 0; k < c.F; ++k)
      for (int part = 0; part < 2; ++part) {
        const auto level = static_cast<int8_t>((f * 37 + k * 53 + part * 71) % 255 - 127);
        bytes.push_back(static_cast<uint8_t>(level));
        c.gc[2 * (f * c.F + k) + part] = level * scales[k];
      }
  const auto s = float_bytes(scales);
  bytes.insert(bytes.end(), s.begin(), s.end());
  ReportCapture log;
  Int8Fclp g(c, bytes);
  ASSERT_NE(g.graph, nullptr) << log.all();
  ASSERT_TRUE(run_with(g.graph.get(), "x", c.x, {c.T, c.C * c.W}));
  const std::vector<float> got = tensor_values(*g.graph, 3);
  const std::vector<double> want = reference(c);
  ASSERT_EQ(got.size(), want.size());
  // Only the mixes are quantised now (to 8 bits a row), so the log
  // magnitudes stay within a few hundredths.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.05) << i;

  // The DSP mode rounds float weights only.
  ReportCapture refused;
  c.dsp = true;
  Int8Fclp dsp(c, bytes);
  EXPECT_EQ(dsp.graph, nullptr);
  EXPECT_TRUE(refused.contains("gc->data_type() == KestoDataType::COMPLEX64 was not true."))
      << refused.all();
}

// Weights of other ranks: one beam's hc as a single row of C·B values, gc as
// the matrix of its first two extents [B, F, 1]; the features keep the
// reference's values, into an output of another 4-byte kind too.
TEST(FftFclpOpTest, WeightsOfOtherRanksAndAFourByteOutput) {
  const Fclp c = make_case(2, 2, 6, 8, 1, 3);
  OpModel m = fclp_model(c);
  m.inputs[1].dims = {c.C * c.B()};
  m.inputs[2].dims = {c.B(), c.F, 1};
  OpGraph g(m);
  expect_matches(g, c, "rank 1 hc, rank 3 gc");
  OpModel int_out = fclp_model(c);
  int_out.output_type = 2;  // INT32_LIKE
  OpGraph h(int_out);
  expect_matches(h, c, "a 4-byte output");
}

// The model of c with one integer attribute set to another value.
OpModel with_int(const Fclp& c, const std::string& name, int32_t value) {
  OpModel m = fclp_model(c);
  for (auto& a : m.attrs)
    if (a.name == name) a = AttrSpec::Int(name, value);
  return m;
}

TEST(FftFclpOpTest, RefusedModelsAndCalls) {
  const Fclp c = make_case(1, 2, 8, 8, 2, 3);
  Fclp both = c;
  both.dsp = true;
  expect_fed_refused(fclp_model(both, {AttrSpec::Str("mode", "dsp")}), {},
                     "!_dsp_mock was not true.");
  for (const char* name : {"channels", "shift", "window"})
    expect_fed_refused(with_int(c, name, 0), {},
                       "_channels > 0 && _shift > 0 && _window > 0 was not true.");
  expect_fed_refused(with_int(c, "window", 10), {}, "_nfft >= _window was not true.");
  expect_fed_refused(with_int(c, "nfft", 9), {}, "_nfft % 2 == 0 was not true.");
  // Weights of another transform size than the attributes give.
  expect_fed_refused(with_int(c, "nfft", 16), {},
                     "hc.size(1) == _channels * (_nfft / 2 + 1) was not true.");
  OpModel short_gc = fclp_model(make_case(1, 2, 8, 16, 2, 3));
  short_gc.inputs[2] = fclp_model(c).inputs[2];
  expect_fed_refused(short_gc, {}, "gc->raw_height() == _nfft / 2 + 1 was not true.");
  // Spatial weights read as complex values must be complex.
  OpModel real_hc = fclp_model(c);
  real_hc.inputs[1].data_type = 1;
  expect_fed_refused(real_hc, {}, "_hc->data_type() == KestoDataType::COMPLEX64");
  expect_fed_refused(fclp_model(c), {{std::vector<float>(12, 0.1f), {1, 12}}},
                     "x->size(1) == _window * _channels was not true.");
  // 65536 beams of 32769 filters each pass int32 rows of the output; a
  // dereverberation state of 10362 channels (4295339136 floats) would wrap
  // in int32 to 371840.
  expect_fed_refused(fclp_model(make_case(1, 1, 2, 2, 65536, 32769)), {},
                     "frame rows fit was not true.");
  expect_fed_refused(fclp_model(make_case(1, 10362, 2, 2, 1, 1), {AttrSpec::Int("use_wpe", 1)}),
                     {}, "dereverberation state fits was not true.");
  // 2 frames of 32768 beams of 32769 filters: 2^31 + 2^16 output values.
  expect_fed_refused(fclp_model(make_case(1, 1, 2, 2, 32768, 32769)),
                     {{std::vector<float>(4, 0.1f), {2, 2}}}, "frames fit was not true.");
}

// The framing queries read the real layer of a loaded instance: frames of
// two channels of 6 samples each, a shift of 3.
TEST(FftFclpOpTest, FramingQueriesReadTheLayer) {
  Fclp c = make_case(2, 2, 6, 8, 2, 3);
  OpModel m = fclp_model(c);
  m.inputs[0].dims = {1, c.C * c.W};
  m.attrs[1] = AttrSpec::Int("shift", 3);
  KestoInstance k(m.build());
  ASSERT_NE(k.handle, nullptr);
  int32_t channels = 0, shift = 0, window = 0, nfft = 0, input_channels = 0;
  ASSERT_EQ(zur_eredi::kesto_get_fft_fclp_param(k.handle, &channels, &shift, &window, &nfft),
            zur_eredi::KESTO_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>({channels, shift, window, nfft}),
            std::vector<int32_t>({2, 3, 6, 8}));
  ASSERT_EQ(zur_eredi::kesto_get_fft_fclp_param_v2(k.handle, &channels, &shift, &window, &nfft,
                                                   &input_channels),
            zur_eredi::KESTO_SUCCESS);
  EXPECT_EQ(input_channels, 2);
  // The instance runs the layer it reported on.
  const char* names[] = {"x"};
  const void* datas[] = {c.x.data()};
  const int32_t types[] = {0}, ranks[] = {2}, dims[] = {c.T, c.C * c.W};
  EXPECT_EQ(zur_eredi::kesto_inference(k.handle, 1, names, datas, types, ranks, dims),
            zur_eredi::KESTO_SUCCESS);
}

}  // namespace
}  // namespace seqinfer_test
