/*
 * Draws a synthetic face through the skin filter on the GPU and compares the result with the
 * picture computed on the CPU. The fixture owns the filter, its capture, the landmark store's
 * contents and the temporary PNG files. A test makes a filter of some kind, sets properties by
 * name, draws, and then builds the reference from the same values. Drawing has to come before the
 * reference settings, because it records the size of the small copy that the reference repeats.
 * Other tests check how the stages are wired and which property values are kept, scaled or
 * refused.
 */
#include "areffect/filters/skin_filter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/face_cover_filter.h"
#include "areffect/filters/gaussian_blur_filter.h"
#include "areffect/filters/guided_filter.h"
#include "areffect/filters/mean_blur_filter.h"
#include "areffect/filters/tests/reference/face_fixture.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/lut_reference.h"
#include "areffect/filters/tests/reference/mesh_reference.h"
#include "areffect/filters/tests/reference/skin_reference.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"
#include "platform/gl/gpu_strings.h"

namespace {

using ae::SkinFilter;
using ae::TextureObject;
using ae_reference::Picture;
namespace gl = velacord::platform::gl;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The mask's channels: red (smoothing) rising across the face, green
// (whitening) over the upper half, blue (override) in a middle stripe.
Picture mask_picture() {
  Picture p = ae_reference::blank_picture(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * 256 + x) * 4)];
      // Red equals the column, so with the default of 0.5 the mask takes over from column 128 on,
      // and the default holds to the left of it.
      o[0] = static_cast<unsigned char>(x);
      // 200 is 0.78 and beats a default of 0.5, while 40 is 0.16 and loses to it, so both branches
      // of the whitening mask are drawn.
      o[1] = y < 110 ? 200 : 40;
      // 51 is 0.2, an override to a smoothing of 0.8. It acts only where red also beats the
      // default: columns 128 to 149 at 0.5, the whole stripe at 0.3.
      o[2] = (x > 100 && x < 150) ? 51 : 0;
      o[3] = 255;
    }
  }
  return p;
}

// A brightening gray curve (256 × 1) and a skin table (4 × 4 tiles of 16)
// that warms what it maps.
Picture gray_curve() {
  Picture p = ae_reference::blank_picture(256, 1);
  for (int x = 0; x < 256; ++x) {
    // A square root keeps both ends and lifts the middle: 64 becomes 128.
    const auto v = static_cast<unsigned char>(std::lround(255 * std::sqrt(x / 255.0)));
    unsigned char* o = &p.rgba[static_cast<size_t>(x * 4)];
    o[0] = o[1] = o[2] = v;
    o[3] = 255;
  }
  return p;
}

Picture skin_table() {
  Picture p = ae_reference::blank_picture(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The tile number is the blue level, 0 to 15 along the rows; times 17 it spans 0 to 255.
      const int b = (y / 16) * 4 + x / 16;
      unsigned char* o = &p.rgba[static_cast<size_t>((y * 64 + x) * 4)];
      // The 12 added levels would take the last column to 267, hence the cap.
      o[0] = static_cast<unsigned char>(std::min(255, (x % 16) * 17 + 12));
      o[1] = static_cast<unsigned char>((y % 16) * 17);
      o[2] = static_cast<unsigned char>(b * 17);
      o[3] = 255;
    }
  }
  return p;
}

// A table that lifts blue and lowers red by a few levels.
Picture lookup_table() {
  return ae_reference::make_lut_table(512, [](int r, int g, int b) {
    // Levels run from 0 to 63 here, so both shifted channels are held inside that range.
    return std::array<int, 3>{std::max(0, r - 4), g, std::min(63, b + 5)};
  });
}

struct Gpu {
  const char* vendor;
  const char* renderer;
};

