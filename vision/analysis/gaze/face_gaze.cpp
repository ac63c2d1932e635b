/*
 * Turns a BGR image and its landmark list into gaze records, one per face. The C entries at the
 * end reach the ability by its name in the instance, and its run passes the predictor and three
 * stages to run_bgr_stages. The preprocessor cuts two levelled eye crops per face, the processor
 * predicts them as one batch, and the postprocessor picks the best class of each output row. Order
 * alone ties rows to faces: rows 2k and 2k + 1 are the eyes of face k. The result list is the
 * postprocessor itself, so it lives inside the ability and a later run can rewrite it.
 */
#include "vision/analysis/gaze/face_gaze.h"

#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_stages.h"
#include "vision/face_util.h"

namespace qzface {

const char* const FaceAbilityGaze::name = "face_ability_gaze";

namespace {

constexpr int kClasses = 6;

// Rotation about `center` stored as float, then shifted by (dx, dy).
cv::Mat_<float> shifted_rotation(const cv::Point2f& center, double angle, double scale, float dx,
                                 float dy) {
  cv::Mat_<float> m;
  cv::getRotationMatrix2D(center, angle, scale).convertTo(m, CV_32F);
  // The rotation leaves center in place, so adding (dx, dy) to the last column moves it to center
  // + (dx, dy) whatever the angle and scale.
  m(0, 2) += dx;
  m(1, 2) += dy;
  return m;
}

// The last of equal maxima wins, from value 0; all-negative rows keep
// class 0 with score 0.
std::pair<int32_t, float> best_gaze(const float* row) {
  float best = 0;
  int32_t index = 0;
  // Scores 0.2, 0.7, 0.1, 0.7, 0.3, 0 give class 3, and an all-zero row gives 5. A NaN fails the
  // comparison and is passed over.
  for (int k = 0; k < kClasses; ++k)
    if (row[k] >= best) best = row[k], index = k;
  return {index, best};
}

}  // namespace

int FaceGazePreprocessor::_get_eye_pts(const QZFaceLandmarkList& landmarks,
                                       std::vector<cv::Point2f>& points) {
  if (landmarks.landmarks == nullptr) return -1;
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    // size counts floats, not points: landmark 37 ends at index 2 * 37 + 1 = 75, so 76 are needed.
    if (face.data == nullptr || face.size < 76) return -1;
    for (int first : {13, 30})
      for (int k = first; k < first + 8; ++k)
        points.emplace_back(face.data[2 * k], face.data[2 * k + 1]);
  }
  return 0;
}

