#pragma once

#include <atomic>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <map>
#include <string>
#include <vector>

#include "areffect/engine/base/utils/singleton.h"
#include "areffect/engine/face/face_frame.h"
#include "areffect/engine/face/face_map_id_sorter.h"
#include "areffect/engine/face/land_mark_utils.h"

// The process-wide store of the latest frame's face results, copied from the
// algorithm side's record and read by the face filters: face count, boxes,
// the 496-point mesh of a face, head angles, open mouth, stable face slots,
// and the mesh tables.
//
// One frame at a time, behind a guard that is only ever moved by atomic
// compare-and-swap: readers never wait (a busy or empty store answers "not
// ready" at once) and a writer that finds the store being read drops its
// frame. The writer and the readers may be on different threads; the plain
// setters are for the writer's thread before it hands in a frame.
namespace ae {

class LandMark : public Singleton<LandMark> {
 public:
  using DataUpdateState = int32_t;  // 0 accepts frames, anything else freezes the store

  enum Guard : int32_t {
    kEmpty = 0,
    kWriting = 1,
    kReady = 2,
    kReading = 3,
    // Cleared while a reader was inside: not ready, and no writer may copy
    // over the lists until that reader has left.
    kReadingCleared = 4,
  };

  struct AlgoCopyData {
    std::atomic<int32_t> guard{kEmpty};
    int32_t a = 0;
    int32_t b = 0;
    int32_t status = 0;  // 200: a valid algorithm result
    std::vector<int64_t> face_ids;
    std::vector<fau::FaceBox> face_boxes;
    std::vector<std::vector<std::string>> strings;
    std::vector<std::vector<fau::Point2D>> landmarks;
    std::vector<std::vector<fau::Point2D>> second_points;
    std::vector<std::vector<faceAR::FaceAttribute>> attributes;
    std::vector<glm::mat4> head_poses;
    std::vector<std::map<std::string, glm::mat4>> skeletons;
    // The landmarks and poses as the mesh builder reads them, made with the copy.
    std::vector<FaceLandmarks> mesh_landmarks;
    std::vector<FaceHeadPose> mesh_poses;

    // Copies the frame; the guard must already be kWriting.
    void construct(const faceAR::IFaceFrame& frame);
  };

  LandMark() = default;
  virtual ~LandMark();
  LandMark(const LandMark&) = delete;
  LandMark& operator=(const LandMark&) = delete;

  // Writer side. A null frame empties the store.
  void set_face_frame(const faceAR::IFaceFrame* frame, int camera_fix_type, int a, int b);
  void set_face_image_size(const float& width, const float& height);
  void set_camera_fix_type(int type) { utils_.set_camera_fix_type(type); }
  void reset_landmark_data(int type) { utils_.reset_landmark_data(type); }
  void set_data_update_state(DataUpdateState state) { update_state_ = state; }
  DataUpdateState get_data_update_state() const { return update_state_; }
  void set_mockdata_status(bool mock);
  bool get_mockdata_status() const { return mock_data_; }
  void set_algo_data_status(bool status) { algo_data_ = status; }
  bool get_algo_data_status() const { return algo_data_; }

  // Guarded readers; the "not ready" answers are 0, false, untouched lists,
  // and true for get_algo_data_status(face).
  int get_face_list();
  bool get_face_vertex(std::vector<float>& out, int face);
  bool get_head_angle(std::vector<float>& out, int face);
  float get_open_mouth_value(int face);
  void get_swap_face_vertex(std::vector<float>& out, int face);
  // 51 normalised vertices from a face's landmarks in pixels of another
  // picture (a video's), at least 116 points; reads no frame data.
  void get_swap_face_vertex(std::vector<float>& out, const float* points, float width, float height) const {
    utils_.get_swap_face_vertex(out, points, width, height);
  }
  bool get_algo_data_status(int face);
  // Room for one box per face is the caller's.
  void get_face_box_list(fau::FaceBox* out);
  // The face number held by a slot (0 to 3); unknown slots answer 0.
  int get_face_data_index(int slot);

  // Unguarded: the stored frame as it is.
  const AlgoCopyData* get_current_algo_data() const { return &data_; }
  const AlgoCopyData* get_reasonable_algo_data() const { return &data_; }
  const AlgoCopyData* get_algo_data() const { return &data_; }

  // The mesh tables (they read no frame data).
  void get_face_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_face_indices_texcood(i, uv);
  }
  void get_face_thin_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_face_thin_indices_texcood(i, uv);
  }
  void get_face_thin_rm_circle_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_face_thin_rm_circle_indices_texcood(i, uv);
  }
  void get_skin_smooth_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_skin_smooth_indices_texcood(i, uv);
  }
  void get_eye_eyebrow_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_eye_eyebrow_indices_texcood(i, uv);
  }
  void get_eyebrow_only_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_eyebrow_only_indices_texcood(i, uv);
  }
  void get_two_circle_eye_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_two_circle_eye_indices_texcood(i, uv);
  }
  void get_eye_only_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_eye_only_indices_texcood(i, uv);
  }
  void get_eye_pupil_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_eye_pupil_indices_texcood(i, uv);
  }
  void get_mouth_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_mouth_indices_texcood(i, uv);
  }
  void get_mouth_lip_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_mouth_lip_indices_texcood(i, uv);
  }
  void get_face_thin_full_indices_texcood(std::vector<int>& i, std::vector<float>& uv) const {
    utils_.get_face_thin_fullscreen_indices_texcood(i, uv);
  }
  void get_face_thin_indices(std::vector<int16_t>& i) const { utils_.get_face_thin_indices(i); }
  void get_face_thin_full_indices(std::vector<int16_t>& i) const {
    utils_.get_face_thin_fullscreen_indices(i);
  }
  void get_face_thin_rm_circle_indices(std::vector<int16_t>& i) const {
    utils_.get_face_thin_rm_circle_indices(i);
  }
  void get_indices_for_lines(int kind, std::vector<int>& out) const {
    utils_.get_indices_for_lines(kind, out);
  }
  void get_indices_uv(int kind, std::vector<int>& indices, std::vector<float>& uv) const {
    utils_.get_indices_uv(kind, indices, uv);
  }
  void get_eye_pupil_flag(std::vector<float>& out) const { utils_.get_eye_pupil_flag(out); }
  void get_face_swap_mask_uv(std::vector<float>& out) const { utils_.get_swap_face_mask_uv(out); }
  void get_face_swap_triangle_indices(std::vector<int>& out) const {
    utils_.get_swap_face_triangle_indices(out);
  }
  void set_face_triangle_facethin(int n, const int32_t (*rows)[3]) {
    utils_.set_face_triangle_facethin(n, rows);
  }
  void set_eye_eyebrow_triangle(int n, const int32_t (*rows)[3]) {
    utils_.set_eye_eyebrow_triangle(n, rows);
  }

 private:
  // Runs `read` in the reading state; `not_ready` when the store is not ready.
  template <class R, class F>
  R guarded(R not_ready, F read);

  bool mock_data_ = false;
  LandMarkUtils utils_;
  bool algo_data_ = false;
  FaceMapIDSorter slots_;
  AlgoCopyData data_;
  DataUpdateState update_state_ = 0;
};

}  // namespace ae
