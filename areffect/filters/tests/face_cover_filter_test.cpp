/*
 * Draws a tone-up mask over a face with FaceCoverFilter and compares the frame with the same
 * formula computed on the CPU. Three sources feed the filter: the camera picture on input 0, the
 * canvas it draws on at input 1, and the blurred image or guided coefficients on input 2. SetUp
 * makes the picture and the stored landmarks from one face box, so the mesh lies on the drawn
 * face. A test loads a mask, sets properties, describes them again in CoverSettings and calls
 * expect_drawn_as(). The remaining tests cover frames that must stay unchanged and the limits of
 * the setters.
 */
#include "areffect/filters/face_cover_filter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/tests/reference/face_fixture.h"
#include "areffect/filters/tests/reference/fixture_files.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/mesh_reference.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::FaceCoverFilter;
using ae::TextureObject;
using ae_reference::Picture;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A 5 × 5 box blur with clamped edges.
Picture box_blur(const Picture& p) {
  Picture out = p;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
          const unsigned char* q =
              p.at(std::clamp(x + i, 0, p.width - 1), std::clamp(y + j, 0, p.height - 1));
          for (int c = 0; c < 4; ++c) sum[c] += q[c];
        }
      }
      unsigned char* o = &out.rgba[static_cast<size_t>((y * p.width + x) * 4)];
      // Adding 12 before dividing by 25 rounds to the nearest level: a sum of 37 gives 1, a sum of
      // 38 gives 2.
      for (int c = 0; c < 4; ++c) o[c] = static_cast<unsigned char>((sum[c] + 12) / 25);
    }
  }
  return out;
}

// Guided-filter coefficients: a gain of about 0.9 in alpha and a small offset in rgb.
Picture coefficients(int width, int height) {
  Picture p;
  p.width = width, p.height = height;
  p.rgba.resize(static_cast<size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * width + x) * 4)];
      // Integer steps across the width: red runs from 20 at the left to 39 at the right, and blue
      // likewise from 10 to 29 down the height. Both stay small as offsets, at most 39 / 255,
      // about 0.15.
      o[0] = static_cast<unsigned char>(20 + x * 20 / width);
      o[1] = 25;
      o[2] = static_cast<unsigned char>(10 + y * 20 / height);
      o[3] = 230;
    }
  }
  return p;
}

// The tone-up mask: red rises across the face, green covers the upper half,
// blue a middle stripe, and a band where every channel stays below the cut.
Picture mask_picture() {
  Picture p;
  p.width = p.height = 256;
  p.rgba.resize(static_cast<size_t>(256 * 256 * 4));
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * 256 + x) * 4)];
      // The ramp also tests the cut within red itself: 12 / 255 is below 0.05, 13 / 255 just above
      // it.
      o[0] = static_cast<unsigned char>(x);
      o[1] = y < 100 ? 170 : 0;
      // The stripe crosses the red ramp and, in the upper rows, the green area too, so there are
      // places with one, two and three channels above the cut.
      o[2] = (x > 110 && x < 140) ? 220 : 0;
      if (y > 200 && y < 215) o[0] = o[1] = o[2] = 12;  // 0.047: not above 0.05
      o[3] = 255;
    }
  }
  return p;
}

// The defaults describe a filter that has only been given its mask: full intensity, a blurred
// image on input 2, and a head facing forward.
struct CoverSettings {
  double intensity[3] = {1, 1, 1};
  double value1 = 1.5, value2 = 0.05, clamp = 0.3;
  double yaw = 0;
  bool guided = false;
};

