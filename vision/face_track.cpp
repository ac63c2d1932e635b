#include "vision/face_track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "vision/face_ability_align.h"
#include "vision/face_ability_entry.h"
#include "vision/face_detect.h"
#include "vision/face_instance.h"
#include "vision/shape_vec.h"

namespace qzface {
namespace {

float* copy_points(const float* data, int32_t size) {
  if (size <= 0 || data == nullptr) return nullptr;
  auto* out = new (std::nothrow) float[static_cast<size_t>(size)];
  if (out != nullptr) std::memcpy(out, data, sizeof(float) * static_cast<size_t>(size));
  return out;
}

// A set that counts points it has no array for cannot be read; a set of no
// points is a set like any other.
bool readable(const QZFaceLandmark& landmark) {
  return landmark.data != nullptr || landmark.size <= 0;
}

std::string track_key(int detect_type, int align_type) {
  return "face_ability_track" + std::to_string(detect_type) + "_" + std::to_string(align_type);
}

FaceAbilityTrack* find_tracker(QZFaceHandle instance, int detect_type, int align_type) {
  IFaceCompoundAbility* found = nullptr;
  if (instance_of(instance)->get_compound_ability(track_key(detect_type, align_type), found) != 0)
    return nullptr;
  return dynamic_cast<FaceAbilityTrack*>(found);
}

}  // namespace

FaceAbilityTrack::FaceAbilityTrack() : clock_([] { return std::chrono::steady_clock::now(); }) {
  last_detect_time = clock_();
}

FaceAbilityTrack::~FaceAbilityTrack() { clear_tracked_faces(); }

void FaceAbilityTrack::set_clock(Clock clock) {
  clock_ = std::move(clock);
  last_detect_time = clock_();
}

int FaceAbilityTrack::init(FaceInstance*, const void* record) {
  if (record == nullptr) return -1;
  const auto* in = static_cast<const FaceTrackInit*>(record);
  if (in->detect_ability == nullptr || in->align_ability == nullptr) return -1;
  conf = in->conf;
  detect_ability = in->detect_ability;
  align_ability = in->align_ability;
  const auto* detect_conf = static_cast<const QZFaceDetectConf*>(detect_ability->get_conf());
  const auto* align_conf = static_cast<const FaceAlignStoredConf*>(align_ability->get_conf());
  if (detect_conf == nullptr || align_conf == nullptr) return -1;
  max_track_num = detect_conf->max_detect_num;
  landmark_score_thresh = align_conf->conf.landmark_score_thresh;
  return 0;
}

int FaceAbilityTrack::uninit() {
  fresh_faces.clear();
  clear_tracked_faces();
  return 0;
}

void FaceAbilityTrack::release(QZFaceTrackInfo& face) {
  delete[] face.landmark.data;
  face.landmark.data = nullptr;
  face.landmark.size = 0;
}

void FaceAbilityTrack::release_result() {
  for (int i = 0; i < result.num; ++i) delete[] result.track_infos[i].landmark.data;
  delete[] result.track_infos;
  result = {0, nullptr};
}

void FaceAbilityTrack::clear_tracked_faces() {
  for (auto& face : tracked_faces) release(face);
  tracked_faces.clear();
  release_result();
}

int FaceAbilityTrack::run(const void* input, void** out) {
  if (input == nullptr || out == nullptr) return -1;
  const QZFaceImageInstance* image = static_cast<const FaceTrackInput*>(input)->image;
  fresh_faces.clear();

  const auto now = clock_();
  const double elapsed = std::chrono::duration<double, std::milli>(now - last_detect_time).count();
  if (elapsed < 0) last_detect_time = now;
  const float interval =
      tracked_faces.empty() ? conf.idle_detect_interval_ms : conf.track_detect_interval_ms;
  QZFaceBBoxList* detected = nullptr;
  if (elapsed >= interval) {
    if (_run_detect(image, &detected) != 0) detected = nullptr;
    last_detect_time = now;
  }
  if (max_track_num > 1)
    _track_multi_faces(image, detected);
  else
    _track_max_face(image, detected);

  if (_get_result() != 0) return -2;
  *out = &result;
  return 0;
}

int FaceAbilityTrack::_run_detect(const QZFaceImageInstance* image, QZFaceBBoxList** boxes) {
  void* list = nullptr;
  if (detect_ability->run(&image, &list) != 0 || list == nullptr) return -1;
  *boxes = static_cast<QZFaceBBoxList*>(list);
  return 0;
}

int FaceAbilityTrack::_run_align(const QZFaceImageInstance* image, const QZFaceBBoxList* boxes,
                                 QZFaceLandmarkList** landmarks) {
  const FaceAlignInput record{image, boxes};
  void* list = nullptr;
  if (align_ability->run(&record, &list) != 0 || list == nullptr) return -1;
  *landmarks = static_cast<QZFaceLandmarkList*>(list);
  return 0;
}

float FaceAbilityTrack::_calculate_box_distance(const QZFaceBBox& a, const QZFaceBBox& b) {
  const float d = std::hypot(a.center_x - b.center_x, a.center_y - b.center_y);
  // A zero width makes the ratio infinite, so such a box matches only itself.
  return std::max(d / a.width, d / b.width);
}

int FaceAbilityTrack::_find_rect(const QZFaceBBox& box) const {
  int best = -1;
  float best_r = 1e11f;
  for (size_t i = 0; i < tracked_faces.size(); ++i) {
    const float r = _calculate_box_distance(box, tracked_faces[i].box);
    if (r < best_r) {
      best_r = r;
      best = static_cast<int>(i);
    }
  }
  return best >= 0 && best_r <= 1.0f ? best : -1;
}

void FaceAbilityTrack::_bounding_box(const QZFaceLandmark& landmark, QZFaceBBox& box) {
  float min_x = 1000000, min_y = 1000000, max_x = -1000000, max_y = -1000000;
  for (int i = 0; i + 1 < landmark.size; i += 2) {
    min_x = std::min(min_x, landmark.data[i]);
    max_x = std::max(max_x, landmark.data[i]);
    min_y = std::min(min_y, landmark.data[i + 1]);
    max_y = std::max(max_y, landmark.data[i + 1]);
  }
  box.width = max_x - min_x;
  box.height = max_y - min_y;
  box.center_x = (min_x + max_x) * 0.5f;
  box.center_y = (min_y + max_y) * 0.5f;
}

void FaceAbilityTrack::_landmark_smoothing(QZFaceTrackInfo& face, const QZFaceLandmark& fresh,
                                           float width) {
  // Without old points of the same count, or without a width to scale the
  // weight by, the new points are taken as they are.
  if (face.landmark.data == nullptr || face.landmark.size != fresh.size || !(width > 0)) {
    float* copy = copy_points(fresh.data, fresh.size);
    delete[] face.landmark.data;
    face.landmark.data = copy;
    face.landmark.size = copy != nullptr ? fresh.size : 0;
    return;
  }
  const double scale = static_cast<double>(smooth_ratio) * width;
  for (int i = 0; i < fresh.size; ++i) {
    const double o = face.landmark.data[i], n = fresh.data[i];
    face.landmark.data[i] = static_cast<float>(n + (o - n) * std::exp(-(n - o) * (n - o) / scale));
  }
}

int FaceAbilityTrack::next_face_id() {
  if (last_face_id >= face_id_limit) last_face_id = 0;
  return ++last_face_id;
}

QZFaceBBox FaceAbilityTrack::rot_box(const QZFaceTrackInfo& face) const {
  QZFaceBBox box = face.box;
  if (face.landmark.data == nullptr || face.landmark.size < 26) return box;
  ShapeVec shape;
  shape.from_float_vec(
      std::vector<float>(face.landmark.data, face.landmark.data + face.landmark.size));
  cv::RotatedRect rect;
  shape.get_rot_rect({0, 12}, rect);
  box.center_x = rect.center.x;
  box.center_y = rect.center.y;
  box.width = rect.size.width;
  box.height = rect.size.height;
  box.angle = rect.angle;
  return box;
}

void FaceAbilityTrack::_track_max_face(const QZFaceImageInstance* image, QZFaceBBoxList* detected) {
  if (detected != nullptr && detected->num > 0 && detected->bboxes != nullptr) {
    QZFaceBBox& box = detected->bboxes[0];
    bool aside = tracked_faces.size() == 1 && box.width * 1.1f < tracked_faces[0].box.width;
    if (!aside && !tracked_faces.empty() && _find_rect(box) >= 0) aside = true;
    QZFaceLandmarkList* landmarks = nullptr;
    if (!aside) {
      const QZFaceBBoxList one{1, &box};
      aside = _run_align(image, &one, &landmarks) != 0 || landmarks->num < 1 ||
              landmarks->landmarks == nullptr || !readable(landmarks->landmarks[0]) ||
              landmarks->landmarks[0].score < landmark_score_thresh;
    }
    if (!aside) {
      const QZFaceLandmark& fresh = landmarks->landmarks[0];
      _bounding_box(fresh, box);
      const int match = tracked_faces.empty() ? -1 : _find_rect(box);
      if (match < 0) {
        clear_tracked_faces();
        QZFaceTrackInfo face{};
        face.box = box;
        face.landmark.index = fresh.index;
        face.landmark.score = fresh.score;
        face.landmark.data = copy_points(fresh.data, fresh.size);
        face.landmark.size = face.landmark.data != nullptr ? fresh.size : 0;
        // A copy the memory refuses leaves no face to follow.
        if (face.landmark.data == nullptr && fresh.size > 0) return;
        face.face_id = next_face_id();
        tracked_faces.push_back(face);
      } else {
        QZFaceTrackInfo& face = tracked_faces[match];
        face.box = box;
        _landmark_smoothing(face, fresh, box.width);
      }
      return;
    }
  }
  if (tracked_faces.size() != 1) return;

  QZFaceTrackInfo& face = tracked_faces[0];
  QZFaceBBox box = rot_box(face);
  box.index = face.landmark.index;
  box.score = face.landmark.score;
  const QZFaceBBoxList one{1, &box};
  QZFaceLandmarkList* landmarks = nullptr;
  // A face the aligner cannot place any more is lost.
  if (_run_align(image, &one, &landmarks) != 0 || landmarks->num < 1 ||
      landmarks->landmarks == nullptr || !readable(landmarks->landmarks[0])) {
    clear_tracked_faces();
    return;
  }
  const QZFaceLandmark& fresh = landmarks->landmarks[0];
  _landmark_smoothing(face, fresh, face.box.width);
  QZFaceBBox moved = box;
  _bounding_box(fresh, moved);
  face.box.center_x = moved.center_x;
  face.box.center_y = moved.center_y;
  face.box.width = moved.width;
  face.box.height = moved.height;
  face.box.angle = box.angle;
  face.landmark.score = fresh.score;
  if (fresh.score < landmark_score_thresh) clear_tracked_faces();
}

void FaceAbilityTrack::_track_multi_faces(const QZFaceImageInstance* image,
                                          const QZFaceBBoxList* detected) {
  const int32_t first_id = last_face_id;
  if (detected != nullptr && detected->bboxes != nullptr) {
    for (int i = 0; i < detected->num; ++i) {
      if (static_cast<int>(tracked_faces.size()) >= max_track_num) break;
      if (_find_rect(detected->bboxes[i]) >= 0) continue;
      QZFaceTrackInfo face{};
      face.face_id = next_face_id();
      face.box = detected->bboxes[i];
      fresh_faces[static_cast<int>(tracked_faces.size())] = true;
      tracked_faces.push_back(face);
    }
  }
  if (tracked_faces.empty()) return;

  std::vector<QZFaceBBox> boxes;
  boxes.reserve(tracked_faces.size());
  for (size_t i = 0; i < tracked_faces.size(); ++i) {
    if (fresh_faces.count(static_cast<int>(i)) != 0) {
      boxes.push_back(tracked_faces[i].box);
      continue;
    }
    QZFaceBBox box = rot_box(tracked_faces[i]);
    box.index = tracked_faces[i].landmark.index;
    box.score = tracked_faces[i].landmark.score;
    boxes.push_back(box);
  }
  const QZFaceBBoxList list{static_cast<int32_t>(boxes.size()), boxes.data()};
  QZFaceLandmarkList* landmarks = nullptr;
  QZFaceLandmarkList none{0, nullptr};
  if (_run_align(image, &list, &landmarks) != 0) landmarks = &none;
  _fill_tracked_faces(list, *landmarks);
  _merge_similar_faces();
  _remove_low_score_faces();

  int32_t highest = first_id;
  for (const auto& face : tracked_faces) highest = std::max(highest, face.face_id);
  last_face_id = highest;
}

void FaceAbilityTrack::_fill_tracked_faces(const QZFaceBBoxList& boxes,
                                           const QZFaceLandmarkList& landmarks) {
  std::vector<bool> lost(tracked_faces.size(), false);
  for (size_t i = 0; i < tracked_faces.size(); ++i) {
    QZFaceTrackInfo& face = tracked_faces[i];
    const bool has_set = static_cast<int>(i) < landmarks.num && landmarks.landmarks != nullptr &&
                         readable(landmarks.landmarks[i]);
    if (!has_set) {
      // Nothing placed this face: it stops being followed.
      lost[i] = true;
      continue;
    }
    const QZFaceLandmark& fresh = landmarks.landmarks[i];
    if (fresh_faces.count(static_cast<int>(i)) != 0) {
      delete[] face.landmark.data;
      face.landmark.data = copy_points(fresh.data, fresh.size);
      face.landmark.size = face.landmark.data != nullptr ? fresh.size : 0;
    }
    const float old_width = face.box.width;
    face.landmark.index = fresh.index;
    face.landmark.score = fresh.score;
    _landmark_smoothing(face, fresh, old_width);
    // A copy the memory refuses leaves the face without its points.
    if (face.landmark.data == nullptr && fresh.size > 0) {
      lost[i] = true;
      continue;
    }
    QZFaceBBox moved = face.box;
    _bounding_box(fresh, moved);
    face.box.score = boxes.bboxes[i].score;
    face.box.center_x = moved.center_x;
    face.box.center_y = moved.center_y;
    face.box.width = moved.width;
    face.box.height = moved.height;
  }
  for (size_t i = tracked_faces.size(); i-- > 0;) {
    if (!lost[i]) continue;
    release(tracked_faces[i]);
    tracked_faces.erase(tracked_faces.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void FaceAbilityTrack::_merge_similar_faces() {
  std::vector<bool> marked(tracked_faces.size(), false);
  for (size_t k = 0; k < tracked_faces.size(); ++k) {
    if (marked[k]) continue;
    QZFaceTrackInfo& a = tracked_faces[k];
    for (size_t j = k + 1; j < tracked_faces.size(); ++j) {
      const QZFaceTrackInfo& b = tracked_faces[j];
      bool similar = false;
      if (a.landmark.size >= 2) {
        const int points = std::min(a.landmark.size, b.landmark.size) / 2;
        float nearest = 1e11f;
        for (int l = 0; l < points; ++l)
          nearest = std::min(nearest,
                             std::hypot(a.landmark.data[2 * l] - b.landmark.data[2 * l],
                                        a.landmark.data[2 * l + 1] - b.landmark.data[2 * l + 1]));
        similar = nearest < 20.0f;
      }
      if (!similar) similar = _calculate_box_distance(a.box, b.box) < 1.0f;
      if (!similar) continue;
      a.box.score = std::max(a.box.score, b.box.score);
      a.face_id = std::min(a.face_id, b.face_id);
      marked[j] = true;
    }
  }
  for (size_t i = tracked_faces.size(); i-- > 0;) {
    if (!marked[i]) continue;
    release(tracked_faces[i]);
    tracked_faces.erase(tracked_faces.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void FaceAbilityTrack::_remove_low_score_faces() {
  for (size_t i = tracked_faces.size(); i-- > 0;) {
    if (!(tracked_faces[i].landmark.score < landmark_score_thresh)) continue;
    release(tracked_faces[i]);
    tracked_faces.erase(tracked_faces.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

int FaceAbilityTrack::_get_result() {
  const int count = static_cast<int>(tracked_faces.size());
  if (count != result.num) {
    release_result();
    if (count == 0) return 0;
    result.track_infos = new (std::nothrow) QZFaceTrackInfo[static_cast<size_t>(count)]();
    if (result.track_infos == nullptr) return -1;
    result.num = count;
  }
  for (int i = 0; i < count; ++i) {
    const QZFaceTrackInfo& face = tracked_faces[i];
    QZFaceTrackInfo& entry = result.track_infos[i];
    if (entry.landmark.size != face.landmark.size || entry.landmark.data == nullptr) {
      delete[] entry.landmark.data;
      entry.landmark.data = nullptr;
      entry.landmark.size = 0;
      entry.landmark.data = copy_points(face.landmark.data, face.landmark.size);
      if (entry.landmark.data == nullptr && face.landmark.size > 0) return -2;
    } else {
      std::memcpy(entry.landmark.data, face.landmark.data,
                  sizeof(float) * static_cast<size_t>(face.landmark.size));
    }
    entry.face_id = face.face_id;
    entry.box = face.box;
    entry.landmark.index = face.landmark.index;
    entry.landmark.size = face.landmark.size;
    entry.landmark.score = face.landmark.score;
    entry.landmark.data2 = nullptr;
    entry.landmark.size2 = 0;
  }
  return 0;
}

}  // namespace qzface

using qzface::FaceAbilityTrack;

extern "C" int qzface_track_get_default_conf(QZFaceTrackConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  *conf = {0.0f, 200.0f};
  return QZFACE_OK;
}

extern "C" int qzface_load_track(QZFaceHandle instance, QZFaceDetectType detect_type,
                                 QZFaceAlignType align_type, const QZFaceTrackConf* conf) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::FaceTrackInit record{};
  qzface_track_get_default_conf(&record.conf);
  if (conf != nullptr) record.conf = *conf;
  const char* detect_name =
      detect_type == QZFACE_DETECT_TYPE_RGB   ? qzface::FaceAbilityDetectRGB::name
      : detect_type == QZFACE_DETECT_TYPE_NIR ? qzface::FaceAbilityDetectNIR::name
                                              : nullptr;
  if (detect_name == nullptr) return QZFACE_ERR_TYPE;
  qzface::FaceInstance* owner = qzface::instance_of(instance);
  if (owner->get_base_ability(detect_name, record.detect_ability) != 0)
    return QZFACE_ERR_NOT_LOADED;
  if (owner->get_base_ability(qzface::align_key(align_type), record.align_ability) != 0)
    return QZFACE_ERR_NOT_LOADED;
  return qzface::load_compound_ability<FaceAbilityTrack>(
      owner, qzface::track_key(detect_type, align_type), &record);
}

extern "C" int qzface_unload_track(QZFaceHandle instance, QZFaceDetectType detect_type,
                                   QZFaceAlignType align_type) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::instance_of(instance)->destroy_compound_ability(
      qzface::track_key(detect_type, align_type));
  return QZFACE_OK;
}

extern "C" int qzface_track(QZFaceHandle instance, QZFaceDetectType detect_type,
                            QZFaceAlignType align_type, const QZFaceImageInstance* image,
                            QZFaceTrackInfoList** out) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (out == nullptr || image->img_type != QZFACE_IMAGE_TYPE_BGR) return QZFACE_ERR_ARGUMENT;
  if (!qzface::wrappable_image(*image)) return QZFACE_ERR_IMAGE;
  FaceAbilityTrack* tracker = qzface::find_tracker(instance, detect_type, align_type);
  if (tracker == nullptr) return QZFACE_ERR_NOT_LOADED;
  const qzface::FaceTrackInput input{instance, image, detect_type, align_type};
  // A result that cannot be built is a failed run, not an unwritten success.
  return tracker->run(&input, reinterpret_cast<void**>(out)) != 0 ? QZFACE_ERR_RUN : QZFACE_OK;
}

extern "C" int qzface_track_clear_history(QZFaceHandle instance, QZFaceDetectType detect_type,
                                          QZFaceAlignType align_type) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  FaceAbilityTrack* tracker = qzface::find_tracker(instance, detect_type, align_type);
  if (tracker == nullptr) return QZFACE_ERR_NOT_LOADED;
  tracker->clear_tracked_faces();
  return QZFACE_OK;
}
