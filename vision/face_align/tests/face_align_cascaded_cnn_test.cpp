// The landmark cascade against scripted networks: crop geometry, output
// decoding, the region of a tracked face and the many-face form.
#include "vision/face_align/face_align_cascaded_cnn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "vision/face_align/landmark_layout.h"
#include "vision/face_align/tarvo_face_sdk.h"
#include "vision/face_align/tests/scripted_network.h"

namespace {

// The crop centre is (9.5, 9.5).
Outputs centre_point() { return {{9.5f, 9.5f, 19.5f, 9.5f}}; }

TEST(FaceCropTest, Geometry) {
  cv::Mat image(100, 100, CV_8UC3, cv::Scalar(1, 2, 3));
  cv::Mat crop;
  SimilarityTrans trans;
  // The longer name for the first matrix is crop to image: a turn of 90 degrees at scale 2 has
  // cosine entries 0 and sine entries -2 and 2. The inverse direction would show a magnitude of
  // 0.5 here instead.
  make_face_crop(image, cv::RotatedRect({50, 40}, {40, 40}, 90), 1.0f, 20, 20, crop, trans);
  const float s = 2.0f;  // 40 pixels over 20 columns
  EXPECT_NEAR(trans.first(0, 0), 0, 1e-5);
  EXPECT_NEAR(trans.first(1, 1), 0, 1e-5);
  EXPECT_NEAR(trans.first(0, 1), -s, 1e-5);
  EXPECT_NEAR(trans.first(1, 0), s, 1e-5);
  EXPECT_EQ(crop.size(), cv::Size(20, 20));
  EXPECT_EQ(crop.type(), CV_8UC3);
  // A zero-size rectangle makes the scale 0, so the crop-to-image matrix cannot be inverted. The
  // second matrix is then expected to hold nothing but zeros.
  make_face_crop(image, cv::RotatedRect({50, 40}, {0, 0}, 0), 1.0f, 20, 20, crop, trans);
  EXPECT_EQ(cv::countNonZero(trans.second.reshape(1)), 0);
  // A rectangle whose size is no number has an inverse of no number.
  make_face_crop(image, cv::RotatedRect({50, 40}, {NAN, NAN}, 0), 1.0f, 20, 20, crop, trans);
  EXPECT_TRUE(std::isnan(trans.second(0, 0)));
}

TEST(FaceAlignTest, DecodesOutputs) {
  struct Case {
    const char* what;
    Outputs outputs;
    size_t points;
    std::vector<float> scores;
    float confidence;
  };
  // The first output is read as x, y pairs, and an unpaired last value is dropped. Four scores for
  // two points are averaged in pairs: (0.2 + 0.4) / 2 = 0.3 and (0.6 + 0.8) / 2 = 0.7. A two-value
  // output also sets the confidence to its second value, so {0.25, 0.75} serves as both the scores
  // of two points and the confidence 0.75. Points without usable scores get 1, and a missing
  // confidence becomes -1.
  const Case cases[] = {
      {"points only, odd count", {{1, 2, 3, 4, 5}}, 2, {1, 1}, -1},
      {"scores in pairs", {{1, 2, 3, 4}, {0.2f, 0.4f, 0.6f, 0.8f}}, 2, {0.3f, 0.7f}, -1},
      {"scores as they are", {{1, 2, 3, 4}, {0.25f, 0.75f}}, 2, {0.25f, 0.75f}, 0.75f},
      {"other size keeps 1", {{1, 2, 3, 4}, {0.1f, 0.2f, 0.3f}}, 2, {1, 1}, -1},
      {"later two-value output is the confidence",
       {{1, 2, 3, 4, 5, 6}, {0, 0.6f}, {0, 0.9f}, {0.5f, 0.5f, 0.5f}},
       3,
       {0.5f, 0.5f, 0.5f},
       0.9f},
      {"no outputs", {}, 0, {}, -1},
  };
  for (const auto& c : cases) {
    ScriptedNetwork network([&](size_t) { return c.outputs; });
    // The shape, scores and confidence start with stale values, so a case passes only if align
    // replaces them, even when the network returns no outputs.
    LandmarkShape shape = {{7, 7}};
    std::vector<float> scores = {9};
    float confidence = 5;
    align(&network, cv::Mat(20, 20, CV_8UC3), shape, scores, confidence);
    EXPECT_EQ(shape.size(), c.points) << c.what;
    ASSERT_EQ(scores.size(), c.scores.size()) << c.what;
    for (size_t i = 0; i < scores.size(); ++i) EXPECT_NEAR(scores[i], c.scores[i], 1e-6) << c.what;
    EXPECT_FLOAT_EQ(confidence, c.confidence) << c.what;
  }
  // A failed run gives the face no points and confidence -1.
  ScriptedNetwork failing([](size_t) { return centre_point(); }, -2);
  std::vector<LandmarkShape> shapes = {{{1, 1}}};
  std::vector<std::vector<float>> scores = {{1}};
  std::vector<float> confidences = {0.5f};
  // The lists enter with one entry for two crops and must leave with one entry per crop. The
  // script still supplies points, so the empty shape shows that a failed run's outputs are not
  // decoded.
  align(&failing, {cv::Mat(20, 20, CV_8UC3), cv::Mat(20, 20, CV_8UC3)}, shapes, scores,
        confidences);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_TRUE(shapes[0].empty());
  EXPECT_EQ(confidences, (std::vector<float>{-1, -1}));
}

TEST(FaceAlignCascadedCNNTest, FirstFrameCropsTheCallersRectangle) {
  auto network = std::make_unique<ScriptedNetwork>([](size_t) { return centre_point(); });
  FaceAlignCascadedCNN cascade(std::move(network));
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(50, 60, 70));
  LandmarkShape shape;
  std::vector<float> scores;
  float confidence = 0;
  const cv::RotatedRect rect({80, 90}, {40, 30}, 30);
  // The shape is empty, so the region comes from the rectangle. The crop centre must land on the
  // rectangle's centre whatever the scale and angle, which makes the first point a check of the
  // translation alone.
  cascade.detect(image, rect, shape, scores, confidence, 1.5f);
  ASSERT_EQ(shape.size(), 2u);
  EXPECT_NEAR(shape[0].x, 80, 1e-3);
  EXPECT_NEAR(shape[0].y, 90, 1e-3);
  // Ten crop pixels to the right are 10 * 40 * 1.5 / 20 = 30 image pixels
  // along the rectangle's angle.
  const float t = 30 * static_cast<float>(CV_PI) / 180;
  // With the 30-pixel offset at 30 degrees, the expected point is about (105.98, 105). The side of
  // 40 sets the scale; using the side of 30 would give an offset of 22.5 pixels.
  EXPECT_NEAR(shape[1].x, 80 + 30 * std::cos(t), 1e-3);
  EXPECT_NEAR(shape[1].y, 90 + 30 * std::sin(t), 1e-3);
  EXPECT_FLOAT_EQ(confidence, -1);
}