// Holds one filter and one capture at a time. The engine configuration, the landmark store and the
// GPU strings are shared by the whole process, so the teardown puts them back for the next test.
class SkinFilterTest : public GLTest {
 protected:
  void SetUp() override {
    // The base class goes first: the texture made below needs its GL context.
    GLTest::SetUp();
    picture_ = ae_reference::face_picture(kWidth, kHeight, box_);
    // The landmarks come from the same box as the picture, so the mesh lies on the drawn face.
    ae_reference::feed_store({ae_reference::face_landmarks(box_)}, kWidth, kHeight);
    frame_ = ae_reference::texture_of(picture_);
    mask_ = mask_picture();
    mask_path_ = write_png(mask_, "mask");
  }
  void TearDown() override {
    // Filter, capture and frame give up their GL objects before the base class ends the context.
    drop();
    frame_->release(true);
    for (const std::string& path : files_) std::remove(path.c_str());
    ae_reference::clear_store();
    gl::clear_gpu_strings_override();
    configure(2, 0);
    GLTest::TearDown();
  }
  // Has to run before the filter is created, as make() does, for the configured kind to apply to
  // it.
  static void configure(int skin_type, int whiten_type) {
    ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_SKIN_TYPE, skin_type);
    ae::AREngineConfigs::get_instance()->set_config(ae::CONFIG_WHITEN_TYPE, whiten_type);
  }
  std::string write_png(const Picture& p, const std::string& name) {
    // The process number keeps test runs in parallel from overwriting each other's files. Writing
    // the same name twice in one test replaces the file and lists it twice; the second removal
    // then finds nothing, which is harmless.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("skin_" + std::to_string(::getpid()) + "_" + name + ".png"))
                                 .string();
    stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4);
    files_.push_back(path);
    return path;
  }
  // Ends the filter under test and its capture.
  void drop() {
    if (skin_ != nullptr) {
      // The capture is detached first, so the filter holds no target that is about to be released.
      skin_->remove_all_targets();
      skin_->release();
      skin_ = nullptr;
    }
    if (capture_ != nullptr) capture_->release();
    capture_ = nullptr;
  }
  // The returned filter belongs to the fixture: the next make(), drop() or the teardown releases
  // it, and an older pointer must not be used after that. Null means creation failed, so callers
  // assert on it before drawing.
  SkinFilter* make(int skin_type, int whiten_type = 0) {
    drop();
    configure(skin_type, whiten_type);
    skin_ = SkinFilter::create();
    capture_ = new ae_test::Capture();
    if (skin_ != nullptr) skin_->add_target(capture_);
    return skin_;
  }
  // Frames of the picture through the filter; the last as drawn. The size of
  // the downscaled copy the last frame used goes to `small`.
  Picture draw(int frames = 2) {
    ae::Source camera;
    camera.add_target(skin_);
    for (int i = 0; i < frames; ++i) {
      // Read before the frame is pushed, so that a scale changed while drawing counts from the
      // next frame on. After the loop the sizes are those the last frame was drawn with.
      const float scale = skin_->downscale_stage()->scale_x();
      small_w_ = static_cast<int>(std::lround(kWidth * static_cast<double>(scale)));
      small_h_ = static_cast<int>(std::lround(kHeight * static_cast<double>(scale)));
      camera.set_texture_object(frame_, ae::NO_ROTATION);
      // The time goes on rising across calls, so no two frames of a test share a timestamp.
      camera.update_targets(++time_);
      camera.release_texture_object(true);
    }
    // The source is local while the filter lives on, so the link has to be cut before it goes out
    // of scope.
    camera.remove_all_targets();
    return ae_reference::captured(*capture_);
  }
  // Call after draw(), which fills in the size of the small copy; everything else stays at its
  // default for the test to overwrite.
  ae_reference::SkinSettings settings(int skin_type) const {
    ae_reference::SkinSettings s;
    s.skin_type = skin_type;
    s.small_width = small_w_, s.small_height = small_h_;
    return s;
  }
  // Reads the landmark store as it is now, so it must be called before a test clears the store.
  ae_reference::MeshCoverage mesh() const {
    std::vector<int> indices;
    std::vector<float> uv;
    ae::LandMark::get_instance()->get_skin_smooth_indices_texcood(indices, uv);
    return ae_reference::rasterise(ae_reference::store_mesh(0), uv, indices, kWidth, kHeight, 1.5);
  }
  // Compares away from the frame's edge and, with a face mask, from the
  // mesh's triangle edges.
  void expect_like(const Picture& drawn, const Picture& reference, const std::string& name,
                   const ae_reference::MeshCoverage* coverage = nullptr) {
    ae_reference::save_pictures(name, picture_, drawn, reference);
    ASSERT_EQ(drawn.width, kWidth) << name;
    ASSERT_EQ(drawn.height, kHeight) << name;
    std::vector<bool> keep(static_cast<size_t>(kWidth * kHeight), true);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = static_cast<size_t>(y * kWidth + x);
        const bool edge = x < 3 || y < 3 || x >= kWidth - 3 || y >= kHeight - 3;
        keep[i] = !edge && (coverage == nullptr || !coverage->band[i]);
      }
    }
    const auto d = ae_reference::compare_where(drawn, reference, 2, keep);
    EXPECT_EQ(d.over_tolerance, 0) << name << ": worst " << d.max_level;
  }
  // Pixels where the two differ by more than two levels.
  static int changed(const Picture& a, const Picture& b) {
    return ae_reference::compare(a, b, 2).over_tolerance;
  }

  ae_reference::FaceBox box_;
  Picture picture_, mask_;
  std::string mask_path_;
  std::vector<std::string> files_;
  TextureObject* frame_ = nullptr;
  SkinFilter* skin_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  int small_w_ = 0, small_h_ = 0;
  int64_t time_ = 0;
};

