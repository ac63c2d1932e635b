#pragma once
// Silent liveness: a liveness score per face of one still frame, from a
// colour, near-infrared or depth image. Scores only; no threshold.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t QZFaceSilentLiveType;  // 0 RGB, 1 NIR, 2 depth

typedef struct QZFaceSilentLiveList {
  int32_t num;
  float* scores;  // one per face, in the order of the landmark list
} QZFaceSilentLiveList;

QZFACE_API int qzface_silent_live_get_default_conf(QZFaceSilentLiveType type,
                                                   QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_silent_live(QZFaceHandle instance, QZFaceSilentLiveType type,
                                       int64_t model_len, const unsigned char* model,
                                       const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_silent_live(QZFaceHandle instance, QZFaceSilentLiveType type);
// RGB and NIR take images of type 0 or 1, depth of type 5. *out belongs to
// the ability until its next run or its removal.
QZFACE_API int qzface_silent_live(QZFaceHandle instance, const QZFaceImageInstance* image,
                                  QZFaceSilentLiveType type, const QZFaceLandmarkList* landmarks,
                                  QZFaceSilentLiveList** out);

#ifdef __cplusplus
}
#endif
