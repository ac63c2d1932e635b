/*
 * Declares a face tracker that keeps its state between calls: the tracked faces, the id counter,
 * the time of the last detection and the result list are all members, so each run builds on the
 * ones before it. Two base abilities, held by pointer, stand for detection and alignment. Time
 * comes through a replaceable clock, which lets a caller control how much of it seems to pass.
 */
#pragma once
// Face tracking: detection on some frames, alignment on every frame, boxes
// carried by the landmarks in between, numbers that stay with a face.

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "vision/face_ability.h"
#include "vision/qzface.h"

namespace qzface {

// No member has an initializer, so a plain local variable of this type starts with indeterminate
// values. Fill every field or brace-initialize it.
struct FaceTrackInput {
  QZFaceHandle instance;
  const QZFaceImageInstance* image;
  int32_t detect_type;
  int32_t align_type;
};

struct FaceTrackInit {
  QZFaceTrackConf conf;
  IFaceBaseAbility* detect_ability;
  IFaceBaseAbility* align_ability;
};

class FaceAbilityTrack : public IFaceCompoundAbility {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  FaceAbilityTrack();
  ~FaceAbilityTrack() override;
  // Copying is ruled out because result holds a raw pointer: a memberwise copy would leave two
  // trackers with the same list.
  FaceAbilityTrack(const FaceAbilityTrack&) = delete;
  FaceAbilityTrack& operator=(const FaceAbilityTrack&) = delete;

  int init(FaceInstance* instance, const void* conf) override;
  int run(const void* input, void** result) override;
  int uninit() override;
  void clear_tracked_faces();

  // Replaces the monotonic clock; the last detection counts as now.
  void set_clock(Clock clock);

 private:
  int _run_detect(const QZFaceImageInstance* image, QZFaceBBoxList** boxes);
  int _run_align(const QZFaceImageInstance* image, const QZFaceBBoxList* boxes,
                 QZFaceLandmarkList** landmarks);
  void _track_max_face(const QZFaceImageInstance* image, QZFaceBBoxList* detected);
  void _track_multi_faces(const QZFaceImageInstance* image, const QZFaceBBoxList* detected);
  int _find_rect(const QZFaceBBox& box) const;
  // Static, so the box depends on the landmark alone and not on tracker state.
  static void _bounding_box(const QZFaceLandmark& landmark, QZFaceBBox& box);
  void _landmark_smoothing(QZFaceTrackInfo& face, const QZFaceLandmark& fresh, float width);
  void _fill_tracked_faces(const QZFaceBBoxList& boxes, const QZFaceLandmarkList& landmarks);
  void _merge_similar_faces();
  void _remove_low_score_faces();
  static float _calculate_box_distance(const QZFaceBBox& a, const QZFaceBBox& b);
  int _get_result();

  QZFaceBBox rot_box(const QZFaceTrackInfo& face) const;
  int next_face_id();
  static void release(QZFaceTrackInfo& face);
  void release_result();

 public:
  QZFaceTrackConf conf{0.0f, 200.0f};
  IFaceBaseAbility* detect_ability = nullptr;
  IFaceBaseAbility* align_ability = nullptr;
  int32_t max_track_num = 0;
  float landmark_score_thresh = 0.9f;
  int32_t face_id_limit = 65535;
  int32_t last_face_id = 0;
  float smooth_ratio = 0.5f;
  // Use find for lookups that must not change the map: operator[] on an unknown key inserts it
  // with false.
  std::map<int, bool> fresh_faces;
  std::vector<QZFaceTrackInfo> tracked_faces;
  QZFaceTrackInfoList result{0, nullptr};
  // A default-constructed time_point is the clock's epoch, not the current time.
  std::chrono::steady_clock::time_point last_detect_time;

 private:
  // Must hold a callable before time is read; calling an empty std::function throws
  // std::bad_function_call.
  Clock clock_;
};

}  // namespace qzface