// `configured` is what the engine is asked for and `expected` the kind the filter must report,
// which differ when the GPU strings force another one. Without a `gpu` the machine's own strings
// are used.
struct KindCase {
  const char* name;
  int configured;
  std::optional<Gpu> gpu;
  int expected;
  float smooth, whiten, sharpness;
  bool face_mask;
};

const std::vector<KindCase>& kind_cases() {
  static const std::vector<KindCase> cases = {
      {"skin_guided_fine", 0, std::nullopt, 0, 0.9f, 0.4f, 0.0f, false},
      {"skin_guided", 1, std::nullopt, 1, 1.0f, 0.6f, 0.0f, false},
      {"skin_guided_mali", 1, Gpu{"ARM", "Mali-450 MP"}, 1, 0.7f, 0.0f, 0.0f, false},
      {"skin_highpass", 2, std::nullopt, 2, 1.0f, 0.5f, 0.6f, true},
      {"skin_highpass_no_mask", 2, std::nullopt, 2, 0.8f, 0.3f, 0.3f, false},
      {"skin_highpass_mean", 3, std::nullopt, 3, 1.0f, 0.7f, 0.4f, true},
      // This GPU takes the Gaussian high-pass kind whatever is configured.
      {"skin_adreno330_from_0", 0, Gpu{"Qualcomm", "Adreno (TM) 330"}, 2, 1.0f, 0.5f, 0.5f, true},
      {"skin_adreno330_from_1", 1, Gpu{"Qualcomm", "Adreno (TM) 330"}, 2, 0.6f, 0.0f, 0.2f, false},
      {"skin_adreno306", 1, Gpu{"Qualcomm", "Adreno (TM) 306"}, 1, 0.8f, 0.2f, 0.0f, false},
  };
  return cases;
}

