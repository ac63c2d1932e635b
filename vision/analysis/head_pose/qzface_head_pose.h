#pragma once
// Head pose: yaw, roll and pitch in degrees for each 72-point face, from a
// fixed 3-D face model; no network.

#include "vision/qzface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZFaceHeadPose {
  float yaw;
  float roll;
  float pitch;
} QZFaceHeadPose;

typedef struct QZFaceHeadPoseList {
  int32_t num;
  QZFaceHeadPose* poses;  // one per face, in the order of the landmark list
} QZFaceHeadPoseList;

QZFACE_API int qzface_load_head_pose(QZFaceHandle instance);
QZFACE_API int qzface_unload_head_pose(QZFaceHandle instance);
// Faces of other than 72 points get zero angles. *out belongs to the ability
// until its next run or its removal.
QZFACE_API int qzface_head_pose(QZFaceHandle instance, const QZFaceLandmarkList* landmarks,
                                QZFaceHeadPoseList** out);

#ifdef __cplusplus
}
#endif
