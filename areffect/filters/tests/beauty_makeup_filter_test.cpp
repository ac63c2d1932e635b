/*
 * Checks each makeup layer of BeautyMakeupFilter against a CPU model of its shader and blend
 * state, and its properties and animations through the layers' accessors. The fixture feeds one
 * synthetic face to the shared store, gives the filter a canvas on input 0 and the camera on input
 * 1, and captures the output. A test writes material pictures, sets properties by name, switches
 * on a single layer with only(), and builds the expected frame by running passes on a Canvas.
 * expect_matches() then draws and compares, leaving out the pixels at mesh edges. The layers keep
 * their properties from one draw to the next, so later steps of a test build on the earlier ones.
 */
#include "areffect/filters/beauty_makeup_filter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/eyeball_makeup.h"
#include "areffect/filters/lips_makeup.h"
#include "areffect/filters/makeup_layers.h"
#include "areffect/filters/tests/reference/face_fixture.h"
#include "areffect/filters/tests/reference/fixture_files.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/mesh_reference.h"
#include "areffect/render/base/str_format.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::BeautyMakeupFilter;
using ae::TextureObject;
using ae_reference::Picture;
using Rgba = std::array<double, 4>;

// The size of both inputs, of the face store's frame and of each rasterised mesh; they have to
// agree, since pixels are compared by position.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A material: colour running across it and alpha rising down it, clear at the top.
Picture material(int size, int r, int g, int b) {
  Picture p;
  p.width = p.height = size;
  p.rgba.resize(static_cast<size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * size + x) * 4)];
      // The clamp matters for bright bases: with r = 250 and size 128 the last column would reach
      // 250 + 63 = 313 and wrap round in a byte.
      o[0] = static_cast<unsigned char>(std::clamp(r + x / 2, 0, 255));
      o[1] = static_cast<unsigned char>(g);
      o[2] = static_cast<unsigned char>(std::clamp(b + (size - x) / 3, 0, 255));
      // Row 0 gives 0 and the last row exactly 255. The two ends differ, so a material drawn
      // upside down shows up in the comparison.
      o[3] = static_cast<unsigned char>(y * 255 / (size - 1));
    }
  }
  return p;
}

// A picture of one colour, so its sample is the same at any coordinate and filtering cannot affect
// the expected value. The colour is stored as given, not multiplied by a.
Picture flat(int size, int r, int g, int b, int a) {
  Picture p;
  p.width = p.height = size;
  p.rgba.assign(static_cast<size_t>(size * size * 4), 0);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = static_cast<unsigned char>(r), p.rgba[i + 1] = static_cast<unsigned char>(g);
    p.rgba[i + 2] = static_cast<unsigned char>(b), p.rgba[i + 3] = static_cast<unsigned char>(a);
  }
  return p;
}

// The frame as doubles, drawn on pass after pass as GL would.
struct Canvas {
  // Colours stay unrounded from pass to pass and become bytes only in picture(), so rounding
  // errors do not add up over several passes.
  int width = 0, height = 0;
  std::vector<Rgba> px;
  // Pixels near a mesh edge, gathered over all passes; expect_matches() leaves them out, because
  // there the GPU's rasteriser may decide coverage differently.
  std::vector<bool> band;

  explicit Canvas(const Picture& p) : width(p.width), height(p.height) {
    px.resize(static_cast<size_t>(width * height));
    band.assign(px.size(), false);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) px[static_cast<size_t>(y * width + x)] = p.texel(x, y);
    }
  }
  // One pass over `mesh`: `fragment` (x, y, u, v) gives the shader's output,
  // `blend` (src, dst) what the blend unit makes of it.
  void pass(const ae_reference::MeshCoverage& mesh,
            const std::function<Rgba(int, int, double, double)>& fragment,
            const std::function<Rgba(const Rgba&, const Rgba&)>& blend) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = mesh.at(x, y);
        // Marked before the coverage test, so a band pixel just outside the triangles is left out
        // of the comparison too.
        if (mesh.band[i]) band[i] = true;
        // The coverage holds one triangle per pixel, so a pass shades and blends a pixel at most
        // once.
        if (mesh.triangle[i] < 0) continue;
        Rgba s = fragment(x, y, mesh.u[i], mesh.v[i]);
        // An 8-bit target clamps the shader's output before blending and the blended result when
        // storing it; both clamps are needed to get the same value.
        for (double& c : s) c = std::clamp(c, 0.0, 1.0);
        px[i] = blend(s, px[i]);
        for (double& c : px[i]) c = std::clamp(c, 0.0, 1.0);
      }
    }
  }
  Picture picture() const {
    Picture p;
    p.width = width, p.height = height;
    p.rgba.resize(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < px.size(); ++i) {
      for (int c = 0; c < 4; ++c)
        p.rgba[i * 4 + static_cast<size_t>(c)] = ae_reference::to_byte(px[i][c]);
    }
    return p;
  }
};

// Alpha goes through the same factors as colour: a source alpha of 0.5 over an opaque pixel leaves
// 0.5 × 0.5 + 1 × 0.5 = 0.75.
Rgba blend_src_alpha(const Rgba& s, const Rgba& d) {
  Rgba o;
  for (int c = 0; c < 4; ++c) o[c] = s[c] * s[3] + d[c] * (1 - s[3]);
  return o;
}
// The source colour must already carry its alpha. Over an opaque pixel alpha stays 1, for example
// 0.5 + 1 × 0.5.
Rgba blend_premultiplied(const Rgba& s, const Rgba& d) {
  Rgba o;
  for (int c = 0; c < 4; ++c) o[c] = s[c] + d[c] * (1 - s[3]);
  return o;
}
// Colour GL_ONE, GL_ONE_MINUS_SRC_ALPHA; alpha GL_SRC_ALPHA, GL_DST_ALPHA.
Rgba blend_eye(const Rgba& s, const Rgba& d) {
  Rgba o = blend_premultiplied(s, d);
  // Over an opaque pixel this is 1 or more, and the clamp in Canvas::pass brings it back to 1.
  o[3] = s[3] * s[3] + d[3] * d[3];
  return o;
}
// Colour GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA; alpha GL_SRC_ALPHA, GL_DST_ALPHA.
Rgba blend_lips(const Rgba& s, const Rgba& d) {
  Rgba o = blend_src_alpha(s, d);
  o[3] = s[3] * s[3] + d[3] * d[3];
  return o;
}
// As mix in GLSL: t = 0 gives a, t = 1 gives b, and t is not clamped.
double mix(double a, double b, double t) { return a + (b - a) * t; }

