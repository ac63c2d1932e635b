// The cascaded tracker against scripted networks: the frame step's
// reductions, the rectangle and overlap filters, new faces and their ids,
// the stable landmarks, smoothing and the mouth rule.
#include "vision/face_align/tarvo_face_sdk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/face_align/landmark_layout.h"
#include "vision/face_align/tests/face_template.h"
#include "vision/face_align/tests/scripted_network.h"

namespace {

// The template face in the 20 x 20 crop, with 150 scores and a confidence.
Outputs template_answer(float confidence, cv::Point2f centre = {9.5f, 9.5f}) {
  std::vector<float> points;
  for (const auto& p : face_template(centre, 13, 0)) {
    points.push_back(p.x);
    points.push_back(p.y);
  }
  return {points, std::vector<float>(150, 0.9f), {0, confidence}};
}

std::unique_ptr<FaceAlignCascadedCNN> landmark_network(float confidence) {
  return std::make_unique<FaceAlignCascadedCNN>(std::make_unique<ScriptedNetwork>(
      [confidence](size_t) { return template_answer(confidence); }));
}

LandMarkInfo face_at(cv::Point2f centre, float size, int32_t track_id = -1) {
  LandMarkInfo face;
  face.landmarks = face_template(centre, size, 0);
  face.track_id = track_id;
  return face;
}

// Three points spanning `extent` in x.
LandMarkInfo three_points(float x, float extent) {
  LandMarkInfo face;
  face.landmarks = {{x, 10}, {x + extent, 10}, {x, 12}};
  return face;
}

const cv::Mat kImage(400, 600, CV_8UC3, cv::Scalar(90, 100, 110));

TEST(TarvoFaceSDKTest, FrameStepKeepsTheLargestFaces) {
  TarvoFaceSDK tracker;  // no networks: faces pass through as they came
  std::vector<LandMarkInfo> faces;
  const float extents[] = {10, 50, 30, 40, 20};
  for (int i = 0; i < 5; ++i) faces.push_back(three_points(100.0f * i, extents[i]));
  std::vector<cv::RotatedRect> rects = {cv::RotatedRect({300, 300}, {40, 40}, 0)};
  EXPECT_EQ(tracker.track(kImage, faces, rects, kScreenOrient0, 1.3f, true, false, true), 0);
  ASSERT_EQ(faces.size(), 4u);
  const int expected[] = {50, 30, 40, 20};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(faces[i].landmarks[1].x - faces[i].landmarks[0].x, expected[i], 1e-4) << i;
  EXPECT_TRUE(rects.empty()) << "four faces leave no room";
  EXPECT_TRUE(tracker.eye_enabled && tracker.iris_enabled && !tracker.mouth_enabled);

  // Nothing to do: the switches keep what the last step set.
  std::vector<LandMarkInfo> none;
  std::vector<cv::RotatedRect> no_rects;
  EXPECT_EQ(tracker.track(kImage, none, no_rects, kScreenOrient0, 1.3f, false, true, false), 0);
  EXPECT_TRUE(tracker.eye_enabled && !tracker.mouth_enabled);
}

TEST(TarvoFaceSDKTest, RectanglesOnKnownFacesAreDropped) {
  TarvoFaceSDK tracker;
  // A face of 150 points: its region runs between points 13 and 34.
  std::vector<LandMarkInfo> faces = {face_at({200, 200}, 100)};
  const cv::RotatedRect region = [&] {
    cv::RotatedRect r;
    to_shape_vec(faces[0].landmarks).getRotRect({13, 34}, r);
    return r;
  }();
  const float w = region.size.width;
  ASSERT_GT(w, 10);
  struct Case {
    const char* what;
    cv::RotatedRect rect;
    bool stays;
  };
  const Case cases[] = {
      {"on the face", cv::RotatedRect(region.center, {w, w}, 0), false},
      {"closer than the smaller width",
       cv::RotatedRect(region.center + cv::Point2f(w * 0.9f, 0), {2 * w, 2 * w}, 0), false},
      {"closer than the larger width only",
       cv::RotatedRect(region.center + cv::Point2f(w * 1.5f, 0), {2 * w, 2 * w}, 0), true},
      {"beyond both widths",
       cv::RotatedRect(region.center + cv::Point2f(w * 2.5f, 0), {2 * w, 2 * w}, 0), true},
  };
  for (const auto& c : cases) {
    std::vector<cv::RotatedRect> rects = {c.rect};
    tracker.remove_tracked_faces(rects, faces);
    EXPECT_EQ(rects.size(), c.stays ? 1u : 0u) << c.what;
  }

  // Three faces and three free rectangles: one place is left, for the widest.
  std::vector<LandMarkInfo> three = {three_points(0, 10), three_points(20, 10),
                                     three_points(40, 10)};
  std::vector<cv::RotatedRect> rects = {cv::RotatedRect({300, 300}, {20, 20}, 0),
                                        cv::RotatedRect({400, 300}, {60, 60}, 0),
                                        cv::RotatedRect({500, 300}, {40, 40}, 0)};
  tracker.track(kImage, three, rects, kScreenOrient0, 1.3f, false, false, false);
  EXPECT_EQ(three.size(), 3u) << "no landmark network: no new face";
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].size.width, 60);
}

