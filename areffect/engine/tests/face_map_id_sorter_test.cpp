/*
 * Checks how a sorter holds up to four face ids in slots that stay put while the list of tracked
 * ids changes. Each update_id_list call builds on the slots left by the call before it, so the
 * steps inside a test depend on their order. Two helpers read back all four slots, one as
 * positions in the latest list and the other as stored ids.
 */
#include "areffect/engine/face/face_map_id_sorter.h"

#include <gtest/gtest.h>

namespace {

using ae::FaceMapIDSorter;

std::vector<int> indices(FaceMapIDSorter& s) {
  return {s.get_index_by_node(0), s.get_index_by_node(1), s.get_index_by_node(2),
          s.get_index_by_node(3)};
}

std::vector<int64_t> ids(const FaceMapIDSorter& s) {
  return {s.slot_id(0), s.slot_id(1), s.slot_id(2), s.slot_id(3)};
}

TEST(FaceMapIDSorterTest, FacesKeepTheirSlotsThenVanishThenFree) {
  FaceMapIDSorter s;
  int32_t slot = -1;
  ASSERT_TRUE(s.get_available_face_node(slot));
  EXPECT_EQ(slot, 0);

  s.update_id_list({7, 3});
  // New ids fill slots in ascending order, not list order: 3 gets slot 0 and 7 slot 1, while the
  // indices 1 and 0 point back into {7, 3}.
  EXPECT_EQ(ids(s), (std::vector<int64_t>{3, 7, -1, -1}));
  EXPECT_EQ(indices(s), (std::vector<int>{1, 0, -1, -1}));
  EXPECT_EQ(s.get_face_node_by_face_id(7), 1);
  EXPECT_EQ(s.get_face_node_by_face_id(99), -1);

  s.update_id_list({7});
  // A lost face marks its slot -2 for one update; the next update without it turns the mark into
  // -1, which means free.
  EXPECT_EQ(ids(s), (std::vector<int64_t>{-2, 7, -1, -1}));
  EXPECT_EQ(indices(s), (std::vector<int>{-2, 0, -1, -1}));

  s.update_id_list({7});
  EXPECT_EQ(ids(s), (std::vector<int64_t>{-1, 7, -1, -1}));
  EXPECT_EQ(indices(s), (std::vector<int>{-1, 0, -1, -1}));
}

TEST(FaceMapIDSorterTest, MoreFacesThanSlotsAndVanishedSlotsReusedAtOnce) {
  FaceMapIDSorter s;
  s.update_id_list({50, 10, 40, 20, 30});
  // Five ids compete for four slots and the largest, 50, gets none.
  EXPECT_EQ(ids(s), (std::vector<int64_t>{10, 20, 30, 40}));
  EXPECT_EQ(indices(s), (std::vector<int>{1, 3, 4, 2}));
  int32_t slot = -1;
  EXPECT_FALSE(s.get_available_face_node(slot));
  EXPECT_EQ(s.get_face_node_by_face_id(50), -1);

  // 10 vanishes and its slot goes straight to the new face 5.
  s.update_id_list({20, 30, 40, 5});
  EXPECT_EQ(ids(s), (std::vector<int64_t>{5, 20, 30, 40}));
  EXPECT_EQ(indices(s), (std::vector<int>{3, 0, 1, 2}));

  // A repeated id takes its last position.
  s.update_id_list({20, 5, 20});
  EXPECT_EQ(s.get_index_by_node(1), 2);

  // An empty list: holders vanish, vanished slots free up.
  s.update_id_list({});
  // Slots 0 and 1 still held 5 and 20, so they become -2; slots 2 and 3 were already -2 from the
  // update before and drop to -1.
  EXPECT_EQ(ids(s), (std::vector<int64_t>{-2, -2, -1, -1}));
  EXPECT_EQ(indices(s), (std::vector<int>{-2, -2, -1, -1}));
  s.update_id_list({});
  EXPECT_EQ(ids(s), (std::vector<int64_t>{-1, -1, -1, -1}));

  s.update_id_list({1});
  s.clear_data();
  EXPECT_EQ(ids(s), (std::vector<int64_t>{-1, -1, -1, -1}));
  EXPECT_EQ(indices(s), (std::vector<int>{-1, -1, -1, -1}));
  // A slot the sorter never had is added with 0.
  EXPECT_EQ(s.get_index_by_node(9), 0);
}

}  // namespace