// The chain is canvas_ and camera_ into makeup_, and makeup_ into capture_. Each test gets a new
// filter, while the face store is shared by the whole process and is therefore filled in SetUp and
// emptied in TearDown.
class BeautyMakeupFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    box_.size = 440;
    picture_ = ae_reference::face_picture(kWidth, kHeight, box_);
    ae_reference::feed_store({ae_reference::face_landmarks(box_)}, kWidth, kHeight);
    makeup_ = BeautyMakeupFilter::create();
    ASSERT_NE(makeup_, nullptr);
    capture_ = new ae_test::Capture();
    canvas_.add_target(makeup_, 0);
    camera_.add_target(makeup_, 1);
    makeup_->add_target(capture_);
    // Two textures with the same picture: the layers draw over the canvas, while the camera one
    // has to keep its pixels because shaders read the background from it.
    camera_texture_ = texture_of(picture_);
    canvas_texture_ = texture_of(picture_);
  }
  void TearDown() override {
    // The sources let go of the filter and of their textures first; the filter, the capture and
    // the textures are released after nothing points at them from upstream.
    for (ae::Source* s : {&canvas_, &camera_}) {
      s->remove_all_targets();
      s->release_texture_object(true);
    }
    makeup_->remove_all_targets();
    makeup_->release();
    capture_->release();
    camera_texture_->release(true);
    canvas_texture_->release(true);
    ae_reference::clear_store();
    for (const auto& f : files_) std::filesystem::remove_all(f);
    GLTest::TearDown();
  }
  // Made on first use, and named after the process so that test processes running side by side do
  // not share files. It is entered in files_, so TearDown deletes it with everything inside.
  std::string folder() {
    if (folder_.empty()) {
      folder_ = (std::filesystem::temp_directory_path() / ("makeup_" + std::to_string(::getpid())))
                    .string();
      std::filesystem::create_directories(folder_);
      files_.push_back(folder_);
    }
    return folder_;
  }
  std::string write_png(const Picture& p, const std::string& name) {
    const std::string path = folder() + "/" + name;
    // The name may contain a folder, as in "seq/00000.png", so the parent is created as well.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4);
    return path;
  }
  // One frame, the canvas refilled since the layers draw on it.
  Picture draw() {
    canvas_texture_->upload_pixels(picture_.rgba.data());
    canvas_texture_->get_texture();
    // The time grows with each call, and both sources pass on the same value, so the two inputs
    // belong to one frame.
    ++time_;
    canvas_.release_texture_object(true);
    canvas_.set_texture_object(canvas_texture_, ae::NO_ROTATION);
    camera_.release_texture_object(true);
    camera_.set_texture_object(camera_texture_, ae::NO_ROTATION);
    canvas_.update_targets(time_);
    camera_.update_targets(time_);
    return ae_reference::captured(*capture_);
  }
  // The frame the eyeball layer draws with the iris colour `iris`: the
  // opening cleared, the iris laid over it, the camera restored under it.
  Canvas eyeball_frame(const Rgba& iris) {
    // The mesh of the first stored face, computed on the CPU; it serves for both the opening and
    // the pupil, which differ only in their index and texture tables.
    const std::vector<float> mesh = ae_reference::store_mesh(0);
    const auto opening = coverage(&ae::LandMark::get_eye_only_indices_texcood, mesh);
    const auto pupil = coverage(&ae::LandMark::get_eye_pupil_indices_texcood, mesh);
    std::vector<float> flags;
    ae::LandMark::get_instance()->get_eye_pupil_flag(flags);
    Canvas expected(picture_);
    // First pass: colour and alpha become 0 inside the eye opening, and that zero alpha is the
    // stencil for the two passes after it.
    expected.pass(
        opening,
        [](int, int, double, double) {
          return Rgba{0, 0, 0, 0};
        },
        [](const Rgba&, const Rgba&) {
          return Rgba{0, 0, 0, 0};
        });
    // Draws only where the target is clear. Inside the opening d[3] = 0, so the source is taken
    // whole; outside it d[3] = 1, so the iris changes nothing there. Once an opaque iris is down
    // its alpha is 1, and the camera pass fills just the rest of the opening.
    const auto dst_alpha = [](const Rgba& s, const Rgba& d) {
      Rgba o;
      for (int c = 0; c < 4; ++c) o[c] = s[c] * (1 - d[3]) + d[c] * d[3];
      return o;
    };
    expected.pass(
        pupil,
        [&](int x, int y, double, double) {
          const Rgba b = bg(x, y);
          double grey = 0;
          for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
              // The nine taps lie 2/720 apart across and 2/1280 apart down in texture coordinates,
              // which on this frame is about 3.6 and 1.1 pixels.
              const Rgba s = picture_.sample((x + 0.5) / kWidth + i * 2.0 / 720,
                                             (y + 0.5) / kHeight + j * 2.0 / 1280);
              grey += 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
            }
          }
          // Starts from an opacity scale of 1, which the eyeball tests set; another scale would
          // need another value here.
          double o = 1.0;
          // Where the neighbourhood's mean brightness is above 0.60 only a fifth of the iris
          // colour is mixed in, so bright parts of the eye show through.
          if (grey / 9 > 0.60) o *= 0.2;
          const Rgba c = iris;
          return Rgba{mix(b[0], c[0], o), mix(b[1], c[1], o), mix(b[2], c[2], o), c[3]};
        },
        dst_alpha);
    expected.pass(
        opening,
        [&](int x, int y, double, double) {
          Rgba b = bg(x, y);
          // The opening was cleared to alpha 0, so this pass also has to bring the frame back to
          // opaque.
          b[3] = 1;
          return b;
        },
        dst_alpha);
    return expected;
  }
  // Only `type` draws.
  void only(const std::string& prefix) {
    // The order matters: the common switch turns all layers off, and the second call then turns
    // one on again. Swapped, nothing would draw.
    makeup_->set_property("all_makeups/is_enable", 0);
    makeup_->set_property(prefix + "/is_enable", 1);
  }
  // `table` chooses which LandMark list of indices and texture coordinates is used; the vertices
  // come from the caller, so a test can pass a mesh it has moved.
  ae_reference::MeshCoverage coverage(void (ae::LandMark::*table)(std::vector<int>&,
                                                                  std::vector<float>&) const,
                                      const std::vector<float>& vertices) {
    std::vector<int> indices;
    std::vector<float> uv;
    (ae::LandMark::get_instance()->*table)(indices, uv);
    return ae_reference::rasterise(vertices, uv, indices, kWidth, kHeight, 1.5);
  }
  // Draws a new frame with the properties as they stand, so they must be set before the call.
  // `changed` is the least difference from the input that counts as having drawn; small meshes
  // such as the eyes pass 100.
  void expect_matches(const Canvas& reference, const std::string& name, int changed = 500) {
    const int tolerance = 2;
    const Picture drawn = draw();
    ASSERT_EQ(drawn.width, kWidth);
    const Picture expected = reference.picture();
    ae_reference::save_pictures(name, picture_, drawn, expected);
    std::vector<bool> keep(reference.band.size());
    // The comparison takes the pixels to keep, the reverse of the band's marks.
    for (size_t i = 0; i < keep.size(); ++i) keep[i] = !reference.band[i];
    const auto d = ae_reference::compare_where(drawn, expected, tolerance, keep);
    EXPECT_EQ(d.over_tolerance, 0) << name << ": worst " << d.max_level;
    // Without this a layer that drew nothing could pass wherever the expected change is itself
    // within the tolerance.
    EXPECT_GT(ae_reference::compare(drawn, picture_, 2).over_tolerance, changed)
        << name << " drew nothing";
  }
  // The camera's colour at the pixel, not the canvas's: layers that blend in the shader read input
  // 1, and earlier passes must not show in it.
  Rgba bg(int x, int y) const { return picture_.texel(x, y); }

  ae_reference::FaceBox box_;
  Picture picture_;
  ae::Source canvas_, camera_;
  BeautyMakeupFilter* makeup_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* camera_texture_ = nullptr;
  TextureObject* canvas_texture_ = nullptr;
  int64_t time_ = 0;
  std::string folder_;
  std::vector<std::string> files_;
};

