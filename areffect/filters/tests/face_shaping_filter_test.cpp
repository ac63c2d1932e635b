/*
 * These tests draw a synthetic face through a camera, filter and capture chain and compare the
 * captured frame with a reference picture computed from the same input, points and settings.
 * Landmarks take the production path: pixel records go into the landmark store, and the meshes it
 * returns are cut down to what the filter reads. Each control is set twice, on the filter and in a
 * ShapingSettings, and a mismatch between the two shows as a picture difference. The GPU strings
 * have to be in place before make_filter, and a filter has to exist before faces or controls are
 * fed. Two tests draw nothing and check tables, flags and point indices through the filter's
 * getters.
 */
#include "areffect/filters/face_shaping_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/tests/reference/face_places.h"
#include "areffect/filters/tests/reference/face_shaping_reference.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"
#include "platform/gl/gpu_strings.h"

namespace {

using ae::FaceShapingFilter;
using ae::TextureObject;
using ae_reference::face_picture;
using ae_reference::face_pixels;
using ae_reference::FacePlace;
using ae_reference::kHeight;
using ae_reference::kWidth;
using ae_reference::Picture;
using ae_reference::Point;
using ae_reference::ShapingSettings;
using ae_reference::ShapingVariant;
using velacord::platform::gl::GpuStrings;

// The faces' records as the landmark store hands them out: 150 normalised
// points per face, the first 150 of each face's mesh.
std::vector<float> records_through_the_store(const std::vector<FacePlace>& faces) {
  ae::LandMark store;
  store.set_face_image_size(static_cast<float>(kWidth), static_cast<float>(kHeight));
  faceAR::IFaceFrame frame;
  frame.status = 200;
  for (size_t i = 0; i < faces.size(); ++i) {
    const FacePlace& f = faces[i];
    frame.face_ids.push_back(static_cast<int32_t>(10 + i));
    // Left, top, width and height in pixels, reaching past the face centre on each side. A face at
    // 640, 340 with scale 1 gets left 500, top 230, width 280 and height 290, so it ends at 780,
    // 520.
    frame.face_boxes.push_back(
        {static_cast<float>(f.x - 140 * f.scale), static_cast<float>(f.y - 110 * f.scale),
         static_cast<float>(280 * f.scale), static_cast<float>(290 * f.scale), 0});
    std::vector<fau::Point2D> record;
    for (const auto& p : ae_reference::face_record(f)) {
      record.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), 0});
    }
    frame.landmarks.push_back(record);
  }
  store.set_face_frame(&frame, 0, 0, 0);
  std::vector<float> out;
  for (int i = 0; i < static_cast<int>(faces.size()); ++i) {
    std::vector<float> mesh;
    EXPECT_TRUE(store.get_face_vertex(mesh, i));
    // 992 floats are 496 points of two floats. Only the first 300 floats, 150 points, are kept, so
    // face i starts at float 300 * i of the result.
    EXPECT_EQ(mesh.size(), 992u);
    out.insert(out.end(), mesh.begin(), mesh.begin() + 300);
  }
  return out;
}

// The reference's points: the faces' 39 points in texture space.
std::vector<Point> shader_points(const std::vector<FacePlace>& faces) {
  // Dividing pixels by the frame size gives the same normalised space as the store's records, but
  // without going through the store, so an error in the store's conversion is not repeated in the
  // reference.
  std::vector<Point> out;
  for (const FacePlace& f : faces) {
    for (const auto& p : face_pixels(f)) out.push_back({p[0] / kWidth, p[1] / kHeight});
  }
  return out;
}

// Centre x and y in pixels, then the scale.
const std::vector<FacePlace> kOneFace = {{640, 340, 1.0}};

// A setting of the filter and the same setting for the reference.
struct Control {
  const char* property;
  // Indices 0 and 1 are the basic controls; from 2 on, set() also turns on the reference's detail
  // operations.
  int index;  // into ShapingSettings::intensities
  float value;
};

