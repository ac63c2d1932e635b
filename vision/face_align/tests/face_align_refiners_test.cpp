// The eye, iris and mouth refiners with scripted networks.
#include "vision/face_align/face_align_refiners.h"

#include <gtest/gtest.h>

#include "vision/face_align/landmark_layout.h"
#include "vision/face_align/tests/scripted_network.h"

namespace {

// A face of 150 (or 190) distinct points spread over the frame.
LandmarkShape face(size_t n = 150) {
  LandmarkShape shape(n);
  // Rows hold 15 points, 6 pixels apart, and the integer division picks the row. Landmark 21 is in
  // row 1, column 6, at (96, 57).
  for (size_t i = 0; i < n; ++i)
    shape[i] = {60 + static_cast<float>(i % 15) * 6, 50 + static_cast<float>(i / 15) * 7};
  return shape;
}

// Points of an open eye in crop pixels: a wide ring, then extra points.
Outputs eye_points(size_t count, float lid = 4) {
  std::vector<float> values;
  for (size_t i = 0; i < count; ++i) {
    // Sixteen steps make a full turn, so the ring spans x from 2 to 18. Points 0 and 8 are its
    // corners, and points 4 and 12 its lids, 2 * lid apart. From index 16 the x values repeat,
    // while y rises by 0.1 per point to keep the points distinct.
    const float t = static_cast<float>(i) * 6.2831853f / 16;
    values.push_back(10 + 8 * std::cos(t));
    values.push_back(10 + (i < 16 ? lid * std::sin(t) : 0.1f * i));
  }
  return {values};
}

std::unique_ptr<ScriptedNetwork> network_of(Outputs outputs) {
  // The outputs are captured by value because the network outlives this call's parameter.
  return std::make_unique<ScriptedNetwork>([outputs](size_t) { return outputs; });
}

TEST(FaceAlignRefinersTest, EyeNetworkWithExtraPointsGrowsTheFace) {
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(30));
  FaceAlignEye eye(network_of(eye_points(39)));
  LandmarkShape landmarks = face();
  const LandmarkShape before = landmarks;
  std::vector<float> scores(150, 0.5f);
  // The 39 points per eye are 19 that rewrite existing landmarks and 20 that are appended, so two
  // eyes give 150 + 2 * 20 = 190. Appended landmarks get score 1, and the threshold of 0 keeps the
  // lids from being merged.
  eye.detect(image, landmarks, scores, 1.5f, 0.0f);
  ASSERT_EQ(landmarks.size(), 190u);
  ASSERT_EQ(scores.size(), 190u);
  EXPECT_EQ(scores[149], 0.5f);
  EXPECT_EQ(scores[150], 1.0f);
  EXPECT_NE(landmarks[13], before[13]);     // rewritten
  EXPECT_EQ(landmarks[0], before[0]);       // not an eye point
  // These are the first appended points of the two eyes. The network gives identical crop points
  // for both, so they differ only through each eye's own crop mapping.
  EXPECT_NE(landmarks[150], landmarks[170]);

  // Run again on the 190 points: written in place, nothing appended.
  eye.detect(image, landmarks, scores, 1.5f, 0.0f);
  EXPECT_EQ(landmarks.size(), 190u);
}

TEST(FaceAlignRefinersTest, IrisAddsWhatTheEyeDidNot) {
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(30));
  FaceAlignEye eye(network_of(eye_points(19)));
  FaceAlignIris iris(network_of(eye_points(20)));
  LandmarkShape landmarks = face();
  std::vector<float> scores(150, 0.5f);
  eye.detect(image, landmarks, scores, 1.5f, 0.0f);
  // With 19 points per eye nothing is left to append, so the face is still at 150 when the iris
  // step adds its 20 points per eye.
  EXPECT_EQ(landmarks.size(), 150u);
  iris.detect(image, landmarks, scores, 2.0f);
  EXPECT_EQ(landmarks.size(), 190u);
  EXPECT_EQ(scores.size(), 190u);
  // Landmarks 150 to 169 sit around the first eye's centre landmark 21.
  cv::Point2f mean(0, 0);
  for (int i = 150; i < 170; ++i) mean += landmarks[i] * (1.0f / 20);
  EXPECT_LT(cv::norm(mean - landmarks[21]), 20.0);
}