// Runs each case through a fresh filter, checks that its stages are of the right classes, and then
// compares the drawing with the reference.
TEST_F(SkinFilterTest, EveryKindMatchesItsReference) {
  for (const KindCase& c : kind_cases()) {
    SCOPED_TRACE(c.name);
    if (c.gpu) {
      gl::set_gpu_strings_override({c.gpu->vendor, c.gpu->renderer});
    } else {
      // Without this the strings of the case before would still be in force.
      gl::clear_gpu_strings_override();
    }
    // The strings are set by now, because the kind is already settled when the new filter is asked
    // for it on the next line.
    ASSERT_NE(make(c.configured), nullptr);
    EXPECT_EQ(skin_->skin_type(), c.expected);
    const bool highpass = c.expected >= 2;
    EXPECT_EQ(dynamic_cast<ae::GuidedFilter*>(skin_->main_blur_stage()) != nullptr, !highpass);
    EXPECT_EQ(dynamic_cast<ae::GaussianBlurFilter*>(skin_->main_blur_stage()) != nullptr,
              c.expected == 2);
    EXPECT_EQ(dynamic_cast<ae::MeanBlurFilter*>(skin_->main_blur_stage()) != nullptr,
              c.expected == 3);
    // The guided kinds end in the face cover stage; the high-pass kinds end elsewhere.
    EXPECT_EQ(skin_->terminal_filter() == static_cast<ae::Filter*>(skin_->face_cover_stage()),
              !highpass);
    ASSERT_TRUE(skin_->set_property("intensity_smooth", c.smooth));
    ASSERT_TRUE(skin_->set_property("intensity_white", c.whiten));
    ASSERT_TRUE(skin_->set_property("intensity_sharpness", c.sharpness));
    if (c.face_mask) ASSERT_TRUE(skin_->set_property("face_mask_path", mask_path_));
    const Picture drawn = draw();
    // The copy stays near 120 pixels wide (180 for the fine guided kind).
    EXPECT_EQ(small_w_, c.expected == 0 ? 180 : 120);

    auto s = settings(c.expected);
    // The high-pass kinds scale the smoothing by 0.7 before the merge, so 1.0 arrives as 0.7, and
    // the reference expects the scaled value.
    s.smooth = highpass ? c.smooth * 0.7 : c.smooth;
    s.whiten = c.whiten, s.sharpness = c.sharpness;
    const auto coverage = mesh();
    // Declared outside the branch because the settings keep a pointer to it until the reference
    // has been computed.
    Picture face_mask;
    if (c.face_mask) {
      face_mask = ae_reference::face_mask_reference(mask_, coverage);
      s.face_mask = &face_mask;
    }
    expect_like(drawn, ae_reference::skin_reference(picture_, s), c.name,
                c.face_mask ? &coverage : nullptr);
    // About 2% of the 921,600 pixels. It rules out a match in which filter and reference both left
    // the frame alone.
    EXPECT_GT(changed(drawn, picture_), 20000) << "the frame was not retouched";
    // Opaque throughout, the sharpened edges too.
    int translucent = 0;
    // Starts at the first alpha byte and steps from pixel to pixel.
    for (size_t i = 3; i < drawn.rgba.size(); i += 4) translucent += drawn.rgba[i] != 255;
    EXPECT_EQ(translucent, 0);
    drop();
  }
}

// With no property set, each kind must return the frame within two levels, even though the guided
// merge already reports a smoothing of 0.7.
TEST_F(SkinFilterTest, TheDefaultsPassTheFrameThrough) {
  for (int type : {0, 1, 2, 3}) {
    SCOPED_TRACE(type);
    ASSERT_NE(make(type), nullptr);
    EXPECT_FLOAT_EQ(skin_->merge_stage()->smooth_skin(), type >= 2 ? 0.0f : 0.7f);
    EXPECT_FLOAT_EQ(skin_->merge_stage()->sharpness(), 0.0f);
    const Picture drawn = draw();
    EXPECT_EQ(changed(drawn, picture_), 0);
    drop();
  }
}

// Draws the same filter with and without landmarks: the mask must matter on the face and nowhere
// else.
TEST_F(SkinFilterTest, TheFaceMaskFollowsTheFacesOfTheStore) {
  ASSERT_NE(make(2), nullptr);
  skin_->set_property("intensity_smooth", 1.0f);
  skin_->set_property("intensity_white", 0.6f);
  skin_->set_property("face_mask_path", mask_path_);
  const Picture with_face = draw();
  // Taken while the store still holds the face; the loop below needs its outline after the store
  // has been cleared.
  const auto coverage = mesh();
  // Without face data the mask stays black and the default values hold everywhere.
  ae_reference::clear_store();
  const Picture without = draw();
  auto s = settings(2);
  // The face mask stays null, which the reference reads as black, so the default mask values of
  // 0.5 apply to every pixel.
  s.smooth = 0.7, s.whiten = 0.6;
  expect_like(without, ae_reference::skin_reference(picture_, s), "skin_no_faces");
  EXPECT_GT(changed(with_face, without), 5000);
  // Outside the mesh the mask made no difference.
  int outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (coverage.triangle[coverage.at(x, y)] >= 0 || coverage.band[coverage.at(x, y)]) continue;
      for (int k = 0; k < 3; ++k) {
        // Counts channels, not pixels, which makes no difference to an expected total of zero.
        outside += std::abs(with_face.at(x, y)[k] - without.at(x, y)[k]) > 2;
      }
    }
  }
  EXPECT_EQ(outside, 0);
  // A file that does not decode keeps the mask.
  skin_->set_property("face_mask_path", std::string("/nonexistent/mask.png"));
  EXPECT_TRUE(skin_->face_mask_stage()->use_face_mask());
}

