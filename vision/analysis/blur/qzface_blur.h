#pragma once
// Blur: one score per face from a smoothed, levelled crop of the whole face.
// Thresholds on the score are the caller's.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceBlurList {
  int32_t num;
  float* blurs;  // one score per face, in the order of the landmark list
} QZFaceBlurList;

QZFACE_API int qzface_blur_get_default_conf(QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_blur(QZFaceHandle instance, int64_t model_len,
                                const unsigned char* model, const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_blur(QZFaceHandle instance);
// Takes BGR images. *out and its scores belong to the ability until its
// next run or its removal.
QZFACE_API int qzface_blur(QZFaceHandle instance, const QZFaceImageInstance* image,
                           const QZFaceLandmarkList* landmarks, QZFaceBlurList** out);

#ifdef __cplusplus
}
#endif