LandmarkShape tilted_face(float degrees) {
  // 150 points on a disc, turned; the eyes' components sit left and right.
  LandmarkShape shape(150);
  const float t = degrees * static_cast<float>(CV_PI) / 180;
  for (int i = 0; i < 150; ++i) {
    float x = 100 + 30 * std::cos(i * 0.3f), y = 100 + 30 * std::sin(i * 0.3f);
    shape[i] = {x, y};
  }
  // The eye points are collapsed onto (80, 100) and (120, 100) before the turn, so the line
  // between the eyes has exactly the requested angle. At 20 degrees they end near (81.2, 93.2) and
  // (118.8, 106.8).
  for (int k : componets_idx_150[3]) shape[k] = {80, 100};
  for (int k : componets_idx_150[4]) shape[k] = {120, 100};
  for (auto& p : shape) {
    // Both offsets are saved before p is assigned, because each new coordinate depends on both old
    // ones.
    const float dx = p.x - 100, dy = p.y - 100;
    p = {100 + dx * std::cos(t) - dy * std::sin(t), 100 + dx * std::sin(t) + dy * std::cos(t)};
  }
  return shape;
}

TEST(FaceAlignCascadedCNNTest, TrackedFaceFollowsItsEyes) {
  auto owned = std::make_unique<ScriptedNetwork>([](size_t) { return centre_point(); });
  FaceAlignCascadedCNN cascade(std::move(owned));
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(0));
  LandmarkShape shape = tilted_face(20);
  std::vector<float> scores;
  float confidence = 0;
  const cv::RotatedRect rect({5, 5}, {4, 4}, 0);
  // The rectangle is a small, untilted decoy far from the face. Had the crop come from it, the two
  // returned points would lie at 0 degrees instead of 20.
  cascade.detect(image, rect, shape, scores, confidence, 1.0f);
  EXPECT_EQ(rect.center.x, 5);
  ASSERT_EQ(shape.size(), 2u);
  // The second point lies along the line between the eyes: 20 degrees.
  const cv::Point2f d = shape[1] - shape[0];
  EXPECT_NEAR(std::atan2(d.y, d.x) * 180 / CV_PI, 20, 1e-2);
}