// The eye scale has to stay first: the variant test takes kBasic[0] to draw it alone.
const std::vector<Control> kBasic = {{"eyeScale", 0, 0.8f}, {"faceThin", 1, 0.9f}};
// Together with kBasic these cover all 16 intensities, so a test that sets both leaves none at its
// initial value.
const std::vector<Control> kDetails = {
    {"chinHeight", 2, 0.85f},        {"chinWidth", 3, 0.6f},
    {"faceWidth", 4, 0.7f},          {"jawEdgeWidth", 5, 0.6f},
    {"eyeDistance", 6, 0.2f},        {"eyeAngle", 7, 0.8f},
    {"eyebrowDistance", 8, 0.75f},   {"mouthWidth", 9, 0.8f},
    {"faceLength", 10, 0.8f},        {"upperCountHeight", 11, 0.7f},
    {"middleCountHeight", 12, 0.3f}, {"lowerCountHeight", 13, 0.75f},
    {"noseWingWidth", 14, 0.8f},     {"noseBridgeWidth", 15, 0.9f}};

class FaceShapingFilterTest : public GLTest {
 protected:
  // No filter is made here, because a test may first have to override the GPU strings that decide
  // its variant.
  void SetUp() override {
    GLTest::SetUp();
    input_ = face_picture(kOneFace);
  }
  void TearDown() override {
    // The chain is taken apart while the GL context still exists, and the string override is
    // dropped so that it cannot choose the variant in a later test.
    detach();
    velacord::platform::gl::clear_gpu_strings_override();
    if (image_ != nullptr) image_->release(true);
    GLTest::TearDown();
  }
  // Unlinks the chain from the camera down before releasing its parts. The pointers are nulled, so
  // it may run on an empty chain and more than once, as it does from make_filter and then
  // TearDown.
  void detach() {
    camera_.remove_all_targets();
    if (filter_ != nullptr) {
      filter_->remove_all_targets();
      filter_->release();
      filter_ = nullptr;
    }
    if (capture_ != nullptr) capture_->release();
    capture_ = nullptr;
  }
  // A fresh filter as the GPU strings now choose it.
  void make_filter() {
    // Removing the old chain first lets a test call this in a loop with one filter attached to the
    // camera at a time. The new filter has none of the earlier controls or landmarks, so they must
    // be fed again.
    detach();
    filter_ = FaceShapingFilter::create();
    ASSERT_NE(filter_, nullptr);
    capture_ = new ae_test::Capture();
    camera_.add_target(filter_);
    filter_->add_target(capture_);
  }
  // Dropping the texture makes the next draw() upload the new picture. The landmarks stay as they
  // were, so feed_faces has to follow when the faces move.
  void use_picture(const std::vector<FacePlace>& faces) {
    input_ = face_picture(faces);
    if (image_ != nullptr) image_->release(true);
    image_ = nullptr;
  }
  void feed_faces(const std::vector<FacePlace>& faces) {
    // The filter gets a bare pointer without a length, so the count goes first and the records are
    // held by the fixture, where they stay valid until the next feed.
    records_ = records_through_the_store(faces);
    filter_->set_property("faceCount", static_cast<int>(faces.size()));
    filter_->set_property("landmarks", records_.data());
  }
  // Settings add up over several calls: nothing is reset here, and detail is only ever switched
  // on. A test that wants a clean reference starts with a new ShapingSettings.
  void set(const std::vector<Control>& controls, ShapingSettings* settings) {
    for (const Control& c : controls) {
      ASSERT_TRUE(filter_->set_property(c.property, c.value));
      settings->intensities[static_cast<size_t>(c.index)] = c.value;
      if (c.index >= 2) settings->detail = true;
    }
  }
  Picture draw() {
    // The texture is uploaded once per picture and reused over the draws of a test; use_picture
    // forces a new upload.
    if (image_ == nullptr) {
      image_ = ae_reference::texture_of(input_);
    }
    camera_.release_texture_object(true);
    camera_.set_texture_object(image_, ae::NO_ROTATION);
    // Each draw gets a new timestamp, starting at 1.
    camera_.update_targets(++time_);
    return ae_reference::captured(*capture_);
  }
  // The drawn frame against the reference, within two levels away from the
  // frame's edge; the frame must also differ from its input where faces are.
  void expect_as_reference(const std::vector<FacePlace>& faces, const ShapingSettings& settings,
                           ShapingVariant variant, const std::string& name) {
    const Picture drawn = draw();
    ASSERT_EQ(drawn.width, kWidth);
    ASSERT_EQ(drawn.height, kHeight);
    const Picture reference =
        ae_reference::face_shaping_reference(input_, shader_points(faces), settings, variant);
    ae_reference::save_pictures(name, input_, drawn, reference);
    const auto difference = ae_reference::compare(drawn, reference, 2, 3);
    EXPECT_EQ(difference.over_tolerance, 0) << name << ": worst " << difference.max_level;
    // Agreement alone would also hold if the settings were neutral on both sides. Some pixel must
    // therefore differ from the input by more than 40 levels, far above the tolerance of 2.
    EXPECT_GT(ae_reference::compare(drawn, input_, 2, 3).max_level, 40)
        << name << " left the face as it was";
  }

