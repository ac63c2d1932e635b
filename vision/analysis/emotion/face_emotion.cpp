#include "vision/analysis/emotion/face_emotion.h"

#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_stages.h"
#include "vision/face_util.h"
#include "vision/shape_vec.h"

namespace qzface {

const char* const FaceAbilityEmotion::name = "face_ability_emotion";

int FaceEmotionPreprocessor::crop_matrix(const std::vector<cv::Point2f>& points, int h, int w,
                                         cv::Mat_<float>& m) const {
  cv::RotatedRect rect;
  if (FaceUtil::get_rotate_rect(points, rect) != 0) return -1;
  const float cx = rect.center.x;
  const float cy = rect.center.y - 0.33f * static_cast<float>(cv::norm(points[6] - points[64]));
  const cv::Point2f& p21 = points[21];
  const cv::Point2f& p38 = points[38];
  float a = std::atan2(std::fabs(p21.y - p38.y), std::fabs(p21.x - p38.x));
  if (p21.y < p38.y) a = -a;
  // A face without width gives a singular matrix, whose inverse is all 0:
  // the crop then samples one image point, as the warp is given it.
  const float s = rect.size.width * width_factor_ / static_cast<float>(w);
  const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
  const float sc = s * std::cos(a), ss = s * std::sin(a);
  m.create(2, 3);
  m(0, 0) = sc, m(0, 1) = ss, m(0, 2) = cx - (sc * hw + ss * hh);
  m(1, 0) = -ss, m(1, 1) = sc, m(1, 2) = cy - (-ss * hw + sc * hh);
  return 0;
}

int FaceEmotionPreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                 const QZFaceLandmarkList& landmarks, std::vector<cv::Mat>& crops) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  int h = 0, w = 0;
  input_height_width(predictor->get_input_shape(), h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (h < 0 || w < 0) return -1;
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    // Points 6, 21, 38 and 64 are read.
    if (face.data == nullptr || face.size < 130) return -1;
    std::vector<cv::Point2f> points;
    for (int32_t k = 0; k + 1 < face.size; k += 2)
      points.emplace_back(std::trunc(face.data[k]), std::trunc(face.data[k + 1]));
    SimilarityTrans trans;
    if (crop_matrix(points, h, w, trans.matrix) != 0) return -1;
    trans.setInvM();
    cv::Mat crop = cv::Mat::zeros(h, w, image.type());
    if (!no_pixels(h, w)) trans.trans_image(image, crop, cv::INTER_LINEAR, 0);
    crops.push_back(crop);
  }
  return 0;
}

int FaceEmotionProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                              std::vector<Tensor<float>>& outputs) {
  return predict_crops(predictor, crops, outputs, true, 128.0f, 0.00390625f);
}

int FaceEmotionPostprocessor::run(const std::vector<Tensor<float>>& outputs,
                                  QZFaceEmotionsList** list) {
  if (outputs.empty()) return -1;
  const Tensor<float>& out = outputs[0];
  // [n, K, 1, 1]: fewer dimensions leave the face count without a divisor.
  if (out.shape.dims.size() < 4 || out.data == nullptr) return -1;
  const int k = out.shape.dims[1];
  const int64_t divisor = static_cast<int64_t>(k) * out.shape.dims[3];
  if (k <= 0 || divisor <= 0) return -1;
  const int64_t count = out.count();
  const int64_t faces = count / divisor;
  if (faces <= 0 || faces > INT32_MAX) return -1;
  const int n = static_cast<int>(faces);
  // The score arrays are sized by the class count too.
  if (n != num || k != classes_) {
    uninit();
    emotions = new (std::nothrow) QZFaceEmotion[n]();
    if (emotions == nullptr) return -1;
    num = n;
    for (int i = 0; i < n; ++i) {
      emotions[i].scores = new (std::nothrow) float[k];
      if (emotions[i].scores == nullptr) {
        uninit();
        return -1;
      }
    }
    classes_ = k;
  }
  for (int i = 0; i < n; ++i) {
    const float* scores = out.data + count * i / n;
    QZFaceEmotion& e = emotions[i];
    e.label = 0;
    e.score = 0;
    for (int c = 0; c < k; ++c) {
      e.scores[c] = scores[c];
      if (scores[c] > e.score) e.score = scores[c], e.label = c;
    }
  }
  *list = this;
  return 0;
}

int FaceEmotionPostprocessor::uninit() {
  for (int32_t i = 0; emotions != nullptr && i < num; ++i) delete[] emotions[i].scores;
  delete[] emotions;
  emotions = nullptr;
  num = 0;
  classes_ = 0;
  return 0;
}

int FaceAbilityEmotion::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  return create_predictor_from_container(conf_, model_len, model, predictor_);
}

int FaceAbilityEmotion::run(const void* input, void** result) {
  return run_bgr_stages<QZFaceEmotionsList>(predictor_.get(), input, preprocessor_, processor_,
                                            postprocessor_, result);
}

int FaceAbilityEmotion::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_emotions_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_emotion(QZFaceHandle instance, int64_t model_len,
                                   const unsigned char* model, const QZFaceInferenceConf* conf) {
  using qzface::FaceAbilityEmotion;
  return qzface::load_analysis_ability<FaceAbilityEmotion>(instance, FaceAbilityEmotion::name,
                                                           model_len, model, conf);
}

extern "C" int qzface_unload_emotion(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityEmotion::name);
}

extern "C" int qzface_emotion(QZFaceHandle instance, const QZFaceImageInstance* image,
                              const QZFaceLandmarkList* landmarks, QZFaceEmotionsList** out) {
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityEmotion::name,
                                      reinterpret_cast<void**>(out));
}