TEST_F(BeautyMakeupFilterTest, CoverAndCheeksOverTheFaceMesh) {
  const Picture cover = material(128, 90, 60, 200);
  makeup_->set_property("cover/texture_path", write_png(cover, "cover.png"));
  only("cover");
  const auto face = coverage(&ae::LandMark::get_face_indices_texcood, ae_reference::store_mesh(0));
  Canvas expected(picture_);
  // The mesh's v counts from the picture's last row, so v = 0 samples at 1; the same turn is made
  // for each material and mask in these tests.
  expected.pass(
      face, [&](int, int, double u, double v) { return cover.sample(u, 1 - v); }, blend_src_alpha);
  expect_matches(expected, "makeup_cover");

  const Picture blush = material(128, 250, 90, 120);
  makeup_->set_property("cheeks/texture_path", write_png(blush, "blush.png"));
  makeup_->set_property("cheeks/opacity", 0.7f);
  only("cheeks");
  Canvas cheeks(picture_);
  // The material multiplies the camera colour and the blend mixes it in by alpha. With b = 0.8, m
  // = 0.5 and a = 0.7 the source is 0.28, the canvas adds 0.8 × 0.3 = 0.24, and the result is
  // 0.52.
  cheeks.pass(
      face,
      [&](int x, int y, double u, double v) {
        const Rgba m = blush.sample(u, 1 - v);
        const Rgba b = bg(x, y);
        const double a = m[3] * 0.7;
        return Rgba{b[0] * m[0] * a, b[1] * m[1] * a, b[2] * m[2] * a, a};
      },
      blend_premultiplied);
  expect_matches(cheeks, "makeup_cheeks");
}

TEST_F(BeautyMakeupFilterTest, HighlightAndEyeLayersBlendByTheirModes) {
  const Picture shine = material(128, 200, 200, 150);
  makeup_->set_property("highlight/texture_path", write_png(shine, "shine.png"));
  makeup_->set_property("highlight/first_blend_mode", 2);  // screen, weighted by alpha
  makeup_->set_property("highlight/opacity", 0.8f);
  only("highlight");
  const auto face = coverage(&ae::LandMark::get_face_indices_texcood, ae_reference::store_mesh(0));
  Canvas highlight(picture_);
  highlight.pass(
      face,
      [&](int x, int y, double u, double v) {
        const Rgba m = shine.sample(u, 1 - v);
        const Rgba b = bg(x, y);
        // The shader does its own mixing and puts out alpha 1, so the blend unit simply replaces
        // the canvas.
        Rgba o{0, 0, 0, 1};
        for (int c = 0; c < 3; ++c) {
          // The material's alpha counts twice, once inside the screen and once in the mix. With b
          // = 0.5, m = 0.8 and alpha 0.5, the screen gives 1 − 0.5 × 0.6 = 0.7, the alpha mix 0.6
          // and the opacity of 0.8 at last 0.58.
          const double s = 1 - (1 - b[c]) * (1 - m[c] * m[3]);
          o[c] = mix(b[c], mix(b[c], s, m[3]), 0.8);
        }
        return o;
      },
      blend_src_alpha);
  expect_matches(highlight, "makeup_highlight_screen");

  // Eyeshadow: multiply with the first texture, soft light with the second.
  const Picture shadow = material(128, 120, 40, 160);
  // Red is above one half and green and blue are below it, so both branches of the soft light
  // formula are exercised.
  const Picture second = flat(64, 180, 120, 60, 128);
  makeup_->set_property("eyeshadow/texture_path", write_png(shadow, "shadow.png"));
  makeup_->set_property("eyeshadow/second_texture_path", write_png(second, "shadow2.png"));
  makeup_->set_property("eyeshadow/first_blend_mode", 1);
  makeup_->set_property("eyeshadow/second_blend_mode", 4);
  only("eyeshadow");
  const auto eyes =
      coverage(&ae::LandMark::get_eye_eyebrow_indices_texcood, ae_reference::store_mesh(0));
  // The third slot, when its mode is set, blends `third` (mode, colour).
  const auto eyeshadow_frame = [&](const std::function<void(Rgba&)>& third) {
    Canvas frame(picture_);
    frame.pass(
        eyes,
        [&](int x, int y, double u, double v) {
          Rgba c = bg(x, y);
          const Rgba t1 = shadow.sample(u, 1 - v), t2 = second.sample(u, 1 - v);
          // The slots are chained: the second blends onto the result of the first, so swapping the
          // two loops would change the colour.
          for (int k = 0; k < 3; ++k) c[k] = mix(c[k], c[k] * t1[k], t1[3]);
          for (int k = 0; k < 3; ++k) {
            const double x0 = c[k], y0 = t2[k];
            const double f = y0 < 0.5 ? 2 * x0 * y0 + x0 * x0 * (1 - 2 * y0)
                                      : std::sqrt(x0) * (2 * y0 - 1) + 2 * x0 * (1 - y0);
            c[k] = mix(c[k], f, t2[3]);
          }
          // The union of the two alphas: 0.5 with 0.5 gives 0.75, and a slot with alpha 0 leaves
          // the other's value.
          double a = t1[3] + t2[3] - t1[3] * t2[3];
          // An empty function stands for the third mode being 0, in which case the slot adds
          // neither colour nor alpha.
          if (third) {
            third(c);
            a = 1;  // the empty slot's sample is opaque
          }
          return Rgba{c[0] * a, c[1] * a, c[2] * a, a};
        },
        blend_eye);
    return frame;
  };
  expect_matches(eyeshadow_frame(nullptr), "makeup_eyeshadow");

  // A blend mode whose texture slot is empty blends the empty unit's sample,
  // opaque black: multiply and normal blacken, screen and lighten keep the
  // colour, soft light squares it; all of them cover the whole mesh.
  const std::function<void(Rgba&)> third[] = {[](Rgba& c) { c[0] = c[1] = c[2] = 0; }, [](Rgba&) {},
                                              [](Rgba&) {},
                                              [](Rgba& c) {
                                                for (int k = 0; k < 3; ++k) c[k] *= c[k];
                                              },
                                              [](Rgba& c) { c[0] = c[1] = c[2] = 0; }};
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    makeup_->set_property("eyeshadow/third_blend_mode", mode);
    expect_matches(eyeshadow_frame(third[mode - 1]),
                   "makeup_eyeshadow_empty_third_" + std::to_string(mode));
  }
  // Switches the third slot off again, since properties outlast the draw.
  makeup_->set_property("eyeshadow/third_blend_mode", 0);

  // So does the highlight's second mode: multiply by black, then the opacity.
  makeup_->set_property("highlight/second_blend_mode", 1);
  only("highlight");
  Canvas dimmed(picture_);
  dimmed.pass(
      face,
      [&](int x, int y, double, double) {
        const Rgba b = bg(x, y);
        // Whatever the first mode made, the multiplication by black leaves 0; mixing that in at
        // the opacity of 0.8 set above keeps 0.2 of the camera colour.
        return Rgba{b[0] * 0.2, b[1] * 0.2, b[2] * 0.2, 1};
      },
      blend_src_alpha);
  expect_matches(dimmed, "makeup_highlight_empty_second");
}