TEST(TarvoFaceSDKTest, NewFacesNeedTheConfidenceAndTakeFreshIds) {
  for (float confidence : {0.2f, 0.19f}) {
    TarvoFaceSDK tracker;
    tracker.set_networks(landmark_network(confidence), nullptr, nullptr, nullptr, nullptr);
    tracker.next_track_id = 2147483647;
    std::vector<cv::RotatedRect> rects = {cv::RotatedRect({150, 150}, {80, 80}, 0),
                                          cv::RotatedRect({450, 200}, {80, 80}, 0)};
    std::vector<LandMarkInfo> found;
    EXPECT_EQ(tracker.align(kImage, rects, found, kScreenOrient0, 1.3f), 0);
    if (confidence < 0.2f) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].track_id, 0) << "the id after 2147483646 is 0";
    EXPECT_EQ(found[1].track_id, 1);
    EXPECT_EQ(found[0].landmarks.size(), 150u);
    EXPECT_EQ(found[0].point_scores.size(), 150u);
    EXPECT_FLOAT_EQ(found[0].score, 0.2f);
    EXPECT_TRUE(found[0].stable_landmarks.empty());
    // The template's centre lands on the rectangle's.
    cv::Point2f mean(0, 0);
    for (const auto& p : found[1].landmarks) mean += p * (1.0f / 150);
    const cv::Point2f crop_mean = [] {
      cv::Point2f m(0, 0);
      for (const auto& p : face_template({0, 0}, 13, 0)) m += p * (1.0f / 150);
      return m;
    }();
    const float scale = 80 * 1.3f / 20;
    EXPECT_NEAR(mean.x, 450 + crop_mean.x * scale, 1e-2);
    EXPECT_NEAR(mean.y, 200 + crop_mean.y * scale, 1e-2);
  }
  TarvoFaceSDK without;
  std::vector<cv::RotatedRect> rects = {cv::RotatedRect({150, 150}, {80, 80}, 0)};
  std::vector<LandMarkInfo> found = {face_at({1, 1}, 10)};
  EXPECT_EQ(without.align(kImage, rects, found, kScreenOrient0, 1.3f), -1);
  EXPECT_TRUE(found.empty());
  std::vector<LandMarkInfo> known = {face_at({200, 200}, 100)};
  const auto before = known[0].landmarks;
  EXPECT_EQ(without.track(kImage, known, 1.3f), -1);
  EXPECT_EQ(known[0].landmarks, before);
}

TEST(TarvoFaceSDKTest, FrameStepFollowsKnownFacesAndAddsNewOnes) {
  TarvoFaceSDK tracker;
  tracker.set_networks(landmark_network(0.9f), nullptr, nullptr, nullptr, nullptr);
  tracker.next_track_id = 7;
  std::vector<LandMarkInfo> faces;
  std::vector<cv::RotatedRect> rects = {cv::RotatedRect({150, 150}, {80, 80}, 0)};
  tracker.track(kImage, faces, rects, kScreenOrient0, 1.3f, true, true, true);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].track_id, 7);
  EXPECT_TRUE(faces[0].stable_landmarks.empty());

  // Handed back, as through the C interface (no id), with a new rectangle on
  // it and one elsewhere: the known face is re-aligned, the free rectangle
  // becomes a new face, and the new face comes first.
  faces[0].track_id = -1;
  rects = {cv::RotatedRect({150, 150}, {80, 80}, 0), cv::RotatedRect({450, 200}, {80, 80}, 0)};
  tracker.track(kImage, faces, rects, kScreenOrient0, 1.3f, true, true, true);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].track_id, 8);
  EXPECT_EQ(faces[1].track_id, -1);
  EXPECT_EQ(faces[1].stable_landmarks.size(), 150u) << "set on its first re-alignment";
  EXPECT_FLOAT_EQ(faces[1].score, 0.9f);
  EXPECT_EQ(rects.size(), 1u);

  // A new face on top of a known one is the one removed.
  std::vector<LandMarkInfo> pair = {face_at({200, 200}, 100, -1), face_at({210, 200}, 100, 3)};
  tracker.remove_overlap_face(pair);
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_EQ(pair[0].track_id, -1);
}