// The drawn frame as the cover's formula gives it, over the CPU-rasterised mesh.
Picture cover_reference(const Picture& camera, const Picture& blurred, const Picture& mask,
                        const ae_reference::MeshCoverage& mesh, const CoverSettings& s) {
  Picture out = camera;
  for (int y = 0; y < camera.height; ++y) {
    for (int x = 0; x < camera.width; ++x) {
      const size_t i = mesh.at(x, y);
      // Pixels outside the face mesh keep the camera's value, which `out` was started with.
      if (mesh.triangle[i] < 0) continue;
      const auto bg = camera.texel(x, y);
      auto bl = blurred.texel(x, y);
      // The mesh's v runs opposite to the rows of the mask picture, so it is turned over before
      // sampling.
      const double u = mesh.u[i], v = 1.0 - mesh.v[i];
      const auto m = mask.sample(u, v);
      const double scale = s.guided ? 0.8 : 1.0;
      if (s.guided) {
        // Guided input holds coefficients and not a colour: alpha is the gain on the camera pixel
        // and rgb the offset. A gain of 0.9 and an offset of 0.1 turn 0.5 into 0.55. The
        // intensities are scaled by 0.8 in this mode as well.
        for (int c = 0; c < 3; ++c) bl[c] = bl[3] * bg[c] + bl[c];
      }
      // Beyond 28 degrees one half of the mask is left out, which half depending on the sign of
      // the yaw. The comparison is strict, so at exactly 28 both halves are still drawn.
      const bool facing = !((s.yaw > 28 && u > 0.5) || (s.yaw < -28 && u < 0.5));
      std::array<double, 4> result = bg;
      for (int k = 0; k < 3 && facing; ++k) {
        const double intensity = s.intensity[k] * scale;
        // A channel that is skipped leaves the result of the earlier ones standing. With blue at
        // intensity 0, the middle stripe therefore shows the green or red result and not the bare
        // camera pixel.
        if (!(m[k] > 0.05 && intensity > 0)) continue;
        const double weight = m[k] * intensity;
        for (int c = 0; c < 3; ++c) {
          // The lower bound of 0 means the cover can only lighten: where the blurred image is much
          // darker than the camera, the pixel stays as it is.
          double d = std::clamp((bl[c] - bg[c]) * s.value1 + s.value2 * bl[c], 0.0, s.clamp);
          d = std::min(bg[c] + d, 1.0);
          // Starts from the camera pixel each time and not from the previous result, so
          // overlapping channels do not add up. The last one above the cut wins, in the order red,
          // green, blue.
          result[c] = bg[c] + (d - bg[c]) * weight;
        }
      }
      unsigned char* o = &out.rgba[static_cast<size_t>((y * camera.width + x) * 4)];
      for (int c = 0; c < 4; ++c) o[c] = ae_reference::to_byte(result[c]);
    }
  }
  return out;
}

// Owns the three input textures, the filter and the mask file on disk. The CPU copies in picture_,
// blurred_ and mask_ are what the reference is computed from, and must match what was uploaded.
class FaceCoverFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Set before the picture and the landmarks are made, since both are derived from this box.
    box_.size = 440;
    picture_ = ae_reference::face_picture(kWidth, kHeight, box_);
    ae_reference::feed_store({ae_reference::face_landmarks(box_)}, kWidth, kHeight);
    cover_ = FaceCoverFilter::create();
    ASSERT_NE(cover_, nullptr);
    capture_ = new ae_test::Capture();
    camera_.add_target(cover_, 0);
    canvas_.add_target(cover_, 1);
    blur_.add_target(cover_, 2);
    cover_->add_target(capture_);
    camera_texture_ = texture_of(picture_);
    blurred_ = box_blur(picture_);
    blur_texture_ = texture_of(blurred_);
    canvas_texture_ = texture_of(picture_);
    mask_ = mask_picture();
    mask_path_ = write_png(mask_, "mask");
  }
  void TearDown() override {
    // The sources let go of their targets and textures first; only then does the fixture release
    // the textures it made itself.
    for (ae::Source* s : {&camera_, &canvas_, &blur_}) {
      s->remove_all_targets();
      s->release_texture_object(true);
    }
    cover_->remove_all_targets();
    cover_->release();
    capture_->release();
    for (TextureObject* t : {camera_texture_, blur_texture_, canvas_texture_}) t->release(true);
    // The landmark store outlives the test, so it is emptied for the next one.
    ae_reference::clear_store();
    std::remove(mask_path_.c_str());
    GLTest::TearDown();
  }
  std::string write_png(const Picture& p, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("cover_" + std::to_string(::getpid()) + "_" + name + ".png"))
                                 .string();
    stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4);
    return path;
  }
  // One frame: the canvas is refilled with the picture, since the cover draws on it.
  Picture draw() {
    canvas_texture_->upload_pixels(picture_.rgba.data());
    canvas_texture_->get_texture();
    ++time_;
    for (auto [source, texture] :
         {std::pair{&camera_, camera_texture_}, std::pair{&canvas_, canvas_texture_},
          std::pair{&blur_, blur_texture_}}) {
      source->release_texture_object(true);
      source->set_texture_object(texture, ae::NO_ROTATION);
    }
    // The three inputs carry the same time, so that they belong to one frame.
    camera_.update_targets(time_);
    canvas_.update_targets(time_);
    blur_.update_targets(time_);
    return ae_reference::captured(*capture_);
  }
  // Computed anew from the store's first face on each call, so it follows landmarks fed in during
  // the test.
  ae_reference::MeshCoverage mesh() const {
    std::vector<int> indices;
    std::vector<float> uv;
    ae::LandMark::get_instance()->get_skin_smooth_indices_texcood(indices, uv);
    return ae_reference::rasterise(ae_reference::store_mesh(0), uv, indices, kWidth, kHeight, 1.5);
  }
  // `blurred` has to be the picture behind blur_texture_, and `s` has to repeat the properties set
  // on the filter; neither is read back from it.
  void expect_drawn_as(const Picture& blurred, const CoverSettings& s, const std::string& name) {
    const Picture drawn = draw();
    ASSERT_EQ(drawn.width, kWidth);
    const auto coverage = mesh();
    const Picture reference = cover_reference(picture_, blurred, mask_, coverage, s);
    ae_reference::save_pictures(name, picture_, drawn, reference);
    std::vector<bool> keep(coverage.band.size());
    // Pixels in the coverage's band are left out of the comparison; the rest may differ by no more
    // than 2 levels.
    for (size_t i = 0; i < keep.size(); ++i) keep[i] = !coverage.band[i];
    const auto d = ae_reference::compare_where(drawn, reference, 2, keep);
    EXPECT_EQ(d.over_tolerance, 0) << name << ": worst " << d.max_level;
    // The mask really toned some of the face up.
    EXPECT_GT(ae_reference::compare(drawn, picture_, 2).over_tolerance, 10000) << name;
  }

  ae_reference::FaceBox box_;
  Picture picture_, blurred_, mask_;
  std::string mask_path_;
  ae::Source camera_, canvas_, blur_;
  FaceCoverFilter* cover_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* camera_texture_ = nullptr;
  TextureObject* blur_texture_ = nullptr;
  TextureObject* canvas_texture_ = nullptr;
  int64_t time_ = 0;
};