TEST_F(BeautyMakeupFilterTest, TheExtendedEyeshadowRingMovesTheLayersAfterIt) {
  auto* eye = static_cast<ae::EyeMakeUp*>(makeup_->layer(BeautyMakeupFilter::EYESHADOW));
  std::vector<float> v = ae_reference::store_mesh(0);
  const std::vector<float> before = v;
  // At a coefficient of 1 the ring is where it belongs, so the call reports no change and leaves
  // each float as it was.
  eye->set_extend_coef(1.0f);
  EXPECT_FALSE(eye->update_second_circle_position(v));
  EXPECT_EQ(v, before);
  eye->set_extend_coef(2.0f);
  EXPECT_TRUE(eye->update_second_circle_position(v));
  // A fifth of the vector from vertex 110 to vertex 108. The ring's vertex is 247 + j, so 251 is j
  // = 4 and moves by +0.8 of it, while 259 is j = 12 and moves the opposite way.
  const double dx = (before[2 * 108] - before[2 * 110]) * 0.2,
               dy = (before[2 * 108 + 1] - before[2 * 110 + 1]) * 0.2;
  EXPECT_NEAR(v[2 * 251], before[2 * 251] + 0.8 * dx, 1e-6);
  EXPECT_NEAR(v[2 * 251 + 1], before[2 * 251 + 1] + 0.8 * dy, 1e-6);
  EXPECT_NEAR(v[2 * 259], before[2 * 259] - 0.8 * dx, 1e-6);  // j = 12
  EXPECT_EQ(v[2 * 247], before[2 * 247]);                     // j = 0 stays
  EXPECT_EQ(v[2 * 263], before[2 * 263]);                     // j = 16 stays

  // Through the filter: the eyeliner drawn after the eyeshadow lies on the moved ring.
  const Picture liner = material(128, 30, 30, 30);
  makeup_->set_property("eyeliner/texture_path", write_png(liner, "liner.png"));
  makeup_->set_property("eyeliner/first_blend_mode", 5);
  makeup_->set_property("eyeshadow/extend_coef", 2.0f);
  makeup_->set_property("all_makeups/is_enable", 0);
  makeup_->set_property("eyeshadow/is_enable", 1);  // no material: moves the ring, draws nothing
  makeup_->set_property("eyeliner/is_enable", 1);
  // Starts again from the stored mesh, because the call moves the vertices in place and `v` has
  // been moved already.
  std::vector<float> moved = ae_reference::store_mesh(0);
  eye->update_second_circle_position(moved);
  const auto eyes = coverage(&ae::LandMark::get_eye_eyebrow_indices_texcood, moved);
  Canvas expected(picture_);
  expected.pass(
      eyes,
      [&](int x, int y, double u, double v) {
        const Rgba b = bg(x, y), t = liner.sample(u, 1 - v);
        Rgba c;
        // The liner's alpha acts twice, here and in the blend unit. Over a canvas equal to the
        // camera the result is b + (t − b) × a², so at alpha 0.5 only a quarter of the liner's
        // colour arrives.
        for (int k = 0; k < 4; ++k) c[k] = mix(b[k], t[k], t[3]);
        const double a = t[3];
        return Rgba{c[0] * a, c[1] * a, c[2] * a, a};
      },
      blend_eye);
  expect_matches(expected, "makeup_eyeliner_extended");
  // The ring is moved once per frame on a fresh mesh; if the shift built up from frame to frame,
  // this exact comparison would fail.
  EXPECT_EQ(makeup_->face_vertices(), moved);
}

TEST_F(BeautyMakeupFilterTest, LipsColourAndFinishes) {
  // A mask whose green channel is the lips; red alone is not used.
  Picture mask = flat(128, 255, 0, 0, 255);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Green rises from 0 to 198 over the first 100 columns and stays 0 in the rest, so the
      // reference goes through partial mask values and through the branch for an empty mask.
      if (x < 100)
        mask.rgba[static_cast<size_t>((y * 128 + x) * 4 + 1)] = static_cast<unsigned char>(x * 2);
    }
  }
  const Picture colour = flat(64, 128, 64, 0, 128);  // un-premultiplies to (1, 0.5, 0)
  makeup_->set_property("lips/texture_path", write_png(colour, "lips.png"));
  makeup_->set_property("lips/mask_texture_path", write_png(mask, "lips_mask.png"));
  makeup_->set_property("lips/first_blend_mode", 2);
  makeup_->set_property("lips/opacity", 0.9f);
  only("lips");
  const auto mouth =
      coverage(&ae::LandMark::get_mouth_indices_texcood, ae_reference::store_mesh(0));
  // The lips' colour before opacity and finish; the mask's value goes back through `ma`, as the
  // callers need it for the finish and as the alpha.
  const auto lips_colour = [&](int x, int y, double u, double v, double* ma) {
    const Rgba b = bg(x, y);
    *ma = mask.sample(u, 1 - v)[1];
    const Rgba t = colour.sample(u, 1 - v);
    std::array<double, 3> out{};
    for (int k = 0; k < 3; ++k) {
      // The texture's colour is divided by its alpha before it multiplies the camera's, so the
      // stored (128, 64, 0) at alpha 128 acts as (1, 0.5, 0). The alpha comes in only afterwards,
      // together with the mask, as the weight of the mix.
      const double lip = b[k] * std::clamp(t[k] / t[3], 0.0, 1.0);
      out[k] = *ma > 0 ? mix(b[k], lip, t[3] * *ma) : b[k];
    }
    return out;
  };
  Canvas plain(picture_);
  plain.pass(
      mouth,
      [&](int x, int y, double u, double v) {
        double ma = 0;
        const auto c = lips_colour(x, y, u, v, &ma);
        const Rgba b = bg(x, y);
        // The mask goes out as alpha, so blend_lips weighs the colour by it once more, and a pixel
        // with mask 0 keeps the canvas.
        return Rgba{mix(b[0], c[0], 0.9), mix(b[1], c[1], 0.9), mix(b[2], c[2], 0.9), ma};
      },
      blend_lips);
  expect_matches(plain, "makeup_lips_colour");

  // Hydrated finish.
  makeup_->set_property("lips/lipstick_render_mode", 1);
  const auto gray = [](const Rgba& c) { return 0.1 * c[0] + 0.6 * c[1] + 0.3 * c[2]; };
  // Constant at ymax up to xth, then a straight fall to ymin at g = 1, without a jump at xth. With
  // the values used below, g = 0.825 lies halfway between 0.65 and 1 and gives 0.80.
  const auto level = [](double g, double ymax, double ymin, double xth) {
    const double k = (ymax - ymin) / (1 - xth);
    return g > xth ? -k * g + ymin + k : ymax;
  };
  // Three joined pieces: a cubic from 0 to (x0, y0), a line to (x1, y1) and a line to (1, 1). With
  // 0.35, 0.35, 0.6, 0.8 a grey of 0.175 gives 0.125 × 0.35 ≈ 0.044, so dark pixels take little of
  // the lip colour.
  const auto weight = [](double g, double x0, double y0, double x1, double y1) {
    if (g > x1) return y1 + (1 - y1) / (1 - x1) * (g - x1);
    if (g > x0) return y0 + (y1 - y0) / (x1 - x0) * (g - x0);
    return std::pow(g / x0, 3) * y0;
  };
  // hydrate(src, lips, a).
  const auto hydrate = [&](const Rgba& b, const std::array<double, 3>& lips, double ma) {
    const double g = gray(b);
    // Where the mask is 0 this is 0.5, the value that leaves d unchanged in both branches of the
    // blend below.
    double c = std::clamp(g * ma + 0.5 * (1 - ma), 0.0, 1.0);
    // Darkening is cut to a tenth: c = 0.2 becomes 0.5 − 0.3 × 0.1 = 0.47, while values above 0.5
    // keep their full effect.
    if (c < 0.5) c = 0.5 - (0.5 - c) * 0.1;
    std::array<double, 3> o{};
    for (int k = 0; k < 3; ++k) {
      const double col = mix(b[k], lips[k], weight(g, 0.35, 0.35, 0.6, 0.8));
      double d = mix(b[k], col, level(g, 0.90, 0.70, 0.65));
      // The branch is chosen by the lip colour d and not by c; both sides meet at d = 0.5, where
      // each gives c.
      d = d < 0.5 ? 2 * d * c : 1 - 2 * (1 - d) * (1 - c);
      o[k] = mix(b[k], d, ma);
    }
    return o;
  };
  // The lips pass that ends in `finish` (camera colour, lips colour, mask).
  const auto lips_frame = [&](const std::function<std::array<double, 3>(
                                  const Rgba&, const std::array<double, 3>&, double)>& finish) {
    Canvas frame(picture_);
    frame.pass(
        mouth,
        [&](int x, int y, double u, double v) {
          double ma = 0;
          const Rgba b = bg(x, y);
          const auto lips = finish(b, lips_colour(x, y, u, v, &ma), ma);
          Rgba o{0, 0, 0, ma};
          for (int k = 0; k < 3; ++k) o[k] = mix(b[k], lips[k], 0.9);
          return o;
        },
        blend_lips);
    return frame;
  };
  expect_matches(lips_frame(hydrate), "makeup_lips_hydrate");

  // Shimmer needs a second-texture mode: without one, mode 3 draws the plain colour.
  makeup_->set_property("lips/lipstick_render_mode", 3);
  expect_matches(plain, "makeup_lips_mode3_without_second");
  // A second-texture mode without its texture samples the empty unit,
  // opaque black: mode 1 lays it over the lips by the mask, dodge and screen
  // with black keep the colour.
  makeup_->set_property("lips/lipstick_render_mode", 0);
  makeup_->set_property("lips/second_blend_mode", 1);
  expect_matches(lips_frame([](const Rgba&, std::array<double, 3> lips, double ma) {
                   for (double& c : lips) c = mix(c, 0.0, ma);
                   return lips;
                 }),
                 "makeup_lips_second_mode_without_texture_1");
  for (int mode = 2; mode <= 3; ++mode) {
    makeup_->set_property("lips/second_blend_mode", mode);
    expect_matches(plain, "makeup_lips_second_mode_without_texture_" + std::to_string(mode));
  }
  // Render mode 3 then hydrates and shimmers with that black: no shine is
  // added, the colour passes through lightness and back.
  const auto to_hsl = [](const std::array<double, 3>& c) {
    // Keeps both divisions defined for a grey, whose chroma is 0. It also makes the way to HSL and
    // back slightly inexact, so the reference cannot skip the round trip.
    const double e = 0.001;
    // The larger of green and blue goes first, and the next line compares it with red, so q[0] is
    // the largest channel. The third and fourth numbers carry the hue's offset. Pure red ends as
    // hue 0, saturation about 0.999 and lightness 0.5.
    const std::array<double, 4> p = c[1] < c[2] ? std::array<double, 4>{c[2], c[1], -1, 2.0 / 3}
                                                : std::array<double, 4>{c[1], c[2], 0, -1.0 / 3};
    const std::array<double, 4> q = c[0] < p[0] ? std::array<double, 4>{p[0], p[1], p[3], c[0]}
                                                : std::array<double, 4>{c[0], p[1], p[2], p[0]};
    const double chroma = q[0] - std::min(q[3], q[1]);
    const double h = std::fabs((q[3] - q[1]) / (6 * chroma + e) + q[2]);
    const double l = q[0] - chroma / 2;
    return std::array<double, 3>{h, chroma / (1 - std::fabs(2 * l - 1) + e), l};
  };
  const auto to_rgb = [](const std::array<double, 3>& hsl) {
    const double x = 6 * hsl[0];
    // Each channel is a clamped ramp over the hue circle of six parts; hue 0 gives (1, 0, 0).
    const double rgb[3] = {std::clamp(std::fabs(x - 3) - 1, 0.0, 1.0),
                           std::clamp(2 - std::fabs(x - 2), 0.0, 1.0),
                           std::clamp(2 - std::fabs(x - 4), 0.0, 1.0)};
    const double chroma = (1 - std::fabs(2 * hsl[2] - 1)) * hsl[1];
    std::array<double, 3> o{};
    for (int k = 0; k < 3; ++k) o[k] = std::clamp((rgb[k] - 0.5) * chroma + hsl[2], 0.0, 1.0);
    return o;
  };
  makeup_->set_property("lips/lipstick_render_mode", 3);
  expect_matches(lips_frame([&](const Rgba& b, const std::array<double, 3>& lips, double ma) {
                   // hydrate() has mixed by the mask already; the shimmer step mixes its result in
                   // by the mask a second time.
                   const auto shone = to_rgb(to_hsl(hydrate(b, lips, ma)));
                   std::array<double, 3> o{};
                   for (int k = 0; k < 3; ++k) o[k] = mix(b[k], shone[k], ma);
                   return o;
                 }),
                 "makeup_lips_shimmer_without_second_texture");
  // The correction is stored and reset by the first blend mode.
  auto* lips = static_cast<ae::LipsMakeUp*>(makeup_->layer(BeautyMakeupFilter::LIPS));
  // 5 is stored as 1: the setting is a switch, not a level.
  makeup_->set_property("lips/lut_correction_enabled", 5);
  makeup_->set_property("lips/lut_correction_color", ae::Vector4(0.2f, 0.3f, 0.4f, 1));
  EXPECT_EQ(lips->int_uniform("lut_correction_enabled"), 1);
  EXPECT_FLOAT_EQ(lips->correction_color().y, 0.3f);
  makeup_->set_property("lips/first_blend_mode", 1);
  EXPECT_EQ(lips->int_uniform("lut_correction_enabled"), 0);
  EXPECT_FLOAT_EQ(lips->correction_color().y, 0.0f);
}

