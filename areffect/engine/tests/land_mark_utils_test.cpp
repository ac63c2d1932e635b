/*
 * Recomputes selected points of the face mesh from the landmarks in double precision and compares
 * them with what LandMarkUtils builds. A synthetic face and a pose with chosen angles go in; out
 * come 496 normalised points, of which the tests pick some from each construction: rings scaled
 * about a centre, arcs, eye centres and iris. Head angles and eye centres are instead compared bit
 * for bit, so those tests repeat the float operations in the same order. The remaining cases cover
 * refused input, short faces and mock data.
 */
#include "areffect/engine/face/land_mark_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ae::FaceHeadPose;
using ae::FaceLandmarks;
using ae::LandMarkUtils;

// The fixture sets no image size, so these must equal the size LandMarkUtils uses by itself;
// otherwise every normalised expectation here would be off.
constexpr float kW = 720, kH = 1280;

FaceLandmarks face(int n = 190) {
  FaceLandmarks f;
  // The waves scatter the points unevenly, so a formula that picks the wrong landmark lands
  // visibly elsewhere. Landmark 0, for example, is at pixel (200, 560), or (0.2778, 0.4375) once
  // normalised.
  for (int i = 0; i < n; ++i) {
    f.points.push_back(200.0f + 3.0f * i + 40.0f * std::sin(i * 0.7f));
    f.points.push_back(500.0f + 2.0f * i + 60.0f * std::cos(i * 1.3f));
  }
  return f;
}

struct Pt {
  double x, y;
};
Pt lm(const FaceLandmarks& f, int i) { return {f.points[2 * i] / kW, f.points[2 * i + 1] / kH}; }
// A weight of 1 returns p itself, 0 returns r, and 1.6 goes beyond p by 0.6 of its distance from
// r.
Pt scaled(Pt p, Pt r, double w) { return {r.x + (p.x - r.x) * w, r.y + (p.y - r.y) * w}; }

// A pose whose angles come out as (pitch, yaw, 0) degrees.
FaceHeadPose pose(float pitch, float yaw) {
  FaceHeadPose p;
  p.valid = true;
  // This inverts get_head_angle, which reads yaw as minus the arcsine of [0][2], hence the sign.
  // It divides [1][2] and [3][3] by the same cosine, which cancels, so with [3][3] at 1 the
  // tangent alone gives the pitch.
  const double b = -yaw * M_PI / 180;
  p.matrix[0][2] = static_cast<float>(std::sin(b));
  p.matrix[1][2] = static_cast<float>(std::tan(pitch * M_PI / 180));
  return p;
}

class LandMarkUtilsTest : public ::testing::Test {
 protected:
  std::vector<float> mesh(const FaceLandmarks& f, const FaceHeadPose& p) {
    std::vector<float> out;
    EXPECT_TRUE(utils_.get_face_vertex(out, 0, {f}, {p}));
    EXPECT_EQ(out.size(), 992u);
    return out;
  }
  static void expect_at(const std::vector<float>& m, int i, Pt want, const char* what) {
    // The tolerance allows for float results against double expectations. In a width of 720 it is
    // about 0.014 of a pixel.
    EXPECT_NEAR(m[2 * i], want.x, 2e-5) << what << " point " << i;
    EXPECT_NEAR(m[2 * i + 1], want.y, 2e-5) << what << " point " << i;
  }
  LandMarkUtils utils_;
};

TEST_F(LandMarkUtilsTest, StraightFaceMatchesTheConstruction) {
  const FaceLandmarks f = face();
  const std::vector<float> m = mesh(f, FaceHeadPose{});
  // The midpoint of landmarks 2 and 10 is the centre from which the outer ring, the third circle
  // and the turned contour are scaled. The second circle uses landmark 109 instead.
  const Pt c = {(lm(f, 2).x + lm(f, 10).x) / 2, (lm(f, 2).y + lm(f, 10).y) / 2};
  const Pt m108 = lm(f, 108), m109 = lm(f, 109), m115 = lm(f, 115);
  expect_at(m, 0, lm(f, 0), "landmark");
  expect_at(m, 158, scaled(lm(f, 0), c, 1.06), "outer ring");
  expect_at(m, 159, scaled(lm(f, 72), c, 1.06), "outer ring");
  expect_at(m, 301, scaled(lm(f, 0), m109, 1.39), "second circle");
  expect_at(m, 335, scaled(lm(f, 0), c, 1.59), "third circle");
  expect_at(m, 187, {m108.x + 1.6 * (m108.x - m115.x), m108.y + 1.6 * (m108.y - m115.y)}, "arc");
  expect_at(m, 362, {m108.x + 1.45 * 1.95 * (m109.x - m115.x), m108.y + 1.45 * 1.95 * (m109.y - m115.y)},
            "forehead top");
  expect_at(m, 375, lm(f, 150), "iris centre");
  expect_at(m, 415, scaled(lm(f, 151), lm(f, 150), 1.2), "iris ring");
  expect_at(m, 479, lm(f, 12), "raw contour");
  // An anchor 180 times the way from 360 towards 370 (which is 360 scaled 1.6).
  const Pt p360 = {m[720], m[721]};
  // Point 370 lies 0.6 of the distance from landmark 108 to 360 beyond 360, so 180 such steps give
  // a weight of 1 + 0.6 * 180 = 109.
  expect_at(m, 495, scaled(p360, m108, 1.0 + 0.6 * 180), "far anchor");
}

