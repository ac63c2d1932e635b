// Feature steps of kept strokes, in batch and streamed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/stroke/hw_feater.h"
#include "rezizodivi/ocr_engine/tests/stroke_generator.h"

namespace {

using hwsdk::ChainPoint;
using hwsdk::HwFeater;
using ocrtest::Stroke;

using Step = std::vector<float>;

// The four points are start, two control points and end. They are taken by value, so bz2feat works
// on a copy and the case table stays unchanged.
Step segmentStep(std::vector<ChainPoint> p, unsigned norm, bool clip) {
  Step out(8);
  HwFeater::bz2feat(p.data(), norm, out.data(), clip);
  return out;
}

// A failed ASSERT returns from this helper only, which is enough to keep the loop from indexing
// past a shorter vector; the calling test goes on.
void expectStep(const Step& got, const Step& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "index " << i;
}

TEST(HwFeaterTest, SegmentAndPenUpSteps) {
  struct Case {
    std::string name;
    std::vector<ChainPoint> points;
    unsigned norm;
    bool clip;
    Step want;
  };
  const float r2 = std::sqrt(2.0f) / 2;
  // A step holds chord length, x and y difference, the two arm lengths, the cosines between arms
  // and chord, and 1 for a segment. In the clipping row the chord is 200 / 64 = 3.125 and becomes
  // 1, while the cosine at index 6 is -100 / 316.2. The last row spans 65535, which a difference
  // kept in 16 bits could not hold.
  const std::vector<Case> cases = {
      {"arms along the chord", {{0, 0}, {10, 0}, {30, 0}, {40, 0}}, 64, true,
       {40 / 64.f, 40 / 64.f, 0, 10 / 64.f, 10 / 64.f, 1, 1, 1}},
      {"arms at 45 degrees", {{0, 0}, {10, 10}, {30, -10}, {40, 0}}, 100, false,
       {0.4f, 0.4f, 0, std::sqrt(200.f) / 100, std::sqrt(200.f) / 100, r2, r2, 1}},
      {"an arm within a unit counts as straight", {{0, 0}, {1, 0}, {40, 40}, {40, 0}}, 40, false,
       {1, 1, 0, 1 / 40.f, 1, 1, 0, 1}},
      {"a chord of one unit", {{5, 5}, {5, 25}, {6, 25}, {6, 5}}, 10, false,
       {0.1f, 0.1f, 0, 2, 2, 1, 1, 1}},
      {"clipping stops at index 4", {{0, 0}, {0, -300}, {300, 300}, {200, 0}}, 64, true,
       {1, 1, 0, 1, 1, 0, float(-100 / std::sqrt(100000.0)), 1}},
      {"16-bit extremes", {{-32768, -32768}, {-32768, -32768}, {32767, 32767}, {32767, 32767}}, 128, false,
       {float(65535 * std::sqrt(2.0) / 128), 65535 / 128.f, 65535 / 128.f, 0, 0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectStep(segmentStep(c.points, c.norm, c.clip), c.want);
  }
  Step up(8);
  // The difference is first point minus second: 100 - 40 = 60 and 50 - 130 = -80, so the length is
  // 100 and the norm 100 gives 1, 0.6 and -0.8. A pen-up has no arms, so their lengths are 0 and
  // their cosines 1, and index 7 is 0.
  HwFeater::ebp2feat({100, 50}, {40, 130}, 100, up.data(), false);
  expectStep(up, {1.0f, 0.6f, -0.8f, 0, 0, 1, 1, 0});
  // Now x gives 260 / 100 = 2.6 and the length about 2.72; both are cut to 1, while -0.8 lies
  // within the range and stays.
  HwFeater::ebp2feat({300, 50}, {40, 130}, 100, up.data(), true);
  expectStep(up, {1, 1, -0.8f, 0, 0, 1, 1, 0});
}

// With norm -1 the norm follows the height of the strokes but does not fall below 64, as the
// 40-high strokes below show; 0 means the fixed 128, and 50 is used as given.
std::unique_ptr<HwFeater> batch(const std::vector<Stroke>& strokes, int norm = -1, bool clip = true) {
  auto f = std::make_unique<HwFeater>(norm, clip);
  for (const auto& s : strokes) f->append_points(s.data(), unsigned(s.size()));
  return f;
}

// There is room for one step more than seqlen reports, filled with -7, so that a write past the
// end can be noticed. It also keeps the buffer from being empty when there are no steps.
std::vector<float> features(const HwFeater& f, unsigned& steps) {
  std::vector<float> out(8 * (f.seqlen() + 1), -7.0f);
  steps = f.output_feats(out.data());
  return out;
}

TEST(HwFeaterTest, BatchStepsAndTheirNorm) {
  const Stroke left = ocrtest::polyline({{100, 100}, {140, 100}}, 2);
  const Stroke right = ocrtest::polyline({{200, 100}, {200, 140}}, 2);
  auto f = batch({left, right});
  // Each straight stroke is one segment, and one pen-up step lies between the two.
  ASSERT_EQ(f->seqlen(), 3u);
  unsigned steps = 0;
  const auto out = features(*f, steps);
  ASSERT_EQ(steps, 3u);
  EXPECT_EQ(out[8 * 3], -7.0f) << "nothing past the steps";
  // Strokes 40 high: norm 64.
  EXPECT_NEAR(out[0], 40 / 64.f, 1e-5);
  EXPECT_EQ(out[7], 1.0f);
  // The pen-up step points from the next start back to the earlier end.
  expectStep({out.begin() + 8, out.begin() + 16}, {std::sqrt(3600.f) / 64, -60 / 64.f, 0, 0, 0, 1, 1, 0});
  // Step 2 is the second stroke, which runs down the y axis, so its 40 units appear at index 2 and
  // not at index 1.
  EXPECT_NEAR(out[16 + 2], 40 / 64.f, 1e-5);

  struct Case {
    std::string name;
    int norm_val;
    double height;
    float want_norm;
  };
  const std::vector<Case> cases = {
      {"height 300", -1, 300, 300},
      {"height 65", -1, 65, 65},
      {"fixed", 0, 300, 128},
      {"given", 50, 300, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clipping is off because the last case expects 300 / 50 = 6, which would otherwise be cut to
    // 1.
    auto g = batch({ocrtest::polyline({{100, 100}, {100, 100 + c.height}}, 3)}, c.norm_val, false);
    ASSERT_EQ(g->seqlen(), 1u);
    const auto got = features(*g, steps);
    ASSERT_EQ(steps, 1u);
    // The chain's ends are off by up to one grid unit in stroke coordinates.
    const double grid_unit = c.height > 128 ? c.height / 128 : 1;
    // For height 300 a grid unit is 300 / 128, about 2.34, so the tolerance is 2.34 / 300, about
    // 0.008.
    EXPECT_NEAR(got[2], c.height / c.want_norm, grid_unit / c.want_norm) << got[2];
  }
  EXPECT_EQ(batch({})->seqlen(), 0u);
  EXPECT_EQ(HwFeater().norm(), -1);
  EXPECT_TRUE(HwFeater().clips());
}

// The right angle makes each stroke two segments, and i shifts it sideways by one unit.
Stroke ell(int i) {
  return ocrtest::polyline({{10.0 + i, 10}, {60.0 + i, 10}, {60.0 + i, 60}}, 2);
}

TEST(HwFeaterTest, BatchFeaturesStopAt800Steps) {
  // Uncut, 350 strokes would give 700 segments and 349 pen-ups, 1049 steps in all, so the limit of
  // 800 is what decides.
  std::vector<Stroke> strokes;
  for (int i = 0; i < 350; ++i) strokes.push_back(ell(i));
  auto f = batch(strokes);
  // Neighbouring segments share an end point, so two segments of four points take 7 points and not
  // 8.
  ASSERT_EQ(f->stroke(0).count, 7u) << "two segments per stroke";
  EXPECT_EQ(f->seqlen(), 800u);
  unsigned steps = 0;
  const auto out = features(*f, steps);
  EXPECT_EQ(steps, 800u);
  EXPECT_EQ(out[8 * 800], -7.0f);
  // Each stroke gives segment, segment, pen-up: step 799 is the second segment of stroke 266.
  EXPECT_EQ(out[8 * 799 + 7], 1.0f);
}

TEST(HwFeaterTest, StreamedStepsStartWithAPenUpAfterTheFirstStrokeAndStopAt800) {
  auto f = std::make_unique<HwFeater>();
  std::vector<float> out(8 * 8, -7.0f);
  const Stroke first = ell(0);
  f->append_points_stream(first.data(), unsigned(first.size()));
  // The two numbers are checked separately: for the first stroke seqlen_stream gives 2 and
  // output_feats_stream returns 1, so neither can stand in for the other.
  ASSERT_EQ(f->seqlen_stream(), 2u);
  EXPECT_EQ(f->output_feats_stream(out.data()), 1u);
  EXPECT_EQ(out[7], 1.0f) << "a segment step first";
  EXPECT_NEAR(out[0], 50 / 128.f, 1e-5) << "streamed steps use the norm 128, unclipped";
  EXPECT_EQ(out[16], -7.0f);

  const Stroke far = ocrtest::polyline({{1000, 10}, {1000, 60}}, 2);
  f->append_points_stream(far.data(), unsigned(far.size()));
  ASSERT_EQ(f->seqlen_stream(), 2u);
  EXPECT_EQ(f->output_feats_stream(out.data()), 2u);
  EXPECT_EQ(out[7], 0.0f) << "a pen-up step first";
  // The earlier stroke ended at x 60 and this one starts at 1000, which gives about -7.34; with
  // clipping it could not leave the range -1 to 1.
  EXPECT_NEAR(out[1], (60 - 1000) / 128.f, 1e-5) << "not clipped";
  EXPECT_EQ(out[8 + 7], 1.0f);

  // 2 + 2 so far; each further stroke gives 3 until 800 would be passed.
  unsigned total = 4;
  unsigned given = 0;
  // These strokes bring the total to 302, below the 350 at which the stroke limit would step in,
  // so only the step limit can refuse one.
  for (int i = 0; i < 300; ++i) {
    const Stroke s = ell(i);
    f->append_points_stream(s.data(), unsigned(s.size()));
    const unsigned c = f->seqlen_stream();
    if (c == 0) {
      EXPECT_EQ(f->output_feats_stream(out.data()), 0u);
      continue;
    }
    EXPECT_EQ(c, 3u);
    ASSERT_GT(f->output_feats_stream(out.data()), 0u);
    total += c;
    ++given;
  }
  // 265 strokes add 795 to the first 4. One more would reach 802, so it is refused whole and 799
  // stands; the batch form instead cuts within a stroke and reaches exactly 800.
  EXPECT_EQ(total, 799u);
  EXPECT_EQ(given, 265u);

  // clear() must reset both the step count and the memory of an earlier stroke; otherwise the next
  // stroke would be refused or begin with a pen-up step.
  f->clear();
  f->append_points_stream(first.data(), unsigned(first.size()));
  EXPECT_EQ(f->seqlen_stream(), 2u) << "a new input starts afresh";
  EXPECT_EQ(f->output_feats_stream(out.data()), 1u);
  EXPECT_EQ(out[7], 1.0f);
}

TEST(HwFeaterTest, AStreamedStrokePastTheStrokeLimitGivesNoSteps) {
  auto f = std::make_unique<HwFeater>();
  std::vector<float> out(8 * 8);
  const Stroke dot = {{50, 50}};
  // The loop uses up the 350 strokes that are allowed and checks nothing itself; the stroke after
  // it is the one under test.
  for (int i = 0; i < 350; ++i) {
    f->append_points_stream(dot.data(), 1);
    f->seqlen_stream();
    f->output_feats_stream(out.data());
  }
  f->append_points_stream(dot.data(), 1);
  EXPECT_EQ(f->seqlen_stream(), 0u);
  EXPECT_EQ(f->output_feats_stream(out.data()), 0u);
}

}  // namespace