TEST_F(BeautyMakeupFilterTest, TheEyeballIsCutToTheEyeOpening) {
  // Opaque and of one colour, so texel (0, 0) can stand for any sample of the iris when the
  // expected frame is built.
  const Picture iris = flat(64, 40, 120, 220, 255);
  makeup_->set_property("eyeball/texture_path", write_png(iris, "iris.png"));
  makeup_->set_property("eyeball/opacity_scale", 1.0f);
  only("eyeball");
  auto* eyeball = static_cast<ae::EyeBallMakeUp*>(makeup_->layer(BeautyMakeupFilter::EYEBALL));
  // Without the mask the iris pass leaves an opaque frame as it is.
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);

  makeup_->set_property("eyeball/mask_texture_path",
                        write_png(flat(32, 0, 0, 0, 255), "eye_mask.png"));
  const std::vector<float> mesh = ae_reference::store_mesh(0);
  const Canvas expected = eyeball_frame(iris.texel(0, 0));
  ASSERT_GT(eyeball->left_eye_open(), 0.2f);
  expect_matches(expected, "makeup_eyeball_cut", 100);
  // A reflection without its texture samples an empty unit: it adds nothing.
  makeup_->set_property("eyeball/reflect_coef", 0.5f);
  expect_matches(expected, "makeup_eyeball_reflect_without_texture", 100);
  makeup_->set_property("eyeball/reflect_coef", 0.0f);

  // "eyeball/opacity_scale" registered at 0.5 while the layer starts at 1.0.
  float scale = 0;
  makeup_->property_helper()->get_property("eyeball/opacity_scale", scale);
  EXPECT_FLOAT_EQ(scale, 1.0f);  // last set above
  std::vector<float> closed = mesh;
  // Puts vertex 19 onto vertex 15, so the left eye's height becomes 0 while the right eye's
  // vertices are untouched.
  closed[2 * 19] = closed[2 * 15], closed[2 * 19 + 1] = closed[2 * 15 + 1];
  eyeball->update_eye_open_angle(closed);
  EXPECT_FLOAT_EQ(eyeball->left_eye_open(), 0.0f);
  EXPECT_GT(eyeball->right_eye_open(), 0.2f);
  // Reference points that coincide divide by zero: min(1, d / 0) is 1 for
  // an open eye (d / 0 infinite) and for a closed one (0 / 0 no number).
  std::vector<float> flat = closed;
  // The reference pair 109 and 110 serves both eyes, so making it coincide changes the right eye's
  // value as well.
  flat[2 * 110] = flat[2 * 109], flat[2 * 110 + 1] = flat[2 * 109 + 1];
  eyeball->update_eye_open_angle(flat);
  EXPECT_FLOAT_EQ(eyeball->left_eye_open(), 1.0f);
  EXPECT_FLOAT_EQ(eyeball->right_eye_open(), 1.0f);
}

