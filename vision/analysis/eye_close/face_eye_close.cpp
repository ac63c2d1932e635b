#include "vision/analysis/eye_close/face_eye_close.h"

#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_stages.h"
#include "vision/face_util.h"

namespace qzface {

const char* const FaceAbilityEyeCloseRGB::name = "face_ability_eye_close_rgb";

void reduce_large_image(const cv::Mat& image, cv::Mat& out, float& scale) {
  if (static_cast<int64_t>(image.rows) * image.cols <= 9000000) {
    scale = 1;
    out = image;
    return;
  }
  scale = static_cast<float>(std::max(image.rows, image.cols)) * 0.00078125f;
  const float inverse = 1.0f / scale;
  const cv::Size size(static_cast<int>(std::floor(static_cast<float>(image.cols) * inverse)),
                      static_cast<int>(std::floor(static_cast<float>(image.rows) * inverse)));
  cv::resize(image, out, size, 0, 0, cv::INTER_LINEAR);
}

cv::Mat normalise_state_crop(const cv::Mat& crop, int h, int w) {
  cv::Mat sized, gray, merged;
  cv::resize(crop, sized, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  cv::cvtColor(sized, gray, cv::COLOR_BGR2GRAY);
  const cv::Mat planes[] = {gray, gray, gray};
  cv::merge(planes, 3, merged);
  cv::subtract(merged, cv::Scalar::all(0.5), merged);
  return merged;
}

int FaceEyeClosePreprocessor::_get_eyes_pts(const QZFaceLandmarkList& landmarks,
                                            std::vector<cv::Point2f>& points) {
  if (landmarks.landmarks == nullptr) return -1;
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    if (face.data == nullptr || face.size < 70) return -1;
    points.emplace_back(face.data[26], face.data[27]);
    points.emplace_back(face.data[68], face.data[69]);
  }
  return 0;
}

cv::Mat_<float> FaceEyeClosePreprocessor::get_trans_matrix(const cv::Point2f& first,
                                                           const cv::Point2f& second,
                                                           const cv::Size& image_size,
                                                           const cv::Size& crop_size) {
  const float dx = second.x - first.x, dy = second.y - first.y;
  const float cx = second.x - dx * 0.5f, cy = second.y - dy * 0.5f;
  const double angle = static_cast<double>(std::atan2(dy, dx) * 180.0f) * 0.3183098861837907;
  float r = dx * 0.5f + 10.0f;
  if (r <= 0 || static_cast<float>(std::max(image_size.width, image_size.height)) < r)
    r = dx * 0.5f;
  const double scale = crop_size.width / (2.0 * r);
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(cx, cy), angle, scale);
  m.at<double>(0, 2) += crop_size.width * 0.5 - cx;
  m.at<double>(1, 2) += crop_size.height * 0.5 - cy;
  cv::Mat_<float> out;
  m.convertTo(out, CV_32F);
  return out;
}

int FaceEyeClosePreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                  const QZFaceLandmarkList& landmarks,
                                  std::vector<cv::Mat>& crops) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  int h = 0, w = 0;
  input_height_width(predictor->get_input_shape(), h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (h < 0 || w < 0) return -1;
  std::vector<cv::Point2f> eyes;
  if (_get_eyes_pts(landmarks, eyes) != 0) return -1;

  cv::Mat reduced, frame;
  float s = 1;
  reduce_large_image(image, reduced, s);
  reduced.convertTo(frame, CV_32FC3, 0.003922);
  const float inverse = 1.0f / s;

  if (no_pixels(h, w)) {
    crops.insert(crops.end(), eyes.size(), cv::Mat(h, w, CV_32FC3));
    return 0;
  }
  std::vector<cv::Mat> halves;
  for (size_t k = 0; k + 1 < eyes.size(); k += 2) {
    const cv::Point2f p1 = eyes[k] * inverse, p2 = eyes[k + 1] * inverse;
    // Eyes at one point in a small image scale the strip by an infinite
    // factor; the warp still fills it.
    const cv::Mat_<float> m = get_trans_matrix(p1, p2, frame.size(), cv::Size(w, h));
    cv::Mat strip;
    cv::warpAffine(frame, strip, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    // A strip of one column has halves of none, which no resize can fill
    // the crop from.
    const int half = w / 2;
    if (half <= 0) return -1;
    halves.push_back(strip(cv::Rect(0, 0, half, h)));
    halves.push_back(strip(cv::Rect(half, 0, half, h)));
  }
  for (const cv::Mat& half : halves) crops.push_back(normalise_state_crop(half, h, w));
  return 0;
}

int FaceEyeCloseProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                               std::vector<Tensor<float>>& outputs) {
  return predict_crops(predictor, crops, outputs);
}

int FaceEyeClosePostprocessor::run(const std::vector<Tensor<float>>& outputs,
                                   QZFaceEyeCloseList** list) {
  if (outputs.empty() || outputs[0].shape.dims.empty()) return -1;
  const Tensor<float>& out = outputs[0];
  const int rows = out.shape.dims[0];
  // Two values a crop; a shorter output has no second score to read.
  if (rows <= 0 || out.data == nullptr || out.count() < 2 * static_cast<int64_t>(rows)) return -1;
  const int faces = rows / 2;
  if (faces != num) {
    uninit();
    if (faces > 0) {
      eye_closes = new (std::nothrow) QZFaceEyeClose[faces];
      if (eye_closes == nullptr) return -1;
    }
    num = faces;
  }
  for (int k = 0; k < faces; ++k) eye_closes[k] = {out.data[4 * k + 1], out.data[4 * k + 3]};
  *list = this;
  return 0;
}

int FaceEyeClosePostprocessor::uninit() {
  delete[] eye_closes;
  eye_closes = nullptr;
  num = 0;
  return 0;
}

int FaceAbilityEyeCloseRGB::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  return create_predictor_from_container(conf_, model_len, model, predictor_);
}

int FaceAbilityEyeCloseRGB::run(const void* input, void** result) {
  return run_bgr_stages<QZFaceEyeCloseList>(predictor_.get(), input, preprocessor_, processor_,
                                            postprocessor_, result);
}

int FaceAbilityEyeCloseRGB::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_eye_close_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_eye_close(QZFaceHandle instance, int64_t model_len,
                                     const unsigned char* model, const QZFaceInferenceConf* conf) {
  using qzface::FaceAbilityEyeCloseRGB;
  return qzface::load_analysis_ability<FaceAbilityEyeCloseRGB>(
      instance, FaceAbilityEyeCloseRGB::name, model_len, model, conf);
}

extern "C" int qzface_unload_eye_close(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityEyeCloseRGB::name);
}

extern "C" int qzface_eye_close(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceEyeCloseList** out) {
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityEyeCloseRGB::name,
                                      reinterpret_cast<void**>(out));
}
