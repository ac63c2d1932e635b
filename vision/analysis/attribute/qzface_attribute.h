#pragma once
// Attributes: an age in whole years and four class indices for every face.
// What each class means is the model's.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceAttribute {
  int32_t age;      // whole years, never negative
  int32_t class_a;  // 0 to 3
  int32_t class_b;  // 0 to 2
  int32_t class_c;  // 0 to 2
  int32_t class_d;  // 0 or 1
} QZFaceAttribute;

typedef struct QZFaceAttributeList {
  int32_t num;
  QZFaceAttribute* attributes;  // one per face, in the order of the landmark list
} QZFaceAttributeList;

QZFACE_API int qzface_attribute_get_default_conf(QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_attribute(QZFaceHandle instance, int64_t model_len,
                                     const unsigned char* model, const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_attribute(QZFaceHandle instance);
// Takes BGR images. *out belongs to the ability until its next run or its removal.
QZFACE_API int qzface_attribute(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceAttributeList** out);

#ifdef __cplusplus
}
#endif
