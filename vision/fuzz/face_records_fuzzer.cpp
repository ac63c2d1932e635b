// Box and landmark records as callers fill them: counts, sizes and arrays
// that may disagree, into the crops, the aligner, the analysis abilities and strategy alignment
// (whose own list then comes back on a second frame); then a few frames of
// both tracking modes over the same abilities. The bytes give a layout byte (null
// arrays, count and size choices), then floats.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vision/analysis/action_live/qzface_action_live.h"
#include "vision/analysis/attribute/qzface_attribute.h"
#include "vision/analysis/blur/qzface_blur.h"
#include "vision/analysis/emotion/qzface_emotion.h"
#include "vision/analysis/eye_close/qzface_eye_close.h"
#include "vision/analysis/gaze/qzface_gaze.h"
#include "vision/analysis/head_pose/qzface_head_pose.h"
#include "vision/analysis/illumination/qzface_illumination.h"
#include "vision/analysis/mouth_close/qzface_mouth_close.h"
#include "vision/analysis/occlusion/qzface_occlusion.h"
#include "vision/analysis/silent_live/qzface_silent_live.h"
#include "vision/qzface.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // Coordinates within a few frames of the picture: larger ones only make
  // crops the size of the address space, which the crops allow.
  float value() {
    float v = 0;
    if (at + sizeof(float) <= size) std::memcpy(&v, data + at, sizeof(float));
    at += sizeof(float);
    return std::isnan(v) ? v : std::clamp(v, -300.0f, 300.0f);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyed = [] {
    ::setenv("QZFACE_MODEL_KEY",
             "5566778899aabbccddeeff00112233445566778899aabbccddeeff0011223344", 1);
    return true;
  }();
  (void)keyed;
  static QZFaceHandle instance = [] {
    QZFaceHandle made = nullptr;
    qzface_create_instance(&made);
    QZFaceCropFaceConf conf{0, 64, 2.0f};
    qzface_load_crop_face(made, &conf);
    qzface_load_crop_image(made);
    // An aligner answering one point per face, for up to four faces, with
    // scores that keep tracked faces followed.
    std::vector<float> rows = {4, 4, 8, 8, 2, 2, 6, 6};
    std::vector<float> scores = {0, 0.95f, 0, 0.95f, 0, 0.95f, 0, 0.95f};
    qzface::testing::ContainerSpec spec;
    spec.output_tensor_num = 2;
    const std::string container = qzface::testing::write_face_container(
        qzface::testing::write_engine_model({{{4, 2}, rows}, {{4, 2}, scores}}), spec);
    qzface_load_align(made, 0, static_cast<long>(container.size()), container.data(), nullptr);
    // Two detected faces; RGB follows up to four of them, NIR the largest.
    const std::vector<float> found = {0, 0.9f, 0.1f, 0.1f, 0.5f, 0.6f, 0, 0.8f, 0.5f, 0.2f, 0.9f, 0.7f};
    const std::string detector = qzface::testing::write_face_container(
        qzface::testing::write_engine_model({{{2, 6}, found}}), qzface::testing::ContainerSpec{});
    for (QZFaceDetectType type : {QZFACE_DETECT_TYPE_RGB, QZFACE_DETECT_TYPE_NIR}) {
      QZFaceDetectConf conf{};
      qzface_detect_get_default_conf(type, &conf);
      conf.max_detect_num = type == QZFACE_DETECT_TYPE_RGB ? 4 : 1;
      conf.min_face_size = 0;
      qzface_load_detect(made, type, static_cast<int64_t>(detector.size()),
                         reinterpret_cast<const unsigned char*>(detector.data()), &conf);
      qzface_load_track(made, type, 0, nullptr);
    }
    // Strategy alignment over a landmark network of four template rows.
    std::vector<float> points, confidences;
    for (int r = 0; r < 4; ++r) {
      for (int i = 0; i < 150; ++i) {
        points.push_back(10 + 8 * std::cos(i * 0.42f));
        points.push_back(10 + 8 * std::sin(i * 0.42f));
      }
      confidences.insert(confidences.end(), {0, 0.9f});
    }
    qzface::testing::ContainerSpec landmark_spec;
    landmark_spec.model_height = 20;
    landmark_spec.model_width = 20;
    landmark_spec.output_tensor_num = 2;
    const std::string landmark = qzface::testing::write_face_container(
        qzface::testing::write_engine_model({{{4, 300}, points}, {{4, 2}, confidences}}),
        landmark_spec);
    qzface_load_strategy_align(made, 0, nullptr, 0, nullptr, 0, nullptr,
                               static_cast<int64_t>(landmark.size()), landmark.data(), 0, nullptr,
                               nullptr);
    // Silent liveness over a 16 x 16 network scoring each crop by its
    // brightest value's place.
    std::vector<float> table;
    for (int k = 0; k < 3 * 16 * 16; ++k) table.insert(table.end(), {static_cast<float>(k), 0});
    qzface::testing::ContainerSpec live_spec;
    live_spec.model_height = 16;
    live_spec.model_width = 16;
    const std::string live = qzface::testing::write_face_container(
        qzface::testing::write_lookup_model(table, 2, {}), live_spec);
    qzface_load_silent_live(made, 0, static_cast<int64_t>(live.size()),
                            reinterpret_cast<const unsigned char*>(live.data()), nullptr);
    // Eye and mouth state over the same kind of network, wide and tall.
    for (const bool eyes : {true, false}) {
      std::vector<float> places;
      const int h = eyes ? 8 : 16, w = eyes ? 16 : 8;
      for (int k = 0; k < 3 * h * w; ++k) places.insert(places.end(), {static_cast<float>(k), 1});
      qzface::testing::ContainerSpec spec;
      spec.model_height = h;
      spec.model_width = w;
      const std::string state = qzface::testing::write_face_container(
          qzface::testing::write_lookup_model(places, 2, {}), spec);
      const auto* bytes = reinterpret_cast<const unsigned char*>(state.data());
      if (eyes)
        qzface_load_eye_close(made, static_cast<int64_t>(state.size()), bytes, nullptr);
      else
        qzface_load_mouth_close(made, static_cast<int64_t>(state.size()), bytes, nullptr);
    }
    qzface_load_head_pose(made);
    qzface_load_action_live(made, nullptr);
    qzface_load_illumination(made);
    // Attributes, gaze, emotion, blur and occlusion over constant networks: what is fuzzed
    // here is how they cut the faces.
    const auto model_of = [](const std::vector<qzface::testing::ConstantOutput>& outputs) {
      qzface::testing::ContainerSpec spec;
      spec.model_height = 12;
      spec.model_width = 16;
      spec.output_tensor_num = static_cast<int>(outputs.size());
      return qzface::testing::write_face_container(qzface::testing::write_engine_model(outputs),
                                                   spec);
    };
    const std::string attribute =
        model_of({{{2, 2}, std::vector<float>(4, 0)}, {{2, 10}, std::vector<float>(20, 0.1f)},
                  {{2, 3}, {0, 1, 2, 2, 1, 0}}, {{2, 2}, {1, 0, 0, 1}},
                  {{2, 3}, {0, 0, 1, 1, 0, 0}}, {{2, 4}, {0, 1, 0, 0, 0, 0, 0, 1}}});
    qzface_load_attribute(made, static_cast<int64_t>(attribute.size()),
                          reinterpret_cast<const unsigned char*>(attribute.data()), nullptr);
    const std::string gaze = model_of({{{4, 6}, std::vector<float>(24, 0.5f)}});
    qzface_load_gaze(made, static_cast<int64_t>(gaze.size()),
                     reinterpret_cast<const unsigned char*>(gaze.data()), nullptr);
    const std::string emotion = model_of({{{2, 3, 1, 1}, {0.1f, 0.7f, 0.2f, 0.3f, 0.3f, 0.4f}}});
    qzface_load_emotion(made, static_cast<int64_t>(emotion.size()),
                        reinterpret_cast<const unsigned char*>(emotion.data()), nullptr);
    const std::string blur = model_of({{{2, 2, 1, 1}, {0.1f, 0.7f, 0.2f, 0.3f}}});
    qzface_load_blur(made, static_cast<int64_t>(blur.size()),
                     reinterpret_cast<const unsigned char*>(blur.data()), nullptr);
    // A segmentation of the crop's size that gives class 1 the upper half.
    std::vector<float> planes(2 * 12 * 16, 0);
    std::fill(planes.begin() + 12 * 16, planes.begin() + 12 * 16 + 6 * 16, 1.0f);
    const std::string occlusion = model_of({{{1, 2, 12, 16}, planes}});
    qzface_load_occlusion(made, static_cast<int64_t>(occlusion.size()),
                          reinterpret_cast<const unsigned char*>(occlusion.data()), nullptr);
    return made;
  }();
  static QZFaceImageInstance* image = [] {
    std::vector<unsigned char> pixels(48 * 64 * 3, 77);
    QZFaceImageInstance* made = nullptr;
    qzface_create_img_instance(48, 64, QZFACE_IMAGE_TYPE_BGR, pixels.data(), &made);
    return made;
  }();
  Reader in{data, size};
  const uint8_t layout = in.byte();
  const int count = static_cast<int8_t>(in.byte());
  // The floats the records point at: as many as the input holds, capped.
  std::vector<float> values(std::min<size_t>(size / 4, 400));
  for (auto& v : values) v = in.value();
  const int declared = static_cast<int16_t>(in.byte() | in.byte() << 8);
  std::vector<QZFaceLandmark> faces(4);
  for (auto& f : faces) {
    f.index = 0;
    f.size = (layout & 1) ? declared : static_cast<int32_t>(values.size() & ~size_t{1});
    // Only sizes the array really holds are handed with it; others come null.
    f.data = (layout & 2) || f.size < 0 || static_cast<size_t>(f.size) > values.size()
                 ? nullptr
                 : values.data();
    f.score = 1;
    f.size2 = (layout & 4) ? declared : 0;
    f.data2 = (layout & 2) || f.size2 <= 0 || static_cast<size_t>(f.size2) > values.size()
                  ? nullptr
                  : values.data();
  }
  QZFaceLandmarkList list{count, (layout & 8) ? nullptr : faces.data()};
  if (list.landmarks != nullptr && count > 4) list.num = 4;
  QZFaceImageInstance* out = nullptr;
  qzface_crop_face(instance, image, &list, &out);
  int out_of_bounds = 0;
  QZFaceImageInstance* crop = nullptr;
  if (qzface_crop_image_with_landmark(instance, image, &faces[0], &crop, &out_of_bounds,
                                      (layout & 16) != 0, values.empty() ? 1.0f : std::clamp(values[0], -2.0f, 2.0f)) == 0)
    qzface_destroy_img_instance(crop);
  QZFaceBBox box{1, values.size() > 1 ? values[1] : 0, values.size() > 2 ? values[2] : 0,
                 values.size() > 3 ? values[3] : 0, values.size() > 4 ? values[4] : 0,
                 values.size() > 5 ? values[5] : 0, 1};
  std::vector<QZFaceBBox> boxes(4, box);
  QZFaceBBoxList box_list{count, (layout & 64) ? nullptr : boxes.data()};
  if (box_list.bboxes != nullptr && count > 4) box_list.num = 4;
  QZFaceLandmarkList* aligned = nullptr;
  qzface_align(instance, 0, image, &box_list, &aligned);
  crop = nullptr;
  if (qzface_crop_image_with_box(instance, image, (layout & 32) ? nullptr : &box, &crop,
                                 &out_of_bounds, values.size() > 6 ? std::clamp(values[6], -2.0f, 2.0f) : 1.0f) == 0)
    qzface_destroy_img_instance(crop);
  QZFaceSilentLiveList* live = nullptr;
  qzface_silent_live(instance, image, 0, &list, &live);
  QZFaceEyeCloseList* eyes = nullptr;
  qzface_eye_close(instance, image, &list, &eyes);
  QZFaceMouthCloseList* mouths = nullptr;
  qzface_mouth_close(instance, image, &list, &mouths);
  QZFaceAttributeList* attributes = nullptr;
  qzface_attribute(instance, image, &list, &attributes);
  QZFaceGazeInfoList* gazes = nullptr;
  qzface_gaze(instance, image, &list, &gazes);
  QZFaceEmotionsList* emotions = nullptr;
  qzface_emotion(instance, image, &list, &emotions);
  QZFaceBlurList* blurs = nullptr;
  qzface_blur(instance, image, &list, &blurs);
  QZFaceOcclusionList* occlusions = nullptr;
  qzface_occlusion(instance, image, &list, &occlusions);
  QZFaceIlluminationList* levels = nullptr;
  qzface_illumination(instance, image, &list, &levels);
  // The count doubles as the action kind, unknown kinds included.
  int32_t done = 0;
  qzface_action_live(instance, image, &faces[0], count, &done);
  QZFaceLandmarkList* followed = nullptr;
  if (qzface_strategy_align(instance, image, &box_list, &list, &followed) == 0) {
    // The list handed back is the ability's own; it is read before the call rewrites it.
    std::vector<QZFaceLandmark> again(followed->landmarks, followed->landmarks + followed->num);
    std::vector<std::vector<float>> copies;
    for (auto& record : again) {
      copies.emplace_back(record.data, record.data + record.size);
      record.data = copies.back().data();
      copies.emplace_back(record.data2, record.data2 + record.size2);
      record.data2 = record.size2 > 0 ? copies.back().data() : nullptr;
    }
    QZFaceLandmarkList previous{static_cast<int32_t>(again.size()), again.data()};
    qzface_strategy_align(instance, image, nullptr, &previous, &followed);
  }
  for (QZFaceDetectType type : {QZFACE_DETECT_TYPE_RGB, QZFACE_DETECT_TYPE_NIR}) {
    if (layout & 128) qzface_track_clear_history(instance, type, 0);
    for (int frame = 0; frame < 2; ++frame) {
      QZFaceTrackInfoList* tracked = nullptr;
      if (qzface_track(instance, type, 0, image, &tracked) != 0) continue;
      volatile float sink = 0;
      for (int i = 0; i < tracked->num; ++i)
        for (int k = 0; k < tracked->track_infos[i].landmark.size; ++k)
          sink = sink + tracked->track_infos[i].landmark.data[k];
    }
  }
  return 0;
}