TEST(FaceAlignCascadedCNNTest, RefineStageCropsAroundTheFirstResult) {
  // The first network puts points 0 and 12 20 crop pixels apart.
  auto first = std::make_unique<ScriptedNetwork>([](size_t) {
    // Thirteen points share the crop centre, except that values 0 and 24 are the x coordinates of
    // points 0 and 12. At 40 / 20 = 2 image pixels per crop pixel, their distance of 19 becomes 38
    // in the image.
    Outputs out = {std::vector<float>(26, 9.5f)};
    out[0][0] = 0;
    out[0][24] = 19;
    return out;
  });
  auto refine = std::make_unique<ScriptedNetwork>([](size_t) { return centre_point(); });
  // The raw pointer is taken before the move, since the cascade then owns the network. It stays
  // usable as long as the cascade lives.
  ScriptedNetwork* second = refine.get();
  FaceAlignCascadedCNN cascade(std::move(first), std::move(refine));
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(0));
  LandmarkShape shape;
  std::vector<float> scores;
  float confidence = 0;
  cascade.detect(image, cv::RotatedRect({100, 100}, {40, 40}, 0), shape, scores, confidence, 1.0f);
  ASSERT_EQ(second->crops.size(), 1u);
  ASSERT_EQ(shape.size(), 2u);  // the second stage's answer
  // The refine crop spans 1.5 times the first result's width (38 pixels).
  EXPECT_NEAR(shape[1].x - shape[0].x, 10 * 38 * 1.5 / 20, 1.0);
}