TEST(TarvoFaceSDKTest, OverlapRemovesTheFirstOfEqualIds) {
  TarvoFaceSDK tracker;
  // Boxes 40 x 40 and 20 x 20 overlapping by 10 x 10, a quarter of the
  // smaller one.
  LandMarkInfo big, small;
  big.landmarks = {{0, 0}, {40, 40}};
  small.landmarks = {{30, 30}, {50, 50}};
  big.track_id = small.track_id = 5;
  std::vector<LandMarkInfo> faces = {big, small};
  tracker.remove_overlap_face(faces);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].landmarks[0], cv::Point2f(30, 30));
  // Apart by more: both stay, highest id first.
  small.landmarks = {{36, 36}, {56, 56}};  // 4 x 4 of 400: 0.04
  small.track_id = 9;
  faces = {big, small};
  tracker.remove_overlap_face(faces);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].track_id, 9);
  // Points from a caller can lie anywhere: boxes beyond int, or of no
  // number, cover nothing and crash nothing.
  LandMarkInfo far = big, lost = big;
  far.landmarks = {{-3e38f, 1e30f}, {3e38f, 2e30f}};
  lost.landmarks = {{NAN, 0}, {1, NAN}};
  faces = {far, lost, big};
  tracker.remove_overlap_face(faces);
  EXPECT_EQ(faces.size(), 3u);
  std::vector<LandMarkInfo> many(6, far);
  std::vector<cv::RotatedRect> none;
  tracker.track(kImage, many, none, kScreenOrient0, 1.3f, false, false, false);
  EXPECT_LE(many.size(), 4u);
}

TEST(TarvoFaceSDKTest, StableLandmarksChangeOnlyOnRealMotion) {
  // One re-alignment from a face whose stable copy is the face itself; the
  // motion it measures is then set as the threshold (kept) and just below
  // it (replaced).
  const LandMarkInfo start = [] {
    LandMarkInfo f = face_at({200, 200}, 100);
    f.stable_landmarks = face_template({203, 200}, 100, 0);
    return f;
  }();
  const auto run = [&](float threshold) {
    TarvoFaceSDK tracker;
    tracker.set_networks(landmark_network(0.9f), nullptr, nullptr, nullptr, nullptr);
    tracker.stability_threshold = threshold;
    tracker.smooth_cutoff = 0;  // no smoothing
    std::vector<LandMarkInfo> faces = {start};
    tracker.track(kImage, faces, 1.3f);
    return faces[0];
  };
  // With a threshold no motion reaches, the stable copy stays and the
  // network ran on it.
  const LandMarkInfo still = run(1e9f);
  ASSERT_EQ(still.stable_landmarks, start.stable_landmarks);
  const cv::Rect box = cv::boundingRect(start.landmarks);
  double sum = 0;
  for (int i : {0, 6, 12, 24, 41}) {
    const double dx = static_cast<double>(start.landmarks[i].x) - still.landmarks[i].x;
    const double dy = static_cast<double>(start.landmarks[i].y) - still.landmarks[i].y;
    sum += std::sqrt(dx * dx + dy * dy);
  }
  const float motion = static_cast<float>(sum * 0.2 / std::max(box.width, box.height));
  ASSERT_GT(motion, 0);
  const LandMarkInfo kept = run(motion);
  EXPECT_EQ(kept.stable_landmarks, start.stable_landmarks);
  const LandMarkInfo replaced = run(std::nextafter(motion, 0.0f));
  EXPECT_EQ(replaced.stable_landmarks, replaced.landmarks);
  EXPECT_NE(replaced.stable_landmarks, start.stable_landmarks);
}

