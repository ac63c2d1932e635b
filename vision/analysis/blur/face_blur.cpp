#include "vision/analysis/blur/face_blur.h"

#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_stages.h"
#include "vision/face_util.h"
#include "vision/shape_vec.h"

namespace qzface {

const char* const FaceAbilityBlurRGB::name = "face_ability_blur_rgb";

int face_crop_matrix(const std::vector<cv::Point2f>& points, int w, float hw, float hh,
                     float factor, cv::Mat_<float>& m) {
  cv::RotatedRect rect;
  if (FaceUtil::get_rotate_rect(points, rect) != 0) return -1;
  // A face without width gives a singular matrix, whose inverse is all 0:
  // the crop then samples one image point, as the warp is given it.
  const float s = rect.size.width * factor / static_cast<float>(w);
  const float phi = static_cast<float>(rect.angle * -0.017453292519943295);
  const float sc = s * std::cos(phi), ss = s * std::sin(phi);
  const float cx = rect.center.x, cy = rect.center.y;
  m.create(2, 3);
  m(0, 0) = sc, m(0, 1) = ss, m(0, 2) = cx - (sc * hw + ss * hh);
  m(1, 0) = -ss, m(1, 1) = sc, m(1, 2) = cy - (-ss * hw + sc * hh);
  return 0;
}

int FaceBlurPreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                              const QZFaceLandmarkList& landmarks, std::vector<cv::Mat>& crops) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  int h = 0, w = 0;
  input_height_width(predictor->get_input_shape(), h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (h < 0 || w < 0) return -1;
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    if (face.data == nullptr || face.size < 2) return -1;
    std::vector<cv::Point2f> points;
    for (int32_t k = 0; k + 1 < face.size; k += 2)
      points.emplace_back(std::trunc(face.data[k]), std::trunc(face.data[k + 1]));
    SimilarityTrans trans;
    if (face_crop_matrix(points, w, static_cast<float>(w / 2), static_cast<float>(h / 2),
                         width_factor_, trans.matrix) != 0)
      return -1;
    trans.setInvM();
    cv::Mat crop = cv::Mat::zeros(h, w, image.type());
    if (!no_pixels(h, w)) {
      trans.trans_image(image, crop, cv::INTER_LINEAR, 0);
      cv::GaussianBlur(crop, crop, cv::Size(3, 3), 2.5, 2.5);
    }
    crops.push_back(crop);
  }
  return 0;
}

int FaceBlurProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                           std::vector<Tensor<float>>& outputs) {
  return predict_crops(predictor, crops, outputs, true, 128.0f, 0.00390625f);
}

int FaceBlurPostprocessor::run(const std::vector<Tensor<float>>& outputs, QZFaceBlurList** list) {
  if (outputs.empty()) return -1;
  const Tensor<float>& out = outputs[0];
  const std::vector<int>& dims = out.shape.dims;
  if (dims.empty() || out.data == nullptr) return -1;
  const int64_t count = out.count();
  int64_t faces = dims[0];
  if (dims.size() >= 4 && dims[3] != 0) {
    const int64_t divisor = static_cast<int64_t>(dims[1]) * dims[3];
    if (divisor <= 0) return -1;
    faces = count / divisor;
  }
  // Two values a face: a shorter output would be read past its end.
  if (faces <= 0 || faces > INT32_MAX || count < 2 * faces) return -1;
  const int n = static_cast<int>(faces);
  if (n != num) {
    uninit();
    blurs = new (std::nothrow) float[n];
    if (blurs == nullptr) return -1;
    num = n;
  }
  for (int k = 0; k < n; ++k) blurs[k] = out.data[2 * k + 1];
  *list = this;
  return 0;
}

int FaceBlurPostprocessor::uninit() {
  delete[] blurs;
  blurs = nullptr;
  num = 0;
  return 0;
}

int FaceAbilityBlurRGB::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  return create_predictor_from_container(conf_, model_len, model, predictor_);
}

int FaceAbilityBlurRGB::run(const void* input, void** result) {
  return run_bgr_stages<QZFaceBlurList>(predictor_.get(), input, preprocessor_, processor_,
                                        postprocessor_, result);
}

int FaceAbilityBlurRGB::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_blur_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_blur(QZFaceHandle instance, int64_t model_len,
                                const unsigned char* model, const QZFaceInferenceConf* conf) {
  using qzface::FaceAbilityBlurRGB;
  return qzface::load_analysis_ability<FaceAbilityBlurRGB>(instance, FaceAbilityBlurRGB::name,
                                                           model_len, model, conf);
}

extern "C" int qzface_unload_blur(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityBlurRGB::name);
}

extern "C" int qzface_blur(QZFaceHandle instance, const QZFaceImageInstance* image,
                           const QZFaceLandmarkList* landmarks, QZFaceBlurList** out) {
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityBlurRGB::name,
                                      reinterpret_cast<void**>(out));
}