  ae::Source camera_;
  FaceShapingFilter* filter_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* image_ = nullptr;
  Picture input_;
  std::vector<float> records_;
  int64_t time_ = 0;
};

TEST_F(FaceShapingFilterTest, TheGpuStringsPickTheVertexShader) {
  struct Case {
    std::optional<GpuStrings> strings;  // none: the driver's own (llvmpipe)
    FaceShapingFilter::Variant variant;
  };
  using V = FaceShapingFilter::Variant;
  // Both strings are needed: ARM without a renderer, or a Mali-450 renderer without a vendor,
  // gives the default. Among the Adreno models, 306, 330 and 405 get their own shader while 506
  // does not.
  const Case cases[] = {
      {std::nullopt, V::kDefault},
      {GpuStrings{"ARM", "Mali-450 MP"}, V::kMali450},
      {GpuStrings{"Qualcomm", "Adreno (TM) 306"}, V::kAdreno},
      {GpuStrings{"Qualcomm", "Adreno (TM) 330"}, V::kAdreno},
      {GpuStrings{"Qualcomm", "Adreno (TM) 405"}, V::kAdreno},
      {GpuStrings{"Qualcomm", "Adreno (TM) 506"}, V::kDefault},
      {GpuStrings{"ARM", std::nullopt}, V::kDefault},
      {GpuStrings{std::nullopt, "Mali-450 MP"}, V::kDefault},
  };
  for (const Case& c : cases) {
    if (c.strings) {
      velacord::platform::gl::set_gpu_strings_override(*c.strings);
    } else {
      velacord::platform::gl::clear_gpu_strings_override();
    }
    make_filter();
    // The label "none" stands for a case without an override as well as for one whose renderer is
    // missing.
    EXPECT_EQ(filter_->variant(), c.variant)
        << (c.strings && c.strings->renderer ? *c.strings->renderer : "none");
  }
  // Creation by name gives a filter outside the fixture's chain, so the test has to release it
  // itself.
  auto* made = ae::Filter::create("FaceShapingFilter");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->filter_type(), "FaceShapingFilter");
  made->release();
}

