#pragma once
// Gaze: the best of six classes, and its score, for each eye of every face.
// What each class means is the model's.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceGazeInfo {
  int32_t first_eye_class;  // the eye whose contour is landmarks 13 to 20
  float first_eye_score;
  int32_t second_eye_class;  // the eye whose contour is landmarks 30 to 37
  float second_eye_score;
} QZFaceGazeInfo;

typedef struct QZFaceGazeInfoList {
  int32_t num;
  QZFaceGazeInfo* gaze_infos;  // one per face, in the order of the landmark list
} QZFaceGazeInfoList;

QZFACE_API int qzface_gaze_get_default_conf(QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_gaze(QZFaceHandle instance, int64_t model_len,
                                const unsigned char* model, const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_gaze(QZFaceHandle instance);
// Takes BGR images. *out belongs to the ability until its next run or its removal.
QZFACE_API int qzface_gaze(QZFaceHandle instance, const QZFaceImageInstance* image,
                           const QZFaceLandmarkList* landmarks, QZFaceGazeInfoList** out);

#ifdef __cplusplus
}
#endif
