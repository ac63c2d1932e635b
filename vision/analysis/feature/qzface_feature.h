#pragma once
// Face features: one opaque vector per face (its bytes scrambled), for the
// comparison to read; and the score map the model header carries.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t QZFaceFeatureType;  // 0 live photo, 1 ID photo, 2 NIR, 3 RGB with depth

typedef struct QZFaceFeature {
  int32_t size;  // floats in data
  float* data;   // scrambled; only the comparison reads it
} QZFaceFeature;

typedef struct QZFaceFeatureList {
  int32_t num;
  QZFaceFeature* features;  // one per face, in the order of the landmark list
} QZFaceFeatureList;

QZFACE_API int qzface_feature_get_default_conf(QZFaceFeatureType type, QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_feature(QZFaceHandle instance, QZFaceFeatureType type,
                                   int64_t model_len, const unsigned char* model,
                                   const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_feature(QZFaceHandle instance, QZFaceFeatureType type);
// Kinds 0 to 2 on a BGR image (a NIR frame as three channels). *out belongs
// to the ability until its next run or its removal.
QZFACE_API int qzface_feature(QZFaceHandle instance, const QZFaceImageInstance* image,
                              QZFaceFeatureType type, const QZFaceLandmarkList* landmarks,
                              QZFaceFeatureList** out);
// Kind 3: a BGR image and a depth image (type 5) of the same geometry.
QZFACE_API int qzface_rgbd_feature(QZFaceHandle instance, const QZFaceImageInstance* image,
                                   const QZFaceImageInstance* depth, QZFaceFeatureType type,
                                   const QZFaceLandmarkList* landmarks, QZFaceFeatureList** out);

// The cosine similarity of two features of one length (-1 for other
// lengths); with `map` non-zero, turned into a score through the score map
// of the loaded feature ability of `type`.
QZFACE_API int qzface_feature_compare(QZFaceHandle instance, const QZFaceFeature* first,
                                      const QZFaceFeature* second, QZFaceFeatureType type, int map,
                                      float* score);
// -5 when the kind is out of range, its ability is not loaded or its score
// map has fewer than two points (or fewer scores than points).
QZFACE_API int qzface_percent_map(QZFaceHandle instance, QZFaceFeatureType type, float* score,
                                  float similarity);

#ifdef __cplusplus
}
#endif
