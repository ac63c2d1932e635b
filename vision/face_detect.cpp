/*
 * Detects faces in a BGR frame and hands them out as a list sorted by width. The C functions map
 * the detect type to an ability name, and loading builds the predictor from the model container
 * and sets up the detector. A run wraps the frame, lets the preprocessor detect, filter, sort and
 * number the boxes, and has the postprocessor copy them into a list it owns. That list is shared
 * between runs, so each run overwrites or replaces the one before.
 */
#include "vision/face_detect.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "vision/face_ability_entry.h"

namespace qzface {

namespace {

// A strict comparison, as sorting requires; with stable_sort, boxes of equal width keep the
// detector's order.
bool wider(const QZFaceBBox& a, const QZFaceBBox& b) { return a.width > b.width; }

// The caller's minimum size in whole pixels, truncated; sizes with no int
// value keep their side of every box (not a number filters nothing).
int whole_pixels(float size) {
  // Only NaN differs from itself. These tests come before the cast because converting a float
  // outside int's range is undefined; 40.9 becomes 40.
  if (!(size == size)) return 0;
  if (size >= 2147483648.0f) return INT_MAX;
  if (size < -2147483648.0f) return INT_MIN;
  return static_cast<int>(size);
}

// The null result doubles as the type check for the entry points below.
const char* detect_name(int type) {
  switch (type) {
    case QZFACE_DETECT_TYPE_RGB:
      return FaceAbilityDetectRGB::name;
    case QZFACE_DETECT_TYPE_NIR:
      return FaceAbilityDetectNIR::name;
    default:
      return nullptr;
  }
}

}  // namespace

// Calling it again updates the settings and keeps the existing detector.
int FaceDetectPreprocessor::init(float scale, int min_size, int max_num, float threshold) {
  min_face_size = min_size;
  max_face_num = max_num;
  score_threshold = threshold;
  if (!detector) {
    detector.reset(new (std::nothrow) FaceBoxesDetect());
    if (!detector) return -1;
  }
  return detector->init(scale);
}

int FaceDetectPreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                std::vector<QZFaceBBox>& boxes) {
  boxes.clear();
  if (!detector) return -1;
  std::vector<cv::RotatedRect> rects;
  std::vector<float> scores;
  detector->run(predictor, image, rects, scores);
  for (size_t i = 0; i < rects.size(); ++i) {
    // Both limits are inclusive: a box exactly at the threshold or the minimum width stays.
    if (scores[i] < score_threshold || rects[i].size.width < static_cast<float>(min_face_size))
      continue;
    // The index of 0 is a placeholder until the final order is known.
    boxes.push_back(QZFaceBBox{0, rects[i].center.x, rects[i].center.y, rects[i].size.width,
                               rects[i].size.height, rects[i].angle, scores[i]});
  }
  // Sorting has to come before the cut, so that the widest faces are the ones kept. A negative
  // max_face_num means no limit and 0 keeps none.
  std::stable_sort(boxes.begin(), boxes.end(), wider);
  if (max_face_num >= 0 && static_cast<size_t>(max_face_num) < boxes.size())
    boxes.resize(max_face_num);
  // Numbering starts at 1, for the widest face.
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i].index = static_cast<int32_t>(i + 1);
  return 0;
}

int FaceDetectPreprocessor::uninit() {
  detector.reset();
  return 0;
}

// The list handed out is this object itself, so callers must not free it.
int FaceDetectPostprocessor::run(std::vector<QZFaceBBox>& boxes, QZFaceBBoxList** list) {
  const int32_t count = static_cast<int32_t>(boxes.size());
  // The array is reallocated only when the count changes; otherwise the old one is overwritten in
  // place.
  if (count != num) {
    // Sets num to 0 as well, so a failed allocation leaves an empty list rather than a count
    // without an array.
    uninit();
    if (count > 0) {
      bboxes = static_cast<QZFaceBBox*>(std::malloc(sizeof(QZFaceBBox) * count));
      if (bboxes == nullptr) return -1;
    }
    num = count;
  }
  std::stable_sort(boxes.begin(), boxes.end(), wider);
  // With no boxes nothing is copied, so the null array is not written to.
  std::copy(boxes.begin(), boxes.end(), bboxes);
  *list = this;
  return 0;
}

int FaceDetectPostprocessor::uninit() {
  std::free(bboxes);
  bboxes = nullptr;
  num = 0;
  return 0;
}

