/*
 * Keeps tracker ids in fixed slots and notes, at each update, where a slot's id stands in the
 * list. update_id_list first ages the slots whose ids are gone, then places the listed ids, so a
 * slot emptied in an update can be refilled in the same one. slot_ids_ carries over between
 * updates, while slot_indices_ is rebuilt each time.
 */
#include "areffect/engine/face/face_map_id_sorter.h"

#include <cstddef>

namespace ae {

FaceMapIDSorter::FaceMapIDSorter() {
  for (int32_t s = 0; s < slot_count_; ++s) slot_ids_[s] = k_free;
}

void FaceMapIDSorter::update_id_list(const std::vector<int64_t>& ids) {
  slot_indices_.clear();
  for (int32_t s = 0; s < slot_count_; ++s) slot_indices_[s] = -1;

  std::map<int64_t, int32_t> listed;  // a repeated id keeps its last position
  for (std::size_t k = 0; k < ids.size(); ++k) listed[ids[k]] = static_cast<int32_t>(k);

  for (auto& [slot, id] : slot_ids_) {
    if (listed.count(id) != 0) continue;
    if (id >= 0) {
      id = k_vanished;
      slot_indices_[slot] = static_cast<int32_t>(k_vanished);
    } else if (id == k_vanished) {
      id = k_free;
    }
  }

  // Ids are placed in ascending order, not list order. With 7 and 9 in slots 0 and 1, the list
  // {12, 9} marks slot 0 vanished, then gives slot 1 index 1 and puts 12 in slot 0 with index 0.
  for (const auto& [id, face] : listed) {
    const int32_t held = get_face_node_by_face_id(id);
    if (held >= 0) {
      slot_indices_[held] = face;
      continue;
    }
    int32_t slot = 0;
    if (!get_available_face_node(slot)) continue;  // more faces than slots
    slot_ids_[slot] = id;
    slot_indices_[slot] = face;
  }
}

int32_t FaceMapIDSorter::get_index_by_node(int32_t slot) { return slot_indices_[slot]; }

int32_t FaceMapIDSorter::get_face_node_by_face_id(int64_t id) const {
  for (const auto& [slot, held] : slot_ids_) {
    if (held == id) return slot;
  }
  return -1;
}

bool FaceMapIDSorter::get_available_face_node(int32_t& slot) const {
  for (const auto& [s, held] : slot_ids_) {
    if (held < 0) {
      slot = s;
      return true;
    }
  }
  return false;
}

void FaceMapIDSorter::clear_data() {
  for (int32_t s = 0; s < slot_count_; ++s) {
    slot_ids_[s] = k_free;
    slot_indices_[s] = -1;
  }
}

int64_t FaceMapIDSorter::slot_id(int32_t slot) const {
  auto it = slot_ids_.find(slot);
  return it == slot_ids_.end() ? k_free : it->second;
}

}  // namespace ae
