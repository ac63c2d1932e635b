// A stand-in face library whose tracker follows as many faces as the test
// asks, more than the effect library's face record holds. It counts the
// detector's calls, which find nothing.
#include <cstdlib>
#include <vector>

#include "vision/qzface.h"

namespace {

int handle_storage;
int detections = 0;
int32_t followed = 0;
std::vector<float> points(300, 1.0f);
std::vector<QZFaceLandmark> records;
QZFaceLandmarkList list{0, nullptr};
QZFaceBBoxList no_boxes{0, nullptr};

}  // namespace

extern "C" {

QZFACE_API int face_create_instance(QZFaceHandle* instance) {
  *instance = reinterpret_cast<QZFaceHandle>(&handle_storage);
  return 0;
}

QZFACE_API int face_destroy_instance(QZFaceHandle) { return 0; }

QZFACE_API int face_create_img_instance(int height, int width, QZFaceImageType type,
                                        const unsigned char*, QZFaceImageInstance** out) {
  *out = new QZFaceImageInstance{height, width, type, nullptr};
  return 0;
}

QZFACE_API int face_destroy_img_instance(QZFaceImageInstance* image) {
  delete image;
  return 0;
}

QZFACE_API int face_detect(QZFaceHandle, const QZFaceImageInstance*, QZFaceDetectType,
                           QZFaceBBoxList** out) {
  ++detections;
  *out = &no_boxes;
  return 0;
}

QZFACE_API int face_strategy_align(QZFaceHandle, const QZFaceImageInstance*, const QZFaceBBoxList*,
                                   const QZFaceLandmarkList*, QZFaceLandmarkList** out) {
  records.assign(static_cast<size_t>(followed),
                 QZFaceLandmark{0, 300, points.data(), 0.9f, nullptr, 0});
  for (size_t i = 0; i < records.size(); ++i) records[i].index = static_cast<int32_t>(i);
  list = {followed, records.empty() ? nullptr : records.data()};
  *out = &list;
  return 0;
}

// What the tests set and read back.
QZFACE_API void test_crowd_follow(int32_t faces) { followed = faces; }
QZFACE_API int test_crowd_detections() { return detections; }

}  // extern "C"
