#pragma once
// The compound ability behind qzface_action_live: a window of frame states
// per base ability, judged by counts only.

#include <cstdint>
#include <deque>

#include "vision/analysis/action_live/qzface_action_live.h"
#include "vision/face_ability.h"

namespace qzface {

struct ActionLiveInput {
  QZFaceHandle instance;
  const QZFaceImageInstance* image;
  const QZFaceLandmark* landmark;
  QZFaceActionKind action;
};

// Frame classification. Eyes and mouth must pass their threshold; a pitch or
// yaw at its threshold already counts.
bool eyes_closed(float first, float second, float threshold);
bool mouth_closed(float score, float threshold);
int32_t pitch_state(float pitch, const QZFaceActionLiveConf& conf);  // 0 down, 1 middle, 2 up
int32_t yaw_state(float yaw, const QZFaceActionLiveConf& conf);      // 0 left, 1 middle, 2 right

class FaceAbilityActionLive : public IFaceCompoundAbility {
 public:
  static const char* const name;
  static constexpr int kWindow = 14;

  int init(FaceInstance* instance, const void* conf) override;
  // *result is taken as an int32_t* and receives the done flag. 0, or -1
  // for an unknown kind or a failed base ability (flag untouched).
  int run(const void* input, void** result) override;
  int uninit() override { return 0; }
  void clear();

  int _calculate_eyes_status(const ActionLiveInput& in);
  int _calculate_mouth_status(const ActionLiveInput& in);
  int _calculate_head_pitch_status(const ActionLiveInput& in);
  int _calculate_head_yaw_status(const ActionLiveInput& in);
  void _clear_eye_status();
  void _clear_mouth_status();
  void _clear_head_pitch_status();
  void _clear_head_yaw_status();

  // Each adds the frame to its history and gives the action's done flag
  // through `done`; -1 when the base ability fails.
  int _is_blinking(const ActionLiveInput& in, bool& done);
  int _is_openning_mouth(const ActionLiveInput& in, bool& done);
  int _is_nodding(const ActionLiveInput& in, bool& done);
  int _is_shaking_head(const ActionLiveInput& in, bool& done);
  int _is_looking_up(const ActionLiveInput& in, bool& done);
  int _is_turning_left(const ActionLiveInput& in, bool& done);
  int _is_turning_right(const ActionLiveInput& in, bool& done);

 private:
  bool judge_(QZFaceActionKind kind) const;
  // Drops the oldest frame once the window is full; returns its state, or -1.
  int32_t make_room_(std::deque<int32_t>& history);
  void clear_all_();

  QZFaceActionLiveConf conf_{};
  std::deque<int32_t> eye_;
  int eye_closed_ = 0;
  std::deque<int32_t> mouth_;
  int mouth_closed_ = 0;
  std::deque<int32_t> pitch_;
  int pitch_up_ = 0;
  int pitch_down_ = 0;
  std::deque<int32_t> yaw_;
  int yaw_left_ = 0;
  int yaw_right_ = 0;
  QZFaceActionKind previous_ = 0;
};

}  // namespace qzface
