#include "areffect/filters/face_thin_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "areffect/filters/tests/face_model_fixture.h"
#include "areffect/filters/tests/reference/face_thin_reference.h"

namespace {

using ae::faceThinFilter;
using ae_reference::Picture;
using face_model_test::doubles;
using face_model_test::ints;
using face_model_test::kBox;
using face_model_test::kHeight;
using face_model_test::kWidth;
using face_model_test::model_face;
namespace face_model = ae::face_model;
using FaceThinFilterTest = face_model_test::FaceModelFilterTest;

using Setter = void (faceThinFilter::*)(float);

TEST_F(FaceThinFilterTest, AFedFaceIsReshapedAndDrawnAsTheReference) {
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->has_background());
  feed_directly(f);
  const std::vector<ae_reference::ThinMove> chain = {
      {"smallFace", 0.95},    {"adjustHairLine", 0.2}, {"adjustNoseEndtoChin", 0.8},
      {"adjustChinLen", 0.9}, {"bigEye", 0.55},        {"rotateEye", 0.9},
      {"moveEye", 0.9},       {"rotateEyeEnd", 0.1},   {"moveEyeBrow", 0.9},
      {"bigMouth", 0.9},      {"moveNose", 0.95},      {"moveNoseBody", 0.2}};
  const std::pair<Setter, float> settings[] = {{&faceThinFilter::setIntensityFace, 0.95f},
                                               {&faceThinFilter::setIntensityhairLine, 0.2f},
                                               {&faceThinFilter::setIntensitynoseEndtoChin, 0.8f},
                                               {&faceThinFilter::setIntensityChinLen, 0.9f},
                                               {&faceThinFilter::setIntensityEye, 0.55f},
                                               {&faceThinFilter::setIntensityEyeRotate, 0.9f},
                                               {&faceThinFilter::setIntensityEyeMove, 0.9f},
                                               {&faceThinFilter::setIntensityEyeEndRotate, 0.1f},
                                               {&faceThinFilter::setIntensityEyebrow, 0.9f},
                                               {&faceThinFilter::setIntensityMouth, 0.9f},
                                               {&faceThinFilter::setIntensityNose, 0.95f},
                                               {&faceThinFilter::setIntensityNoseBody, 0.2f}};
  for (const auto& [set, value] : settings) (f->*set)(value);
  const Picture drawn = draw();
  EXPECT_FALSE(f->no_face());

  const std::vector<double> moved = ae_reference::thin_moves(doubles(face_), chain);
  for (size_t i = 0; i < moved.size(); ++i) {
    ASSERT_NEAR(f->faceVertexArray()[i], moved[i], 2e-6) << "value " << i;
    ASSERT_EQ(f->undeformed()[i], face_[i]) << "value " << i;
  }
  // The picture's own face is slimmed by the woman contour, the chin by
  // 0.252927 x 0.15 of its way to point 110.
  const auto& layout = face_model::default_layout();
  EXPECT_NEAR(f->bgVertexArray()[13], layout[13] - (layout[13] - layout[221]) * 0.252927 * 0.15,
              1e-6);
  std::vector<bool> bands;
  Picture reference = ae_reference::thin_face_reference(
      target_, image_, face_picture_, moved, doubles(face_), doubles(f->bgVertexArray()),
      ints(f->faceinandoutTriangle()), 0.36, &bands);
  expect_as(drawn, reference, bands, "face_thin_moves");
  EXPECT_GT(ae_reference::compare(drawn, image_, 2, 3).max_level, 60) << "nothing moved";

  // Another coefficient mixes the picture in more.
  f->setWomanBlendCoeff(0.9f);
  reference = ae_reference::thin_face_reference(target_, image_, face_picture_, moved,
                                                doubles(face_), doubles(f->bgVertexArray()),
                                                ints(f->faceinandoutTriangle()), 0.9, &bands);
  expect_as(draw(), reference, bands, "face_thin_coefficient");
}

