/*
 * Copies a frame's face results into one store and answers readers from that copy. set_face_frame
 * claims the guard, construct rewrites the lists and derives the flat ones for the mesh helper,
 * and kReady is stored last, once everything is in place. Readers that go through guarded hold
 * kReading while their lambda runs, so a second reader in that time is turned away as if the store
 * were empty. A null frame moves the guard but leaves the lists in memory, so a pose kept by
 * construct can date from before it.
 */
#include "areffect/engine/face/land_mark.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <optional>

namespace ae {

namespace {

template <class T>
void copy_list(std::vector<T>& to, const std::vector<T>& from) {
  to.assign(from.begin(), from.end());
  to.shrink_to_fit();
}

// glm::make_mat4 reads the sixteen floats column by column, so m[12] to m[14] become the first
// three entries of the last column.
glm::mat4 matrix_of(const float (&m)[16]) { return glm::make_mat4(m); }

}  // namespace

void LandMark::AlgoCopyData::construct(const faceAR::IFaceFrame& frame) {
  status = frame.status;
  face_ids.assign(frame.face_ids.begin(), frame.face_ids.end());
  face_ids.shrink_to_fit();
  copy_list(face_boxes, frame.face_boxes);
  copy_list(strings, frame.strings);
  copy_list(landmarks, frame.landmarks);
  copy_list(second_points, frame.second_points);
  copy_list(attributes, frame.attributes);

  // A missing pose keeps the one this position had, or the identity when
  // the list grows to reach it.
  head_poses.resize(frame.head_poses.size(), glm::mat4(1.0f));
  for (size_t k = 0; k < frame.head_poses.size(); ++k) {
    if (frame.head_poses[k]) head_poses[k] = matrix_of(frame.head_poses[k]->matrix);
  }
  head_poses.shrink_to_fit();

  // Joints are written over what each map holds; joints that a skeleton
  // lacks this frame stay from earlier ones.
  skeletons.resize(frame.skeletons.size());
  for (size_t k = 0; k < frame.skeletons.size(); ++k) {
    if (!frame.skeletons[k]) continue;
    for (const auto& [name, joint] : frame.skeletons[k]->joints) {
      if (joint) skeletons[k][name] = matrix_of(joint->matrix);
    }
  }
  skeletons.shrink_to_fit();

  // Point k of a face lands at entries 2k and 2k + 1, with z left out: (3, 4) and (5, 6) become
  // {3, 4, 5, 6}.
  mesh_landmarks.resize(landmarks.size());
  for (size_t f = 0; f < landmarks.size(); ++f) {
    std::vector<float>& flat = mesh_landmarks[f].points;
    flat.clear();
    flat.reserve(landmarks[f].size() * 2);
    for (const fau::Point2D& p : landmarks[f]) flat.insert(flat.end(), {p.x, p.y});
  }
  mesh_landmarks.shrink_to_fit();
  mesh_poses.resize(head_poses.size());
  // The flag is true for each pose, also where the frame had none and a kept matrix or the
  // identity stands in.
  for (size_t k = 0; k < head_poses.size(); ++k) mesh_poses[k] = {true, head_poses[k]};
  mesh_poses.shrink_to_fit();
}

LandMark::~LandMark() { utils_.set_camera_fix_type(0); }

void LandMark::set_face_image_size(const float& width, const float& height) {
  utils_.set_landmark_normalization_size(width, height);
}

void LandMark::set_mockdata_status(bool mock) {
  mock_data_ = mock;
  utils_.set_mock_data(mock);
}

void LandMark::set_face_frame(const faceAR::IFaceFrame* frame, int camera_fix_type, int a, int b) {
  if (update_state_ != 0) return;
  utils_.set_camera_fix_type(camera_fix_type);
  if (frame == nullptr) {
    // A reader still inside keeps the lists until it leaves.
    int32_t state = data_.guard.load();
    // A failed compare_exchange_weak reloads state, so the target is worked out anew on each turn:
    // if the reader leaves in between, kReading has become kReady and the store goes to kEmpty,
    // not kReadingCleared.
    while (true) {
      const int32_t cleared =
          (state == kReading || state == kReadingCleared) ? kReadingCleared : kEmpty;
      if (data_.guard.compare_exchange_weak(state, cleared)) break;
    }
    utils_.reset_landmark_data(camera_fix_type);
    algo_data_ = false;
    return;
  }
  // Writing starts from kEmpty or kReady only. The second try sets expected again because a failed
  // exchange overwrites it with the state found.
  int32_t expected = kEmpty;
  bool writing = data_.guard.compare_exchange_strong(expected, kWriting);
  if (!writing) {
    expected = kReady;
    writing = data_.guard.compare_exchange_strong(expected, kWriting);
  }
  if (writing) {
    data_.construct(*frame);
    data_.a = a;
    data_.b = b;
    data_.guard.store(kReady);
    algo_data_ = true;
  }
  // Otherwise the frame is dropped and the copy being read stays.
  if (data_.status != 200) algo_data_ = false;
}

template <class R, class F>
R LandMark::guarded(R not_ready, F read) {
  int32_t expected = kReady;
  if (!data_.guard.compare_exchange_strong(expected, kReading)) return not_ready;
  R answer = read();
  expected = kReading;
  if (!data_.guard.compare_exchange_strong(expected, kReady)) {
    // Cleared meanwhile: leave it empty.
    expected = kReadingCleared;
    data_.guard.compare_exchange_strong(expected, kEmpty);
  }
  return answer;
}

int LandMark::get_face_list() {
  return guarded(0, [&] { return static_cast<int>(data_.landmarks.size()); });
}

bool LandMark::get_face_vertex(std::vector<float>& out, int face) {
  return guarded(false, [&] {
    return utils_.get_face_vertex(out, face, data_.mesh_landmarks, data_.mesh_poses);
  });
}

bool LandMark::get_head_angle(std::vector<float>& out, int face) {
  return guarded(false, [&] { return LandMarkUtils::get_head_angle(out, face, data_.mesh_poses); });
}

float LandMark::get_open_mouth_value(int face) {
  return guarded(0.0f, [&] { return utils_.get_open_mouth_value(face, data_.mesh_landmarks); });
}

void LandMark::get_swap_face_vertex(std::vector<float>& out, int face) {
  guarded(0, [&] {
    utils_.get_swap_face_vertex(out, face, data_.mesh_landmarks);
    return 0;
  });
}

bool LandMark::get_algo_data_status(int face) {
  return guarded(true, [&] {
    return data_.status == 200 && face >= 0 && face < static_cast<int>(data_.landmarks.size()) &&
           !data_.landmarks[face].empty();
  });
}

void LandMark::get_face_box_list(fau::FaceBox* out) {
  if (out == nullptr) return;
  guarded(0, [&] {
    std::copy(data_.face_boxes.begin(), data_.face_boxes.end(), out);
    return 0;
  });
}

// The optional keeps "not ready" apart from real answers, since 0, -1 and -2 can all come from a
// slot. Each ready call runs an update, so -2 shows for one call only: the next one on the same
// frame finds the slot free and answers -1.
int LandMark::get_face_data_index(int slot) {
  const std::optional<int> index = guarded(std::optional<int>(), [&]() -> std::optional<int> {
    slots_.update_id_list(data_.face_ids);
    return slots_.get_index_by_node(slot);
  });
  // Not ready: the last assignment answers, without an update.
  return index ? *index : slots_.get_index_by_node(slot);
}

}  // namespace ae
