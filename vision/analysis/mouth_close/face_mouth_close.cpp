/*
 * Scores each face's mouth in a BGR image by blacking out all but the mouth, warping what is left
 * to the network's input size and keeping one value from each output row. The exported functions
 * reach the ability by its name, and its run passes the three stages to a shared runner: crops,
 * prediction, score list. The list handed out is the postprocessor itself, so its array outlives
 * the run and is replaced when the count of rows changes. One face that cannot be cut fails the
 * crop stage for the whole list.
 */
#include "vision/analysis/mouth_close/face_mouth_close.h"

#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_stages.h"
#include "vision/analysis/eye_close/face_eye_close.h"

namespace qzface {
namespace {

// A seed inside the image: at or past an edge it moves onto the last
// column or row, below the first onto index 1.
int seed_coordinate(float v, int extent) {
  // With an extent of 60, 70 gives 59, -4 gives 1 and 0.5 is truncated to 0. Testing the range
  // before the cast keeps huge values away from it; NaN would pass both tests, so run rejects it
  // earlier.
  if (v >= static_cast<float>(extent) - 0.00001f) return extent - 1;
  if (v < 0.00001f) return 1;
  return static_cast<int>(v);
}

}  // namespace

const char* const FaceAbilityMouthCloseRGB::name = "face_ability_mouth_close_rgb";

// `points` holds x, y pairs, so landmark k starts at 2 * k. `fill` must be two pixels larger than
// `region` each way, as floodFill requires of its mask. Both are cleared first because run reuses
// them for every face, and a mark left in `fill` would block the next fill.
void FaceMouthClosePreprocessor::mask_mouth(const float* points, cv::Mat& region, cv::Mat& fill) {
  region.setTo(0);
  fill.setTo(0);
  std::vector<cv::Point2d> corners;
  for (int k = 58; k <= 65; ++k) corners.emplace_back(points[2 * k], points[2 * k + 1]);
  // Rounded to the nearest, ties to even.
  std::vector<cv::Point> outline;
  // Clipping comes before the conversion to int, so a corner as far out as 1e30 is not cast
  // directly.
  for (const cv::Point2d& p : clip_polygon(corners, region.size()))
    outline.emplace_back(static_cast<int>(std::nearbyint(p.x)),
                         static_cast<int>(std::nearbyint(p.y)));
  // The closed line, two pixels thick, is the wall that stops the fills below.
  if (!outline.empty()) cv::polylines(region, outline, true, cv::Scalar(255), 2, cv::LINE_8);
  for (int k = 68; k <= 71; ++k) {
    const cv::Point seed(seed_coordinate(points[2 * k], region.cols),
                         seed_coordinate(points[2 * k + 1], region.rows));
    // With 4 neighbours and no tolerance a fill spreads only over pixels equal to its seed's. A
    // seed on the outline, or in an area already filled, therefore adds nothing, while one outside
    // the outline fills the outside.
    cv::floodFill(region, fill, seed, cv::Scalar(255), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
  }
}

// Scales by the corners' distance in x alone and does not rotate, so a tilted mouth stays tilted.
// Corners at x 34 and 66 with a crop 16 wide give scale 0.5; the midpoint x of 50 gets the offset
// 25 + 8 - 50 = -17, and 0.5 * 50 - 17 = 8. Equal x values would divide by zero, which run rules
// out.
cv::Mat_<float> FaceMouthClosePreprocessor::get_trans_matrix(const cv::Point2f& first,
                                                             const cv::Point2f& second,
                                                             int crop_width) {
  const float cx = (first.x + second.x) * 0.5f, cy = (first.y + second.y) * 0.5f;
  const float scale = static_cast<float>(crop_width) / (second.x - first.x);
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(cx, cy), 0.0, scale);
  // Both offsets use half the width: the corners' midpoint lands at (W/2, W/2).
  m.at<double>(0, 2) += crop_width * 0.5 - cx;
  m.at<double>(1, 2) += crop_width * 0.5 - cy;
  cv::Mat_<float> out;
  m.convertTo(out, CV_32F);
  return out;
}

// The predictor is asked only for its input size here. Crops are appended in list order, and those
// made before a failing face stay in `crops`.
int FaceMouthClosePreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                    const QZFaceLandmarkList& landmarks,
                                    std::vector<cv::Mat>& crops) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  int h = 0, w = 0;
  input_height_width(predictor->get_input_shape(), h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (h < 0 || w < 0) return -1;
  cv::Mat region(image.rows, image.cols, CV_8UC1);
  cv::Mat fill(image.rows + 2, image.cols + 2, CV_8UC1);
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    // 144 floats are 72 points, enough for the last seed, landmark 71.
    if (face.data == nullptr || face.size < 144) return -1;
    // The outline and the seeds are drawn at whole pixels; a coordinate
    // that is no number has none.
    for (int k = 58; k < 72; ++k)
      if ((k < 66 || k > 67) && (std::isnan(face.data[2 * k]) || std::isnan(face.data[2 * k + 1])))
        return -1;
    if (face.data[2 * 62] == face.data[2 * 58]) return -1;  // no width to scale by
    // The face has passed its checks by now; an empty crop still goes in, so the crops keep
    // matching the faces one to one.
    if (no_pixels(h, w)) {
      crops.emplace_back(h, w, CV_32FC3);
      continue;
    }
    mask_mouth(face.data, region, fill);
    // copyTo writes only where `region` is set, so the black background has to be there first.
    cv::Mat masked = cv::Mat::zeros(image.size(), image.type());
    image.copyTo(masked, region);
    cv::Mat reduced, frame;
    float s = 1;
    // Masking was done at full size with the landmarks as given. From here on the corners are
    // divided by `s` to follow the reduced picture: with `s` at 2, x = 50 becomes 25.
    reduce_large_image(masked, reduced, s);
    reduced.convertTo(frame, CV_32FC3, 0.003922);
    const float inverse = 1.0f / s;
    const cv::Point2f p1(face.data[2 * 58] * inverse, face.data[2 * 58 + 1] * inverse);
    const cv::Point2f p2(face.data[2 * 62] * inverse, face.data[2 * 62 + 1] * inverse);
    const cv::Mat_<float> m = get_trans_matrix(p1, p2, w);
    cv::Mat crop;
    cv::warpAffine(frame, crop, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    crops.push_back(normalise_state_crop(crop, h, w));
  }
  return 0;
}