TEST_F(FaceThinFilterTest, IntensitiesInsideTheBandMoveNothing) {
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  feed_directly(f);
  struct Case {
    Setter set;
    float value;
    bool moves;
  };
  const Case cases[] = {
      {&faceThinFilter::setIntensityFace, 0.52f, false},
      {&faceThinFilter::setIntensityFace, 0.48f, false},
      {&faceThinFilter::setIntensityFace, 0.54f, true},
      {&faceThinFilter::setIntensityEye, 1.0f, false},  // outside the band, but d is 0
      {&faceThinFilter::setIntensityEye, 0.5f, false},
      {&faceThinFilter::setIntensityEye, 0.9f, true},
      {&faceThinFilter::setIntensityMouth, 0.47f, true},
      {&faceThinFilter::setIntensityMouth, 0.51f, false},
      {&faceThinFilter::setIntensitywholeFace, 0.6f, true},
      // Offered to callers, in no chain or preset of the frame path.
      {&faceThinFilter::setIntensityEqualThreeLen, 0.9f, false},
      {&faceThinFilter::setIntensityEyebrowShrink, 0.9f, false},  // the woman preset's only
      {&faceThinFilter::setIntensityMoonMouth, 0.9f, true},
      {&faceThinFilter::setIntensityNoseEnd, 0.1f, true},
  };
  for (const Case& c : cases) {
    f->clearParState();
    f->setIntensityEqualThreeLen(0.5f), f->setIntensityMoonMouth(0.5f);
    f->setIntensityNoseEnd(0.5f), f->setIntensityEyeEndRotate(0.5f);
    (f->*c.set)(c.value);
    draw();
    bool moved = false;
    for (size_t i = 0; i < face_.size(); ++i) moved |= f->faceVertexArray()[i] != face_[i];
    EXPECT_EQ(moved, c.moves) << "value " << c.value;
  }
}

// The moon mouth pushes every mouth point radially from P115 by
// (radius - r) / r x m: a point the least way off the centre travels out to
// about radius x m, and one on the centre, where that divides by zero, stays.
TEST_F(FaceThinFilterTest, TheMoonMouthPushesEveryPointOffItsCentre) {
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  face_[2 * 115] = 0, face_[2 * 115 + 1] = 0;
  face_[2 * 67] = 5e-10f, face_[2 * 67 + 1] = 0;
  face_[2 * 68] = 0, face_[2 * 68 + 1] = 0;
  feed_directly(f);
  f->clearParState();
  f->setIntensityEqualThreeLen(0.5f), f->setIntensityNoseEnd(0.5f);
  f->setIntensityEyeEndRotate(0.5f), f->setIntensityMoonMouth(0.9f);
  draw();
  const double radius = (std::hypot(face_[2 * 58], face_[2 * 58 + 1]) +
                         std::hypot(face_[2 * 62], face_[2 * 62 + 1])) /
                        2;
  const double m = -0.18 * 0.9 + 0.09;
  EXPECT_NEAR(f->faceVertexArray()[2 * 67], 5e-10 + (radius - 5e-10) * m, 1e-6);
  EXPECT_EQ(f->faceVertexArray()[2 * 67 + 1], 0);
  EXPECT_EQ(f->faceVertexArray()[2 * 68], 0);
  EXPECT_EQ(f->faceVertexArray()[2 * 68 + 1], 0);
}