// Changes one mask setting after another on the same filter and mirrors each in the reference, so
// a setting that fails to reach the merge shows up as a mismatch.
TEST_F(SkinFilterTest, MaskSettingsChangeTheMerge) {
  ASSERT_NE(make(3), nullptr);
  skin_->set_property("intensity_smooth", 1.0f);
  skin_->set_property("intensity_white", 0.8f);
  skin_->set_property("face_mask_path", mask_path_);
  // Out of range on purpose: the value is clamped to 1 rather than refused.
  skin_->set_property("default_smooth_mask_value", 1.7f);
  EXPECT_FLOAT_EQ(skin_->merge_stage()->default_smooth_mask_value(), 1.0f);
  skin_->set_property("default_smooth_mask_value", 0.3f);
  skin_->set_property("default_whiten_mask_value", 0.2f);
  skin_->set_property("use_face_mask_to_whiten", 0);
  const Picture drawn = draw();
  auto s = settings(3);
  s.smooth = 0.7, s.whiten = 0.8;
  // With the mask off for whitening the reference applies the curve in full, so the default of 0.2
  // must have no effect on the drawing.
  s.default_smooth_mask = 0.3, s.default_whiten_mask = 0.2, s.mask_to_whiten = false;
  const auto coverage = mesh();
  const Picture face_mask = ae_reference::face_mask_reference(mask_, coverage);
  s.face_mask = &face_mask;
  expect_like(drawn, ae_reference::skin_reference(picture_, s), "skin_mask_settings", &coverage);
  skin_->set_property("use_face_mask_to_smooth", 0);
  // The smoothing now depends on the pixel and its local variance alone, and the default of 0.3
  // drops out as well.
  s.mask_to_smooth = false;
  expect_like(draw(), ae_reference::skin_reference(picture_, s), "skin_mask_unused", &coverage);
  skin_->set_property("is_enable", 0);
  EXPECT_EQ(changed(draw(), picture_), 0);
}

// Starts with the gray curve missing, where whitening must fall back to the logarithmic curve, and
// then supplies it on the same filter.
TEST_F(SkinFilterTest, LookupTableWhiteningTakesAllThreeTables) {
  const Picture table = lookup_table(), gray = gray_curve(), skin = skin_table();
  const std::string table_path = write_png(table, "lut");
  const std::string gray_path = write_png(gray, "gray");
  const std::string skin_path = write_png(skin, "skin_table");
  ASSERT_NE(make(2), nullptr);
  skin_->set_property("intensity_smooth", 0.5f);
  skin_->set_property("intensity_white", 0.8f);
  skin_->set_property("face_mask_path", mask_path_);
  skin_->set_property("res_path", table_path);
  skin_->set_property("whiten_gray_path", std::string("/nonexistent/gray.png"));
  skin_->set_property("whiten_skin_path", skin_path);
  // A gray curve that did not decode is not a loaded curve.
  EXPECT_EQ(skin_->merge_stage()->effective_use_lut(), 0);
  const auto coverage = mesh();
  const Picture face_mask = ae_reference::face_mask_reference(mask_, coverage);
  const Picture curve = draw();
  auto s = settings(2);
  // 0.35 is the 0.5 set above times the high-pass factor of 0.7.
  s.smooth = 0.35, s.whiten = 0.8, s.face_mask = &face_mask;
  expect_like(curve, ae_reference::skin_reference(picture_, s), "skin_curve_whitening", &coverage);

  skin_->set_property("whiten_gray_path", gray_path);
  EXPECT_EQ(skin_->merge_stage()->effective_use_lut(), 1);
  // A 512 × 512 table has 262,144 texels, which is 64 cubed, so 64 levels a channel.
  EXPECT_FLOAT_EQ(skin_->merge_stage()->dimension(), 64.0f);
  const Picture drawn = draw();
  // The settings hold plain pointers, so these pictures must live until the reference is drawn;
  // here they last for the whole test.
  s.lut = &table, s.gray = &gray, s.skin = &skin;
  expect_like(drawn, ae_reference::skin_reference(picture_, s), "skin_lut_whitening", &coverage);
  // The two ways of whitening must differ visibly, or the match above could not tell which one
  // ran.
  EXPECT_GT(changed(drawn, curve), 20000);
}

