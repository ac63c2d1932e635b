/*
 * Checks curve parsing and spline tables on plain numbers, then the colour and haze filters on
 * drawn pictures. The fixture owns the textures and temporary files a test makes; its run() sends
 * one picture through source, filter and capture, and expect_like() compares the outcome with a
 * reference within a few levels. Properties are set before run(), which draws one frame with the
 * state the filter has then. The colour references take the filter's own baked curve table, so
 * baking is checked apart from drawing. The last two tests repeat the curve checks on files
 * written by a script.
 */
#include "areffect/filters/tune_color_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/filters/haze_filter.h"
#include "areffect/filters/tests/reference/colour_reference.h"
#include "areffect/filters/tests/reference/fixture_files.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::Filter;
using ae::Point2f;
using ae::TextureObject;
using ae::TuneColorFilter;
using ae_reference::Picture;

// Greys, skin, sky and saturated colours with a soft gradient, so every step shows.
Picture scene(int w = 160, int h = 96, unsigned char alpha = 255) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * w + x) * 4)];
      const int band = x * 4 / w;
      // Runs from 0 on the first row to 120 on the last, so a channel shifts by -60 to +60. The
      // clamp is needed for the last band, where red would reach 280 and green would fall to -20.
      // h has to be above 1, or this divides by zero.
      const int shade = y * 120 / (h - 1);
      const unsigned char colours[4][3] = {
          {128, 128, 128}, {210, 160, 130}, {90, 150, 220}, {220, 40, 60}};
      for (int k = 0; k < 3; ++k)
        o[k] = static_cast<unsigned char>(std::clamp(colours[band][k] - 60 + shade, 0, 255));
      o[3] = alpha;
    }
  }
  return p;
}

// The bytes of a curve file: a version, the count, then the curves' points
// as (output, input) pairs, all big-endian 16-bit.
std::vector<unsigned char> acv(int declared,
                               const std::vector<std::vector<std::pair<int, int>>>& curves) {
  std::vector<unsigned char> out;
  // High byte first: 300 goes out as 1, 44. Anything above 16 bits is lost.
  const auto put = [&](int v) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
  };
  put(4);
  // Written as given and not taken from curves.size(), so a test can make a header that disagrees
  // with the points behind it.
  put(declared);
  for (const auto& curve : curves) {
    put(static_cast<int>(curve.size()));
    for (const auto& [output, input] : curve) put(output), put(input);
  }
  return out;
}

const std::vector<std::pair<int, int>> kIdentity{{0, 0}, {255, 255}};

// Fixture for the tests that draw. It holds textures and files until teardown, so a test may call
// run() and write() repeatedly and has only its filter to release.
class TuneColorTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // The setting sits in a singleton that outlasts the test and has to be in place before a
    // filter is created: one created under 1 has its colour stage disabled.
    ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_SKIN_TYPE, 2);
  }
  void TearDown() override {
    // Textures go before the base teardown, and the skin type is put back below because a test may
    // have left it at 1.
    for (TextureObject* t : textures_) t->release(true);
    for (const auto& f : files_) std::remove(f.c_str());
    ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_SKIN_TYPE, 2);
    GLTest::TearDown();
  }
  // Draws one frame and returns what came out, leaving the filter detached but alive, so the
  // caller can change a property and run it again.
  Picture run(Filter* filter, const Picture& input) {
    TextureObject* t = ae_reference::texture_of(input);
    textures_.push_back(t);
    ae::Source camera;
    auto* capture = new ae_test::Capture();
    camera.add_target(filter);
    filter->add_target(capture);
    camera.set_texture_object(t, ae::NO_ROTATION);
    camera.update_targets(++time_);
    // Read back while the chain is still connected and before the capture is released; the
    // returned picture outlives both.
    const Picture out = ae_reference::captured(*capture);
    EXPECT_EQ(camera.pending_updates(), 0);  // the frame was consumed and said so
    camera.remove_all_targets();
    filter->remove_target(capture, true);
    camera.release_texture_object(true);
    capture->release();
    return out;
  }
  // Copies the 256 RGBA texels the stage baked (1024 bytes) into a one-row picture, the form in
  // which tune_colour() takes its curves.
  static Picture curve_picture(const TuneColorQualityFilter& stage) {
    Picture p;
    p.width = 256;
    p.height = 1;
    p.rgba.assign(stage.tone_curve_pixels(), stage.tone_curve_pixels() + 1024);
    return p;
  }
  void expect_like(const Picture& drawn, const Picture& input, const Picture& reference,
                   const std::string& name, int tolerance = 2) {
    // Saved before the comparisons, so the pictures are there to look at when one fails. The
    // ASSERT leaves only this helper; the calling test goes on.
    ae_reference::save_pictures(name, input, drawn, reference);
    ASSERT_EQ(drawn.width, reference.width);
    const auto d = ae_reference::compare(drawn, reference, tolerance);
    EXPECT_EQ(d.over_tolerance, 0) << name << ": worst " << d.max_level;
  }
  std::string write(const std::vector<unsigned char>& bytes) {
    // The process id keeps parallel runs apart, and the number of files written so far keeps apart
    // the files of one test.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("curve_" + std::to_string(::getpid()) + "_" + std::to_string(files_.size()) + ".acv"))
            .string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return path;
  }

  std::vector<TextureObject*> textures_;
  std::vector<std::string> files_;
  int64_t time_ = 0;
};