// In a running effect the face comes from the landmark store: its mesh is
// mapped onto the model (face_model.h), thinned and drawn.
TEST_F(FaceThinFilterTest, TheStoresFaceIsMappedOntoTheModelAndThinned) {
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  f->setIntensityFace(1.0f);
  f->setIntensityEye(0.2f);
  f->setIntensityChinLen(0.8f);
  // Turned 20 degrees: the mesh moves its own contour outward; the model
  // takes the contour as the landmarks gave it.
  ae_reference::feed_store({ae_reference::face_landmarks(kBox)}, kWidth, kHeight, 20);
  const std::vector<float> mesh = ae_reference::store_mesh();
  ASSERT_EQ(mesh.size(), 992u);
  const std::vector<float> mapped = face_model_test::mapped_store_face();
  bool contour_turned = false;
  for (size_t j = 12; j < face_model::kContour; ++j) {
    const size_t k = static_cast<size_t>(face_model::smallFaceIndx[j]);
    contour_turned |= mesh[2 * k] != mesh[2 * (455 + j)];
  }
  EXPECT_TRUE(contour_turned);
  // Every model point in one planar mesh over the frame, whose border holds
  // 32 of them: 2 x 225 - 2 - 32 triangles.
  EXPECT_EQ(f->faceinandoutTriangle().size(), 3u * 416);

  const Picture drawn = draw();
  ASSERT_FALSE(f->no_face());
  for (size_t i = 0; i < mapped.size(); ++i) {
    ASSERT_NEAR(f->undeformed()[i], mapped[i], 1e-6) << "value " << i;
  }
  const std::vector<ae_reference::ThinMove> chain = {
      {"smallFace", 1.0}, {"adjustChinLen", 0.8}, {"bigEye", 0.2}};
  const std::vector<double> moved = ae_reference::thin_moves(doubles(mapped), chain);
  for (size_t i = 0; i < moved.size(); ++i) {
    ASSERT_NEAR(f->faceVertexArray()[i], moved[i], 2e-6) << "value " << i;
  }
  // The cheeks and chin came in: the contour's width across the face shrank.
  const auto width_at = [](const auto& p, size_t j) {
    const size_t a = static_cast<size_t>(face_model::smallFaceIndx[j]);
    const size_t b = static_cast<size_t>(face_model::smallFaceIndx[24 - j]);
    return std::hypot(p[2 * a] - p[2 * b], p[2 * a + 1] - p[2 * b + 1]);
  };
  for (size_t j : {4u, 8u, 10u}) {
    EXPECT_LT(width_at(f->faceVertexArray(), j), width_at(mapped, j) * 0.99) << "contour " << j;
  }
  std::vector<bool> bands;
  const Picture reference = ae_reference::thin_face_reference(
      target_, image_, face_picture_, moved, doubles(mapped), doubles(f->bgVertexArray()),
      ints(f->faceinandoutTriangle()), 0.36, &bands);
  expect_as(drawn, reference, bands, "face_thin_store");
  EXPECT_GT(ae_reference::compare(drawn, image_, 2, 3).max_level, 40) << "nothing moved";

  // No face in the store: the undeformed default mesh covers the frame, the
  // image without the picture.
  ae_reference::clear_store();
  EXPECT_LE(ae_reference::compare(draw(), image_, 1).max_level, 1);
  EXPECT_TRUE(f->no_face());
  for (size_t i = 0; i < mapped.size(); ++i) {
    ASSERT_EQ(f->faceVertexArray()[i], face_model::default_layout()[i]);
  }
  // A read of another size is no face either.
  f->set_face_reader([](std::vector<float>& out) {
    out.assign(448, 0.5f);
    return true;
  });
  EXPECT_LE(ae_reference::compare(draw(), image_, 1).max_level, 1);
  EXPECT_TRUE(f->no_face());
}

