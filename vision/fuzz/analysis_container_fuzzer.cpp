// Analysis model containers from outside. The first byte selects the form:
// 0 raw container bytes; 1 a constant-output feature network behind a header
// whose "score_map" and output layout come from the input (the rest of the
// input, up to a newline, is the score map; then the output's row length
// byte). Each container is loaded as a live-photo feature ability and as an
// RGB silent liveness, run once on a small frame, and the feature's
// similarity with itself is mapped through the score map. Eye and mouth
// state load and run it too, reading its rows by their fixed steps.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vision/analysis/attribute/qzface_attribute.h"
#include "vision/analysis/blur/qzface_blur.h"
#include "vision/analysis/emotion/qzface_emotion.h"
#include "vision/analysis/occlusion/qzface_occlusion.h"
#include "vision/analysis/eye_close/qzface_eye_close.h"
#include "vision/analysis/gaze/qzface_gaze.h"
#include "vision/analysis/feature/qzface_feature.h"
#include "vision/analysis/mouth_close/qzface_mouth_close.h"
#include "vision/analysis/silent_live/qzface_silent_live.h"
#include "vision/analysis/feature/tests/reference_face.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QZFaceHandle instance = [] {
    ::setenv("QZFACE_MODEL_KEY",
             "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90", 1);
    QZFaceHandle made = nullptr;
    qzface_create_instance(&made);
    return made;
  }();
  static QZFaceImageInstance* image = [] {
    std::vector<unsigned char> pixels(160 * 160 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    QZFaceImageInstance* made = nullptr;
    qzface_create_img_instance(160, 160, QZFACE_IMAGE_TYPE_BGR, pixels.data(), &made);
    return made;
  }();
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string container = rest;
  if (data[0] % 2 == 1) {
    const size_t end = rest.find('\n');
    const std::string map = rest.substr(0, end);
    const int row = end != std::string::npos && end + 1 < rest.size()
                        ? static_cast<unsigned char>(rest[end + 1]) % 9
                        : 4;
    qzface::testing::ContainerSpec spec;
    spec.model_height = 112;
    spec.model_width = 112;
    spec.more_items = "score_map=" + map + ";";
    std::vector<float> values(static_cast<size_t>(2 * row), 0.5f);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) - 1.5f;
    container = qzface::testing::write_face_container(
        qzface::testing::write_engine_model({{{2, row}, values}}), spec);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(container.data());
  const auto len = static_cast<int64_t>(container.size());
  std::vector<float> face = reference_face();
  QZFaceLandmark record{0, 144, face.data(), 1, nullptr, 0};
  QZFaceLandmarkList list{1, &record};
  if (qzface_load_feature(instance, 0, len, bytes, nullptr) == 0) {
    QZFaceFeatureList* features = nullptr;
    float score = 0;
    if (qzface_feature(instance, image, 0, &list, &features) == 0 && features->num > 0)
      qzface_feature_compare(instance, &features->features[0], &features->features[0], 0, 1, &score);
    qzface_percent_map(instance, 0, &score, 0.25f);
    qzface_unload_feature(instance, 0);
  }
  if (qzface_load_silent_live(instance, 0, len, bytes, nullptr) == 0) {
    QZFaceSilentLiveList* live = nullptr;
    qzface_silent_live(instance, image, 0, &list, &live);
    qzface_unload_silent_live(instance, 0);
  }
  if (qzface_load_eye_close(instance, len, bytes, nullptr) == 0) {
    QZFaceEyeCloseList* eyes = nullptr;
    qzface_eye_close(instance, image, &list, &eyes);
    qzface_unload_eye_close(instance);
  }
  if (qzface_load_mouth_close(instance, len, bytes, nullptr) == 0) {
    QZFaceMouthCloseList* mouths = nullptr;
    qzface_mouth_close(instance, image, &list, &mouths);
    qzface_unload_mouth_close(instance);
  }
  if (qzface_load_attribute(instance, len, bytes, nullptr) == 0) {
    QZFaceAttributeList* attributes = nullptr;
    qzface_attribute(instance, image, &list, &attributes);
    qzface_unload_attribute(instance);
  }
  if (qzface_load_gaze(instance, len, bytes, nullptr) == 0) {
    QZFaceGazeInfoList* gazes = nullptr;
    qzface_gaze(instance, image, &list, &gazes);
    qzface_unload_gaze(instance);
  }
  if (qzface_load_emotion(instance, len, bytes, nullptr) == 0) {
    QZFaceEmotionsList* emotions = nullptr;
    qzface_emotion(instance, image, &list, &emotions);
    qzface_unload_emotion(instance);
  }
  if (qzface_load_blur(instance, len, bytes, nullptr) == 0) {
    QZFaceBlurList* blurs = nullptr;
    qzface_blur(instance, image, &list, &blurs);
    qzface_unload_blur(instance);
  }
  if (qzface_load_occlusion(instance, len, bytes, nullptr) == 0) {
    QZFaceOcclusionList* occlusions = nullptr;
    qzface_occlusion(instance, image, &list, &occlusions);
    qzface_unload_occlusion(instance);
  }
  return 0;
}