// The table holds the curve's output minus the level, both in 0..255, so an identity curve gives 0
// everywhere. Points are given as (input, output) in 0..1.
TEST(ToneCurveTest, SplineTablesCoverEveryLevelOnce) {
  std::vector<float> table;
  ae::get_prepared_spline_curve({{0, 0}, {0.5f, 0.5f}, {1, 1}}, &table);
  ASSERT_EQ(table.size(), 256u);
  for (float v : table) EXPECT_NEAR(v, 0.0f, 1e-4);
  // A curve starting at level 51 holds its value below it, one entry per level.
  table.clear();
  // 0.2 * 255 is level 51, with output 100; below it the entry is 100 minus the level. From there
  // to (255, 255) the slope is 155 / 204, under 1, so the entries fall from 49 to 0. The points
  // come in falling x, and the result must not suffer from that.
  ae::get_prepared_spline_curve({{1, 1}, {0.2f, 100 / 255.0f}}, &table);
  ASSERT_EQ(table.size(), 256u);
  EXPECT_NEAR(table[0], 100.0f, 1e-3);
  EXPECT_NEAR(table[51], 100.0f - 51.0f, 1e-3);
  EXPECT_LT(table[52], table[51]);
  EXPECT_NEAR(table[255], 0.0f, 1e-3);
  // Points of one x: the spline stays finite.
  table.clear();
  ae::get_prepared_spline_curve({{0, 0}, {0.5f, 0.5f}, {0.5f, 0.9f}, {1, 1}}, &table);
  ASSERT_EQ(table.size(), 256u);
  for (float v : table) EXPECT_TRUE(std::isfinite(v));
  // One point: nothing.
  table.clear();
  ae::get_prepared_spline_curve({{0.3f, 0.3f}}, &table);
  EXPECT_TRUE(table.empty());
  // Points far outside a byte: the levels still follow the spline (here a
  // line from (0, 0) to (5.1e9, 255)).
  table.clear();
  ae::get_prepared_spline_curve({{0, 0}, {2e7f, 1}}, &table);
  ASSERT_EQ(table.size(), 256u);
  // At level 255 the line has reached only about 0.00001, so the entry is close to -255: nearly
  // the whole level is taken away.
  for (int level : {0, 100, 255}) {
    EXPECT_NEAR(table[level], 255.0 * level / (2e7 * 255.0) - level, 1e-3) << level;
  }
  table.clear();
  ae::get_prepared_spline_curve({{-2e7f, 0}, {0.5f, 0.5f}}, &table);
  ASSERT_EQ(table.size(), 256u);
  // A point that is no number is left out.
  table.clear();
  // Two points carry a NaN, one in x and one in y. Without them the ends (0, 0) and (1, 1) remain,
  // which is the identity line and so 0 everywhere.
  ae::get_prepared_spline_curve({{0, 0}, {std::nanf(""), 0.5f}, {1, 1}, {0.5f, std::nanf("")}},
                                &table);
  ASSERT_EQ(table.size(), 256u);
  for (float v : table) EXPECT_NEAR(v, 0.0f, 1e-3);
}