TEST_F(FaceThinFilterTest, PresetsAreExclusiveAndResetTheIntensities) {
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  feed_directly(f);
  using Preset = void (faceThinFilter::*)(bool);
  const Preset presets[8] = {&faceThinFilter::setWawaTem,    &faceThinFilter::setWanghongTem,
                             &faceThinFilter::setNaturalTem, &faceThinFilter::setMenTem,
                             &faceThinFilter::setWomanTem,   &faceThinFilter::setChildTem,
                             &faceThinFilter::setHahaTem1,   &faceThinFilter::setHahaTem2};
  std::vector<std::vector<float>> shapes;
  for (size_t k = 0; k < 8; ++k) {
    f->setIntensityFace(0.9f);
    (f->*presets[k])(true);
    EXPECT_EQ(f->intensity_face(), 0.5f) << k;
    const auto flags = f->templates();
    for (size_t j = 0; j < 8; ++j) EXPECT_EQ(flags[j], j == k) << k << " " << j;
    draw();
    const std::vector<float> first(f->faceVertexArray().begin(), f->faceVertexArray().end());
    draw();
    // Each frame starts again from the face: nothing accumulates.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), f->faceVertexArray().begin())) << k;
    EXPECT_FALSE(std::equal(first.begin(), first.end(), face_.begin())) << k;
    for (float v : first) ASSERT_TRUE(std::isfinite(v)) << k;
    shapes.push_back(first);
  }
  // The natural preset's moves and values, in its order.
  const auto natural = ae_reference::thin_moves(doubles(face_), {{"smallFace", 0.7},
                                                                 {"adjustJawWidth", 0.8},
                                                                 {"bigEye", 0.5},
                                                                 {"adjustChinWidth", 0.7},
                                                                 {"moveNose", 0.75},
                                                                 {"bigMouth", 0.6}});
  for (size_t i = 0; i < natural.size(); ++i) ASSERT_NEAR(shapes[2][i], natural[i], 2e-6) << i;
  // Wawa's eye rotation (0.9) turns the eye ends.
  const auto wawa = ae_reference::thin_moves(doubles(face_), {{"smallFace", 0.8},
                                                              {"adjustChinLen", 0.7},
                                                              {"adjustChinWidth", 0.9},
                                                              {"bigEye", 0.167},
                                                              {"rotateEyeEnd", 0.9},
                                                              {"bigMouth", 0.6},
                                                              {"moveNose", 0.75},
                                                              {"adjustHairLine", 0.8}});
  for (size_t i = 0; i < wawa.size(); ++i) ASSERT_NEAR(shapes[0][i], wawa[i], 2e-6) << i;
  const auto woman = ae_reference::thin_moves(doubles(face_), {{"smallFaceForWoman", 0.85},
                                                               {"bigEye", 0.15},
                                                               {"rotateEyeEnd", 0.9},
                                                               {"bigMouth", 0.85},
                                                               {"moveMouth", -0.1},
                                                               {"moveNose", 1.2},
                                                               {"shrinkEyeBrowheight", 0.85},
                                                               {"moveEyeBrowY", 0.1},
                                                               {"shrinkEyeheight", 0.3},
                                                               {"rotateMouthEnd", 0.65},
                                                               {"adjustHairLine", 0.4}});
  for (size_t i = 0; i < woman.size(); ++i) ASSERT_NEAR(shapes[4][i], woman[i], 2e-6) << i;
  const auto haha2 = ae_reference::thin_moves(doubles(face_), {{"bigEye", 2.8},
                                                               {"shrinkNose", -1.5, 0.28},
                                                               {"bigMouth", -2.0},
                                                               {"moveMouth", 0.31},
                                                               {"smallFace", -0.5},
                                                               {"adjustJawWidth", -0.5},
                                                               {"adjustChinLen", 1.0}});
  for (size_t i = 0; i < haha2.size(); ++i) ASSERT_NEAR(shapes[7][i], haha2[i], 2e-6) << i;
  // Wanghong, men and child share their moves; the others differ.
  EXPECT_EQ(shapes[1], shapes[3]);
  EXPECT_EQ(shapes[1], shapes[5]);
  EXPECT_NE(shapes[0], shapes[1]);
  EXPECT_NE(shapes[4], shapes[6]);
  EXPECT_NE(shapes[6], shapes[7]);
  // Switching a preset off leaves none: the full chain at rest moves nothing.
  f->setChildTem(true);
  f->setChildTem(false);
  for (bool t : f->templates()) EXPECT_FALSE(t);
  draw();
  EXPECT_TRUE(std::equal(face_.begin(), face_.end(), f->faceVertexArray().begin()));

  // "womantem": above 0.5 the woman preset after a reset; at 0.5 or below off.
  f->setIntensityMouth(0.8f);
  f->setWawaTem(true);
  ASSERT_TRUE(f->set_property("womantem", 0.7f));
  EXPECT_EQ(f->templates()[4], true);
  EXPECT_EQ(f->templates()[0], false);
  EXPECT_EQ(f->intensity_mouth(), 0.5f);
  f->set_property("womantem", 0.5f);
  EXPECT_EQ(f->templates()[4], false);
  f->setNaturalTem(true);
  f->setIntensityMouth(0.8f);
  f->clearTemState();
  EXPECT_EQ(f->intensity_mouth(), 0.5f);
  for (bool t : f->templates()) EXPECT_FALSE(t);
  f->setIntensityMouth(0.8f);
  f->clearTemState();  // no preset set: the intensities stay
  EXPECT_EQ(f->intensity_mouth(), 0.8f);
}

TEST_F(FaceThinFilterTest, AFaceOnItsOwnMiddleLineMovesNoPointOffThePicture) {
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  // 108 and 115 on the line through 49 and 110, the chin on the line through
  // 111 and 114: the length moves' weights have nothing to divide by.
  auto put = [this](int k, float x, float y) {
    face_[static_cast<size_t>(2 * k)] = x, face_[static_cast<size_t>(2 * k + 1)] = y;
  };
  put(49, 0.5f, 0.5f), put(110, 0.5f, 0.6f), put(108, 0.5f, 0.3f), put(115, 0.5f, 0.45f);
  put(111, 0.4f, 0.7f), put(114, 0.6f, 0.7f), put(6, 0.8f, 0.7f);
  feed_directly(f);
  f->setIntensitywholeFace(0.9f);
  f->setIntensitynoseEyeBrow(0.1f);
  f->setIntensitynoseEndtoChin(0.9f);
  draw();
  for (float v : f->faceVertexArray()) ASSERT_TRUE(std::isfinite(v));
  // The unweighted points still move.
  EXPECT_NE(f->faceVertexArray()[2 * 187 + 1], face_[2 * 187 + 1]);
}

