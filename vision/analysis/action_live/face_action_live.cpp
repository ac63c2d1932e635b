#include "vision/analysis/action_live/face_action_live.h"

#include "vision/analysis/eye_close/qzface_eye_close.h"
#include "vision/analysis/head_pose/qzface_head_pose.h"
#include "vision/analysis/mouth_close/qzface_mouth_close.h"
#include "vision/face_ability_entry.h"
#include "vision/face_instance.h"

namespace qzface {

const char* const FaceAbilityActionLive::name = "face_ability_action_live";

namespace {

enum : int32_t { kClosed = 0, kOpen = 1 };
enum : int32_t { kDown = 0, kLeft = 0, kMiddle = 1, kUp = 2, kRight = 2 };

QZFaceLandmarkList one_face(const ActionLiveInput& in) {
  return QZFaceLandmarkList{1, const_cast<QZFaceLandmark*>(in.landmark)};
}

}  // namespace

bool eyes_closed(float first, float second, float threshold) {
  const float sum = first + second;
  return sum - threshold > threshold;
}

bool mouth_closed(float score, float threshold) { return score > threshold; }

int32_t pitch_state(float pitch, const QZFaceActionLiveConf& conf) {
  if (pitch <= conf.pitch_down_threshold) return kDown;
  if (pitch >= conf.pitch_up_threshold) return kUp;
  return kMiddle;
}

int32_t yaw_state(float yaw, const QZFaceActionLiveConf& conf) {
  if (yaw >= conf.yaw_left_threshold) return kLeft;
  if (yaw <= conf.yaw_right_threshold) return kRight;
  return kMiddle;
}

int FaceAbilityActionLive::init(FaceInstance*, const void* conf) {
  conf_ = *static_cast<const QZFaceActionLiveConf*>(conf);
  return 0;
}

int32_t FaceAbilityActionLive::make_room_(std::deque<int32_t>& history) {
  if (static_cast<int>(history.size()) < kWindow) return -1;
  const int32_t oldest = history.front();
  history.pop_front();
  return oldest;
}

int FaceAbilityActionLive::_calculate_eyes_status(const ActionLiveInput& in) {
  QZFaceLandmarkList list = one_face(in);
  QZFaceEyeCloseList* out = nullptr;
  if (qzface_eye_close(in.instance, in.image, &list, &out) != 0 || out == nullptr ||
      out->num < 1 || out->eye_closes == nullptr)
    return -1;
  if (make_room_(eye_) == kClosed) --eye_closed_;
  const QZFaceEyeClose& e = out->eye_closes[0];
  const int32_t state =
      eyes_closed(e.first_eye_close_score, e.second_eye_close_score, conf_.eye_close_threshold)
          ? kClosed
          : kOpen;
  if (state == kClosed) ++eye_closed_;
  eye_.push_back(state);
  return 0;
}

int FaceAbilityActionLive::_calculate_mouth_status(const ActionLiveInput& in) {
  QZFaceLandmarkList list = one_face(in);
  QZFaceMouthCloseList* out = nullptr;
  if (qzface_mouth_close(in.instance, in.image, &list, &out) != 0 || out == nullptr ||
      out->num < 1 || out->scores == nullptr)
    return -1;
  if (make_room_(mouth_) == kClosed) --mouth_closed_;
  const int32_t state = mouth_closed(out->scores[0], conf_.mouth_close_threshold) ? kClosed : kOpen;
  if (state == kClosed) ++mouth_closed_;
  mouth_.push_back(state);
  return 0;
}

int FaceAbilityActionLive::_calculate_head_pitch_status(const ActionLiveInput& in) {
  QZFaceLandmarkList list = one_face(in);
  QZFaceHeadPoseList* out = nullptr;
  if (qzface_head_pose(in.instance, &list, &out) != 0 || out == nullptr || out->num < 1 ||
      out->poses == nullptr)
    return -1;
  const int32_t oldest = make_room_(pitch_);
  if (oldest == kUp) --pitch_up_;
  if (oldest == kDown) --pitch_down_;
  const int32_t state = pitch_state(out->poses[0].pitch, conf_);
  if (state == kUp) ++pitch_up_;
  if (state == kDown) ++pitch_down_;
  pitch_.push_back(state);
  return 0;
}

int FaceAbilityActionLive::_calculate_head_yaw_status(const ActionLiveInput& in) {
  QZFaceLandmarkList list = one_face(in);
  QZFaceHeadPoseList* out = nullptr;
  if (qzface_head_pose(in.instance, &list, &out) != 0 || out == nullptr || out->num < 1 ||
      out->poses == nullptr)
    return -1;
  const int32_t oldest = make_room_(yaw_);
  if (oldest == kLeft) --yaw_left_;
  if (oldest == kRight) --yaw_right_;
  const int32_t state = yaw_state(out->poses[0].yaw, conf_);
  if (state == kLeft) ++yaw_left_;
  if (state == kRight) ++yaw_right_;
  yaw_.push_back(state);
  return 0;
}

void FaceAbilityActionLive::_clear_eye_status() {
  eye_.clear();
  eye_closed_ = 0;
}

void FaceAbilityActionLive::_clear_mouth_status() {
  mouth_.clear();
  mouth_closed_ = 0;
}

void FaceAbilityActionLive::_clear_head_pitch_status() {
  pitch_.clear();
  pitch_up_ = pitch_down_ = 0;
}

void FaceAbilityActionLive::_clear_head_yaw_status() {
  yaw_.clear();
  yaw_left_ = yaw_right_ = 0;
}

void FaceAbilityActionLive::clear_all_() {
  _clear_eye_status();
  _clear_mouth_status();
  _clear_head_pitch_status();
  _clear_head_yaw_status();
}

void FaceAbilityActionLive::clear() { clear_all_(); }

bool FaceAbilityActionLive::judge_(QZFaceActionKind kind) const {
  const int eyes = static_cast<int>(eye_.size());
  const int mouths = static_cast<int>(mouth_.size());
  const int pitches = static_cast<int>(pitch_.size());
  const int yaws = static_cast<int>(yaw_.size());
  switch (kind) {
    case 0: return eye_closed_ >= 2 && eyes - eye_closed_ >= 2;
    case 1: return mouth_closed_ >= 2 && mouths - mouth_closed_ >= 3;
    case 2: return pitch_up_ >= 1 && pitch_down_ >= 1;
    case 3: return yaw_left_ >= 1 && yaw_right_ >= 1;
    case 4: return pitch_up_ >= 1 && pitches - pitch_down_ - pitch_up_ >= 1;
    case 5: return yaw_left_ >= 1 && yaw_left_ != yaws;
    case 6: return yaw_right_ >= 1 && yaw_right_ != yaws;
    default: return false;
  }
}

int FaceAbilityActionLive::_is_blinking(const ActionLiveInput& in, bool& done) {
  if (_calculate_eyes_status(in) != 0) return -1;
  done = judge_(0);
  return 0;
}

int FaceAbilityActionLive::_is_openning_mouth(const ActionLiveInput& in, bool& done) {
  if (_calculate_mouth_status(in) != 0) return -1;
  done = judge_(1);
  return 0;
}

int FaceAbilityActionLive::_is_nodding(const ActionLiveInput& in, bool& done) {
  if (previous_ != 2) _clear_head_pitch_status();
  if (_calculate_head_pitch_status(in) != 0) return -1;
  done = judge_(2);
  return 0;
}

int FaceAbilityActionLive::_is_shaking_head(const ActionLiveInput& in, bool& done) {
  if (previous_ != 3) _clear_head_yaw_status();
  if (_calculate_head_yaw_status(in) != 0) return -1;
  done = judge_(3);
  return 0;
}

int FaceAbilityActionLive::_is_looking_up(const ActionLiveInput& in, bool& done) {
  if (previous_ != 4) _clear_head_pitch_status();
  if (_calculate_head_pitch_status(in) != 0) return -1;
  done = judge_(4);
  return 0;
}

int FaceAbilityActionLive::_is_turning_left(const ActionLiveInput& in, bool& done) {
  if (previous_ != 5) _clear_head_yaw_status();
  if (_calculate_head_yaw_status(in) != 0) return -1;
  done = judge_(5);
  return 0;
}

int FaceAbilityActionLive::_is_turning_right(const ActionLiveInput& in, bool& done) {
  if (previous_ != 6) _clear_head_yaw_status();
  if (_calculate_head_yaw_status(in) != 0) return -1;
  done = judge_(6);
  return 0;
}

int FaceAbilityActionLive::run(const void* input, void** result) {
  const auto& in = *static_cast<const ActionLiveInput*>(input);
  // A new kind starts every window afresh, so an earlier action cannot count.
  if (in.action != previous_) clear_all_();
  if (in.action < 0 || in.action > 6) return -1;
  int failed = 0;
  switch (in.action) {
    case 0: failed = _calculate_eyes_status(in); break;
    case 1: failed = _calculate_mouth_status(in); break;
    case 2:
    case 4: failed = _calculate_head_pitch_status(in); break;
    default: failed = _calculate_head_yaw_status(in); break;
  }
  previous_ = in.action;
  if (failed != 0) return -1;
  *reinterpret_cast<int32_t*>(result) = judge_(in.action) ? 1 : 0;
  return 0;
}

}  // namespace qzface

