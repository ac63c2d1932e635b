#pragma once

#include <cstdint>
#include <map>
#include <vector>

// Four face slots that keep a tracked face in its place from frame to frame,
// while the tracker lists each frame's faces in any order. A slot holds the
// tracker's id of one face (-1 free, -2 vanished at the last update) and
// learns where that id stands in the current frame's list.
namespace ae {

class FaceMapIDSorter {
 public:
  static constexpr int64_t k_free = -1;
  static constexpr int64_t k_vanished = -2;

  FaceMapIDSorter();

  // Entry k is the id of face number k in this frame.
  void update_id_list(const std::vector<int64_t>& ids);
  // The slot's face number in the current list (-1 none, -2 just vanished).
  // An unknown slot is added with 0.
  int32_t get_index_by_node(int32_t slot);
  // The lowest slot holding the id, or -1.
  int32_t get_face_node_by_face_id(int64_t id) const;
  // The lowest slot that is free or just vanished.
  bool get_available_face_node(int32_t& slot) const;
  void clear_data();

  int64_t slot_id(int32_t slot) const;

 private:
  std::map<int32_t, int64_t> slot_ids_;
  std::map<int32_t, int32_t> slot_indices_;
  int32_t slot_count_ = 4;
};

}  // namespace ae