// The two length moves carry the forehead, the eyebrows, the eyes and the
// upper nose; the nine points outside the eyebrows (216 to 224) stay.
TEST_F(FaceThinFilterTest, LengthMovesLeaveThePointsOutsideTheEyebrows) {
  const auto& upper = faceThinFilter::upperPartIndx;
  ASSERT_EQ(upper.size(), 77u);
  for (int k : upper) EXPECT_FALSE(k >= 216 && k <= 224) << "point " << k;
  struct Case {
    Setter set;
    bool forehead_moves;
  };
  const Case cases[] = {{&faceThinFilter::setIntensitywholeFace, true},
                        {&faceThinFilter::setIntensitynoseEyeBrow, false}};
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  feed_directly(f);
  for (const Case& c : cases) {
    f->clearParState();
    (f->*c.set)(0.6f);
    draw();
    const auto& p = f->faceVertexArray();
    const auto at = [this](int k, int axis) { return face_[static_cast<size_t>(2 * k + axis)]; };
    // D = (P108 - P110) x 0.15 x (0.6 - 0.5); the upper part moves by -D.
    const double dx = (at(108, 0) - at(110, 0)) * 0.15 * 0.1;
    const double dy = (at(108, 1) - at(110, 1)) * 0.15 * 0.1;
    for (int k = 216; k <= 224; ++k) {
      EXPECT_EQ(p[static_cast<size_t>(2 * k)], at(k, 0)) << "point " << k;
      EXPECT_EQ(p[static_cast<size_t>(2 * k + 1)], at(k, 1)) << "point " << k;
    }
    for (int k = 183; k <= 191; ++k) {
      const double sx = c.forehead_moves ? dx : 0.0, sy = c.forehead_moves ? dy : 0.0;
      EXPECT_NEAR(p[static_cast<size_t>(2 * k)], at(k, 0) - sx, 1e-6) << "point " << k;
      EXPECT_NEAR(p[static_cast<size_t>(2 * k + 1)], at(k, 1) - sy, 1e-6) << "point " << k;
    }
    // 108 lies where the weight is measured: it moves by -D in both.
    EXPECT_NEAR(p[2 * 108], at(108, 0) - dx, 1e-6);
    EXPECT_NEAR(p[2 * 108 + 1], at(108, 1) - dy, 1e-6);
  }
}

// The lower part is 79 entries: the whole-face move weighs entries 0 to 13
// by their distance from the line through P49 and P110 over P115's and
// moves 14 to 78 by D; the nose-eyebrow move weighs 0 to 9 only; the move
// from the nose end to the chin shifts 14 to 78 alone.
TEST_F(FaceThinFilterTest, LowerPartSplitsAtFourteen) {
  const auto& bottom = faceThinFilter::bottomPartIndx;
  ASSERT_EQ(bottom.size(), 79u);
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  feed_directly(f);
  const auto at = [this](int k, int axis) {
    return static_cast<double>(face_[static_cast<size_t>(2 * k + axis)]);
  };
  const auto line = [&](int k) {
    return (at(49, 0) - at(110, 0)) * at(k, 1) + (at(110, 1) - at(49, 1)) * at(k, 0) +
           (at(49, 1) * at(110, 0) - at(49, 0) * at(110, 1));
  };
  const double dx = (at(108, 0) - at(110, 0)) * 0.15 * 0.1;
  const double dy = (at(108, 1) - at(110, 1)) * 0.15 * 0.1;
  struct Case {
    Setter set;
    size_t weighted_end, moved_end;  // entries weighed, entries moved at all
  };
  const Case cases[] = {{&faceThinFilter::setIntensitywholeFace, 14, 79},
                        {&faceThinFilter::setIntensitynoseEyeBrow, 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weighted_end);
    f->clearParState();
    (f->*c.set)(0.6f);
    draw();
    const auto& p = f->faceVertexArray();
    for (size_t e = 0; e < bottom.size(); ++e) {
      const int k = bottom[e];
      const double w = e < c.weighted_end ? std::fabs(line(k) / line(115))
                       : e < c.moved_end  ? 1.0
                                          : 0.0;
      // The filter weighs in float.
      EXPECT_NEAR(p[static_cast<size_t>(2 * k)], at(k, 0) + dx * w, 5e-6) << "entry " << e;
      EXPECT_NEAR(p[static_cast<size_t>(2 * k + 1)], at(k, 1) + dy * w, 5e-6) << "entry " << e;
    }
  }
  f->clearParState();
  f->setIntensitynoseEndtoChin(0.6f);
  draw();
  for (size_t e = 0; e < 14; ++e) {
    const int k = bottom[e];
    EXPECT_EQ(f->faceVertexArray()[static_cast<size_t>(2 * k)], at(k, 0)) << "entry " << e;
    EXPECT_EQ(f->faceVertexArray()[static_cast<size_t>(2 * k + 1)], at(k, 1)) << "entry " << e;
  }
  EXPECT_NE(f->faceVertexArray()[static_cast<size_t>(2 * bottom[14] + 1)], at(bottom[14], 1));
}