TEST_F(FaceCoverFilterTest, MaskedSkinMovesTowardsTheBlurredImage) {
  ASSERT_TRUE(cover_->set_property("mask_texture_path", mask_path_));
  // Empty settings stand for the defaults, so this also checks the intensities and tone-up values
  // a new filter starts with.
  expect_drawn_as(blurred_, {}, "face_cover_blurred");
  cover_->set_property("intensity_red", 0.5f);
  cover_->set_property("intensity_blue", 0.0f);
  CoverSettings s;
  // Green is left at 1, so in the upper part of the mask it still replaces the halved red.
  s.intensity[0] = 0.5, s.intensity[2] = 0.0;
  expect_drawn_as(blurred_, s, "face_cover_intensities");
}

TEST_F(FaceCoverFilterTest, GuidedCoefficientsAndTheCorrection) {
  ASSERT_TRUE(cover_->set_property("mask_texture_path", mask_path_));
  const Picture guided = coefficients(kWidth, kHeight);
  // The fixture owns the old texture, so it is released before the pointer is replaced; the next
  // draw() hands the new one to blur_.
  blur_texture_->release(true);
  blur_texture_ = texture_of(guided);
  cover_->set_background_blur_texture_type(FaceCoverFilter::GUIDED);
  cover_->set_correction_coefficient(0, 0.2f);
  cover_->set_correction_coefficient(1, 0.9f);
  float values[3];
  cover_->toneup_values(values);
  EXPECT_FLOAT_EQ(values[0], 1.2f);
  EXPECT_FLOAT_EQ(values[1], 0.038f);
  EXPECT_FLOAT_EQ(values[2], 0.24f);
  CoverSettings s;
  s.guided = true;
  // The values read back above go into the reference, so the comparison shows that the shader uses
  // the corrected numbers and not the fixed ones.
  s.value1 = 1.2, s.value2 = 0.038, s.clamp = 0.24;
  expect_drawn_as(guided, s, "face_cover_guided");
  // Disabled, the correction gives the fixed values again.
  cover_->set_correction_coefficient_enabled(0);
  cover_->toneup_values(values);
  EXPECT_FLOAT_EQ(values[0], 1.5f);
  EXPECT_FLOAT_EQ(values[2], 0.3f);
}