TEST(TarvoFaceSDKTest, SmoothingWeighsEachComponentByItsMotion) {
  LandmarkShape prev = face_template({200, 200}, 100, 0);
  for (int i = 150; i < 190; ++i) prev.push_back({200, 180});
  cv::RotatedRect region;
  // Component 0 moves by a quarter of the width, the added eye points
  // (component 8) by a hundredth; whole-pixel points keep the sums exact.
  for (int i : componets_idx_190[0]) prev[i] = {std::round(prev[i].x), std::round(prev[i].y)};
  to_shape_vec(prev).getRotRect({13, 34}, region);
  const float width = region.size.width;
  LandmarkShape cur = prev;
  for (int i : componets_idx_190[0]) cur[i].x += width * 0.25f;
  for (int i : componets_idx_190[8]) cur[i].x += width * 0.01f;
  const float decay = 0.05f;
  LandmarkShape smoothed = cur;
  landmark_smoothing(prev, smoothed, decay, 1.0f);
  const double w0 = std::exp(-0.25 / decay), w8 = std::exp(-200 * 0.01);
  const int c0 = componets_idx_190[0][0], c8 = componets_idx_190[8][0];
  EXPECT_NEAR(smoothed[c0].x, cur[c0].x * (1 - w0) + prev[c0].x * w0, 1e-3);
  EXPECT_NEAR(smoothed[c8].x, cur[c8].x * (1 - w8) + prev[c8].x * w8, 1e-3);
  EXPECT_EQ(smoothed[componets_idx_190[3][0]], cur[componets_idx_190[3][0]]) << "did not move";
  // Motion equal to the cut-off: not smoothed.
  smoothed = cur;
  landmark_smoothing(prev, smoothed, decay, 0.25f);
  EXPECT_EQ(smoothed[c0], cur[c0]);
  EXPECT_NE(smoothed[c8], cur[c8]);
  // Other previous sets, and a previous set without width, change nothing.
  LandmarkShape other = {{1, 1}, {2, 2}};
  LandmarkShape same = other;
  landmark_smoothing({{0, 0}, {5, 5}}, same, decay, 1.0f);
  EXPECT_EQ(same, other);
  const LandmarkShape point_face(150, cv::Point2f(5, 5));
  LandmarkShape moved(150, cv::Point2f(6, 5));
  landmark_smoothing(point_face, moved, decay, 1.0f);
  EXPECT_EQ(moved[0], cv::Point2f(6, 5));
  // Unmoved, such a face divides 0 by 0: its points stand as numbers.
  LandmarkShape still = point_face;
  landmark_smoothing(point_face, still, decay, 1.0f);
  EXPECT_EQ(still, point_face);
  // A cut-off that is no number stops nothing: every moving part is weighed.
  smoothed = cur;
  landmark_smoothing(prev, smoothed, decay, std::nanf(""));
  EXPECT_NEAR(smoothed[c0].x, cur[c0].x * (1 - w0) + prev[c0].x * w0, 1e-3);
  EXPECT_NEAR(smoothed[c8].x, cur[c8].x * (1 - w8) + prev[c8].x * w8, 1e-3);

  std::vector<int32_t> out;
  landmark_smoothing({1, 2}, {3, 4}, out, 2, 1);
  EXPECT_EQ(out, (std::vector<int32_t>{3, 4}));
  landmark_smoothing({10, 0}, {12, 0}, out, 2, 1);  // 12 - 2 e^-1 = 11.26
  EXPECT_EQ(out, (std::vector<int32_t>{11, 0}));
  landmark_smoothing({10, 0}, {12, 0}, out, 0, 1);  // no weight: the new values
  EXPECT_EQ(out, (std::vector<int32_t>{12, 0}));
  // A negative c: 10 - 10 e^100 and 10 + 10 e^100 lie beyond an int.
  landmark_smoothing({0, 20, 7}, {10, 10, 7}, out, 1, -1);
  EXPECT_EQ(out, (std::vector<int32_t>{INT32_MIN, INT32_MAX}));
  out = {0, 0, 0};
  landmark_smoothing({0, 20, 7}, {10, 10, 7}, out, 1, -1);
  EXPECT_EQ(out, (std::vector<int32_t>{INT32_MIN, INT32_MAX, 7}));
}

TEST(TarvoFaceSDKTest, MouthClosesAtOrBelowTheRatio) {
  LandmarkShape points(150, cv::Point2f(0, 0));
  points[60] = {0, 0};
  points[64] = {10, 0};
  points[67] = {5, -1};
  points[70] = {5, 1};  // ratio 0.2
  points[134] = {1, 1};
  points[149] = {3, 5};
  LandmarkShape open = points;
  mouth_thresolding(open, 0.19f);
  EXPECT_EQ(open, points);
  LandmarkShape closed = points;
  mouth_thresolding(closed, 0.2f);
  EXPECT_EQ(closed[67], cv::Point2f(5, 0));
  EXPECT_EQ(closed[70], cv::Point2f(5, 0));
  EXPECT_EQ(closed[134], cv::Point2f(2, 3));
  EXPECT_EQ(closed[149], cv::Point2f(2, 3));
  LandmarkShape short_set(20, cv::Point2f(1, 1));
  mouth_thresolding(short_set, 1);
  EXPECT_EQ(short_set.size(), 20u);
}