TEST_F(FaceShapingFilterTest, ControlsPresetsAndFlagsFollowTheirTables) {
  // The steps below share one filter and build on each other's state, so moving one changes what
  // later lines should expect.
  make_filter();
  using F = FaceShapingFilter;
  EXPECT_FLOAT_EQ(filter_->global_scale(), 1.0f);  // the registered default 0 is not applied
  // Basic controls leave the detail operations off; any other turns them on.
  filter_->set_property("eyeScale", 1.7f);
  // Controls are clamped to 0..1: 1.7 is stored as 1 and -0.2 as 0.
  filter_->set_property("faceThin", -0.2f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kEyeScale), 1.0f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kFaceThin), 0.0f);
  EXPECT_EQ(filter_->detail_enabled(), 0);
  filter_->set_property("mouthWidth", 0.7f);
  EXPECT_EQ(filter_->detail_enabled(), 1);

  filter_->set_property("babyFace", 1.0f);
  // In the order of F::Intensity. The preset writes all 16 entries, so the mouth width of 0.7 set
  // above goes back to 0.5.
  const float baby[16] = {0.45f, 0.45f, 0.3f, 0.4f, 0,    0,    0.5f,  0.5f,
                          0.5f,  0.5f,  0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.1f};
  for (int k = 0; k < F::kIntensityCount; ++k) {
    EXPECT_NEAR(filter_->intensity(static_cast<F::Intensity>(k)), baby[k], 1e-6) << k;
  }
  filter_->set_property("cyberstarFace", 3.0f);  // clamped to 1
  EXPECT_FLOAT_EQ(filter_->intensity(F::kFaceThin), 0.7f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kChinHeight), 0.7f);
  // The results fit the naturalFace table at half strength: eye scale 0.35 * 0.5 = 0.175, and chin
  // height 0.5 + (0.5 - 0.5) * 0.5 = 0.5.
  filter_->set_face_knead_adjustment(2, 0.5f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kEyeScale), 0.175f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kChinHeight), 0.5f);
  filter_->set_face_knead_adjustment(18, 0.25f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kNoseBridgeWidth), 0.25f);
  filter_->set_face_knead_adjustment(19, 0.9f);  // unknown: nothing but the flags
  EXPECT_FLOAT_EQ(filter_->intensity(F::kNoseBridgeWidth), 0.25f);

  // Clear-all makes the uniforms neutral until the next control.
  filter_->set_property("clearAllKnead", 1);
  // Neutral differs by control: 0 for the eye scale, 0.5 for the chin height, which works in both
  // directions from its middle.
  EXPECT_FLOAT_EQ(filter_->get_intensities(true)[0], 0.0f);
  EXPECT_FLOAT_EQ(filter_->get_intensities(true)[2], 0.5f);
  EXPECT_FLOAT_EQ(filter_->get_eye_thin_intensities(true)[0], 0.0f);
  filter_->set_property("eyeScale", 0.6f);
  // The next control lifts clear-all, and the stored values come back with it: the nose bridge's
  // 0.25 from before the clear is read again below.
  EXPECT_EQ(filter_->clear_all(), 0);
  EXPECT_FLOAT_EQ(filter_->get_intensities(true)[0], 0.6f);
  EXPECT_FLOAT_EQ(filter_->get_intensities(false)[0], 0.0f);
  const auto& warping = filter_->get_warping_intensities(true);
  // A control centred on 0.5 is spread to -1..1, in some slots with the sign turned. At 0.5 both
  // forms give 0. One-way values such as the nose bridge's 0.25 pass unchanged.
  EXPECT_FLOAT_EQ(warping[22], 2 * 0.5f - 1);
  EXPECT_FLOAT_EQ(warping[0], 1 - 2 * 0.5f);
  EXPECT_FLOAT_EQ(warping[17], 0.25f);
  const auto& eye_thin = filter_->get_eye_thin_intensities(true);
  // The eye scale is in slot 1 here but in slot 0 of get_intensities.
  EXPECT_FLOAT_EQ(eye_thin[1], 0.6f);

  // Custom values and the global scale are kept as given; stream type 1
  // stays once set.
  filter_->set_property("globalScaleValue", 2.5f);
  filter_->set_property("faceWidthCRadius", 1.7f);
  filter_->set_property("faceThinLRRadius", -0.5f);
  EXPECT_FLOAT_EQ(filter_->global_scale(), 2.5f);
  EXPECT_FLOAT_EQ(filter_->face_width_custom(9), 1.7f);
  EXPECT_FLOAT_EQ(filter_->get_intensities(true)[35], -0.5f);
  // Switching the type on replaces some face-thin values, here slots 0 and 3, but leaves the
  // radius of -0.5 set just before in slot 7.
  filter_->set_property("useStreamType", 1);
  filter_->set_property("useStreamType", 0);
  EXPECT_FLOAT_EQ(filter_->face_thin_custom(0), 0.99f);
  EXPECT_FLOAT_EQ(filter_->face_thin_custom(3), 0.85f);
  EXPECT_FLOAT_EQ(filter_->face_thin_custom(7), -0.5f);

  // The disable flags: the basic one turns the filter off.
  filter_->set_is_disable_basic_beauty(true);
  EXPECT_FALSE(filter_->is_enable());
  filter_->set_is_disable_basic_beauty(false);
  EXPECT_TRUE(filter_->is_enable());
  filter_->disable_advance_beauty();
  // Detail controls return to their own neutral value, 0 for the nose bridge and 0.5 for the chin
  // height, while the basic eye scale keeps 0.6.
  EXPECT_FLOAT_EQ(filter_->intensity(F::kNoseBridgeWidth), 0.0f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kChinHeight), 0.5f);
  EXPECT_FLOAT_EQ(filter_->intensity(F::kEyeScale), 0.6f);
  // The first form blends from 0.5: 0.5 + (0.8 - 0.5) * 0.5 = 0.65. The second blends from 0: 0.8
  // * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(FaceShapingFilter::getTemplateValue(0.8f, 0.5f), 0.65f);
  EXPECT_FLOAT_EQ(FaceShapingFilter::getTemplateValueZero(0.8f, 0.5f), 0.4f);

  // A rotation above 7 keeps the matrix.
  filter_->update_mvp_matrix(ae::ROTATE_180);
  filter_->update_mvp_matrix(8);
  EXPECT_FLOAT_EQ(filter_->mvp_matrix().m[0], -1.0f);
  EXPECT_FLOAT_EQ(filter_->mvp_matrix().m[5], -1.0f);
}

