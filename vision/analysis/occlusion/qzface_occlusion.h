#pragma once
// Occlusion: for each of seven facial parts, the share of its pixels that
// the face segmentation does not give to the face (class 1), from 0 (bare)
// to 1 (fully covered).

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceOcclusion {
  float first_eye;   // first eye with its brow
  float second_eye;  // second eye with its brow
  float nose;
  float mouth;
  float first_cheek;   // beside contour points 0 to 4
  float second_cheek;  // beside contour points 8 to 12
  float chin;
} QZFaceOcclusion;

typedef struct QZFaceOcclusionList {
  int32_t num;
  QZFaceOcclusion* occlusions;  // one per face, in the order of the landmark list
} QZFaceOcclusionList;

QZFACE_API int qzface_occlusion_get_default_conf(QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_occlusion(QZFaceHandle instance, int64_t model_len,
                                     const unsigned char* model, const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_occlusion(QZFaceHandle instance);
// Takes BGR images. *out and its records belong to the ability until its
// next run or its removal.
QZFACE_API int qzface_occlusion(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceOcclusionList** out);

#ifdef __cplusplus
}
#endif
