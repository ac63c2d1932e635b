#pragma once
// Emotion: every class score of every face, and the best class. The number
// of classes and their meaning are the model's.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceEmotion {
  int32_t label;  // index of the best class
  float score;    // its score, never below 0
  float* scores;  // the scores of all classes, in class order
} QZFaceEmotion;

typedef struct QZFaceEmotionsList {
  int32_t num;
  QZFaceEmotion* emotions;  // one per face, in the order of the landmark list
} QZFaceEmotionsList;

QZFACE_API int qzface_emotions_get_default_conf(QZFaceInferenceConf* conf);
QZFACE_API int qzface_load_emotion(QZFaceHandle instance, int64_t model_len,
                                   const unsigned char* model, const QZFaceInferenceConf* conf);
QZFACE_API int qzface_unload_emotion(QZFaceHandle instance);
// Takes BGR images. *out, its records and their scores belong to the
// ability until its next run or its removal.
QZFACE_API int qzface_emotion(QZFaceHandle instance, const QZFaceImageInstance* image,
                              const QZFaceLandmarkList* landmarks, QZFaceEmotionsList** out);

#ifdef __cplusplus
}
#endif