int FaceAbilityDetect::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceDetectConf*>(conf);
  // Failures in making the predictor are passed on with their own codes; -5 and -7 belong to the
  // later stages.
  const int made =
      create_predictor_from_container(conf_.inference_conf, model_len, model, predictor_);
  if (made != 0) return made;
  if (preprocessor_.init(conf_.detect_scale, whole_pixels(conf_.min_face_size),
                         conf_.max_detect_num, conf_.score_thresh) != 0)
    return -5;
  if (inits_postprocessor() && postprocessor_.init() != 0) return -7;
  return 0;
}

int FaceAbilityDetect::run(const void* input, void** result) {
  if (!predictor_) return -12;
  // The input is the address of an image pointer, matching the &image that qzface_detect passes.
  const QZFaceImageInstance* image = *static_cast<const QZFaceImageInstance* const*>(input);
  const cv::Mat frame(image->height, image->width, CV_8UC3, image->data,
                      static_cast<size_t>(image->width) * 3);
  std::vector<QZFaceBBox> boxes;
  // Exceptions become a code here, since the call comes in through a C interface.
  try {
    if (preprocessor_.run(predictor_.get(), frame, boxes) != 0) return -8;
  } catch (const cv::Exception&) {
    return -8;
  } catch (const std::bad_alloc&) {
    return -8;
  }
  QZFaceBBoxList* list = nullptr;
  if (postprocessor_.run(boxes, &list) != 0) return -10;
  *result = list;
  return 0;
}

// Only the predictor goes; a run after this answers -12 until init is called again.
int FaceAbilityDetect::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

// Both types get the same values; the type is only validated. By default only the widest face is
// returned, and the negative scale makes the detector fit the frame to its own limit.
extern "C" int qzface_detect_get_default_conf(QZFaceDetectType type, QZFaceDetectConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  if (qzface::detect_name(type) == nullptr) return QZFACE_ERR_TYPE;
  conf->max_detect_num = 1;
  conf->min_face_size = 0.0f;
  conf->score_thresh = 0.5f;
  conf->detect_scale = -1.0f;
  return qzface_inference_get_default_conf(&conf->inference_conf);
}

extern "C" int qzface_load_detect(QZFaceHandle instance, QZFaceDetectType type, int64_t model_len,
                                  const unsigned char* model, const QZFaceDetectConf* conf) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (model_len <= 0 || model == nullptr) return QZFACE_ERR_EMPTY_MODEL;
  QZFaceDetectConf used{};
  // A caller's configuration replaces the defaults entirely, the inference part included, so it
  // has to be complete.
  if (conf != nullptr) {
    used = *conf;
  } else if (qzface_detect_get_default_conf(type, &used) != 0) {
    return QZFACE_ERR_TYPE;
  }
  const char* name = qzface::detect_name(type);
  if (name == nullptr) return QZFACE_ERR_TYPE;
  auto* face = qzface::instance_of(instance);
  // The two types load separate abilities under separate names, so both can be present on one
  // instance.
  return type == QZFACE_DETECT_TYPE_RGB
             ? qzface::load_base_ability<qzface::FaceAbilityDetectRGB>(face, name, &used,
                                                                       model_len, model)
             : qzface::load_base_ability<qzface::FaceAbilityDetectNIR>(face, name, &used,
                                                                       model_len, model);
}

extern "C" int qzface_unload_detect(QZFaceHandle instance, QZFaceDetectType type) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  const char* name = qzface::detect_name(type);
  if (name == nullptr) return QZFACE_ERR_TYPE;
  qzface::instance_of(instance)->destroy_base_ability(name);
  return QZFACE_OK;
}

// The list in out belongs to the ability for this type, so it must be read or copied before the
// next detection of that type or its unloading.
extern "C" int qzface_detect(QZFaceHandle instance, const QZFaceImageInstance* image,
                             QZFaceDetectType type, QZFaceBBoxList** out) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (out == nullptr || image->img_type != QZFACE_IMAGE_TYPE_BGR) return QZFACE_ERR_ARGUMENT;
  const char* name = qzface::detect_name(type);
  if (name == nullptr) return QZFACE_ERR_TYPE;
  // A record claiming pixels it does not have cannot be wrapped; an empty
  // frame runs like any other.
  if (!qzface::wrappable_image(*image)) return QZFACE_ERR_IMAGE;
  return qzface::run_base_ability(qzface::instance_of(instance), name,
                                  &image, reinterpret_cast<void**>(out));
}
