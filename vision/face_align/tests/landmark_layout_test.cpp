// The layout tables agree with each other and cover every landmark once.
#include "vision/face_align/landmark_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sorted, not deduplicated: compared with iota(n), a missing index and a repeated one both show,
// as {0, 1, 1} differs from {0, 1, 2}.
std::vector<int> all_of(const std::vector<std::vector<int>>& components) {
  std::vector<int> all;
  for (const auto& c : components) all.insert(all.end(), c.begin(), c.end());
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<int> iota(int n) {
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  return v;
}

// Reads keys from up to but not including to, in key order; at() throws on an absent key, so a gap
// fails the test.
std::vector<int> values(const std::map<int, int>& map, int from, int to) {
  std::vector<int> out;
  for (int k = from; k < to; ++k) out.push_back(map.at(k));
  return out;
}

TEST(LandmarkLayoutTest, ComponentsCoverEveryIndexOnce) {
  // Asserted, not expected, because the loops below index up to these sizes.
  ASSERT_EQ(componets_idx_150.size(), 8u);
  ASSERT_EQ(componets_idx_190.size(), 10u);
  EXPECT_EQ(all_of(componets_idx_150), iota(150));
  EXPECT_EQ(all_of(componets_idx_190), iota(190));
  // The first eight sizes sum to 150; the last two add 20 each for 190.
  const size_t sizes[] = {25, 10, 10, 19, 19, 19, 24, 24, 20, 20};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(componets_idx_190[i].size(), sizes[i]) << i;
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(componets_idx_190[i], componets_idx_150[i]);
  EXPECT_EQ(componets_idx_150[5][7], 115);
  EXPECT_EQ(componets_idx_150[7][12], 117);
}

TEST(LandmarkLayoutTest, EyeAndMouthTablesFollowTheComponents) {
  for (int eye = 0; eye < 2; ++eye) {
    const auto& component = componets_idx_150[3 + eye];
    // The eye table holds just the first 16 of the component's 19 points, in the same order.
    EXPECT_EQ(eye_indexs_150[eye], std::vector<int>(component.begin(), component.begin() + 16));
    const auto& map = map_eye_to_face_190[eye];
    // 39 is 19 + 20: with keys 0 to 38 all read below, the size leaves no room for a stray key.
    ASSERT_EQ(map.size(), 39u);
    EXPECT_EQ(values(map, 0, 19), component);
    EXPECT_EQ(values(map, 19, 39), componets_idx_190[8 + eye]);
  }
  EXPECT_EQ(eye_indexs_150[0][8], 17);
  EXPECT_EQ(eye_indexs_150[1][15], 105);
  ASSERT_EQ(mouth_indexs_150.size(), 48u);
  EXPECT_EQ(mouth_indexs_150[0], 58);
  EXPECT_EQ(mouth_indexs_150[12], 62);
  ASSERT_EQ(map_mouth_to_face_150.size(), 1u);
  EXPECT_EQ(values(map_mouth_to_face_150[0], 0, 48), mouth_indexs_150);
  EXPECT_EQ(map_mouth_to_face_150[0].at(24), 116);
  EXPECT_EQ(map_mouth_to_face_150[0].at(47), 149);
}

}  // namespace