// Hands the main table over as raw bytes instead of a file, then repeats the setup under another
// whiten type.
TEST_F(SkinFilterTest, TableBytesAndTheWhitenTypeGate) {
  const Picture table = lookup_table(), gray = gray_curve(), skin = skin_table();
  ASSERT_NE(make(2), nullptr);
  skin_->set_property("whiten_gray_path", write_png(gray, "gray"));
  skin_->set_property("whiten_skin_path", write_png(skin, "skin_table"));
  // The bytes come as a bare pointer with no length, so the size is set before them.
  skin_->set_property("texture_width", 512.0f);
  skin_->set_property("texture_height", 512.0f);
  // No bytes are no table.
  skin_->set_property("texture_byte_array", static_cast<unsigned char*>(nullptr));
  EXPECT_EQ(skin_->merge_stage()->effective_use_lut(), 0);
  std::vector<unsigned char> bytes = table.rgba;
  // Nor are bytes of a table of no pixel: a size below one, or no number.
  for (const float side : {0.5f, std::nanf("")}) {
    skin_->set_property("texture_width", side);
    skin_->set_property("texture_byte_array", bytes.data());
    EXPECT_EQ(skin_->merge_stage()->effective_use_lut(), 0) << side;
  }
  skin_->set_property("texture_width", 512.0f);
  // The bytes are handed over again because the earlier attempts, made with unusable widths,
  // loaded nothing.
  skin_->set_property("texture_byte_array", bytes.data());
  EXPECT_EQ(skin_->merge_stage()->effective_use_lut(), 1);
  skin_->set_property("intensity_white", 0.9f);
  const Picture drawn = draw();
  auto s = settings(2);
  // Smoothing was never set, and its high-pass default of 0 equals the reference's, so this
  // picture shows whitening alone.
  s.whiten = 0.9, s.lut = &table, s.gray = &gray, s.skin = &skin;
  expect_like(drawn, ae_reference::skin_reference(picture_, s), "skin_lut_bytes");
  drop();

  // With another whiten type the table inputs are ignored: curve whitening.
  ASSERT_NE(make(2, 1), nullptr);
  skin_->set_property("whiten_gray_path", write_png(gray, "gray"));
  skin_->set_property("whiten_skin_path", write_png(skin, "skin_table"));
  skin_->set_property("res_path", write_png(table, "lut"));
  EXPECT_EQ(skin_->merge_stage()->effective_use_lut(), 0);
  skin_->set_property("intensity_white", 0.9f);
  const Picture curve = draw();
  s = settings(2);
  s.whiten = 0.9;
  expect_like(curve, ae_reference::skin_reference(picture_, s), "skin_whiten_type_1");
}

// The table path is set but must not switch the merge to tables, and the gray curve's property
// must not exist in this kind at all.
TEST_F(SkinFilterTest, TheGuidedKindWhitensThroughTheCurveEvenWithATable) {
  ASSERT_NE(make(1), nullptr);
  skin_->set_property("res_path", write_png(lookup_table(), "lut"));
  skin_->set_property("intensity_smooth", 0.8f);
  skin_->set_property("intensity_white", 0.7f);
  EXPECT_EQ(skin_->merge_stage()->effective_use_lut(), 0);
  EXPECT_FALSE(skin_->property_helper()->has_property("whiten_gray_path"));
  const Picture drawn = draw();
  auto s = settings(1);
  s.smooth = 0.8, s.whiten = 0.7;
  expect_like(drawn, ae_reference::skin_reference(picture_, s), "skin_guided_table_ignored");
}

