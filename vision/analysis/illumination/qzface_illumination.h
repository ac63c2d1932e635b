#pragma once
// Illumination: how bright each face is, 0 (black) to 255 (white), the mean
// gray of the middle of a small crop about the face; no model, no threshold.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceIlluminationList {
  int32_t num;
  int32_t* illuminations;  // one per face, in the order of the landmark list
} QZFaceIlluminationList;

QZFACE_API int qzface_load_illumination(QZFaceHandle instance);
QZFACE_API int qzface_unload_illumination(QZFaceHandle instance);
// Takes BGR images. *out belongs to the ability until its next run or its removal.
QZFACE_API int qzface_illumination(QZFaceHandle instance, const QZFaceImageInstance* image,
                                   const QZFaceLandmarkList* landmarks,
                                   QZFaceIlluminationList** out);

#ifdef __cplusplus
}
#endif