int FaceGazePreprocessor::_get_pre_img(const cv::Mat& image, const cv::Point2f* eye, int h, int w,
                                       cv::Mat& crop) {
  const double angle = std::atan2(eye[4].y - eye[0].y, eye[4].x - eye[0].x) * 180 / CV_PI;
  const std::vector<cv::Point2f> points(eye, eye + 8);
  cv::Point2f center;
  float width = 0, height = 0;
  FaceUtil::get_points_center_boundary(points, center, width, height);
  // Written as a negation so that a NaN width is refused too.
  if (!(width > 0)) return -1;
  // The eye's box fills w of the 2w columns. With w = 16 and a box 20 px wide the scale is 0.8,
  // and the crop shows 40 px.
  const float scale = static_cast<float>(2 * w) / (2 * width);
  const cv::Mat_<float> m = shifted_rotation(center, angle, scale, static_cast<float>(w) - center.x,
                                             static_cast<float>(h) - center.y);
  // OpenCV takes an empty target size to mean the source's size, so a crop without pixels is
  // created directly instead of warped.
  if (no_pixels(h, w))
    crop.create(2 * h, 2 * w, image.type());
  else
    cv::warpAffine(image, crop, m, cv::Size(2 * w, 2 * h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
  return 0;
}

void FaceGazePreprocessor::_get_output_img(const cv::Mat& crop, int h, int w, cv::Mat& out) {
  cv::Mat normalised;
  crop.convertTo(normalised, CV_32FC3, 0.003921569);
  cv::subtract(normalised, cv::Scalar(0.406f, 0.456f, 0.485f), normalised);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // About the middle (w, h), the scale 2 / 3 shrinks 1.5w columns to w. For w = 16, output column
  // 0 reads column 4 of 32.
  const cv::Mat_<float> m =
      shifted_rotation(cv::Point2f(fw, fh), 0, 2.0 / 3.0, fw * 0.5f - fw, fh * 0.5f - fh);
  if (no_pixels(h, w))
    out.create(h, w, CV_32FC3);
  else
    cv::warpAffine(normalised, out, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
}

int FaceGazePreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                              const QZFaceLandmarkList& landmarks, std::vector<cv::Mat>& crops) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  int h = 0, w = 0;
  input_height_width(predictor->get_input_shape(), h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (h < 0 || w < 0) return -1;
  std::vector<cv::Point2f> points;
  if (_get_eye_pts(landmarks, points) != 0) return -1;
  const size_t eyes = static_cast<size_t>(landmarks.num) * eyes_per_face_;
  for (size_t e = 0; e < eyes; ++e) {
    // Both must be new for each eye. cv::Mat copies share pixels, so one out reused across the
    // loop would leave every crop showing the last eye.
    cv::Mat pre, out;
    if (_get_pre_img(image, &points[8 * e], h, w, pre) != 0) return -1;
    _get_output_img(pre, h, w, out);
    crops.push_back(out);
  }
  return 0;
}

int FaceGazeProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                           std::vector<Tensor<float>>& outputs) {
  return predict_crops(predictor, crops, outputs);
}

int FaceGazePostprocessor::run(const std::vector<Tensor<float>>& outputs,
                               QZFaceGazeInfoList** list) {
  if (outputs.empty() || outputs[0].shape.dims.empty()) return -1;
  const Tensor<float>& out = outputs[0];
  const int rows = out.shape.dims[0];
  // Six scores a row; a shorter output has no scores to read.
  if (rows <= 0 || out.data == nullptr || out.count() < kClasses * static_cast<int64_t>(rows))
    return -1;
  // The count comes from the model's rows, not the landmark list. An odd last row is dropped: five
  // rows make two faces.
  const int faces = rows / 2;
  if (faces != num) {
    // Clearing first leaves an empty list if the allocation fails. An unchanged count skips this
    // and overwrites the records in place.
    uninit();
    if (faces > 0) {
      gaze_infos = new (std::nothrow) QZFaceGazeInfo[faces];
      if (gaze_infos == nullptr) return -1;
    }
    num = faces;
  }
  for (int k = 0; k < faces; ++k) {
    const auto first = best_gaze(out.data + static_cast<int64_t>(2 * k) * kClasses);
    const auto second = best_gaze(out.data + static_cast<int64_t>(2 * k + 1) * kClasses);
    gaze_infos[k] = {first.first, first.second, second.first, second.second};
  }
  *list = this;
  return 0;
}

int FaceGazePostprocessor::uninit() {
  delete[] gaze_infos;
  gaze_infos = nullptr;
  num = 0;
  return 0;
}

int FaceAbilityGaze::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  return create_predictor_from_container(conf_, model_len, model, predictor_);
}

int FaceAbilityGaze::run(const void* input, void** result) {
  return run_bgr_stages<QZFaceGazeInfoList>(predictor_.get(), input, preprocessor_, processor_,
                                            postprocessor_, result);
}

int FaceAbilityGaze::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_gaze_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_gaze(QZFaceHandle instance, int64_t model_len,
                                const unsigned char* model, const QZFaceInferenceConf* conf) {
  using qzface::FaceAbilityGaze;
  return qzface::load_analysis_ability<FaceAbilityGaze>(instance, FaceAbilityGaze::name, model_len,
                                                        model, conf);
}

extern "C" int qzface_unload_gaze(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityGaze::name);
}

extern "C" int qzface_gaze(QZFaceHandle instance, const QZFaceImageInstance* image,
                           const QZFaceLandmarkList* landmarks, QZFaceGazeInfoList** out) {
  // A null image passes this type check so that the shared run can report it with its own status.
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityGaze::name, reinterpret_cast<void**>(out));
}