TEST(TarvoFaceSDKTest, ModelsAndSmallOperations) {
  TarvoFaceSDK tracker;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tracker.init_angle_model("", 0, nullptr, 0), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), " is not a file\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tracker.init_track_multi_model({"/nonexistent/model"}, "", "", "", 0, {}, {}, 0,
                                           nullptr, 0, nullptr, 0, nullptr, 0),
            -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "/nonexistent/model is not a file\n");
  EXPECT_EQ(tracker.init_track_multi_model({}, "", "", "", 0, {}, {}, 0, nullptr, 0, nullptr, 0,
                                           nullptr, 0),
            -1);
  EXPECT_TRUE(tracker.name.empty());
  int c = 0, w = 0, h = 0;
  tracker.get_net_input_shape(c, w, h);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(w, -1);
  float mean[3], deviation[3];
  tracker.get_net_mean_std(mean, deviation);
  EXPECT_FLOAT_EQ(mean[2], 0.5f);
  EXPECT_FLOAT_EQ(deviation[0], 1.0f);

  EXPECT_DOUBLE_EQ(lmkdist({0, 0}, {3, 4}), 5);
  EXPECT_DOUBLE_EQ(
      box_dist(cv::RotatedRect({0, 0}, {10, 10}, 0), cv::RotatedRect({6, 8}, {20, 4}, 0)), 1);
  EXPECT_EQ(calPLProjection({0, 0}, {10, 0}, {3, 7}), cv::Point2f(3, 0));

  // Self-occlusion: the nose point far to one side zeroes one eye's scores.
  LandMarkInfo face;
  face.landmarks.assign(150, cv::Point2f(0, 0));
  face.landmarks[1] = {0, 0};
  face.landmarks[11] = {10, 0};
  face.landmarks[57] = {11, 5};  // m = 6 / 10 = 0.6
  face.point_scores.assign(150, 1.0f);
  tracker.eyeSelfOccluDet(face);
  EXPECT_EQ(face.point_scores[right_eye_idx[0]], 0);
  EXPECT_EQ(face.point_scores[left_eye_idx[0]], 1);
  face.landmarks[57] = {-1, 5};
  face.point_scores.assign(150, 1.0f);
  tracker.eyeSelfOccluDet(face);
  EXPECT_EQ(face.point_scores[left_eye_idx[5]], 0);
  EXPECT_EQ(face.point_scores[right_eye_idx[5]], 1);
  for (size_t k = 0; k < left_eye_idx.size(); ++k) {
    EXPECT_EQ(left_eye_idx[k], componets_idx_150[3][k]);
    EXPECT_EQ(right_eye_idx[k], componets_idx_150[4][k]);
  }
}

TEST(TarvoFaceSDKTest, KeyFramesFollowTheFacesOfTheStep) {
  TarvoFaceSDK tracker;
  tracker.set_networks(landmark_network(0.9f), nullptr, nullptr, nullptr, nullptr);
  tracker.key_frame_mode = true;
  std::vector<LandMarkInfo> faces = {face_at({200, 200}, 100, 4)};
  tracker.key_frames[11].touched = false;
  tracker.track(kImage, faces, 1.3f);
  ASSERT_EQ(tracker.key_frames.size(), 1u);
  const TrackInfo& entry = tracker.key_frames.at(4);
  EXPECT_EQ(entry.patch.size(), cv::Size(40, 40));
  EXPECT_EQ(entry.patch.type(), CV_8UC1);
  EXPECT_EQ(entry.patch.at<uint8_t>(20, 20), 102) << "grey of the frame";
  EXPECT_FALSE(entry.touched) << "cleared at the end of the step";
  // The grey conversion takes no empty frame; its refusal leaves the step.
  std::vector<LandMarkInfo> more = {face_at({200, 200}, 100, 5)};
  EXPECT_THROW(tracker.track(cv::Mat(), more, 1.3f), cv::Exception);
  EXPECT_EQ(tracker.key_frames.count(5), 0u);
  EXPECT_THROW(tracker.prepare_flow_key_frame(cv::Mat(), more[0]), cv::Exception);
}

}  // namespace