TEST_F(BeautyMakeupFilterTest, TheEyeballDrawsWithoutAnIrisTexture) {
  makeup_->set_property("eyeball/opacity_scale", 1.0f);
  only("eyeball");
  makeup_->set_property("eyeball/mask_texture_path",
                        write_png(flat(32, 0, 0, 0, 255), "eye_mask.png"));
  // The iris unit is left empty and samples as opaque black.
  expect_matches(eyeball_frame({0, 0, 0, 1}), "makeup_eyeball_without_iris", 100);
}

TEST_F(BeautyMakeupFilterTest, NothingIsDrawnWithoutFaceDataOrLayers) {
  makeup_->set_property("cover/texture_path", write_png(material(64, 200, 10, 10), "cover.png"));
  // The cover draws without only(), so it is on by default; the checks for an unchanged frame
  // below would mean nothing if it had not drawn here.
  EXPECT_GT(ae_reference::compare(draw(), picture_, 2).over_tolerance, 500);
  // "all_makeups/is_enable" 0 stops everything though each layer's property still reads 1.
  makeup_->set_property("all_makeups/is_enable", 0);
  int enabled = 0;
  makeup_->property_helper()->get_property("cover/is_enable", enabled);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  // The property reads 1 already, yet setting it to 1 must reach the layer again, since the common
  // switch had turned the layer off.
  makeup_->set_property("cover/is_enable", 1);
  EXPECT_GT(ae_reference::compare(draw(), picture_, 2).over_tolerance, 500);
  // Face node 1 with one face tracked.
  makeup_->set_property("beauty_makeup_filter/face_node_index", 1);
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  makeup_->set_property("beauty_makeup_filter/face_node_index", 0);
  // No face data at all.
  ae_reference::clear_store();
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  // Culling and blending come back as they were.
  ae_reference::feed_store({ae_reference::face_landmarks(box_)}, kWidth, kHeight);
  // Blending off and culling on, neither of which is the usual state in these tests, so a filter
  // that set fixed values at its end instead of the caller's would be caught.
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  draw();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  // The context's state is put back for whatever runs after this test.
  glDisable(GL_CULL_FACE);
}

TEST_F(BeautyMakeupFilterTest, PropertiesReachTheLayers) {
  ae::BaseMakeUp* cover = makeup_->layer(BeautyMakeupFilter::COVER);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The opacity is kept in 0 to 10, and a NaN is stored as 0 rather than passed on to the shader.
  for (const auto [set, stored] : {std::pair{25.0f, 10.0f}, std::pair{-1.0f, 0.0f},
                                   std::pair{nan, 0.0f}, std::pair{0.4f, 0.4f}}) {
    makeup_->set_property("cover/opacity", set);
    EXPECT_FLOAT_EQ(cover->opacity(), stored);
  }
  // Registered defaults differ from the layers' own state until set.
  int play_state = -1;
  makeup_->property_helper()->get_property("eyeshadow/play_state", play_state);
  EXPECT_EQ(play_state, 0);
  EXPECT_EQ(makeup_->layer(BeautyMakeupFilter::EYESHADOW)->play_state(), 3);
  EXPECT_EQ(makeup_->layer(BeautyMakeupFilter::EYESHADOW)->frame_interval(), 60);
  makeup_->set_property("beauty_makeup_filter/debug_draw_mode", 3);
  EXPECT_TRUE(makeup_->has_debug_drawer());
  makeup_->set_property("beauty_makeup_filter/debug_draw_mode", -2);
  // A negative mode does not switch the drawer off; only the 0 set further down is seen to do
  // that.
  EXPECT_TRUE(makeup_->has_debug_drawer());
  // The wireframes go over the frame after the layers.
  const Picture wired = draw();
  int green = 0;
  for (size_t i = 0; i < wired.rgba.size(); i += 4) {
    // Counts pixels of pure green, the colour of the wireframes. No layer has a material in this
    // test, so the lines are all that is drawn.
    green += wired.rgba[i] == 0 && wired.rgba[i + 1] == 255 && wired.rgba[i + 2] == 0;
  }
  EXPECT_GT(green, 1000);
  makeup_->set_property("beauty_makeup_filter/debug_draw_mode", 0);
  EXPECT_FALSE(makeup_->has_debug_drawer());
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  // Here the base is a folder and a slash is put in; the cheeks' version below takes a file-name
  // prefix and appends the five digits directly.
  EXPECT_EQ(BeautyMakeupFilter::sequence_paths("/x", 3),
            (std::vector<std::string>{"/x/00000.png", "/x/00001.png", "/x/00002.png"}));
  EXPECT_EQ(BeautyMakeupFilter::cheeks_sequence_paths("/x/f", 2),
            (std::vector<std::string>{"/x/f00000.png", "/x/f00001.png"}));
  // Created by its class name.
  ae::Filter* by_name = ae::Filter::create("BeautyMakeupFilter");
  ASSERT_NE(by_name, nullptr);
  by_name->release();
}

TEST_F(BeautyMakeupFilterTest, AnimationsPlayTheirCountAndReportTheEnd) {
  for (int i = 0; i < 3; ++i)
    write_png(flat(16, 80 * i, 0, 0, 255), "seq/" + ae::str_format("%.5d.png", i));
  // Frame 1 is missing from the second folder: it is skipped.
  write_png(flat(16, 1, 0, 0, 255), "gap/00000.png");
  write_png(flat(16, 2, 0, 0, 255), "gap/00002.png");
  ae::BaseMakeUp* shadow = makeup_->layer(BeautyMakeupFilter::EYESHADOW);
  // The count has to be set before the path, because setting the path loads that many frames at
  // once. Of the three asked for here, only two files exist.
  makeup_->set_property("eyeshadow/sequence_count", 3);
  makeup_->set_property("eyeshadow/sequence_texture_path", folder() + "/gap");
  EXPECT_EQ(shadow->animation_frames().size(), 2u);
  // A new path replaces the frames loaded before it, so the size is 3 and not 5.
  makeup_->set_property("eyeshadow/sequence_texture_path", folder() + "/seq");
  ASSERT_EQ(shadow->animation_frames().size(), 3u);

  int messages = 0;
  const int handler =
      ae::ArBridge::get_instance()->register_msg_handler(1902, [&](int, int, const ae::MapData& m) {
        messages += m.get_string("action_id") == "makeup_filter_play_suc";
      });
  makeup_->set_property("eyeshadow/animation_interval", -1);  // never advances
  EXPECT_EQ(shadow->get_animate_tex(), shadow->animation_frames()[0]);
  EXPECT_EQ(shadow->get_animate_tex(), shadow->animation_frames()[0]);
  makeup_->set_property("eyeshadow/animation_interval", 0);
  makeup_->set_property("eyeshadow/animation_times", 2);
  std::vector<TextureObject*> shown;
  // The bound of 200 calls keeps a layer that never reaches HOLD from hanging the test.
  for (int i = 0; i < 200 && shadow->play_state() != ae::BaseMakeUp::HOLD; ++i) {
    const std::clock_t start = std::clock();
    // Spins until std::clock moves, so that successive calls see different times. It counts
    // processor time, so sleeping would not do.
    while (std::clock() == start) {
    }
    shown.push_back(shadow->get_animate_tex());
  }
  EXPECT_EQ(shadow->play_state(), ae::BaseMakeUp::HOLD);
  // After two rounds the animation rests on its last frame and does not go back to the first; the
  // end is reported once, not once per round.
  EXPECT_EQ(shown.back(), shadow->animation_frames()[2]);
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(shadow->get_animate_tex(), shadow->animation_frames()[2]);
  // State 1 starts again from the first frame, even out of HOLD.
  makeup_->set_property("eyeshadow/play_state", 1);
  EXPECT_EQ(shadow->get_animate_tex(), shadow->animation_frames()[0]);
  EXPECT_EQ(shadow->play_state(), ae::BaseMakeUp::PLAYING);
  // A static picture drops the frames.
  makeup_->set_property("eyeshadow/texture_path", write_png(flat(16, 9, 9, 9, 255), "still.png"));
  EXPECT_TRUE(shadow->animation_frames().empty());
  ae::ArBridge::get_instance()->remove_msg_handler(handler);

  // Cheeks: frames are appended until the count is set again.
  auto* cheeks = static_cast<ae::CheeksMakeUp*>(makeup_->layer(BeautyMakeupFilter::CHEEKS));
  write_png(flat(16, 1, 1, 1, 255), "f00000.png");
  write_png(flat(16, 2, 2, 2, 255), "f00001.png");
  makeup_->set_property("cheeks/sequence_count", 2);
  makeup_->set_property("cheeks/sequence_texture_path", folder() + "/f");
  EXPECT_EQ(cheeks->sequence().size(), 2u);
  makeup_->set_property("cheeks/sequence_texture_path", folder() + "/f");
  EXPECT_EQ(cheeks->sequence().size(), 4u);
  makeup_->set_property("cheeks/sequence_interval_ms", 0);
  EXPECT_EQ(cheeks->seq_interval(), 0);
  makeup_->set_property("cheeks/sequence_interval_ms", 40);
  // A negative interval is ignored and the 40 set before it stays, whereas 0 was accepted above.
  makeup_->set_property("cheeks/sequence_interval_ms", -3);
  EXPECT_EQ(cheeks->seq_interval(), 40);
  // Setting the count empties the list although the number is the same as before; without this
  // step each path would go on adding frames.
  makeup_->set_property("cheeks/sequence_count", 2);
  EXPECT_TRUE(cheeks->sequence().empty());
}

}  // namespace