TEST_F(FaceShapingFilterTest, LandmarksAreGatheredPerFaceAndRedirectable) {
  make_filter();
  std::vector<float> records(150 * 2 * 5);
  // Each float holds its own index, so a gathered value tells where it came from: record point p
  // has x = 2p and y = 2p + 1, counted over all faces.
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<float>(i);
  filter_->set_property("faceCount", 5);
  EXPECT_EQ(filter_->face_count(), 4);  // the shader holds four faces
  filter_->set_property("landmarks", records.data());
  EXPECT_TRUE(filter_->has_face());
  EXPECT_FLOAT_EQ(filter_->shader_point(0, 3)[0], 2.0f * 57);
  // Face 2 starts at record point 300, and shader point 32 reads the face's point 115, so y is 2 *
  // 415 + 1 = 831.
  EXPECT_FLOAT_EQ(filter_->shader_point(2, 32)[1], 2.0f * (300 + 115) + 1);
  // Custom indices redirect their points, also into a neighbouring face's
  // record; one outside the counted faces' records, or one that is no
  // number or too large for an int, keeps the usual point.
  float custom[11] = {1, 2, 3, 4, -1, 6, 7, 8, 1e20f, std::nanf(""), 150};
  filter_->set_property("customLandmarkIndex", static_cast<float*>(custom));
  // The landmarks are handed over again after the indices, so that the points read below are
  // gathered with them.
  filter_->set_property("landmarks", records.data());
  EXPECT_FLOAT_EQ(filter_->shader_point(1, 33)[0], 2.0f * (150 + 1));
  EXPECT_FLOAT_EQ(filter_->shader_point(1, 10)[0], 2.0f * (150 + 7));
  // Index 150 in face 1 is record point 300, the first point of face 2.
  EXPECT_FLOAT_EQ(filter_->shader_point(1, 1)[0], 2.0f * (150 + 150));
  // The same index in face 3 gives 600, one past the last counted point 599. The buffer does hold
  // a fifth face, but it is not counted, so the usual point 6 stays.
  EXPECT_FLOAT_EQ(filter_->shader_point(3, 1)[0], 2.0f * (450 + 6));
  // Index -1 in face 1 reaches point 149, the last of face 0. In face 0 it would fall before the
  // buffer, so the usual point 75 stays.
  EXPECT_FLOAT_EQ(filter_->shader_point(1, 0)[0], 2.0f * (150 - 1));
  EXPECT_FLOAT_EQ(filter_->shader_point(0, 0)[0], 2.0f * 75);
  EXPECT_FLOAT_EQ(filter_->shader_point(1, 8)[0], 2.0f * (150 + 5));
  EXPECT_FLOAT_EQ(filter_->shader_point(1, 9)[0], 2.0f * (150 + 7));
  filter_->set_property("landmarks", static_cast<float*>(nullptr));
  EXPECT_FALSE(filter_->has_face());
  filter_->set_property("faceCount", -3);
  EXPECT_EQ(filter_->face_count(), 0);
}

