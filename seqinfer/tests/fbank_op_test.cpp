// Mel filter-bank features against the reference: both recipes, "nfft" 512
// and 511, several frames a row, power and magnitude, floors and logarithm,
// empty low filters reported and filled; the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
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
}

}  // namespace
}  // namespace seqinfer_test