namespace {

TEST_F(BeautyMakeupFilterTest, EyebrowsAndCheekSequences) {
  // The shrink pulls each brow's two edges towards each other.
  std::vector<float> v(992, 0.0f);
  v[2 * 85 + 1] = 1.0f;  // row A, i = 0, against vertex 26 at 0
  v[2 * 40 + 1] = 0.5f;  // row C, i = 1, against vertex 46 at 0
  ae::EyebrowMakeUp::shrinkEyeBrowHeight(v);
  // The first pair is 1 apart and each side moves by 0.175, so the edges end at 0.825 and 0.175.
  EXPECT_NEAR(v[2 * 85 + 1], 1.0f - 1.0f * 0.175f, 1e-6);
  EXPECT_NEAR(v[2 * 26 + 1], 0.175f, 1e-6);
  // The second pair does not move evenly: vertex 40 goes from 0.5 down by 0.55 × 0.0875 to about
  // 0.452, and vertex 46 rises by 1.25 × 0.0875 to about 0.109.
  EXPECT_NEAR(v[2 * 40 + 1], 0.5f - 0.55f * 0.0875f, 1e-6);
  EXPECT_NEAR(v[2 * 46 + 1], 1.25f * 0.0875f, 1e-6);

  // The brow starts in blend mode 1: the material multiplied into the camera colour.
  const Picture brow = material(128, 60, 40, 30);
  makeup_->set_property("eyebrow/texture_path", write_png(brow, "brow.png"));
  makeup_->set_property("eyebrow/opacity", 0.9f);
  only("eyebrow");
  const auto mesh =
      coverage(&ae::LandMark::get_eyebrow_only_indices_texcood, ae_reference::store_mesh(0));
  Canvas expected(picture_);
  expected.pass(
      mesh,
      [&](int x, int y, double u, double v) {
        const Rgba b = bg(x, y), m = brow.sample(u, 1 - v);
        // Opacity is applied to the alpha alone; the colour is not premultiplied, as this layer is
        // blended by source alpha.
        return Rgba{b[0] * m[0], b[1] * m[1], b[2] * m[2], m[3] * 0.9};
      },
      blend_src_alpha);
  expect_matches(expected, "makeup_eyebrow", 100);
  // Shrinking without a mask samples the empty unit, whose red is 0: no
  // shift, and the brow's alpha is 0.
  makeup_->set_property("eyebrow/first_shrink_mode", 1);
  EXPECT_EQ(ae_reference::compare(draw(), picture_, 0).max_level, 0);
  // In blend mode 0 the brow still draws: the camera background, unshifted.
  const Picture camera = flat(1, 30, 200, 90, 255);
  std::vector<unsigned char> filled;
  for (int i = 0; i < kWidth * kHeight; ++i) filled.insert(filled.end(), {30, 200, 90, 255});
  // The camera gets a colour of its own here. If it still equalled the canvas, a brow drawn as
  // unshifted background could not be told from no brow at all.
  camera_texture_->upload_pixels(filled.data());
  makeup_->set_property("eyebrow/first_blend_mode", 0);
  Canvas unshifted(picture_);
  unshifted.pass(
      mesh, [&](int, int, double, double) { return camera.texel(0, 0); }, blend_src_alpha);
  expect_matches(unshifted, "makeup_eyebrow_shrink_without_mask", 100);
  // draw() refills only the canvas, so the camera's pixels have to be put back by hand.
  camera_texture_->upload_pixels(picture_.rgba.data());
  makeup_->set_property("eyebrow/first_blend_mode", 1);
  makeup_->set_property("eyebrow/mask_texture_path",
                        write_png(flat(16, 255, 0, 0, 255), "brow_mask.png"));
  EXPECT_GT(ae_reference::compare(draw(), picture_, 2).over_tolerance, 100);

  // Cheeks: a sequence without background flashes alone; the background joins without a reload.
  auto* cheeks = static_cast<ae::CheeksMakeUp*>(makeup_->layer(BeautyMakeupFilter::CHEEKS));
  write_png(flat(16, 250, 30, 30, 200), "c00000.png");
  makeup_->set_property("cheeks/sequence_count", 1);
  makeup_->set_property("cheeks/sequence_texture_path", folder() + "/c");
  only("cheeks");
  const Picture with_sequence = draw();
  EXPECT_EQ(cheeks->makeup_type(), ae::CheeksMakeUp::FLASHING_WITHOUT_BG);
  EXPECT_GT(ae_reference::compare(with_sequence, picture_, 2).over_tolerance, 500);
  // The background alone is set, without a new path or count, so the sequence must still hold one
  // frame after the draw.
  makeup_->set_property("cheeks/sequence_background_texture_path",
                        write_png(flat(16, 255, 255, 255, 128), "cheeks_bg.png"));
  draw();
  EXPECT_EQ(cheeks->makeup_type(), ae::CheeksMakeUp::FLASHING_WITH_BG);
  EXPECT_EQ(cheeks->sequence().size(), 1u);
}

}  // namespace

