/*
 * Draws small synthetic pictures through the Gaussian, mean and guided filters on a GL context and
 * compares the pixels with reference implementations, within a few levels per channel. A test
 * builds an input picture, runs it through a filter as a one-frame chain of source, filter and
 * capture, then hands the captured picture to the comparison. The fixture holds the input textures
 * until teardown, so one filter can be run repeatedly with changed properties. Kernel weights,
 * radii and generated shader text are also checked directly, without drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "areffect/filters/gaussian_blur_filter.h"
#include "areffect/filters/guided_filter.h"
#include "areffect/filters/mean_blur_filter.h"
#include "areffect/filters/tests/reference/blur_reference.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::Filter;
using ae::GaussianBlurFilter;
using ae::GaussianBlurMonoFilter;
using ae::TextureObject;
using ae_reference::Picture;

// Sharp edges and fine detail: bars, a checker and a ramp.
Picture detailed(int w = 160, int h = 96) {
  // The blue ramp divides by h - 1, so h must be at least 2; with 96 rows it runs from 0 at the
  // top row to 255 at row 95.
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * w + x) * 4)];
      o[0] = ((x / 8) % 2) ? 230 : 20;
      o[1] = (((x / 3) + (y / 3)) % 2) ? 200 : 40;
      o[2] = static_cast<unsigned char>(y * 255 / (h - 1));
      o[3] = 255;
    }
  }
  return p;
}

class BlurTest : public GLTest {
 protected:
  void TearDown() override {
    // Textures go first, while the base fixture is still set up; GLTest::TearDown comes last.
    for (TextureObject* t : textures_) t->release(true);
    GLTest::TearDown();
  }
  TextureObject* texture_of(const Picture& p) {
    TextureObject* t = ae_reference::texture_of(p);
    textures_.push_back(t);
    return t;
  }
  // One frame of `input` through `filter`, as drawn.
  Picture run(Filter* filter, const Picture& input) {
    // The source lives only for this call, so the filter must be detached from both ends before
    // returning; callers run the same filter again with new properties.
    ae::Source camera;
    auto* capture = new ae_test::Capture();
    camera.add_target(filter);
    filter->add_target(capture);
    camera.set_texture_object(texture_of(input), ae::NO_ROTATION);
    camera.update_targets(1);
    // The pixels are taken into a Picture before the chain is dismantled and the capture released.
    const Picture out = ae_reference::captured(*capture);
    camera.remove_all_targets();
    filter->remove_target(capture, true);
    camera.release_texture_object(true);
    capture->release();
    return out;
  }
  // The ASSERTs leave only this helper, not the calling test, which carries on. They also keep
  // pictures of different sizes from reaching compare.
  void expect_like(const Picture& drawn, const Picture& input, const Picture& reference,
                   const std::string& name, int tolerance = 2) {
    // Saved before the checks, so the pictures are there to look at even when the sizes differ.
    ae_reference::save_pictures(name, input, drawn, reference);
    ASSERT_EQ(drawn.width, reference.width);
    ASSERT_EQ(drawn.height, reference.height);
    const auto d = ae_reference::compare(drawn, reference, tolerance);
    EXPECT_EQ(d.over_tolerance, 0) << name << ": worst " << d.max_level;
  }

  // Every texture made by texture_of, released in TearDown so that a test that stops early on an
  // ASSERT still gives them back.
  std::vector<TextureObject*> textures_;
};

TEST(GaussianWeightsTest, KernelsAndRadii) {
  const std::vector<float> w = GaussianBlurMonoFilter::weights(4, 2.0f);
  // Half a kernel, centre first. The centre counts once and the others twice: 0.204164 + 2 *
  // 0.397919 is 1 to within rounding. The 5e-7 tolerance is half a unit in the sixth decimal.
  const std::vector<float> expected{0.204164f, 0.180174f, 0.123832f, 0.066282f, 0.027631f};
  ASSERT_EQ(w.size(), expected.size());
  for (size_t j = 0; j < w.size(); ++j) EXPECT_NEAR(w[j], expected[j], 5e-7) << j;
  struct Case {
    float sigma;
    int radius;
  };
  // The radius does not simply grow with sigma: it is 54 at 40, back to 6 at 102 and 0 at 103. The
  // curve's peak, 1 / (sigma * sqrt(2 * pi)), crosses 1/256 between those last two. NaN and
  // infinity must give 0 as well.
  for (const Case c : {Case{1, 4}, Case{2, 6}, Case{3, 8}, Case{4, 10}, Case{5, 12}, Case{10, 22},
                       Case{40, 54}, Case{0.4f, 0}, Case{102, 6}, Case{103, 0}, Case{200, 0},
                       Case{std::nanf(""), 0}, Case{INFINITY, 0}}) {
    EXPECT_EQ(GaussianBlurMonoFilter::sampling_radius(c.sigma), c.radius) << c.sigma;
  }
}

TEST_F(BlurTest, TheGeneratedShadersCarryTheKernel) {
  GaussianBlurMonoFilter* pass = GaussianBlurMonoFilter::create(0, 4, 2.0f);
  ASSERT_NE(pass, nullptr);
  const std::string vs = pass->_generate_optimized_vertex_shader_string(4, 2.0f);
  const std::string fs = pass->_generate_optimized_fragment_shader_string(4, 2.0f);
  EXPECT_NE(vs.find("blur_coordinates[5]"), std::string::npos);
  // Neighbouring taps merge into one sample placed between them. Taps 1 and 2 weigh 0.180174 +
  // 0.123832, about 0.304005, at offset (1 * 0.180174 + 2 * 0.123832) / 0.304005 = 1.4073. Two
  // such pairs on both sides plus the centre make the 5 coordinates.
  for (const char* part : {"1.407333", "3.294215"})
    EXPECT_NE(vs.find(part), std::string::npos) << part;
  for (const char* part : {"0.204164", "0.304005", "0.093913"})
    EXPECT_NE(fs.find(part), std::string::npos) << part;
  EXPECT_EQ(fs.find("spacing"), std::string::npos);  // every pair in varyings
  // Radius 54: seven pairs carried, twenty computed per fragment.
  const std::string wide = pass->_generate_optimized_fragment_shader_string(54, 40.0f);
  // Radius 54 gives 27 pairs. Seven in varyings need 1 + 2 * 7 = 15 coordinates, which leaves the
  // 20 counted below.
  EXPECT_NE(wide.find("blur_coordinates[15]"), std::string::npos);
  size_t computed = 0;
  for (size_t at = wide.find("blur_coordinates[0] +"); at != std::string::npos;
       at = wide.find("blur_coordinates[0] +", at + 1)) {
    ++computed;
  }
  EXPECT_EQ(computed, 20u);
  // A radius or sigma of nothing copies.
  EXPECT_EQ(pass->_generate_optimized_fragment_shader_string(0, 2.0f),
            Filter::k_default_fragment_shader);
  EXPECT_EQ(pass->_generate_optimized_vertex_shader_string(4, 0.0f),
            Filter::k_default_vertex_shader);
  // The plain forms: 2R + 1 taps.
  EXPECT_NE(pass->_generate_vertex_shader_string(4, 2.0f).find("blur_coordinates[9]"),
            std::string::npos);
  pass->release();
}

TEST_F(BlurTest, GaussianBlursMatchTheirReference) {
  const Picture input = detailed();
  Filter* made = Filter::create("GaussianBlurFilter");
  ASSERT_NE(made, nullptr);
  auto* blur = dynamic_cast<GaussianBlurFilter*>(made);
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->horizontal()->radius(), 4);
  expect_like(run(blur, input), input, ae_reference::gaussian_blur(input, 4, 2.0f),
              "gaussian_r4_s2");

  // The same radius compiles nothing again; a sigma takes its own radius.
  const ae::GLProgram* program = blur->horizontal()->program();
  blur->set_property("radius", 4);
  EXPECT_EQ(blur->horizontal()->program(), program);
  blur->set_property("sigma", 40.0f);
  EXPECT_EQ(blur->horizontal()->radius(), 54);
  EXPECT_EQ(blur->vertical()->radius(), 54);
  expect_like(run(blur, input), input, ae_reference::gaussian_blur(input, 54, 40.0f),
              "gaussian_s40");

  // An odd radius: the last pair has one tap.
  blur->set_property("radius", 5);
  EXPECT_EQ(blur->horizontal()->radius(), 5);
  expect_like(run(blur, input), input, ae_reference::gaussian_blur(input, 5, 40.0f),
              "gaussian_r5_s40");
  blur->set_property("radius", 0);
  // Radius 0 must copy exactly, hence the input as its own reference and a tolerance of 0,
  // although sigma is still 40.
  expect_like(run(blur, input), input, input, "gaussian_r0", 0);
  blur->release();
}

TEST_F(BlurTest, TheGroupBlursAtItsTexelScale) {
  const Picture input = detailed();
  GaussianBlurFilter* blur = GaussianBlurFilter::create(4, 2.0f);
  ASSERT_NE(blur, nullptr);
  blur->set_property("texel_scale", 0.5f);
  const Picture drawn = run(blur, input);
  // Half of 160 by 96; only the output size is checked here.
  EXPECT_EQ(drawn.width, 80);
  EXPECT_EQ(drawn.height, 48);
  blur->release();
}

TEST_F(BlurTest, MeanBlurTakesEqualTaps) {
  const Picture input = detailed();
  ae::MeanBlurFilter* blur = ae::MeanBlurFilter::create(4);
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->horizontal()->window_size(), 4);
  expect_like(run(blur, input), input, ae_reference::mean_blur(input, 4), "mean_4");
  // A negative box size ends up as a window of 1 in both passes.
  blur->set_property("box_size", -3);
  EXPECT_EQ(blur->horizontal()->window_size(), 1);
  EXPECT_EQ(blur->vertical()->window_size(), 1);
  expect_like(run(blur, input), input, ae_reference::mean_blur(input, 1), "mean_1");
  blur->release();
}

// A skin-toned patch with texture beside colours far from skin.
Picture skin_and_sky() {
  Picture p;
  p.width = 96;
  p.height = 64;
  p.rgba.resize(static_cast<size_t>(p.width * p.height * 4));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
      if (x < 64) {
        // Grain takes the values 0, 6, 12, 18 and 24. At x = 1, y = 0 it is (7 % 5) * 6 = 12,
        // giving the colour (206, 162, 129).
        const int grain = ((x * 7 + y * 3) % 5) * 6;
        o[0] = static_cast<unsigned char>(200 + grain / 2);
        o[1] = static_cast<unsigned char>(150 + grain);
        o[2] = static_cast<unsigned char>(125 + grain / 3);
      } else {
        o[0] = 30, o[1] = 80, o[2] = 230;
      }
      o[3] = 255;
    }
  }
  return p;
}

TEST_F(BlurTest, GuidedCoefficientsFollowSkinAndSmoothing) {
  const Picture input = skin_and_sky();
  ae::GuidedFilter* guided = ae::GuidedFilter::create(2);
  ASSERT_NE(guided, nullptr);
  EXPECT_FLOAT_EQ(guided->smooth(), 0.5f);
  EXPECT_EQ(ae::GuidedFilter::create(0), nullptr);
  const Picture reference = ae_reference::guided(input, 0.5, 2);
  // What is drawn is coefficients, not a smoothed image: alpha carries the factor a and the colour
  // channels the offset, so (0, 0, 0, 1) means the pixel is left as it was.
  const Picture drawn = run(guided, input);
  expect_like(drawn, input, reference, "guided_s05_w2", 3);
  // Skin was smoothed (a below 1 somewhere), the blue stays (0, 0, 0, 1).
  bool smoothed = false;
  // Column 30 is well inside the skin half, and the rows stay 2 away from the top and bottom
  // edges. Below 250 means a is under about 0.98.
  for (int y = 2; y < 62; ++y) smoothed = smoothed || drawn.at(30, y)[3] < 250;
  EXPECT_TRUE(smoothed);
  EXPECT_EQ(drawn.at(90, 30)[0], 0);
  EXPECT_EQ(drawn.at(90, 30)[3], 255);

  // With no smoothing every pixel, skin included, must be exactly (0, 0, 0, 255). The negative
  // window size leaves the window at 2.
  guided->set_property("smooth", 0.0f);
  guided->set_property("winsize", -4);
  EXPECT_EQ(guided->window_size(), 2);
  const Picture none = run(guided, input);
  int off = 0;
  for (int y = 0; y < none.height; ++y) {
    for (int x = 0; x < none.width; ++x) {
      const unsigned char* p = none.at(x, y);
      off += p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 255;
    }
  }
  EXPECT_EQ(off, 0);
  // Smoothing is capped at 1.
  guided->set_property("smooth", 3.0f);
  EXPECT_FLOAT_EQ(guided->smooth(), 1.0f);
  guided->release();
}

}  // namespace