using qzface::FaceAbilityActionLive;

extern "C" int qzface_action_live_get_default_conf(QZFaceActionLiveConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  *conf = QZFaceActionLiveConf{0.5f, 0.5f, 8.0f, -8.0f, 8.0f, -8.0f};
  return QZFACE_OK;
}

extern "C" int qzface_load_action_live(QZFaceHandle instance, const QZFaceActionLiveConf* conf) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  QZFaceActionLiveConf used{};
  if (conf != nullptr)
    used = *conf;
  else
    qzface_action_live_get_default_conf(&used);
  qzface::FaceInstance* face = qzface::instance_of(instance);
  for (const char* base : {"face_ability_eye_close_rgb", "face_ability_mouth_close_rgb",
                           "face_ability_head_pose"}) {
    qzface::IFaceBaseAbility* found = nullptr;
    if (face->get_base_ability(base, found) != 0) return QZFACE_ERR_NOT_LOADED;
  }
  return qzface::load_compound_ability<FaceAbilityActionLive>(face, FaceAbilityActionLive::name,
                                                              &used);
}

extern "C" int qzface_unload_action_live(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::instance_of(instance)->destroy_compound_ability(FaceAbilityActionLive::name);
  return QZFACE_OK;
}

extern "C" int qzface_action_live(QZFaceHandle instance, const QZFaceImageInstance* image,
                                  const QZFaceLandmark* landmark, QZFaceActionKind action,
                                  int32_t* done) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (image->img_type != QZFACE_IMAGE_TYPE_BGR || landmark == nullptr || done == nullptr)
    return QZFACE_ERR_ARGUMENT;
  qzface::IFaceCompoundAbility* ability = nullptr;
  if (qzface::instance_of(instance)->get_compound_ability(FaceAbilityActionLive::name, ability) !=
      0)
    return QZFACE_ERR_NOT_LOADED;
  const qzface::ActionLiveInput input{instance, image, landmark, action};
  // A judgement that could not be made must not look like "not done yet".
  return ability->run(&input, reinterpret_cast<void**>(done)) != 0 ? QZFACE_ERR_RUN : QZFACE_OK;
}

extern "C" int qzface_action_live_clear_history(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::IFaceCompoundAbility* ability = nullptr;
  if (qzface::instance_of(instance)->get_compound_ability(FaceAbilityActionLive::name, ability) !=
      0)
    return QZFACE_ERR_NOT_LOADED;
  static_cast<FaceAbilityActionLive*>(ability)->clear();
  return QZFACE_OK;
}