TEST_F(FaceCoverFilterTest, ATurnedHeadKeepsItsFarHalf) {
  ASSERT_TRUE(cover_->set_property("mask_texture_path", mask_path_));
  for (const double yaw : {30.0, -30.0, 28.0}) {
    // The same box is fed in with another yaw, so the picture from SetUp still fits the landmarks.
    ae_reference::feed_store({ae_reference::face_landmarks(box_)}, kWidth, kHeight, yaw);
    CoverSettings s;
    s.yaw = yaw;
    expect_drawn_as(blurred_, s, "face_cover_yaw_" + std::to_string(static_cast<int>(yaw)));
  }
}

TEST_F(FaceCoverFilterTest, WithoutMaskFaceOrDataTheFrameStays) {
  // No mask yet.
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  // From here on a mask is loaded, so the unchanged frames below cannot be put down to a missing
  // one.
  cover_->set_property("mask_texture_path", mask_path_);
  // An unreadable file keeps the mask it had.
  TextureObject* mask = cover_->mask_texture();
  cover_->set_property("mask_texture_path", std::string("/nonexistent/mask.png"));
  EXPECT_EQ(cover_->mask_texture(), mask);
  // No face in the store.
  ae_reference::clear_store();
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  // A frame without faces keeps the data flag but has no face 0.
  faceAR::IFaceFrame empty;
  empty.status = 200;
  ae::LandMark::get_instance()->set_face_frame(&empty, 0, 0, 0);
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  // Disabled, the canvas passes through.
  ae_reference::feed_store({ae_reference::face_landmarks(box_)}, kWidth, kHeight);
  cover_->set_enable(0);
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  cover_->set_enable(1);
  // The cover works again after re-enabling, which also shows that the mask survived the
  // unreadable path and the frames without a face.
  EXPECT_GT(ae_reference::compare(draw(), picture_, 2).over_tolerance, 10000);
}

TEST_F(FaceCoverFilterTest, SettersClampAndIgnoreNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float set, stored;
  };
  // The order matters: NaN follows 0.4 and must leave exactly that value behind. Had it come
  // first, it would be checked against the starting value. 3.0 and -2.0 are then limited to 1 and
  // 0.
  for (const Case c : {Case{0.4f, 0.4f}, Case{nan, 0.4f}, Case{3.0f, 1.0f}, Case{-2.0f, 0.0f}}) {
    cover_->set_property("intensity_red", c.set);
    cover_->set_property("intensity_green", c.set);
    cover_->set_intensity_blue(c.set);
    cover_->set_correction_coefficient(1, c.set);
    EXPECT_FLOAT_EQ(cover_->intensity_red(), c.stored);
    EXPECT_FLOAT_EQ(cover_->intensity_green(), c.stored);
    EXPECT_FLOAT_EQ(cover_->intensity_blue(), c.stored);
    EXPECT_FLOAT_EQ(cover_->correction_coefficient(1), c.stored);
  }
  cover_->set_correction_coefficient(2, 0.1f);  // no such coefficient
  // Coefficient 0 was not set in this test and still has its starting value of 1, so the bad index
  // did not spill over into it.
  EXPECT_FLOAT_EQ(cover_->correction_coefficient(0), 1.0f);
  cover_->set_property("debug_draw_mode", 16);
  EXPECT_TRUE(cover_->has_debug_drawer());
  // A negative mode is ignored and keeps the drawer made by mode 16; only 0 takes it away.
  cover_->set_property("debug_draw_mode", -1);
  EXPECT_TRUE(cover_->has_debug_drawer());
  cover_->set_property("debug_draw_mode", 0);
  EXPECT_FALSE(cover_->has_debug_drawer());
}

}  // namespace

namespace {

TEST_F(FaceCoverFilterTest, AScriptWrittenMaskTonesTheFaceUpAsTheReferenceMask) {
  const Picture file = ae_reference::fixture_picture("face_cover_mask.png");
  ASSERT_EQ(file.width, 256);
  ASSERT_EQ(file.height, 256);
  // The script's mask is the reference's, byte for byte and row for row.
  EXPECT_EQ(ae_reference::compare(file, mask_, 0).max_level, 0);
  ASSERT_TRUE(
      cover_->set_property("mask_texture_path", ae_reference::fixture_path("face_cover_mask.png")));
  expect_drawn_as(blurred_, {}, "face_cover_fixture_mask");
}

}  // namespace
