#pragma once
// Mouth state: a mouth-closed score for every face. Scores only;
// thresholds are the caller's.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceMouthCloseList {
  int32_t num;
  float* scores;  // one per face, in the order of the landmark list
} QZFaceMouthCloseList;

QZFACE_API int qzface_mouth_close_get_default_conf(QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_mouth_close(QZFaceHandle instance, int64_t model_len,
                                       const unsigned char* model,
                                       const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_mouth_close(QZFaceHandle instance);
// Takes BGR images. *out belongs to the ability until its next run or its removal.
QZFACE_API int qzface_mouth_close(QZFaceHandle instance, const QZFaceImageInstance* image,
                                  const QZFaceLandmarkList* landmarks, QZFaceMouthCloseList** out);

#ifdef __cplusplus
}
#endif
