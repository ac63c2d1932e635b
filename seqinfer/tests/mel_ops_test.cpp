// Decibel normalisation of magnitudes and the cut to significant digits:
// the levels that map to the ends and between them, clipping, the floor for
// silence and NaN; digits kept, signs, tiny values, powers of ten; refused
// attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace seqinfer_test {
namespace {

OpModel mel_model(float m, float r, float a) {
  OpModel model{"tts_mel_normalize", {OpInput::Fed("x")}};
  model.attrs = {AttrSpec::Float("min_level_db", m), AttrSpec::Float("ref_level_db", r),
                 AttrSpec::Float("max_abs_value", a)};
  return model;
}

TEST(MelOpsTest, LevelsMapOntoTheRangeAndClip) {
  OpGraph g(mel_model(-100.0f, 20.0f, 4.0f));
  ASSERT_NE(g.graph, nullptr);
  // 1000: 40 dB over the reference, clipped; 10: the reference; 0.001: -80;
  // 0 and NaN: the floor of 10^-5, -120 dB, clipped to 0; 1: -20 dB.
  ASSERT_TRUE(g.run({{{1000, 10, 0.001f, 0, NAN, 1}, {2, 3}}}));
  const std::vector<float> y = g.y();
  const float want[] = {4, 4, 0.8f, 0, 0, 3.2f};
  ASSERT_EQ(y.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(y[i], want[i], 1e-5f) << i;
}

TEST(MelOpsTest, ValuesKeepTheirSignificantDigits) {
  using zur_eredi::mobile::kesto_round_significant;
  struct Case {
    float x;
    int32_t d;
    float want;
  } cases[] = {
      {123.456f, 3, 123.0f},
      {-0.0098765f, 3, 987.0f * std::pow(10.0f, -5.0f)},  // sign kept below
      {5e-9f, 3, 5e-9f},
      {987.6f, 1, 900.0f},
      {987.6f, 0, 900.0f},
      {1000.0f, 2, 1000.0f},  // a power of ten
      {999.99f, 2, 990.0f},
      {123.0f, -1, 0.0f},
      {NAN, 3, NAN},
      {INFINITY, 3, INFINITY},
      // One step below a power of ten, where log10f already gives the next
      // integer: the digits still come from the lower decade.
      {std::nextafter(1000.0f, 0.0f), 3, 999.0f},
      {std::nextafter(1000.0f, 0.0f), 0, 900.0f},
      {std::nextafter(100000.0f, 0.0f), 2, 99000.0f},
      {std::nextafter(10.0f, 0.0f), 0, 9.0f},
      {std::nextafter(1e-3f, 0.0f), 1, 9.0f * std::pow(10.0f, -4.0f)},
      // The largest floats: zero digits cut as one, none left give zero.
      {3e38f, 0, 3e38f},
      {3e38f, -1, 0.0f},
      {1e30f, -12, 0.0f},
  };
  for (const Case& k : cases) {
    const float got = kesto_round_significant(k.x, k.d);
    const std::string what = std::to_string(k.x) + " to " + std::to_string(k.d);
    if (std::isnan(k.want)) {
      EXPECT_TRUE(std::isnan(got)) << what;
      continue;
    }
    EXPECT_EQ(got, k.x < 0 ? -k.want : k.want) << what;
  }
  EXPECT_TRUE(std::signbit(kesto_round_significant(-123.0f, -1)));
  // Through the operator, every element in storage order.
  OpModel m{"round_significant_layer", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("significant_digits", 2)};
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{3.14159f, -27.5f, 0.0f, 1e-9f}, {2, 2}}}));
  const std::vector<float> y = g.y(), want = {3.1f, -27.0f, 0.0f, 1e-9f};
  ASSERT_EQ(y.size(), want.size());
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], want[i], 1e-6f * std::fabs(want[i])) << i;
}

// The default minimum level of 0 loads; the division by it is IEEE's and
// the clip settles it: a level above the reference gives -S / 0 = -inf,
// clipped to 0, one below gives +inf, clipped to the ceiling, and the
// reference itself 0 / 0, a NaN that fails "y > 0" and gives 0.
TEST(MelOpsTest, DefaultMinimumLevelLoadsAndClips) {
  OpGraph g(mel_model(0.0f, 20.0f, 4.0f));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{1000, 1, 10}, {1, 3}}}));
  const std::vector<float> y = g.y();
  ASSERT_EQ(y.size(), 3u);
  EXPECT_EQ(y[0], 0.0f);  // 40 dB above the reference
  EXPECT_EQ(y[1], 4.0f);  // the floor of 1, 20 dB below it
  EXPECT_EQ(y[2], 0.0f);  // the reference
  OpModel none{"tts_mel_normalize", {OpInput::Fed("x")}};
  OpGraph d(none);
  ASSERT_NE(d.graph, nullptr);
  ASSERT_TRUE(d.run({{{5}, {1, 1}}}));
  EXPECT_EQ(d.y(), std::vector<float>{0.0f});
}

// Neither operator checks its data's kind: a 4-byte kind is taken as floats
// and gives what FLOAT32 gives; the rounding takes any further inputs and
// outputs. A 1-byte kind has no room for the floats and is refused.
TEST(MelOpsTest, FourByteKindsAndFurtherTensorsAreTaken) {
  const std::vector<float> x = {1000, 10, 0.001f, 0, 123.456f, -987.6f};
  OpModel mel = mel_model(-100.0f, 20.0f, 4.0f);
  OpModel round{"round_significant_layer", {OpInput::Fed("x")}};
  round.attrs = {AttrSpec::Int("significant_digits", 1)};
  for (const OpModel& plain : {mel, round}) {
    OpGraph f(plain);
    ASSERT_NE(f.graph, nullptr) << plain.type;
    ASSERT_TRUE(f.run({{x, {2, 3}}})) << plain.type;
    OpModel kind = plain;
    kind.inputs[0].data_type = 2;
    kind.output_type = 2;
    OpGraph k(kind);
    ASSERT_NE(k.graph, nullptr) << plain.type;
    ASSERT_TRUE(k.run({{x, {2, 3}}})) << plain.type;
    EXPECT_EQ(k.y(), f.y()) << plain.type;
    OpModel narrow = plain;
    narrow.inputs[0].data_type = 3;
    expect_refused(narrow, {}, "holds_floats({_inputs[0], _outputs[0]})");
  }
  // 123.456 and -987.6 to one digit.
  OpModel more = round;
  more.inputs.push_back(OpInput::Unset("unread", {2}));
  more.inputs.back().data_type = 3;
  more.outputs = 2;
  OpGraph g(more);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{123.456f, -987.6f}, {1, 2}}}));
  EXPECT_EQ(g.y(), (std::vector<float>{100.0f, -900.0f}));
}

TEST(MelOpsTest, RefusedAttributes) {
  OpModel m{"round_significant_layer", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("significant_digits", 9)};
  expect_refused(m, {}, "_significant_digits <= 8");
  OpModel two = mel_model(-100.0f, 20.0f, 4.0f);
  two.inputs.push_back(OpInput::Fed("z"));
  expect_refused(two, {}, "_inputs.size() == 1u");
}

}  // namespace
}  // namespace seqinfer_test
