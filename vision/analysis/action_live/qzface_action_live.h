#pragma once
// Action liveness: whether a requested action (blink, open the mouth, nod,
// shake the head, look up, turn left or right) was seen within the recent
// frames, judged through the instance's eye state, mouth state and head pose.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceActionLiveConf {
  float eye_close_threshold;
  float mouth_close_threshold;
  float pitch_up_threshold;
  float pitch_down_threshold;
  float yaw_left_threshold;
  float yaw_right_threshold;
} QZFaceActionLiveConf;

// 0 blink, 1 open mouth, 2 nod, 3 shake head, 4 look up, 5 turn left, 6 turn right.
typedef int32_t QZFaceActionKind;

QZFACE_API int qzface_action_live_get_default_conf(QZFaceActionLiveConf* conf);
// Needs eye state, mouth state and head pose loaded in the instance.
QZFACE_API int qzface_load_action_live(QZFaceHandle instance, const QZFaceActionLiveConf* conf);
QZFACE_API int qzface_unload_action_live(QZFaceHandle instance);
// Takes BGR images and one face. *done is 1 when the action was seen, 0 when
// not yet; it is written only when the judgement succeeds (else -14).
QZFACE_API int qzface_action_live(QZFaceHandle instance, const QZFaceImageInstance* image,
                                  const QZFaceLandmark* landmark, QZFaceActionKind action,
                                  int32_t* done);
QZFACE_API int qzface_action_live_clear_history(QZFaceHandle instance);

#ifdef __cplusplus
}
#endif