// All crops go over in a single call, which makes them one batch.
int FaceMouthCloseProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                                 std::vector<Tensor<float>>& outputs) {
  return predict_crops(predictor, crops, outputs);
}

// The output is checked before the old scores are touched, so a refused output leaves the previous
// list as it was. The count comes from the output's rows, not from the landmark list.
int FaceMouthClosePostprocessor::run(const std::vector<Tensor<float>>& outputs,
                                     QZFaceMouthCloseList** list) {
  if (outputs.empty() || outputs[0].shape.dims.empty()) return -1;
  const Tensor<float>& out = outputs[0];
  const int faces = out.shape.dims[0];
  // Two values a face; a shorter output has no score to read.
  if (faces <= 0 || out.data == nullptr || out.count() < 2 * static_cast<int64_t>(faces)) return -1;
  if (faces != num) {
    uninit();
    // If this allocation fails, uninit has already left an empty list with a count of 0, so the
    // next run allocates again.
    scores = new (std::nothrow) float[faces];
    if (scores == nullptr) return -1;
    num = faces;
  }
  // Rows of (0.5, 9) and (0.25, 9) give the scores 0.5 and 0.25.
  for (int k = 0; k < faces; ++k) scores[k] = out.data[2 * k];
  *list = this;
  return 0;
}

// May be called repeatedly, since deleting null does nothing; the destructor relies on it too.
int FaceMouthClosePostprocessor::uninit() {
  delete[] scores;
  scores = nullptr;
  num = 0;
  return 0;
}

// `conf` must not be null, as it is copied at once; get_conf returns that copy.
int FaceAbilityMouthCloseRGB::init(const void* conf, int64_t model_len,
                                   const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  return create_predictor_from_container(conf_, model_len, model, predictor_);
}

int FaceAbilityMouthCloseRGB::run(const void* input, void** result) {
  return run_bgr_stages<QZFaceMouthCloseList>(predictor_.get(), input, preprocessor_, processor_,
                                              postprocessor_, result);
}

// Releases the network only; the score array stays with the postprocessor until that is destroyed.
int FaceAbilityMouthCloseRGB::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_mouth_close_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_mouth_close(QZFaceHandle instance, int64_t model_len,
                                       const unsigned char* model,
                                       const QZFaceInferenceConf* conf) {
  using qzface::FaceAbilityMouthCloseRGB;
  return qzface::load_analysis_ability<FaceAbilityMouthCloseRGB>(
      instance, FaceAbilityMouthCloseRGB::name, model_len, model, conf);
}

extern "C" int qzface_unload_mouth_close(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityMouthCloseRGB::name);
}

extern "C" int qzface_mouth_close(QZFaceHandle instance, const QZFaceImageInstance* image,
                                  const QZFaceLandmarkList* landmarks, QZFaceMouthCloseList** out) {
  // A missing image counts as acceptable here so that it gets its own error code rather than the
  // one for a wrong image type.
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityMouthCloseRGB::name,
                                      reinterpret_cast<void**>(out));
}
