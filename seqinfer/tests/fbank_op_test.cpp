// Mel filter-bank features against the reference: both recipes, "nfft" 512
// and 511, several frames a row, power and magnitude, floors and logarithm,
// empty low filters reported and filled; the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "model_writer.h"
#include "op_model.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/fft_ops.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

OpModel fbank_model(const NamedCase& c) {
  OpInput x = OpInput::Fed("x");
  x.data_type = 11;
  OpModel m{"fbank", {x}};
  m.attrs = {AttrSpec::Int("nfft", c.i("nfft")),         AttrSpec::Int("num_filters", c.i("F")),
             AttrSpec::Int("low_freq", c.i("low")),      AttrSpec::Int("hi_freq", c.i("high")),
             AttrSpec::Int("sample_freq", c.i("sr")),    AttrSpec::Int("use_power", c.i("power")),
             AttrSpec::Int("use_log_fbank", c.i("log")), AttrSpec::Int("htk_mode", c.i("htk")),
             AttrSpec::Str("mel_filter", c.i("tts") ? "tts" : "score")};
  return m;
}

// The fed values are pairs of floats, one complex value each.
Fed spectra(const NamedCase& c) {
  const int32_t B = c.i("nfft") / 2 + 1;
  return {c.f("x"), {2, c.i("k") * B}};
}

TEST(FbankOpTest, BothRecipesMatchTheReference) {
  for (const auto& c : layer_cases("fbank")) {
    ReportCapture log;
    OpGraph g(fbank_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    for (int e : c.ints("empty"))
      if (e >= 0)
        EXPECT_TRUE(log.contains("Find empty filter, bin = " + std::to_string(e))) << c.name;
    ASSERT_TRUE(g.run({spectra(c)})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, c.i("k") * c.i("F")})) << c.name;
    const std::vector<float> y = g.y();
    const auto& want = c.a.at("y");
    ASSERT_EQ(y.size(), want.size()) << c.name;
    for (size_t k = 0; k < y.size(); ++k)
      EXPECT_NEAR(y[k], want[k], 1e-4 * (1 + std::fabs(want[k]))) << c.name << " " << k;
  }
}

// The "tts" edges run from 0 to nfft / 2 + 1 exactly, and a few ulps of the
// upper mel, as another libm may round it, change none of them: the last
// edge of 512 bins at 22,050 Hz once hung on one ulp of log10.
TEST(FbankOpTest, TtsEdgesDoNotHangOnTheLastBitOfTheUpperMel) {
  struct Case {
    int32_t nfft, F, sr;
  };
  const Case cases[] = {{512, 20, 22050}, {511, 12, 16000}, {1024, 80, 22050},
                        {2048, 80, 24000}, {512, 40, 16000}, {400, 64, 8000},
                        {1023, 128, 44100}, {256, 10, 11025}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.nfft) + "/" + std::to_string(c.F) + "/" +
                             std::to_string(c.sr);
    const double top = 2595.0 * std::log10(0.5 * c.sr / 700.0 + 1.0);
    const std::vector<int32_t> edges = zur_eredi::mobile::tts_mel_edges(top, c.F, c.nfft, c.sr);
    ASSERT_EQ(edges.size(), static_cast<size_t>(c.F) + 2) << name;
    EXPECT_EQ(edges.front(), 0) << name;
    EXPECT_EQ(edges.back(), c.nfft / 2 + 1) << name;
    for (size_t i = 1; i < edges.size(); ++i) EXPECT_LE(edges[i - 1], edges[i]) << name << " " << i;
    for (const double toward : {-std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::infinity()}) {
      double moved = top;
      for (int ulps = 1; ulps <= 16; ++ulps) {
        moved = std::nextafter(moved, toward);
        EXPECT_EQ(zur_eredi::mobile::tts_mel_edges(moved, c.F, c.nfft, c.sr), edges)
            << name << " " << (toward > 0 ? "+" : "-") << ulps << " ulps";
      }
    }
  }
}

// Only the first two dimensions are read: a third of extent 1 leaves the
// same features, and one of extent 0 leaves no spectra to read.
TEST(FbankOpTest, InputsOfHigherRankReadTheFirstTwoDimensions) {
  const NamedCase c = layer_case("fbank", "score_512");
  const int32_t B = c.i("nfft") / 2 + 1, k = c.i("k");
  OpGraph g(fbank_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {2, k * B, 1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, k * c.i("F")}));
  const std::vector<float> y = g.y();
  const auto& want = c.a.at("y");
  ASSERT_EQ(y.size(), want.size());
  for (size_t e = 0; e < y.size(); ++e)
    EXPECT_NEAR(y[e], want[e], 1e-4 * (1 + std::fabs(want[e]))) << e;
  ReportCapture log;
  g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{2, k * B, 0};
  EXPECT_FALSE(g.graph->run());
  EXPECT_TRUE(log.contains("frames * B <= x->size() was not true.")) << log.all();
  expect_fed_refused(fbank_model(c), {{std::vector<float>(2 * B, 0.1f), {B}}}, "x->ndim() >= 2");
}

TEST(FbankOpTest, SilenceGivesZeroLogEnergies) {
  const NamedCase c = layer_case("fbank", "score_512");
  OpGraph g(fbank_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{std::vector<float>(2 * 2 * 257, 0.0f), {2, 257}}}));
  EXPECT_EQ(g.y(), std::vector<float>(2 * c.i("F"), 0.0f));
}

