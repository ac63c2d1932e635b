#include "vision/face_strategy_align.h"

#include <cmath>
#include <new>

#include "vision/face_ability_entry.h"
#include "vision/face_instance.h"

namespace qzface {
namespace {

// Records whose sizes have arrays behind them: a negative size or a size
// without its array would have points read from nowhere.
bool usable(const QZFaceLandmark& record) {
  if (record.size < 0 || record.size2 < 0) return false;
  return (record.size < 2 || record.data != nullptr) &&
         (record.size2 < 2 || record.data2 != nullptr);
}

LandmarkShape points_of(const float* data, int32_t size) {
  LandmarkShape points(static_cast<size_t>(size / 2));
  for (size_t i = 0; i < points.size(); ++i) points[i] = {data[2 * i], data[2 * i + 1]};
  return points;
}

// Writes a new array of the points as x0, y0, x1, y1, ... (null for none)
// and its size; false when the array cannot be allocated.
bool floats_of(const LandmarkShape& points, float*& data, int32_t& size) {
  size = 0;
  data = nullptr;
  if (points.empty()) return true;
  data = new (std::nothrow) float[points.size() * 2];
  if (data == nullptr) return false;
  size = static_cast<int32_t>(2 * points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    data[2 * i] = points[i].x;
    data[2 * i + 1] = points[i].y;
  }
  return true;
}

uint32_t count_of(int64_t size) { return static_cast<uint32_t>(size); }

const unsigned char* bytes_of(const char* model) {
  return reinterpret_cast<const unsigned char*>(model);
}

}  // namespace

const char* const FaceAbilityStrategyAlign::name = "face_ability_strategy_align";

FaceAbilityStrategyAlign::~FaceAbilityStrategyAlign() { uninit(); }

int FaceAbilityStrategyAlign::init(FaceInstance*, const void* record) {
  params = *static_cast<const StrategyAlignParams*>(record);
  tracker.eye_close_ratio = params.conf.eye_close_ratio;
  tracker.smooth_decay = params.conf.smooth_decay;
  tracker.smooth_cutoff = params.conf.smooth_cutoff;
  tracker.mouth_close_ratio = params.conf.mouth_close_ratio;
  tracker.key_frame_mode = false;
  tracker.iris_crop_scale = 1.5f;
  // Without an angle model the tracker says so on the error stream and goes on.
  tracker.init_angle_model("", 0, bytes_of(params.angle_model), count_of(params.angle_model_size));
  const int status = tracker.init_track_multi_model(
      {}, "", "", "", 0, {bytes_of(params.landmark_model)}, {count_of(params.landmark_model_size)},
      1, bytes_of(params.eye_model), count_of(params.eye_model_size), bytes_of(params.mouth_model),
      count_of(params.mouth_model_size), bytes_of(params.iris_model),
      count_of(params.iris_model_size));
  return status != 0 ? QZFACE_ERR_MEMORY : 0;
}

int FaceAbilityStrategyAlign::run(const void* record, void** result) {
  const auto& input = *static_cast<const StrategyAlignInput*>(record);
  const QZFaceImageInstance& image = *input.image;
  const cv::Mat frame(image.height, image.width, CV_8UC3, image.data,
                      static_cast<size_t>(image.width) * 3);
  std::vector<cv::RotatedRect> rects;
  std::vector<LandMarkInfo> faces;
  // The warp's refusals (a frame wider than it samples) and an allocation the
  // memory refuses fail the run before the previous list is released: the
  // caller may be handing it back.
  try {
    if (input.boxes != nullptr && input.boxes->num > 0 && input.boxes->bboxes != nullptr) {
      for (int32_t i = 0; i < input.boxes->num; ++i) {
        const QZFaceBBox& b = input.boxes->bboxes[i];
        rects.emplace_back(cv::Point2f(b.center_x, b.center_y), cv::Size2f(b.width, b.height),
                           b.angle);
      }
    }
    if (input.landmarks != nullptr && input.landmarks->num > 0 &&
        input.landmarks->landmarks != nullptr) {
      for (int32_t i = 0; i < input.landmarks->num; ++i) {
        const QZFaceLandmark& r = input.landmarks->landmarks[i];
        if (!usable(r)) continue;
        LandMarkInfo face;
        face.landmarks = points_of(r.data, r.size);
        if (r.size2 > 0) face.stable_landmarks = points_of(r.data2, r.size2);
        face.point_scores = {r.score};
        faces.push_back(std::move(face));
      }
    }
    tracker.track(frame, faces, rects, kScreenOrient0, 1.3f, true, true, true);
  } catch (const cv::Exception&) {
    return QZFACE_ERR_RUN;
  } catch (const std::bad_alloc&) {
    return QZFACE_ERR_RUN;
  }
  uninit();
  std::vector<const LandMarkInfo*> kept;
  for (const auto& face : faces)
    if (!(face.score < tracker.confidence_threshold)) kept.push_back(&face);
  if (!kept.empty()) {
    output.landmarks = new (std::nothrow) QZFaceLandmark[kept.size()]();
    if (output.landmarks == nullptr) return QZFACE_ERR_MEMORY;
  }
  output.num = static_cast<int32_t>(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    QZFaceLandmark& out = output.landmarks[i];
    out.index = static_cast<int32_t>(i);
    out.score = kept[i]->score;
    // A face without its points would pass for a face the tracker lost.
    if (!floats_of(kept[i]->landmarks, out.data, out.size) ||
        !floats_of(kept[i]->stable_landmarks, out.data2, out.size2)) {
      uninit();
      return QZFACE_ERR_MEMORY;
    }
  }
  *result = &output;
  return 0;
}

int FaceAbilityStrategyAlign::uninit() {
  for (int32_t i = 0; i < output.num; ++i) {
    delete[] output.landmarks[i].data;
    delete[] output.landmarks[i].data2;
  }
  delete[] output.landmarks;
  output = {0, nullptr};
  return 0;
}

}  // namespace qzface