TEST(ToneCurveTest, CurveFilesAreReadWholeOrNotAtAll) {
  std::vector<std::vector<Point2f>> curves;
  const auto identity = acv(4, {kIdentity, kIdentity, kIdentity, kIdentity});
  ASSERT_TRUE(ae::parse_acv_curves(identity.data(), identity.size(), &curves));
  ASSERT_EQ(curves.size(), 4u);
  EXPECT_FLOAT_EQ(curves[1][1].x, 255 * 0.003921569f);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  // The whole file is 4 + 4 * 10 = 44 bytes. Cutting 3 leaves the last pair with one byte out of
  // four, so the declared count is right but the data runs out.
  auto cut = identity;
  cut.resize(cut.size() - 3);
  for (const Case& c :
       {Case{"three curves", acv(3, {kIdentity, kIdentity, kIdentity})},
        Case{"shorter than declared", cut}, Case{"count 0 reads as one curve", acv(0, {kIdentity})},
        Case{"header only", {0, 4}}}) {
    // A refused file must not clear or extend the caller's curves, so one is put in first and
    // counted afterwards.
    std::vector<std::vector<Point2f>> kept{{{0.1f, 0.2f}}};
    EXPECT_FALSE(ae::parse_acv_curves(c.bytes.data(), c.bytes.size(), &kept)) << c.what;
    EXPECT_EQ(kept.size(), 1u) << c.what;
  }
}

TEST(ToneCurveTest, LevelsAboveAByteAreReadAsGiven) {
  // A point at input 300, output 7680 lies beyond the levels a curve names;
  // it is kept as (300 / 255, 7680 / 255), and the curve's table still
  // starts from level 0.
  const auto file = acv(4, {{{0, 0}, {7680, 300}}, kIdentity, kIdentity, kIdentity});
  std::vector<std::vector<Point2f>> curves;
  ASSERT_TRUE(ae::parse_acv_curves(file.data(), file.size(), &curves));
  ASSERT_EQ(curves.size(), 4u);
  ASSERT_EQ(curves[0].size(), 2u);
  EXPECT_FLOAT_EQ(curves[0][1].x, 300 * 0.003921569f);
  EXPECT_FLOAT_EQ(curves[0][1].y, 7680 * 0.003921569f);
  std::vector<float> table;
  ae::get_prepared_spline_curve(curves[0], &table);
  // The curve goes on to input 300, so more than 256 entries are accepted. Its slope is 7680 / 300
  // = 25.6: level 9 would read 230.4, and level 10, at 256, is the first to hit the clamp.
  ASSERT_GE(table.size(), 256u);
  EXPECT_FLOAT_EQ(table[0], 0.0f);
  // Two points make a straight line, clamped to 255: level 10 reads 255.
  EXPECT_FLOAT_EQ(table[10], 255.0f - 10.0f);
}

TEST_F(TuneColorTest, ValuesAreConvertedForTheShader) {
  TuneColorFilter* tune = TuneColorFilter::create();
  ASSERT_NE(tune, nullptr);
  TuneColorQualityFilter* colour = tune->colour_stage();
  struct Case {
    float temperature;
    float expected;
  };
  // 5000 is neutral. Below it each unit counts 0.0004, above it 0.00006: 2000 gives -3000 * 0.0004
  // = -1.2 and 8000 gives 3000 * 0.00006 = 0.18.
  for (const Case c : {Case{5000, 0.0f}, Case{2000, -1.2f}, Case{8000, 0.18f}}) {
    tune->set_property("intensity_temperature", c.temperature);
    EXPECT_NEAR(colour->value(TuneColorQualityFilter::TEMPERATURE), c.expected, 1e-6)
        << c.temperature;
  }
  // Whole turns are dropped and the rest becomes radians: 450 leaves 90, or pi / 2. A negative
  // angle keeps its sign, so -90 does not become 270.
  tune->set_property("intensity_hue", 450);
  EXPECT_FLOAT_EQ(colour->value(TuneColorQualityFilter::HUE_ADJUST), 1.5707964f);
  tune->set_property("intensity_hue", -90);
  EXPECT_FLOAT_EQ(colour->value(TuneColorQualityFilter::HUE_ADJUST), -1.5707964f);
  tune->set_property("intensity_tint", 50.0f);
  EXPECT_FLOAT_EQ(colour->value(TuneColorQualityFilter::TINT), 0.5f);
  tune->release();
}