TEST_F(FaceShapingFilterTest, TheDefaultVariantFollowsTheReference) {
  make_filter();
  feed_faces(kOneFace);
  ShapingSettings settings;
  set(kBasic, &settings);
  // Only the basic controls are set at this point; the details are then added on top, so the
  // second picture has all 16 at work.
  expect_as_reference(kOneFace, settings, ShapingVariant::kDefault, "face_shaping_eyes_thin");
  set(kDetails, &settings);
  expect_as_reference(kOneFace, settings, ShapingVariant::kDefault, "face_shaping_details");
  // Custom values and the global scale reach the shader.
  filter_->set_property("globalScaleValue", 0.7f);
  filter_->set_property("faceThinLR", 0.9f);
  filter_->set_property("faceWidthRatio", 0.8f);
  // The reference does not read the filter's properties, so each custom value is repeated by hand:
  // the thin ratio in thin[0], the width ratio in width[0].
  settings.global_scale = 0.7;
  settings.thin[0] = 0.9;
  settings.width[0] = 0.8;
  expect_as_reference(kOneFace, settings, ShapingVariant::kDefault, "face_shaping_custom");
}

TEST_F(FaceShapingFilterTest, PresetsDrawTheirTables) {
  make_filter();
  feed_faces(kOneFace);
  struct Preset {
    const char* property;
    std::array<double, 16> intensities;
  };
  const Preset presets[] = {
      {"babyFace", {0.45, 0.45, 0.3, 0.4, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.05, 0.1}},
      {"cyberstarFace",
       {0.35, 0.7, 0.7, 0.55, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.05, 0.1}},
      {"naturalFace", {0.35, 0.4, 0.5, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 0}},
  };
  for (const Preset& p : presets) {
    // One filter serves all presets without a reset, because each preset overwrites all 16
    // intensities.
    filter_->set_property(p.property, 1.0f);
    ShapingSettings settings;
    settings.intensities = p.intensities;
    // Set by hand because the preset does not go through set(), which would otherwise switch it
    // on.
    settings.detail = true;
    expect_as_reference(kOneFace, settings, ShapingVariant::kDefault,
                        std::string("face_shaping_") + p.property);
  }
}

