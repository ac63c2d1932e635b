#pragma once
// Eye state: an eye-closed score for each eye of every face. Scores only;
// thresholds are the caller's.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceEyeClose {
  float first_eye_close_score;   // the eye around landmark 13
  float second_eye_close_score;  // the eye around landmark 34
} QZFaceEyeClose;

typedef struct QZFaceEyeCloseList {
  int32_t num;
  QZFaceEyeClose* eye_closes;  // one per face, in the order of the landmark list
} QZFaceEyeCloseList;

QZFACE_API int qzface_eye_close_get_default_conf(QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_eye_close(QZFaceHandle instance, int64_t model_len,
                                     const unsigned char* model, const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_eye_close(QZFaceHandle instance);
// Takes BGR images. *out belongs to the ability until its next run or its removal.
QZFACE_API int qzface_eye_close(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceEyeCloseList** out);

#ifdef __cplusplus
}
#endif