// Checks values through the stages' getters and draws nothing: scaling, clamping, fallbacks and
// the switches of the nested stages.
TEST_F(SkinFilterTest, PropertiesKeepTheirRules) {
  ASSERT_NE(make(2), nullptr);
  skin_->set_property("intensity_smooth", 1.0f);
  EXPECT_FLOAT_EQ(skin_->smooth(), 0.7f);
  EXPECT_FLOAT_EQ(skin_->merge_stage()->smooth_skin(), 0.7f);
  // Coefficient 0 follows the scaled smoothing and coefficient 1 the whitening, so the face cover
  // stays in step with the merge.
  EXPECT_FLOAT_EQ(skin_->face_cover_stage()->correction_coefficient(0), 0.7f);
  skin_->set_property("intensity_white", 0.4f);
  EXPECT_FLOAT_EQ(skin_->merge_stage()->whiten(), 0.4f);
  EXPECT_FLOAT_EQ(skin_->face_cover_stage()->correction_coefficient(1), 0.4f);
  skin_->set_property("intensity_sharpness", 0.55f);
  EXPECT_FLOAT_EQ(skin_->merge_stage()->sharpness(), 0.55f);

  // Pairs of the value set and the value kept: 0 falls back to a half, a value just short of 1
  // becomes 1, and 0.3 stays as it is.
  const std::pair<float, float> scales[] = {{0.0f, 0.5f}, {0.9999f, 1.0f}, {0.3f, 0.3f}};
  for (const auto& [set, expected] : scales) {
    skin_->set_property("face_cover/texel_scale", set);
    EXPECT_FLOAT_EQ(skin_->cover_blur_copy_stage()->scale_x(), expected) << set;
  }
  // In the high-pass kind the face cover stays on whatever is asked.
  skin_->set_property("face_cover/is_enable", 0);
  EXPECT_TRUE(skin_->face_cover_stage()->is_enable());
  EXPECT_FALSE(skin_->cover_blur_copy_stage()->is_enable());

  EXPECT_FLOAT_EQ(skin_->downscale_factor(), 6.0f);
  skin_->set_property("framebuffer_size", ae::Vector2(1440, 2560));
  // 1440 / 120 = 12, which keeps the copy 120 pixels wide.
  EXPECT_FLOAT_EQ(skin_->downscale_factor(), 12.0f);
  EXPECT_FLOAT_EQ(skin_->downscale_stage()->scale_x(), 1.0f / 12.0f);
  // Setting the same size again must leave the factor alone, not adapt it a second time.
  skin_->set_property("framebuffer_size", ae::Vector2(1440, 2560));
  EXPECT_FLOAT_EQ(skin_->downscale_factor(), 12.0f);
  EXPECT_EQ(skin_->reference_width(), 1440);
  // No width to adapt to: a factor of 0 would ask for an endless copy.
  for (const ae::Vector2& size : {ae::Vector2(0, 0), ae::Vector2(-5, 3)}) {
    skin_->set_property("framebuffer_size", size);
    EXPECT_FLOAT_EQ(skin_->downscale_factor(), 12.0f);
  }
  drop();

  ASSERT_NE(make(1), nullptr);
  skin_->set_property("intensity_smooth", 1.0f);
  // No factor of 0.7 here: the guided kind hands the smoothing on as it was set.
  EXPECT_FLOAT_EQ(skin_->smooth(), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<ae::GuidedFilter*>(skin_->main_blur_stage())->smooth(), 1.0f);
  EXPECT_FALSE(skin_->property_helper()->has_property("face_mask_path"));
  // The guided kind's face cover path is switched as a whole; switching the
  // whole filter off and on again leaves it as it was.
  EXPECT_FALSE(skin_->face_cover_stage()->is_enable());
  skin_->set_property("is_enable", 0);
  EXPECT_FALSE(skin_->is_enable());
  skin_->set_property("is_enable", 1);
  EXPECT_FALSE(skin_->face_cover_stage()->is_enable());
  // One switch has to turn on the copy, the guided stage and the cover together.
  skin_->set_property("face_cover/is_enable", 1);
  EXPECT_TRUE(skin_->face_cover_stage()->is_enable());
  EXPECT_TRUE(skin_->cover_blur_copy_stage()->is_enable());
  EXPECT_TRUE(skin_->cover_guided_stage()->is_enable());
  EXPECT_EQ(skin_->cover_guided_stage()->window_size(), 2);
  EXPECT_FLOAT_EQ(skin_->cover_guided_stage()->smooth(), 1.0f);

  ae::Filter* by_name = ae::Filter::create("SkinFilter");
  ASSERT_NE(by_name, nullptr);
  EXPECT_NE(dynamic_cast<SkinFilter*>(by_name), nullptr);
  // This filter was never handed to the fixture, so the test releases it itself.
  by_name->release();
}

