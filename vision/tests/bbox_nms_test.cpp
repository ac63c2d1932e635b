// Greedy suppression by score with overlap over the weaker box, and the box
// geometry behind it.
#include "vision/bbox_nms.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace qzface {
namespace {

struct Box {
  float x1, y1, x2, y2, score;
};

std::vector<DetectedBBox> boxes_of(const std::vector<Box>& list, bool square = false) {
  std::vector<DetectedBBox> out;
  for (const auto& b : list) out.emplace_back(b.x1, b.y1, b.x2, b.y2, b.score, square);
  return out;
}

TEST(BBoxNMSTest, Suppression) {
  struct Case {
    const char* what;
    std::vector<Box> boxes;
    int top_k;
    bool merge;
    std::vector<float> kept_scores;
  };
  const Case cases[] = {
      {"empty", {}, 100, false, {}},
      {"top_k 0 keeps nothing", {{0, 0, 9, 9, 0.9f}}, 0, false, {}},
      {"negative top_k keeps nothing", {{0, 0, 9, 9, 0.9f}}, -1, false, {}},
      {"small box inside a strong one", {{10, 10, 29, 29, 0.8f}, {0, 0, 99, 99, 0.9f}}, 100, false,
       {0.9f}},
      {"touching edges do not overlap", {{0, 0, 9, 9, 0.7f}, {10, 0, 19, 9, 0.6f}}, 100, false,
       {0.7f, 0.6f}},
      {"half covered is not more than half", {{0, 0, 9, 9, 0.9f}, {0, 5, 9, 14, 0.5f}}, 100, false,
       {0.9f, 0.5f}},
      {"merged scores", {{0, 0, 99, 99, 0.5f}, {1, 1, 98, 98, 0.25f}, {2, 2, 97, 97, 0.125f}},
       100, true, {0.875f}},
      {"top_k 1", {{0, 0, 9, 9, 0.3f}, {50, 50, 59, 59, 0.6f}, {100, 0, 109, 9, 0.4f}}, 1, false,
       {0.6f}},
  };
  for (const auto& c : cases) {
    auto boxes = boxes_of(c.boxes);
    std::vector<DetectedBBox> kept = boxes_of({{1, 1, 2, 2, 1}});
    BBoxNMS::nms(boxes, 0.5f, c.top_k, c.merge, kept);
    std::vector<float> scores;
    for (const auto& b : kept) scores.push_back(b.score);
    EXPECT_EQ(scores, c.kept_scores) << c.what;
  }
}

TEST(BBoxNMSTest, EqualScoresKeepInputOrder) {
  auto boxes = boxes_of({{0, 0, 9, 9, 0.5f}, {20, 0, 29, 9, 0.5f}, {40, 0, 49, 9, 0.7f}});
  std::vector<DetectedBBox> kept;
  BBoxNMS::nms(boxes, 0.5f, 100, false, kept);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].points[0].x, 40);
  EXPECT_EQ(kept[1].points[0].x, 0);
  EXPECT_EQ(kept[2].points[0].x, 20);
  EXPECT_EQ(boxes[0].score, 0.7f);  // the input is left sorted
}

TEST(BBoxNMSTest, SquaresUseTheirCircles) {
  // Two squares on nearly the same diagonal, and one far away.
  auto boxes = boxes_of({{0, 0, 10, 10, 0.9f}, {0.5f, 0.5f, 10.5f, 10.5f, 0.8f},
                         {100, 100, 110, 110, 0.7f}},
                        true);
  std::vector<DetectedBBox> kept;
  BBoxNMS::nms(boxes, 0.5f, 100, false, kept);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_FLOAT_EQ(kept[1].score, 0.7f);
}

TEST(DetectedBBoxTest, Geometry) {
  cv::RotatedRect rect;
  DetectedBBox(10, 20, 50, 80, 1).to_rotated_rect(rect);
  EXPECT_FLOAT_EQ(rect.center.x, 30);
  EXPECT_FLOAT_EQ(rect.center.y, 50);
  EXPECT_FLOAT_EQ(rect.size.width, 40);
  EXPECT_FLOAT_EQ(rect.size.height, 60);
  EXPECT_FLOAT_EQ(rect.angle, 0);

  // The square on the diagonal (0, 0) to (10, 10) is axis-aligned; its
  // angle is moved half a degree away from zero.
  DetectedBBox square(0, 0, 10, 10, 1, true);
  square.to_rotated_rect(rect);
  EXPECT_FLOAT_EQ(rect.center.x, 5);
  EXPECT_FLOAT_EQ(rect.center.y, 5);
  EXPECT_FLOAT_EQ(rect.size.width, 10);
  EXPECT_FLOAT_EQ(rect.size.height, 10);
  EXPECT_FLOAT_EQ(rect.angle, -0.5f);
  // On the diagonal (0, 0) to (0, 10) it stands on a corner.
  DetectedBBox(0, 0, 0, 10, 1, true).to_rotated_rect(rect);
  EXPECT_NEAR(rect.size.width, 7.0710678, 1e-5);
  EXPECT_NEAR(rect.size.height, 7.0710678, 1e-5);
  EXPECT_NEAR(rect.angle, 45.5, 1e-4);

  const DetectedBBox box(0, 0, 30, 40, 1);  // diagonal 50
  EXPECT_NEAR(box.get_similarity_area(), 0.5890486218750001 * 2500, 1e-3);
  // Inside, apart and lens-shaped overlaps.
  EXPECT_NEAR(DetectedBBox::get_similarity_intersect_area(box, DetectedBBox(10, 15, 16, 23, 1)),
              DetectedBBox(10, 15, 16, 23, 1).get_similarity_area(), 1e-4);
  EXPECT_EQ(DetectedBBox::get_similarity_intersect_area(box, DetectedBBox(100, 100, 130, 140, 1)),
            0);
  // Two unit circles one radius apart share 2 pi / 3 - sqrt(3) / 2.
  EXPECT_NEAR(DetectedBBox::get_intersect_circle_area(0, 0, 1, 1, 0, 1),
              2 * 3.14159265 / 3 - std::sqrt(3.0) / 2, 1e-5);
}

}  // namespace
}  // namespace qzface
