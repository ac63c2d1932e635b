#include "vision/analysis/attribute/face_attribute.h"

#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_stages.h"
#include "vision/face_util.h"

namespace qzface {

const char* const FaceAbilityAttributeRGB::name = "face_ability_attribute_rgb";

namespace {

// Lower and upper age of each bin of the age output.
constexpr int kAgeBins[10][2] = {{0, 5},   {6, 10},  {11, 15}, {16, 20}, {21, 30},
                                 {31, 40}, {41, 50}, {51, 60}, {61, 70}, {71, 110}};

// The class outputs in record order after the age (class_a, class_b,
// class_c, class_d), and the per-face step of each.
struct ClassOutput {
  size_t output;
  int step;
};
constexpr ClassOutput kClassOutputs[4] = {{5, 4}, {2, 3}, {4, 3}, {3, 2}};

// Dimension 1 of an output of at least two dimensions, else -1.
int classes_of(const Tensor<float>& out) {
  return out.shape.dims.size() >= 2 && out.data != nullptr ? out.shape.dims[1] : -1;
}

// The first strictly greater score wins, from value 0 at index 0.
int best_class(const float* scores, int classes) {
  float best = 0;
  int index = 0;
  for (int k = 0; k < classes; ++k)
    if (scores[k] > best) best = scores[k], index = k;
  return index;
}

}  // namespace

cv::Mat_<float> FaceAttributePreprocessor::get_trans_matrix(const cv::Point2f& center, float angle,
                                                            float scale, int h) {
  cv::Mat m = cv::getRotationMatrix2D(center, angle, scale);
  // The height centres both axes, as the model was trained.
  m.at<double>(0, 2) += h * 0.5 - center.x;
  m.at<double>(1, 2) += h * 0.5 - center.y;
  cv::Mat_<float> out;
  m.convertTo(out, CV_32F);
  return out;
}

int FaceAttributePreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                   const QZFaceLandmarkList& landmarks,
                                   std::vector<cv::Mat>& crops) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  int h = 0, w = 0;
  input_height_width(predictor->get_input_shape(), h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (h < 0 || w < 0) return -1;
  // Every face must hold landmark 34 before the image is touched.
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    if (face.data == nullptr || face.size < 70) return -1;
  }
  cv::Mat frame;
  image.convertTo(frame, CV_32FC3, 0.003921569);
  cv::subtract(frame, cv::Scalar::all(0.5), frame);
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    std::vector<cv::Point2f> points;
    for (int32_t k = 0; k + 1 < face.size; k += 2)
      points.emplace_back(face.data[k], face.data[k + 1]);
    float angle = 0;
    FaceUtil::get_rotate_radian(points[13], points[34], angle);
    cv::Point2f center;
    float bw = 0, bh = 0;
    FaceUtil::get_points_center_boundary(points, center, bw, bh);
    // A face of one point scales by an infinite factor; the warp samples
    // no pixel from that and still fills the crop.
    const cv::Mat_<float> m =
        get_trans_matrix(center, angle, static_cast<float>(h) / (std::max(bw, bh) * enlarge_), h);
    cv::Mat crop(h, w, CV_32FC3);
    if (!no_pixels(h, w))
      cv::warpAffine(frame, crop, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                     cv::Scalar::all(0));
    crops.push_back(crop);
  }
  return 0;
}

int FaceAttributeProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                                std::vector<Tensor<float>>& outputs) {
  return predict_crops(predictor, crops, outputs);
}

int FaceAttributePostprocessor::run(const std::vector<Tensor<float>>& outputs,
                                    QZFaceAttributeList** list) {
  if (outputs.size() < 6) return -1;
  const Shape& first = outputs[0].shape;
  if (first.dims.size() < 2) return -1;
  const int64_t divisor = first.dims.size() == 4 && first.dims[3] != 0
                              ? static_cast<int64_t>(first.dims[1]) * first.dims[3]
                              : first.dims[1];
  if (divisor <= 0) return -1;
  const int64_t faces = outputs[0].count() / divisor;
  if (faces <= 0 || faces > INT32_MAX) return -1;
  // Every value a face reads must be there before the records are touched.
  const int bins = classes_of(outputs[1]);
  if (bins < 0 || bins > 10 || outputs[1].count() < faces * bins) return -1;
  for (const ClassOutput& c : kClassOutputs) {
    const int classes = classes_of(outputs[c.output]);
    if (classes < 0 || outputs[c.output].count() < (faces - 1) * c.step + classes) return -1;
  }
  const int n = static_cast<int>(faces);
  if (n != num) {
    uninit();
    attributes = new (std::nothrow) QZFaceAttribute[n];
    if (attributes == nullptr) return -1;
    num = n;
  }
  _handle_varsok_result(outputs, n);
  *list = this;
  return 0;
}

int FaceAttributePostprocessor::_handle_varsok_result(const std::vector<Tensor<float>>& outputs,
                                                      int faces) {
  const int bins = outputs[1].shape.dims[1];
  for (int i = 0; i < faces; ++i) {
    const float* p = outputs[1].data + static_cast<int64_t>(i) * bins;
    float low = 0, high = 0;
    for (int k = 0; k < bins; ++k) {
      low += p[k] * static_cast<float>(kAgeBins[k][0]);
      high += p[k] * static_cast<float>(kAgeBins[k][1]);
    }
    const float z = std::floor((low + high) * 0.5f);
    const float a = std::floor((z + low) * 0.5f);
    int index[4];
    for (int c = 0; c < 4; ++c) {
      const Tensor<float>& out = outputs[kClassOutputs[c].output];
      index[c] =
          best_class(out.data + static_cast<int64_t>(i) * kClassOutputs[c].step, out.shape.dims[1]);
    }
    attributes[i] = {a > 0 ? static_cast<int32_t>(a) : 0, index[0], index[1], index[2], index[3]};
  }
  return 0;
}

int FaceAttributePostprocessor::uninit() {
  delete[] attributes;
  attributes = nullptr;
  num = 0;
  return 0;
}

int FaceAbilityAttributeRGB::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  return create_predictor_from_container(conf_, model_len, model, predictor_);
}

int FaceAbilityAttributeRGB::run(const void* input, void** result) {
  return run_bgr_stages<QZFaceAttributeList>(predictor_.get(), input, preprocessor_, processor_,
                                             postprocessor_, result);
}

int FaceAbilityAttributeRGB::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_attribute_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_attribute(QZFaceHandle instance, int64_t model_len,
                                     const unsigned char* model, const QZFaceInferenceConf* conf) {
  using qzface::FaceAbilityAttributeRGB;
  return qzface::load_analysis_ability<FaceAbilityAttributeRGB>(
      instance, FaceAbilityAttributeRGB::name, model_len, model, conf);
}

extern "C" int qzface_unload_attribute(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityAttributeRGB::name);
}

extern "C" int qzface_attribute(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceAttributeList** out) {
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityAttributeRGB::name,
                                      reinterpret_cast<void**>(out));
}