namespace {

TEST_F(BeautyMakeupFilterTest, ScriptWrittenPicturesAndSequencesAreDrawn) {
  // The script's material is the reference's, byte for byte and row for row.
  const Picture cover = ae_reference::fixture_picture("makeup_material.png");
  ASSERT_EQ(cover.width, 128);
  ASSERT_EQ(cover.height, 128);
  EXPECT_EQ(ae_reference::compare(cover, material(128, 90, 60, 200), 0).max_level, 0);
  // Uses the file itself and not a copy written by the test, so the layer's own decoding and row
  // order are covered too.
  makeup_->set_property("cover/texture_path", ae_reference::fixture_path("makeup_material.png"));
  only("cover");
  const auto face = coverage(&ae::LandMark::get_face_indices_texcood, ae_reference::store_mesh(0));
  Canvas expected(picture_);
  expected.pass(
      face, [&](int, int, double u, double v) { return cover.sample(u, 1 - v); }, blend_src_alpha);
  expect_matches(expected, "makeup_cover_fixture");

  // A sequence of three files asked for as four: the missing one is skipped,
  // and each frame shows its own file's colour, in the files' order.
  ae::BaseMakeUp* liner = makeup_->layer(BeautyMakeupFilter::EYELINER);
  makeup_->set_property("eyeliner/sequence_count", 4);
  makeup_->set_property("eyeliner/sequence_texture_path",
                        ae_reference::fixture_path("makeup_sequence"));
  ASSERT_EQ(liner->animation_frames().size(), 3u);
  makeup_->set_property("eyeliner/first_blend_mode", 5);  // normal: an opaque frame replaces
  makeup_->set_property("eyeliner/animation_interval", 0);
  only("eyeliner");
  const auto eyes =
      coverage(&ae::LandMark::get_eye_eyebrow_indices_texcood, ae_reference::store_mesh(0));
  const int colours[3][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Restarts for each k, so the wait below counts from frame 0 whatever the previous round ended
    // on.
    makeup_->set_property("eyeliner/play_state", 1);
    TextureObject* shown = liner->get_animate_tex();
    // Frames advance with the processor clock, so the loop polls until frame k is shown and gives
    // up after 200 steps.
    for (int i = 0; i < 200 && shown != liner->animation_frames()[k]; ++i) {
      const std::clock_t start = std::clock();
      while (std::clock() == start) {
      }
      shown = liner->get_animate_tex();
    }
    ASSERT_EQ(shown, liner->animation_frames()[k]);
    // The draw would otherwise ask the layer for a frame itself and could move on to the next one.
    makeup_->set_property("eyeliner/play_state", 2);  // hold it for the frame
    const Picture drawn = draw();
    int inside = 0, wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = eyes.at(x, y);
        // Pixels outside the mesh show the canvas, and band pixels may or may not be covered, so
        // neither can be held to the frame's colour.
        if (eyes.triangle[i] < 0 || eyes.band[i]) continue;
        ++inside;
        const unsigned char* px = drawn.at(x, y);
        for (int c = 0; c < 3; ++c) wrong += std::abs(px[c] - colours[k][c]) > 2;
      }
    }
    // With no pixel examined the count of wrong ones would be 0 as well.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(wrong, 0);
  }

  // The cheeks' sequence by file-name prefix: its first frame flashes alone.
  auto* cheeks = static_cast<ae::CheeksMakeUp*>(makeup_->layer(BeautyMakeupFilter::CHEEKS));
  makeup_->set_property("cheeks/sequence_count", 2);
  // Far longer than the test runs, so the frame drawn is surely the first of the two.
  makeup_->set_property("cheeks/sequence_interval_ms", 1000000);
  makeup_->set_property("cheeks/sequence_texture_path", ae_reference::fixture_path("cheeks_flash"));
  ASSERT_EQ(cheeks->sequence().size(), 2u);
  only("cheeks");
  const Picture first = ae_reference::fixture_picture("cheeks_flash00000.png");
  ASSERT_EQ(first.width, 16);
  Canvas flash(picture_);
  flash.pass(
      face,
      [&](int, int, double u, double v) {
        const Rgba s = first.sample(u, 1 - v);
        // The flash lies over the camera in its own colour, premultiplied; unlike the still cheeks
        // material it is not multiplied by the background.
        return Rgba{s[0] * s[3], s[1] * s[3], s[2] * s[3], s[3]};
      },
      blend_premultiplied);
  expect_matches(flash, "makeup_cheeks_flash_fixture");
  EXPECT_EQ(cheeks->makeup_type(), ae::CheeksMakeUp::FLASHING_WITHOUT_BG);
}

// The lips layer's lookup: a 64 × 64 image of 4 × 4 cells of 16 levels, the
// cells' rows counted from the image's last row.
Rgba lips_lookup(const Picture& table, const Rgba& c) {
  // Blue chooses the cell. For 0.5 it is 7.5, so cell 7 (row 1, column 3) and cell 8 (row 2,
  // column 0) are each sampled and mixed half and half.
  const double b = c[2] * 15;
  const auto at = [&](double level) {
    const double y = std::clamp(std::floor(level * 0.25), 0.0, 4.0);
    const double x = std::clamp(level - 4 * y, 0.0, 4.0);
    // A cell is a quarter of the image. 0.0078125 is half a texel of 64 and 0.234375 is 15 texels,
    // so red 0 and 1 fall on the centres of the cell's first and last texel and no sample bleeds
    // into the next cell.
    return table.sample(x * 0.25 + 0.0078125 + 0.234375 * c[0],
                        1 - (y * 0.25 + 0.0078125 + 0.234375 * c[1]));
  };
  // At a whole level floor and ceil give the same cell and the weight is 0, so blue = 1 stays in
  // cell 15.
  const Rgba t1 = at(std::floor(b)), t2 = at(std::ceil(b));
  Rgba o;
  for (int k = 0; k < 4; ++k) o[k] = mix(t1[k], t2[k], b - std::floor(b));
  return o;
}

TEST_F(BeautyMakeupFilterTest, AScriptWrittenLipsMaskAndLookupImageColourTheLips) {
  const Picture mask = ae_reference::fixture_picture("lips_mask.png");
  const Picture table = ae_reference::fixture_picture("lips_lut.png");
  ASSERT_EQ(mask.width, 128);
  ASSERT_EQ(table.width, 64);
  ASSERT_EQ(table.height, 64);
  // Written as the layer reads them: green is the lips, red unread; the
  // table maps (r, g, b) to (b, 15 - r, g) in its 16 levels.
  int wrong = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const unsigned char* m = mask.at(x, y);
      wrong += m[0] != 255 || m[1] != (x < 100 ? 2 * x : 0) || m[3] != 255;
    }
  }
  for (int k = 0; k < 16; ++k) {
    for (int g = 0; g < 16; ++g) {
      for (int r = 0; r < 16; ++r) {
        // For k = 5, g = 3 and r = 2 this is column 16 + 2 = 18 and row 63 − 19 = 44, whose levels
        // 5, 13 and 3 make the bytes 85, 221 and 51.
        const unsigned char* px = table.at(k % 4 * 16 + r, 63 - (k / 4 * 16 + g));
        const int levels[3] = {k, 15 - r, g};
        for (int c = 0; c < 3; ++c) wrong += std::abs(px[c] - levels[c] * 17) > 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  makeup_->set_property("lips/texture_path", ae_reference::fixture_path("lips_lut.png"));
  makeup_->set_property("lips/mask_texture_path", ae_reference::fixture_path("lips_mask.png"));
  // This mode turns texture_path into a lookup image, where mode 2 in the test above read the same
  // property as a colour picture.
  makeup_->set_property("lips/first_blend_mode", 1);  // the colour from the lookup image
  makeup_->set_property("lips/opacity", 0.8f);
  only("lips");
  const auto mouth =
      coverage(&ae::LandMark::get_mouth_indices_texcood, ae_reference::store_mesh(0));
  Canvas expected(picture_);
  expected.pass(
      mouth,
      [&](int x, int y, double u, double v) {
        const Rgba b = bg(x, y), lips = lips_lookup(table, b);
        const double ma = mask.sample(u, 1 - v)[1];
        Rgba o{0, 0, 0, ma};
        // The mask weighs the lookup colour here and the opacity of 0.8 follows; the blend then
        // applies the mask again through the alpha.
        for (int k = 0; k < 3; ++k) o[k] = mix(b[k], mix(b[k], lips[k], ma), 0.8);
        return o;
      },
      blend_lips);
  expect_matches(expected, "makeup_lips_lookup_fixture", 100);
}

}  // namespace