TEST_F(TuneColorTest, CurvesBakeIntoTheToneTexture) {
  TuneColorFilter* tune = TuneColorFilter::create();
  TuneColorQualityFilter* colour = tune->colour_stage();
  // Made with identity curves.
  EXPECT_TRUE(colour->tone_curve_uploaded());
  for (int i = 0; i < 256; i += 17) EXPECT_EQ(colour->tone_curve_pixels()[i * 4], i);

  // Red halved by two points from outside; its count has to come first.
  const float halve[] = {0, 0, 255, 128};
  // No count has been set yet, so these points are ignored and level 255 stays 255.
  tune->set_property("red_curve_points", const_cast<float*>(halve));
  EXPECT_EQ(colour->tone_curve_pixels()[255 * 4], 255);
  tune->set_property("red_curve_points_count", 2);
  // Points here are flat (input, output) levels, the other way round from the pairs in a curve
  // file. Level 100 becomes 100 * 128 / 255 = 50.2, while green is untouched.
  tune->set_property("red_curve_points", const_cast<float*>(halve));
  EXPECT_NEAR(colour->tone_curve_pixels()[255 * 4], 128, 1);
  EXPECT_NEAR(colour->tone_curve_pixels()[100 * 4], 50, 1);
  EXPECT_EQ(colour->tone_curve_pixels()[100 * 4 + 1], 100);
  // A level the spline makes no number of bakes as 0; the others as given.
  const float endless[] = {0, 0, 255, std::numeric_limits<float>::infinity()};
  tune->set_property("red_curve_points", const_cast<float*>(endless));
  EXPECT_EQ(colour->tone_curve_pixels()[0], 0);
  EXPECT_EQ(colour->tone_curve_pixels()[100 * 4], 255);
  // Red is halved again so that the refused file below has something to spoil: an identity table
  // would hide a reset.
  tune->set_property("red_curve_points", const_cast<float*>(halve));

  // An identity file puts every curve back; a bad one changes nothing.
  const std::string bad = write(acv(2, {kIdentity, kIdentity}));
  tune->set_property("tone_curve_res_path", bad);
  EXPECT_NEAR(colour->tone_curve_pixels()[255 * 4], 128, 1);
  tune->set_property("tone_curve_res_path", std::string("/nonexistent/curve.acv"));
  tune->set_property("tone_curve_res_path",
                     write(acv(4, {kIdentity, kIdentity, kIdentity, kIdentity})));
  for (int i = 0; i < 256; ++i) {
    const unsigned char* px = colour->tone_curve_pixels() + i * 4;
    ASSERT_EQ(px[0], i);
    ASSERT_EQ(px[1], i);
    ASSERT_EQ(px[2], i);
    ASSERT_EQ(px[3], 255);
  }
  tune->release();
}

TEST_F(TuneColorTest, EachAdjustmentMatchesItsReference) {
  const Picture input = scene();
  // The tuning holds values as the reference takes them, the two properties what a caller sets:
  // 3000 goes in as the property and as (3000 - 5000) * 0.0004 = -0.8 in the tuning.
  struct Case {
    const char* name;
    ae_reference::Tuning tuning;
    float temperature_property;  // 0: leave
    int hue_property;
  };
  ae_reference::Tuning none;
  const auto with = [&](auto change) {
    ae_reference::Tuning t = none;
    change(t);
    return t;
  };
  const std::vector<Case> cases{
      {"tune_neutral", none, 0, 0},
      {"tune_saturation", with([](auto& t) { t.saturation = 1.6; }), 0, 0},
      {"tune_contrast_brightness", with([](auto& t) { t.contrast = 1.5, t.brightness = -0.1; }), 0,
       0},
      {"tune_warm_tint",
       with([](auto& t) { t.temperature = (3000 - 5000) * 0.0004, t.tint = 0.8; }), 3000, 0},
      {"tune_hue", with([](auto& t) { t.hue = 120 * 3.1415927 / 180; }), 0, 120},
      {"tune_curve", with([](auto& t) { t.curve_intensity = 0.75; }), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TuneColorFilter* tune = TuneColorFilter::create();
    tune->set_property("intensity_saturation", static_cast<float>(c.tuning.saturation));
    tune->set_property("intensity_contrast", static_cast<float>(c.tuning.contrast));
    tune->set_property("intensity_brightness", static_cast<float>(c.tuning.brightness));
    // 0 is a marker and not a temperature: the neutral property value is 5000, so setting 0 would
    // shift the colours.
    if (c.temperature_property != 0)
      tune->set_property("intensity_temperature", c.temperature_property);
    tune->set_property("intensity_tint", static_cast<float>(c.tuning.tint * 100));
    tune->set_property("intensity_hue", c.hue_property);
    if (c.tuning.curve_intensity > 0) {
      // A lifting S-curve on green.
      const float s_curve[] = {0, 0, 64, 40, 192, 220, 255, 255};
      tune->set_property("green_curve_points_count", 4);
      tune->set_property("green_curve_points", const_cast<float*>(s_curve));
      tune->set_property("intensity_curve", static_cast<float>(c.tuning.curve_intensity));
    }
    // Built after the points are set, since the reference looks up the filter's own baked table.
    // The curve case therefore checks how a curve is applied, not how it is baked.
    const Picture reference =
        ae_reference::tune_colour(input, c.tuning, curve_picture(*tune->colour_stage()));
    expect_like(run(tune, input), input, reference, c.name, 3);
    tune->release();
  }
}

TEST_F(TuneColorTest, LowSkinTypeDevicesPassTheFrameThrough) {
  ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_SKIN_TYPE, 1);
  TuneColorFilter* tune = TuneColorFilter::create();
  EXPECT_FALSE(tune->colour_stage()->is_enable());
  // With the stage off, even a brightness of 0.4 must change nothing: the comparison below has a
  // tolerance of 0.
  tune->set_property("intensity_brightness", 0.4f);
  const Picture input = scene();
  EXPECT_EQ(ae_reference::compare(run(tune, input), input, 0).max_level, 0);
  tune->release();
}