// A first stage that finds no points still hands over to the second, whose
// region is then the all-zero rectangle: every point lands on the origin.
TEST(FaceAlignCascadedCNNTest, RefineStageRunsAfterAnEmptyFirstResult) {
  auto refine = std::make_unique<ScriptedNetwork>([](size_t) { return centre_point(); });
  ScriptedNetwork* second = refine.get();
  FaceAlignCascadedCNN cascade(
      std::make_unique<ScriptedNetwork>([](size_t) { return Outputs{{}}; }), std::move(refine));
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(0));
  LandmarkShape shape;
  std::vector<float> scores;
  float confidence = 0.5f;
  cascade.detect(image, cv::RotatedRect({100, 100}, {40, 40}, 0), shape, scores, confidence, 1.0f);
  EXPECT_EQ(second->crops.size(), 1u);
  // The zero-size region has scale 0, so crop x values 9.5 and 19.5 both map to 0. The points
  // still count as found and get the default score 1, while the initial confidence of 0.5 gives
  // way to -1.
  EXPECT_EQ(shape, (LandmarkShape{{0, 0}, {0, 0}}));
  EXPECT_EQ(scores, (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(confidence, -1);
}

TEST(FaceAlignCascadedCNNTest, ManyFaces) {
  auto owned = std::make_unique<ScriptedNetwork>([](size_t) { return centre_point(); });
  ScriptedNetwork* network = owned.get();
  FaceAlignCascadedCNN cascade(std::move(owned));
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(0));
  // The second point lies 20 pixels from the first in the given direction, so the angle is what
  // distinguishes one test face from another.
  auto three = [](float degrees) {
    const float t = degrees * static_cast<float>(CV_PI) / 180;
    return LandmarkShape{{50, 50}, {50 + 20 * std::cos(t), 50 + 20 * std::sin(t)}, {55, 60}};
  };
  struct Case {
    int orientation;
    std::vector<float> angles;
    size_t kept;
  };
  // At orientations 0, 1 and 2 one face of each pair is dropped, even when the two are just 6
  // degrees apart, as -150 and -144 are. At orientation 7 both stay, although they are 160 degrees
  // apart. The checks compare counts and do not tell which face remained.
  const Case cases[] = {{2, {10, 90}, 1}, {0, {-150, -144}, 1}, {1, {90, 0}, 1}, {7, {10, 170}, 2}};
  for (const auto& c : cases) {
    std::vector<cv::RotatedRect> rects;
    std::vector<LandmarkShape> shapes;
    for (size_t i = 0; i < c.angles.size(); ++i) {
      rects.emplace_back(cv::Point2f(10.0f * i, 0), cv::Size2f(5, 5), 0);
      shapes.push_back(three(c.angles[i]));
    }
    std::vector<std::vector<float>> scores;
    std::vector<float> confidences;
    cascade.detect(image, rects, shapes, scores, confidences, c.orientation, 1.0f);
    // Rectangles and shapes must shrink together, because entry i of one list belongs to entry i
    // of the other.
    EXPECT_EQ(rects.size(), c.kept) << c.orientation;
    EXPECT_EQ(shapes.size(), c.kept) << c.orientation;
    // One network serves all four cases, so this holds only if crops covers the latest run; a
    // running total would already be 2 in the second case. It also shows that a dropped face is
    // not cropped for the network.
    EXPECT_EQ(network->crops.size(), c.kept);
  }
  // Nothing to do, and an empty image.
  std::vector<cv::RotatedRect> none;
  std::vector<LandmarkShape> shapes;
  std::vector<std::vector<float>> scores = {{1}};
  std::vector<float> confidences = {1};
  // An empty rectangle list leaves the previous confidences in place, whereas an empty image with
  // a rectangle clears both scores and confidences. A caller therefore cannot take leftover
  // results as a sign that faces were processed.
  cascade.detect(image, none, shapes, scores, confidences, 0, 1.0f);
  EXPECT_EQ(confidences.size(), 1u);
  std::vector<cv::RotatedRect> one = {cv::RotatedRect({50, 50}, {20, 20}, 0)};
  cascade.detect(cv::Mat(), one, shapes, scores, confidences, 0, 1.0f);
  EXPECT_TRUE(confidences.empty());
  EXPECT_TRUE(scores.empty());
}

TEST(FaceAlignCascadedCNNTest, PreparedInputGivesOneResultPerFace) {
  // Three points, a score per point, then the confidence pair.
  auto owned = std::make_unique<ScriptedNetwork>([](size_t i) {
    // The face index is encoded in the x coordinates and the confidence, so swapped results would
    // show. Face 1 yields x = 1 in every point and confidence 0.5 + 1 / 10 = 0.6.
    const float f = static_cast<float>(i);
    return Outputs{{f, 1, f, 2, f, 3}, {0.1f, 0.2f, 0.3f}, {0, 0.5f + f / 10}};
  });
  ScriptedNetwork* network = owned.get();
  FaceAlignCascadedCNN cascade(std::move(owned));
  const float input[4] = {};
  const std::vector<LandMarkInfo> faces(2);
  std::vector<LandmarkShape> shapes;
  std::vector<std::vector<float>> scores;
  std::vector<float> confidences;
  cascade.detect(input, faces, shapes, scores, confidences, 9.0f);
  // This compares addresses, not contents: the caller's buffer itself must reach the network. The
  // number of results comes from the two faces, and the factor 9 leaves the points unscaled.
  EXPECT_EQ(network->raw_input, input);
  ASSERT_EQ(shapes.size(), 2u);
  ASSERT_EQ(confidences.size(), 2u);
  EXPECT_EQ(shapes[1], (LandmarkShape{{1, 1}, {1, 2}, {1, 3}}));  // crop coordinates, unmapped
  EXPECT_EQ(scores[0], (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_FLOAT_EQ(confidences[0], 0.5f);
  EXPECT_FLOAT_EQ(confidences[1], 0.6f);

  // Without a network nothing is touched.
  FaceAlignCascadedCNN empty(std::unique_ptr<TarvoFace::FacePredictor>{});
  // The value 7 differs from both a decoded confidence and the failure value -1, so either kind of
  // write would be noticed.
  std::vector<float> kept = {7};
  empty.detect(input, faces, shapes, scores, kept, 1.0f);
  EXPECT_EQ(kept, std::vector<float>{7});
}

}  // namespace