using qzface::FaceAbilityStrategyAlign;

extern "C" int qzface_strategy_align_get_default_conf(QZFaceStrategyAlignConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  *conf = QZFaceStrategyAlignConf{1, 1, 1, -1.0f, 0.01f, 1.0f, 0.1f};
  return QZFACE_OK;
}

extern "C" int qzface_load_strategy_align(QZFaceHandle instance, int64_t angle_model_size,
                                          const char* angle_model, int64_t eye_model_size,
                                          const char* eye_model, int64_t mouth_model_size,
                                          const char* mouth_model, int64_t landmark_model_size,
                                          const char* landmark_model, int64_t iris_model_size,
                                          const char* iris_model,
                                          const QZFaceStrategyAlignConf* conf) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::StrategyAlignParams params{};
  qzface_strategy_align_get_default_conf(&params.conf);
  if (conf != nullptr) params.conf = *conf;
  params.angle_model_size = angle_model_size;
  params.angle_model = angle_model;
  params.eye_model_size = eye_model_size;
  params.eye_model = eye_model;
  params.mouth_model_size = mouth_model_size;
  params.mouth_model = mouth_model;
  params.landmark_model_size = landmark_model_size;
  params.landmark_model = landmark_model;
  params.iris_model_size = iris_model_size;
  params.iris_model = iris_model;
  return qzface::load_compound_ability<FaceAbilityStrategyAlign>(
      qzface::instance_of(instance), FaceAbilityStrategyAlign::name, &params);
}

extern "C" int qzface_unload_strategy_align(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::instance_of(instance)->destroy_compound_ability(FaceAbilityStrategyAlign::name);
  return QZFACE_OK;
}

extern "C" int qzface_strategy_align(QZFaceHandle instance, const QZFaceImageInstance* image,
                                     const QZFaceBBoxList* boxes,
                                     const QZFaceLandmarkList* landmarks,
                                     QZFaceLandmarkList** out) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (out == nullptr || image->img_type != QZFACE_IMAGE_TYPE_BGR) return QZFACE_ERR_ARGUMENT;
  // A record claiming pixels it does not have cannot be wrapped as a frame.
  if (!qzface::wrappable_image(*image)) return QZFACE_ERR_IMAGE;
  qzface::IFaceCompoundAbility* ability = nullptr;
  if (qzface::instance_of(instance)->get_compound_ability(FaceAbilityStrategyAlign::name,
                                                          ability) != 0)
    return QZFACE_ERR_NOT_LOADED;
  const qzface::StrategyAlignInput input{instance, image, boxes, landmarks};
  // The tracker's own failures leave a shorter list; a list that could not be
  // allocated (-2) or a frame the tracker could not process (-14) is an
  // error, and then *out is left as it was.
  return ability->run(&input, reinterpret_cast<void**>(out));
}