TEST_F(FaceThinFilterTest, BorderAndDerivedPointOperations) {
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  struct Case {
    int type, point;
    float x, y;
  };
  // Point 151 holds (0, 0.5), 192 (0, 0.125).
  const Case cases[] = {{1, 151, 0, 0.5f},   {2, 151, 1, 0.5f},   {3, 151, 0.5f, 0},
                        {4, 151, 0.5f, 1},   {2, 192, 1, 0.875f}, {3, 192, 0.875f, 0},
                        {4, 192, 0.125f, 1}, {0, 192, 0.125f, 1}, {5, 192, 0.125f, 1}};
  for (const Case& c : cases) {
    f->updateOri(c.type);
    EXPECT_FLOAT_EQ(f->faceVertexArray()[2 * c.point], c.x) << c.type;
    EXPECT_FLOAT_EQ(f->faceVertexArray()[2 * c.point + 1], c.y) << c.type;
  }
  f->overlapBoundPointY();
  EXPECT_FLOAT_EQ(f->faceVertexArray()[2 * 192 + 1], 0.875f);
  EXPECT_FLOAT_EQ(f->faceVertexArray()[2 * 152 + 1], 0.0f);  // (0, 1)

  // The derived points follow the landmarks: shifted landmarks shift them.
  feed_directly(f);
  for (int k = 0; k < 150; ++k) face_[static_cast<size_t>(2 * k)] += 0.05f;
  draw();
  f->getNewPointPos();
  const auto shifted = model_face(kBox);
  for (int k : {158, 170, 182, 183, 187, 216, 220, 224}) {
    EXPECT_NEAR(f->faceVertexArray()[2 * k], shifted[2 * k] + 0.05f, 1e-5) << k;
    EXPECT_NEAR(f->faceVertexArray()[2 * k + 1], shifted[2 * k + 1], 1e-5) << k;
  }
  const auto& m = f->faceVertexArray();
  EXPECT_NEAR(f->get_facewid_per(), (m[128] - m[124]) / (m[106] - m[100]), 1e-6);
  // A face whose nose has no width: 0, not a division by zero.
  face_[106] = face_[100];
  draw();
  EXPECT_EQ(f->get_facewid_per(), 0.0f);
}

TEST_F(FaceThinFilterTest, WithoutThePictureTheFaceIsReshapedAlone) {
  std::filesystem::remove(folder_ / "res" / "texture" / "face.png");
  faceThinFilter* f = make<faceThinFilter>();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->has_background());
  feed_directly(f);
  f->setIntensityFace(1.0f);
  f->setIntensityEye(0.3f);
  const Picture drawn = draw();
  const auto moved =
      ae_reference::thin_moves(doubles(face_), {{"smallFace", 1.0}, {"bigEye", 0.3}});
  std::vector<bool> bands;
  const Picture reference =
      ae_reference::thin_face_reference(target_, image_, Picture{}, moved, doubles(face_), {},
                                        ints(f->faceinandoutTriangle()), 0, &bands);
  expect_as(drawn, reference, bands, "face_thin_no_picture");
  ae::Filter* by_name = ae::Filter::create("faceThinFilter");
  ASSERT_NE(by_name, nullptr);
  EXPECT_NE(dynamic_cast<faceThinFilter*>(by_name), nullptr);
  by_name->release();
}

}  // namespace