TEST(FaceAlignRefinersTest, ClosedEyeMergeIsStrict) {
  // Lid distance squared over width squared: (2 lid)^2 / 16^2.
  struct Case {
    float q;
    bool merged;
  };
  for (const auto& c : {Case{0.02f, true}, Case{0.03f, false}, Case{0.5f, false}}) {
    // Inverting the formula gives lid = 8 * sqrt(q). For q = 0.02 that is about 1.13, and (2 *
    // 1.13)^2 / 256 is 0.02 again, below the threshold of 0.03. The case at 0.03 equals the
    // threshold and must stay open.
    const float lid = std::sqrt(c.q) * 8;
    const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(30));
    FaceAlignEye eye(network_of(eye_points(19, lid)));
    LandmarkShape landmarks = face();
    std::vector<float> scores;
    eye.detect(image, landmarks, scores, 1.5f, 0.03f);
    // The map leads from an eye network index to a face landmark. Ring points 1 and 15 face each
    // other across the lids, so a merge brings them to one position, and point 17 must move to the
    // middle between the lids.
    const auto& map = map_eye_to_face_190[0];
    const cv::Point2f p1 = landmarks[map.at(1)], p15 = landmarks[map.at(15)];
    EXPECT_EQ(cv::norm(p1 - p15) < 1e-3, c.merged) << c.q;
    if (c.merged) {
      const cv::Point2f p17 = landmarks[map.at(17)];
      EXPECT_LT(cv::norm(p17 - (landmarks[map.at(4)] + landmarks[map.at(12)]) * 0.5f), 1e-3);
    }
  }
}

TEST(FaceAlignRefinersTest, MouthTouchesOnlyTheMouth) {
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(30));
  std::vector<float> values;
  for (int i = 0; i < 48; ++i) values.insert(values.end(), {static_cast<float>(i % 20), 10.0f});
  FaceAlignMouth mouth(network_of({values}));
  LandmarkShape landmarks = face();
  const LandmarkShape before = landmarks;
  mouth.detect(image, landmarks, 1.2f);
  ASSERT_EQ(landmarks.size(), 150u);
  // Mouth points may move, but every other landmark must stay exactly equal. The count is needed
  // because a detect that did nothing would pass the membership check.
  int changed = 0;
  for (int i = 0; i < 150; ++i) {
    const bool in_mouth =
        std::find(mouth_indexs_150.begin(), mouth_indexs_150.end(), i) != mouth_indexs_150.end();
    if (landmarks[i] != before[i]) {
      ++changed;
      EXPECT_TRUE(in_mouth) << i;
    }
  }
  EXPECT_GT(changed, 40);
}

TEST(FaceAlignRefinersTest, TooFewPointsOrOtherLayoutsChangeNothing) {
  const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(30));
  // The counts 10, 12 and 30 fall short of the 19, 20 and 48 points that the refiners are given in
  // the tests above, and a short answer must leave the face untouched rather than partly
  // rewritten.
  FaceAlignEye eye(network_of(eye_points(10)));
  FaceAlignIris iris(network_of(eye_points(12)));
  FaceAlignMouth mouth(network_of(eye_points(30)));
  LandmarkShape landmarks = face();
  const LandmarkShape before = landmarks;
  std::vector<float> scores(150, 0.5f);
  eye.detect(image, landmarks, scores, 1.5f, 0.03f);
  iris.detect(image, landmarks, scores, 1.5f);
  mouth.detect(image, landmarks, 1.5f);
  EXPECT_EQ(landmarks, before);
  // The network now returns enough points, so the unchanged size is due to the face having 100
  // landmarks. An empty face is likewise left empty.
  LandmarkShape other = face(100);
  FaceAlignEye working(network_of(eye_points(39)));
  working.detect(image, other, scores, 1.5f, 0.03f);
  EXPECT_EQ(other.size(), 100u);
  LandmarkShape empty;
  working.detect(image, empty, scores, 1.5f, 0.03f);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