TEST_F(TuneColorTest, HazeRemovalRunsItsSixStagesOnlyWhileAsked) {
  // An alpha of 200 and not 255, so the checks below can tell that alpha is carried through and
  // not set to opaque.
  const Picture input = scene(160, 96, 200);
  ae::HazeFilter* haze = ae::HazeFilter::create();
  ASSERT_NE(haze, nullptr);
  EXPECT_FALSE(haze->is_enable());
  EXPECT_FLOAT_EQ(haze->erode()->atom(), 1.0f);
  EXPECT_EQ(ae_reference::compare(run(haze, input), input, 0).max_level, 0);

  for (const double amount : {0.5, 1.0}) {
    haze->set_atom_adjustment(static_cast<float>(amount));
    haze->set_blend_adjustment(0.1f);
    EXPECT_TRUE(haze->is_enable());
    const Picture drawn = run(haze, input);
    const Picture reference = ae_reference::haze_removal(input, amount, 0.1);
    expect_like(drawn, input, reference, "haze_" + std::to_string(amount), 4);
    for (int y = 0; y < drawn.height; y += 7) {
      for (int x = 0; x < drawn.width; x += 5) ASSERT_EQ(drawn.at(x, y)[3], 200);
    }
  }
  // The refined transmission never falls below 0.2.
  const Picture transmission = ae_reference::haze_transmission(input);
  // 0.2 * 255 = 51. This holds the reference itself to the lower bound; the filter is tied to the
  // reference by the comparisons above.
  for (size_t i = 0; i < transmission.rgba.size(); i += 4) ASSERT_GE(transmission.rgba[i], 51);

  // Going back to 0 after two active runs has to switch the filter off again, with no trace of the
  // earlier frames.
  haze->set_atom_adjustment(0.0f);
  EXPECT_FALSE(haze->is_enable());
  EXPECT_EQ(ae_reference::compare(run(haze, input), input, 0).max_level, 0);
  haze->release();
}

TEST_F(TuneColorTest, TheGroupIsCreatedByNameAndDehazesFirst) {
  Filter* made = Filter::create("TuneColorFilter");
  ASSERT_NE(made, nullptr);
  auto* tune = dynamic_cast<TuneColorFilter*>(made);
  ASSERT_NE(tune, nullptr);
  const Picture input = scene();
  tune->set_property("haze_atom", 0.6f);
  tune->set_property("haze_blend", 0.1f);
  tune->set_property("intensity_contrast", 1.3f);
  ae_reference::Tuning contrast;
  contrast.contrast = 1.3;
  // Haze is removed first and the contrast applied to that result. The tolerance of 5 is wider
  // than for either step alone, since rounding from both can add up.
  const Picture dehazed = ae_reference::haze_removal(input, 0.6, 0.1);
  const Picture reference =
      ae_reference::tune_colour(dehazed, contrast, curve_picture(*tune->colour_stage()));
  expect_like(run(tune, input), input, reference, "tune_dehazed_contrast", 5);
  made->release();
}

}  // namespace