TEST(FbankOpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("fbank", "score_512");
  const auto with = [&](AttrSpec a) {
    OpModel m = fbank_model(c);
    for (auto& b : m.attrs)
      if (b.name == a.name) b = a;
    return m;
  };
  expect_fed_refused(with(AttrSpec::Int("nfft", 0)), {}, "_nfft > 0 was not true.");
  expect_fed_refused(with(AttrSpec::Int("num_filters", 0)), {}, "_num_filters > 0 was not true.");
  expect_fed_refused(with(AttrSpec::Int("hi_freq", 20)), {},
                     "_low_freq >= 0 && _hi_freq > _low_freq was not true.");
  expect_fed_refused(with(AttrSpec::Int("sample_freq", 0)), {}, "_sample_freq > 0 was not true.");
  expect_fed_refused(with(AttrSpec::Str("mel_filter", "htk")), {},
                     "_mel_filter_type == \"score\" || _mel_filter_type == \"tts\" was not true.");
  // Filters above half the sample rate hold no bin, the last among them.
  expect_fed_refused(with(AttrSpec::Int("hi_freq", 30000)), {},
                     "a filter after the last empty filter");
  OpModel real = fbank_model(c);
  real.inputs[0].data_type = 1;
  expect_fed_refused(real, {}, "_inputs[0]->data_type() == KestoDataType::COMPLEX64");
  expect_fed_refused(fbank_model(c), {{std::vector<float>(2 * 300, 0.1f), {1, 300}}},
                     "x->size(1) % _num_fft_bins == 0");
  // 2^16 tts filters over 2 bins and a row of 2^16 + 1 frames: the output
  // row's 2^32 + 2^16 values would wrap in int32 to 2^16, which the product
  // then writes past.
  OpModel many = fbank_model(c);
  for (auto& a : many.attrs) {
    if (a.name == "nfft") a = AttrSpec::Int("nfft", 2);
    if (a.name == "num_filters") a = AttrSpec::Int("num_filters", 1 << 16);
    if (a.name == "mel_filter") a = AttrSpec::Str("mel_filter", "tts");
  }
  const int32_t frames = (1 << 16) + 1;
  expect_fed_refused(many, {{std::vector<float>(2 * 2 * frames, 0.1f), {1, 2 * frames}}},
                     "frames <= INT32_MAX && int64_t{k} * F <= INT32_MAX was not true.");
}

// x [T, 400] -> fft (Hamming, padded to 512) -> s -> fbank (23 filters) -> y,
// through the function interface, and the framing it reports.
TEST(FbankOpTest, FrontEndThroughTheFunctionInterface) {
  const NamedCase c = layer_case("front_end", "hamming_400_512");
  const int32_t N = c.i("N"), W = c.i("W"), T = c.i("T"), F = c.i("F");
  ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, W}, 1, 0);
  const int s = w.add_tensor("s", {1, N / 2 + 1}, 11, 1);
  const int y = w.add_tensor("y", {1, F}, 1, 2);
  w.add_operator("fft", "fft",  {x}, {s}, 0,
                 {AttrSpec::Int("channels", 1), AttrSpec::Int("shift", 160), AttrSpec::Int("window", W),
                  AttrSpec::Int("nfft", N), AttrSpec::Int("use_hamming", 1), AttrSpec::Int("input_norm", 1)});
  w.add_operator("fbank", "fbank", {s}, {y}, 0,
                 {AttrSpec::Int("nfft", N), AttrSpec::Int("num_filters", F), AttrSpec::Int("low_freq", 20),
                  AttrSpec::Int("hi_freq", 7600), AttrSpec::Int("sample_freq", 16000),
                  AttrSpec::Int("use_power", 1), AttrSpec::Int("use_log_fbank", 1), AttrSpec::Int("htk_mode", 1),
                  AttrSpec::Str("mel_filter", "score")});
  w.set_inputs({x});
  w.set_outputs({y});
  KestoInstance k(w.build());
  ASSERT_NE(k.handle, nullptr);
  const std::vector<float> in = c.f("x");
  const char* names[] = {"x"};
  const void* datas[] = {in.data()};
  const int32_t types[] = {0}, ranks[] = {2}, dims[] = {T, W};
  ASSERT_EQ(zur_eredi::kesto_inference(k.handle, 1, names, datas, types, ranks, dims), zur_eredi::KESTO_SUCCESS);
  const auto* g = static_cast<zur_eredi::mobile::Graph*>(k.handle);
  const auto& out = *g->_tensors[g->_model->outputs[0]];
  ASSERT_EQ(out.size(), int64_t{T} * F);
  const auto& want = c.a.at("y");
  for (int64_t e = 0; e < out.size(); ++e)
    EXPECT_NEAR(out.data<const float>()[e], want[e], 1e-4 * (1 + std::fabs(want[e]))) << e;
  int32_t channels = 0, shift = 0, window = 0, nfft = 0, input_channels = 0;
  ASSERT_EQ(zur_eredi::kesto_get_fft_fclp_param_v2(k.handle, &channels, &shift, &window, &nfft, &input_channels),
            zur_eredi::KESTO_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>({channels, shift, window, nfft, input_channels}),
            std::vector<int32_t>({1, 160, W, N, 1}));
}

}  // namespace
}  // namespace seqinfer_test