// The eye centres are the means of their six points: the sum divided by six.
TEST_F(LandMarkUtilsTest, EyeCentresAreTheMeansOfTheirPoints) {
  FaceLandmarks f = face();
  // The first eye's points all at pixel (1, 1), where multiplying the sum by
  // a rounded sixth would miss the mean by a bit.
  for (const int i : {89, 15, 90, 94, 19, 93}) f.points[2 * i] = f.points[2 * i + 1] = 1;
  const std::vector<float> m = mesh(f, FaceHeadPose{});
  const struct {
    int out;
    int points[6];
  } centres[] = {{453, {89, 15, 90, 94, 19, 93}}, {454, {99, 32, 100, 104, 36, 103}}};
  for (const auto& c : centres) {
    SCOPED_TRACE(c.out);
    // Floats, added in the listed order: the exact comparison below could fail if the sum were
    // rounded in another order or in double.
    float x = 0, y = 0;
    for (const int i : c.points) {
      x += f.points[2 * i] / kW;
      y += f.points[2 * i + 1] / kH;
    }
    EXPECT_EQ(m[2 * c.out], x / 6);
    EXPECT_EQ(m[2 * c.out + 1], y / 6);
  }
}

TEST_F(LandMarkUtilsTest, TurnedHeadsMoveOneSide) {
  const FaceLandmarks f = face();
  const Pt c = {(lm(f, 2).x + lm(f, 10).x) / 2, (lm(f, 2).y + lm(f, 10).y) / 2};
  const Pt e1 = {(lm(f, 99).x + lm(f, 32).x + lm(f, 100).x + lm(f, 104).x + lm(f, 36).x + lm(f, 103).x) / 6,
                 (lm(f, 99).y + lm(f, 32).y + lm(f, 100).y + lm(f, 104).y + lm(f, 36).y + lm(f, 103).y) / 6};
  // 45 degrees clamps to 30.
  std::vector<float> m = mesh(f, pose(0, 45));
  // At the limit of 30 degrees the turn adds 0.15 to the ring's weight of 1.06. The contour gets
  // 0.02 less, 1.19 against 1.21, and so stays just inside the ring.
  expect_at(m, 12, scaled(lm(f, 12), c, 1.06 + 0.15 - 0.02), "turned contour");
  expect_at(m, 182, scaled(lm(f, 12), c, 1.06 + 0.15), "outer ring");
  expect_at(m, 0, lm(f, 0), "far side");
  expect_at(m, 263, scaled(lm(f, 30), e1, 1.4 * 0.75), "second eye ring");

  // The opposite turn swaps the roles: landmark 0 moves out and landmark 12 stays where it was.
  m = mesh(f, pose(0, -30));
  expect_at(m, 0, scaled(lm(f, 0), c, 1.06 + 0.15 - 0.02), "mirrored contour");
  expect_at(m, 12, lm(f, 12), "mirrored far side");

  // Looking up raises the threshold to 5: a 4 degree turn moves nothing.
  m = mesh(f, pose(10, 4));
  expect_at(m, 12, lm(f, 12), "pitch up");
  m = mesh(f, pose(-10, 4));
  // Looking down leaves the threshold below 4 degrees, so the same turn does move point 12. The
  // bound of 1e-4 is well above the tolerance used elsewhere, so rounding cannot pass for
  // movement.
  EXPECT_GT(std::fabs(m[24] - lm(f, 12).x) + std::fabs(m[25] - lm(f, 12).y), 1e-4);
}