namespace {

// The (input, output) levels of the curves the fixture script writes into
// "curves_valid.acv", in file order.
const std::vector<std::vector<std::pair<int, int>>> kScriptCurves{
    {{0, 10}, {255, 250}},
    {{0, 0}, {255, 128}},
    {{0, 0}, {64, 40}, {192, 220}, {255, 255}},
    {{0, 30}, {255, 225}, {128, 128}, {128, 140}}};

TEST(ToneCurveTest, ScriptWrittenCurveFilesAreReadWholeOrNotAtAll) {
  const std::vector<unsigned char> valid = ae_reference::fixture_bytes("curves_valid.acv");
  ASSERT_FALSE(valid.empty());
  std::vector<std::vector<Point2f>> curves;
  ASSERT_TRUE(ae::parse_acv_curves(valid.data(), valid.size(), &curves));
  ASSERT_EQ(curves.size(), kScriptCurves.size());
  for (size_t c = 0; c < curves.size(); ++c) {
    ASSERT_EQ(curves[c].size(), kScriptCurves[c].size()) << "curve " << c;
    // Compared by position: the last curve lists its inputs as 0, 255, 128, 128, so the parser
    // must neither sort nor drop repeated points.
    for (size_t k = 0; k < curves[c].size(); ++k) {
      EXPECT_NEAR(curves[c][k].x * 255, kScriptCurves[c][k].first, 1e-3) << c << " " << k;
      EXPECT_NEAR(curves[c][k].y * 255, kScriptCurves[c][k].second, 1e-3) << c << " " << k;
    }
  }
  // Shorter than it declares, and three curves: refused, the curves kept.
  for (const char* name : {"curves_short.acv", "curves_three.acv"}) {
    const std::vector<unsigned char> bytes = ae_reference::fixture_bytes(name);
    ASSERT_FALSE(bytes.empty()) << name;
    std::vector<std::vector<Point2f>> kept{{{0.1f, 0.2f}}};
    EXPECT_FALSE(ae::parse_acv_curves(bytes.data(), bytes.size(), &kept)) << name;
    EXPECT_EQ(kept.size(), 1u) << name;
  }
}

TEST_F(TuneColorTest, AScriptWrittenCurveFileBakesTheSplinesItDescribes) {
  TuneColorFilter* tune = TuneColorFilter::create();
  ASSERT_NE(tune, nullptr);
  TuneColorQualityFilter* colour = tune->colour_stage();
  tune->set_property("tone_curve_res_path", ae_reference::fixture_path("curves_valid.acv"));
  // The script's levels come from its own spline solution, in exact
  // arithmetic: the baked levels truncate, so a value a hair below an integer
  // would be a level off.
  const std::vector<unsigned char> text = ae_reference::fixture_bytes("curves_valid_levels.txt");
  std::istringstream levels(std::string(text.begin(), text.end()));
  int level = 0, rows = 0;
  int expected[3];
  while (levels >> level >> expected[0] >> expected[1] >> expected[2]) {
    // Rows must count up from 0 without a gap; with the total of 256 checked after the loop, an
    // empty or cut text cannot pass.
    ASSERT_EQ(level, rows++);
    const unsigned char* px = colour->tone_curve_pixels() + level * 4;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(px[k], expected[k]) << "level " << level << " " << k;
    EXPECT_EQ(px[3], 255);
  }
  EXPECT_EQ(rows, 256);
  // The refused files leave the baked curves as they were.
  const std::vector<unsigned char> baked(colour->tone_curve_pixels(),
                                         colour->tone_curve_pixels() + 1024);
  for (const char* name : {"curves_short.acv", "curves_three.acv"}) {
    tune->set_property("tone_curve_res_path", ae_reference::fixture_path(name));
    EXPECT_EQ(
        std::vector<unsigned char>(colour->tone_curve_pixels(), colour->tone_curve_pixels() + 1024),
        baked)
        << name;
  }
  // Drawn through the file's curves.
  tune->set_property("intensity_curve", 1.0f);
  // Only the curves are active, at full strength, so a difference here would come from drawing
  // them: the table was checked level by level above.
  ae_reference::Tuning curves;
  curves.curve_intensity = 1.0;
  const Picture input = scene();
  const Picture reference = ae_reference::tune_colour(input, curves, curve_picture(*colour));
  expect_like(run(tune, input), input, reference, "tune_curve_file", 3);
  tune->release();
}

}  // namespace