TEST_F(FaceShapingFilterTest, FourFacesAreShapedAndAFifthIsLeftAlone) {
  const std::vector<FacePlace> faces = {
      {300, 170, 0.45}, {980, 170, 0.45}, {300, 540, 0.45}, {980, 540, 0.45}, {640, 360, 0.4}};
  use_picture(faces);
  make_filter();
  // All five faces are fed, and the filter cuts the count to four. The fifth is in the picture
  // too, so shaping it would show as a difference from the reference.
  feed_faces(faces);
  ShapingSettings settings;
  set(kBasic, &settings);
  set({{"chinHeight", 2, 0.8f}, {"eyeAngle", 7, 0.8f}}, &settings);
  // The reference holds only the first four faces.
  expect_as_reference({faces.begin(), faces.begin() + 4}, settings, ShapingVariant::kDefault,
                      "face_shaping_five_faces");
}

TEST_F(FaceShapingFilterTest, EveryVariantFollowsItsReference) {
  struct Case {
    GpuStrings strings;
    ShapingVariant variant;
    const char* name;
  };
  const Case cases[] = {{{"Qualcomm", "Adreno (TM) 330"}, ShapingVariant::kAdreno, "adreno"},
                        {{"ARM", "Mali-450 MP"}, ShapingVariant::kMali450, "mali450"}};
  for (const Case& c : cases) {
    velacord::platform::gl::set_gpu_strings_override(c.strings);
    make_filter();
    feed_faces(kOneFace);
    // The eye scale alone is the same computation in every variant.
    ShapingSettings settings;
    set({kBasic[0]}, &settings);
    // Compared with the default reference on purpose, although the filter runs another variant.
    expect_as_reference(kOneFace, settings, ShapingVariant::kDefault,
                        std::string("face_shaping_eyes_") + c.name);
    set(kBasic, &settings);
    set(kDetails, &settings);
    expect_as_reference(kOneFace, settings, c.variant, std::string("face_shaping_all_") + c.name);
  }
  // The Mali-450 tables keep the face-thin values the filter was made with.
  filter_->set_property("faceThinLR", 0.5f);
  // The new 0.5 is deliberately not put into thin[0]: the picture matches only if the changed
  // value does not reach the shader.
  ShapingSettings settings;
  set(kBasic, &settings);
  set(kDetails, &settings);
  expect_as_reference(kOneFace, settings, ShapingVariant::kMali450, "face_shaping_mali450_custom");
}

TEST_F(FaceShapingFilterTest, WithoutAShapeableFaceTheFrameIsCopied) {
  make_filter();
  // Needed only as the argument of set(); no reference is drawn in this test.
  ShapingSettings settings;
  // Captures by reference, so after use_picture it compares with the new input.
  const auto expect_copy = [&](const std::string& why) {
    const Picture drawn = draw();
    EXPECT_LE(ae_reference::compare(drawn, input_, 1).max_level, 1) << why;
  };
  set(kBasic, &settings);
  set(kDetails, &settings);
  // The controls are already strong here, so a copied frame is due to the absent face and not to
  // neutral settings.
  expect_copy("no landmarks yet");
  feed_faces(kOneFace);
  filter_->set_property("clearAllKnead", 1);
  expect_copy("clear all");
  // Lifts clear-all again; otherwise the cases below would give a copy whatever the faces were.
  filter_->set_property("eyeScale", 0.8f);
  filter_->set_property("faceCount", 0);
  // A valid pointer with a count of 0, and further down the reverse, a count of 1 with null
  // landmarks: either one missing is enough for a copy.
  filter_->set_property("landmarks", records_.data());
  expect_copy("no faces");
  filter_->set_property("landmarks", static_cast<float*>(nullptr));
  filter_->set_property("faceCount", 1);
  expect_copy("landmarks cleared");
  // A face whose nose centre lies at the frame's edge is skipped.
  const std::vector<FacePlace> edge = {{0.02 * kWidth, 340, 0.1}};
  use_picture(edge);
  feed_faces(edge);
  expect_copy("nose centre at x 0.02");
}

}  // namespace