// The head angles in single precision, each angle divided by the float
// 3.1415927 and multiplied by 180.
TEST_F(LandMarkUtilsTest, HeadAnglesInDegreesFromTheFloatPi) {
  const float pi = 3.1415927f;
  const struct {
    float m02, m12, m33, m01, m00;
  } cases[] = {{0.3f, 0.2f, 0.9f, 0.1f, 0.95f},
               {-0.41f, 0.013f, 0.77f, -0.25f, 0.6f},
               {0.0007f, -0.3f, 1.0f, 0.02f, 0.99f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m02);
    FaceHeadPose p;
    p.valid = true;
    p.matrix[0][2] = c.m02;
    p.matrix[1][2] = c.m12;
    p.matrix[3][3] = c.m33;
    p.matrix[0][1] = c.m01;
    p.matrix[0][0] = c.m00;
    const float b = std::asin(c.m02);
    const float k = std::cos(b);
    // The cosine would cancel on paper, but dividing by it changes the rounding, and the results
    // are compared exactly.
    const float a = std::atan2(c.m12 / k, c.m33 / k);
    const float g = std::atan2(c.m01 / k, c.m00 / k);
    std::vector<float> out;
    ASSERT_TRUE(LandMarkUtils::get_head_angle(out, 0, {p}));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], a / pi * 180);
    EXPECT_EQ(out[1], -b / pi * 180);
    EXPECT_EQ(out[2], g / pi * 180);
  }
  // Looking straight along the axis: b is a float half turn's half.
  FaceHeadPose up;
  // With [0][2] at -1 the cosine is zero and the usual divisions break down. The first angle then
  // comes from [1][0] and [2][0], the third is fixed at zero, and the yaw is 90 degrees.
  up.valid = true;
  up.matrix[0][2] = -1;
  up.matrix[1][0] = 0.4f;
  up.matrix[2][0] = 0.7f;
  std::vector<float> out;
  ASSERT_TRUE(LandMarkUtils::get_head_angle(out, 0, {up}));
  EXPECT_EQ(out[0], std::atan2(0.4f, 0.7f) / pi * 180);
  EXPECT_EQ(out[1], pi / 2 / pi * 180);
  EXPECT_EQ(out[2], 0.0f);
}

TEST_F(LandMarkUtilsTest, ValidityAnglesAndMockData) {
  std::vector<float> out = {1, 2};
  // Eleven faces are too many for one call, even though index 0 exists.
  std::vector<FaceLandmarks> eleven(11, face());
  EXPECT_FALSE(utils_.get_face_vertex(out, 0, eleven, {}));
  EXPECT_FALSE(utils_.get_face_vertex(out, 1, {face()}, {}));
  EXPECT_FALSE(utils_.get_face_vertex(out, -1, {face()}, {}));
  EXPECT_EQ(out.size(), 2u);  // untouched

  // A short face: missing landmarks read as zero.
  EXPECT_TRUE(utils_.get_face_vertex(out, 0, {face(150)}, {}));
  // Mesh point 375 is landmark 150, the first one a face of 150 points does not have. The call
  // still succeeds, so success does not promise that every landmark was present.
  EXPECT_EQ(out[2 * 375], 0.0f);

  std::vector<float> angles;
  EXPECT_FALSE(LandMarkUtils::get_head_angle(angles, 0, {}));
  EXPECT_EQ(angles, (std::vector<float>{0, 0, 0}));
  FaceHeadPose p;
  p.valid = true;
  p.matrix[0][2] = -1;
  p.matrix[1][0] = 1;
  p.matrix[2][0] = 1;
  ASSERT_TRUE(LandMarkUtils::get_head_angle(angles, 0, {p}));
  EXPECT_NEAR(angles[0], 45, 1e-3);
  EXPECT_NEAR(angles[1], 90, 1e-3);
  EXPECT_EQ(angles[2], 0);
  ASSERT_TRUE(LandMarkUtils::get_head_angle(angles, 0, {pose(10, -20)}));
  EXPECT_NEAR(angles[0], 10, 1e-3);
  EXPECT_NEAR(angles[1], -20, 1e-3);

  utils_.set_mock_data(true);
  FaceLandmarks mock;
  // Mock input has one point for each of the 496 mesh points and is taken as it stands, so an x of
  // 0.005 is not divided by the image width.
  for (int i = 0; i < 496; ++i) mock.points.insert(mock.points.end(), {i * 0.001f, 0.5f});
  EXPECT_TRUE(utils_.get_face_vertex(out, 0, {mock}, {}));
  EXPECT_FLOAT_EQ(out[2 * 5], 0.005f);       // unnormalised
  EXPECT_FLOAT_EQ(out[2 * 380], 0.380f);     // iris points from the mock set itself
}

}  // namespace