// Compares the filter with itself, face cover off and on, so no computed reference is needed: the
// change must stay inside the mesh.
TEST_F(SkinFilterTest, TheGuidedFaceCoverTonesUpOnlyTheFace) {
  ASSERT_NE(make(1), nullptr);
  skin_->set_property("intensity_smooth", 0.6f);
  const Picture plain = draw();
  skin_->set_property("face_cover/mask_texture_path", mask_path_);
  skin_->set_property("face_cover/is_enable", 1);
  const Picture covered = draw();
  const auto coverage = mesh();
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = coverage.at(x, y);
      // Pixels along triangle edges are left out, since the GPU and the CPU may disagree there
      // about what is covered.
      if (coverage.band[i]) continue;
      int d = 0;
      for (int k = 0; k < 3; ++k)
        d = std::max(d, std::abs(covered.at(x, y)[k] - plain.at(x, y)[k]));
      (coverage.triangle[i] >= 0 ? inside : outside) += d > 2;
    }
  }
  ae_reference::save_pictures("skin_guided_face_cover", picture_, covered, plain);
  // Asks for a clear effect inside the face, without which the zero outside would also hold for a
  // cover that draws nothing.
  EXPECT_GT(inside, 5000);
  EXPECT_EQ(outside, 0);
  // Off, the filter passes the frame; on again, the face cover draws as before.
  skin_->set_property("is_enable", 0);
  EXPECT_EQ(changed(draw(), picture_), 0);
  skin_->set_property("is_enable", 1);
  EXPECT_TRUE(skin_->face_cover_stage()->is_enable());
  // Within two levels a pixel, so the cover's mask and settings have survived being switched off.
  EXPECT_EQ(changed(draw(), covered), 0);
}

// Switches one filter from high-pass to guided and back. The targets must stay attached and the
// property values must carry over, although the stages inside are replaced.
TEST_F(SkinFilterTest, ChangingTheKindRebuildsBehindTheSameTargets) {
  // A device that started in the guided kind never switches.
  ASSERT_NE(make(1), nullptr);
  skin_->change_beauty_type(ae::SKIN_TYPE_HIGHPASS);
  EXPECT_EQ(skin_->skin_type(), 1);
  drop();

  ASSERT_NE(make(2), nullptr);
  ae_test::Capture* second = new ae_test::Capture();
  auto* cover = ae::Tex2DFilter::create();
  // A second branch beside the capture, there to show that the rebuild keeps more than one target.
  skin_->add_target(cover, 0);
  cover->add_target(second);
  skin_->set_property("intensity_smooth", 1.0f);
  skin_->set_property("intensity_white", 0.6f);
  skin_->change_beauty_type(ae::SKIN_TYPE_GUIDED);
  EXPECT_EQ(skin_->skin_type(), 1);
  EXPECT_NE(dynamic_cast<ae::GuidedFilter*>(skin_->main_blur_stage()), nullptr);
  EXPECT_EQ(skin_->merge_stage()->kind(), MergeFilter::GUIDED_MERGE);
  EXPECT_TRUE(skin_->has_target(capture_));
  EXPECT_TRUE(skin_->has_target(cover));
  // The gray curve waits for the high-pass kind.
  skin_->set_property("whiten_gray_path", write_png(gray_curve(), "gray"));
  const Picture guided = draw();
  auto s = settings(1);
  // The smoothing was set to 1.0 in the high-pass kind and stored as 0.7. The switch carries the
  // stored value over, so the guided reference takes 0.7 and not 1.0.
  s.smooth = 0.7, s.whiten = 0.6;
  expect_like(guided, ae_reference::skin_reference(picture_, s), "skin_switched_to_guided");
  // Equal counts show that both branches received the same number of frames.
  EXPECT_EQ(second->frames, capture_->frames);

  skin_->change_beauty_type(ae::SKIN_TYPE_HIGHPASS);
  EXPECT_EQ(skin_->skin_type(), 2);
  EXPECT_EQ(skin_->merge_stage()->kind(), MergeFilter::HIGHPASS_MERGE);
  EXPECT_TRUE(skin_->has_target(capture_));
  const Picture highpass = draw();
  // The gray curve set earlier is one table of three, so whitening still goes through the
  // logarithmic curve and the reference gets no tables.
  s = settings(2);
  s.smooth = 0.7, s.whiten = 0.6;
  expect_like(highpass, ae_reference::skin_reference(picture_, s), "skin_switched_back");
  // The fixture knows nothing of this branch, so it is taken apart here, links first and objects
  // after, before the teardown releases the filter.
  cover->remove_all_targets();
  skin_->remove_target(cover, true);
  cover->release();
  second->release();
}

}  // namespace
