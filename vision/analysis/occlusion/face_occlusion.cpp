/*
 * Estimates for seven parts of each face what share of the part is hidden. Each face is cropped by
 * its landmarks, the network gives every crop pixel values for several classes, and a part's score
 * is the share of its polygon where class 1 does not win. The landmarks are moved into crop
 * coordinates and travel beside the crops, so polygons and class masks lie on one grid. Nothing
 * rescales the polygons to the output planes, so the two match only when planes and crops have the
 * same size. The result list is the postprocessor itself and keeps its array between runs.
 */
#include "vision/analysis/occlusion/face_occlusion.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_stages.h"
#include "vision/analysis/blur/face_blur.h"
#include "vision/shape_vec.h"

namespace qzface {

// Load, unload and run all look the ability up by this one name, so they have to keep using the
// same constant.
const char* const FaceAbilityOcclusionRGB::name = "face_ability_occlusion_rgb";

namespace {

// The part polygons, in drawing order, in the order of QZFaceOcclusion.
const std::vector<int> kParts[7] = {{22, 23, 24, 25, 26, 17, 18, 19, 20, 13},
                                    {39, 40, 41, 42, 43, 34, 35, 36, 37, 30},
                                    {47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
                                    {58, 59, 60, 61, 62, 63, 64, 65},
                                    {0, 1, 2, 3, 4, 50},
                                    {8, 9, 10, 11, 12, 53},
                                    {4, 5, 6, 7, 8, 62, 63, 64, 65, 58}};
// The polygons reach landmark 65.
constexpr int kPoints = 66;

}  // namespace

// Appends one crop and one set of mapped landmarks for each face, in step, so that index f means
// the same face in both. A face that fails ends the run with -1 and leaves the earlier entries in
// place.
int FaceOcclusionPreprocessor::run(INNPredictor* predictor, const cv::Mat& image,
                                   const QZFaceLandmarkList& landmarks, std::vector<cv::Mat>& crops,
                                   CropLandmarks& crop_landmarks) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  int h = 0, w = 0;
  input_height_width(predictor->get_input_shape(), h, w);
  // A negative extent sizes no crop; one of 0 gives crops of no pixels.
  if (h < 0 || w < 0) return -1;
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    // 132 floats are the 66 points the polygons index; any further points are kept and take part
    // in finding the crop as well.
    if (face.data == nullptr || face.size < 2 * kPoints) return -1;
    std::vector<cv::Point2f> points;
    // The bound k + 1 drops a last x that has no y.
    for (int32_t k = 0; k + 1 < face.size; k += 2)
      points.emplace_back(face.data[k], face.data[k + 1]);
    SimilarityTrans trans;
    if (face_crop_matrix(points, w, static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f,
                         width_factor_, trans.matrix) != 0)
      return -1;
    // Must follow face_crop_matrix, because the inverse read below comes from the matrix it
    // filled. That inverse takes image points into the crop.
    trans.setInvM();
    cv::Mat crop = cv::Mat::zeros(h, w, image.type());
    // A crop without pixels skips the warp, but its landmarks are still mapped so that both lists
    // stay equally long.
    if (!no_pixels(h, w)) trans.trans_image(image, crop, cv::INTER_LINEAR, 0);
    const cv::Mat_<float>& inv = trans.inverse;
    std::vector<cv::Point2f> mapped;
    mapped.reserve(points.size());
    for (const cv::Point2f& p : points)
      mapped.emplace_back(inv(0, 0) * p.x + inv(0, 1) * p.y + inv(0, 2),
                          inv(1, 0) * p.x + inv(1, 1) * p.y + inv(1, 2));
    crop_landmarks.push_back(std::move(mapped));
    crops.push_back(crop);
  }
  return 0;
}

// The crops arrive with the image's own pixel type and are not scaled beforehand, so the numbers
// for the network's input are given here. 0.00390625 is exactly 1/256.
int FaceOcclusionProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                                std::vector<Tensor<float>>& outputs) {
  return predict_crops(predictor, crops, outputs, true, 128.0f, 0.00390625f);
}

// Turns an output of faces x classes x rows x columns into one mask per face and class. A pixel is
// 255 in the mask of its winning class and 0 in the face's other masks. Nothing is written to
// `masks` until the shape and the value count have been checked.
int FaceOcclusionPostprocessor::_get_mask(const Tensor<float>& output,
                                          std::vector<std::vector<cv::Mat>>& masks) {
  const std::vector<int>& dims = output.shape.dims;
  if (dims.size() < 4 || output.data == nullptr) return -1;
  const int n = dims[0], k = dims[1], ho = dims[2], wo = dims[3];
  if (n <= 0 || k <= 0 || ho <= 0 || wo <= 0) return -1;
  // Taken in 64 bits so that the products with the class and face counts below are not computed in
  // int.
  const int64_t plane = static_cast<int64_t>(ho) * wo;
  // The planes are read from the start; an output that holds fewer values
  // than they need has no masks to give.
  if (output.count() < plane * k * n) return -1;
  masks.assign(n, {});
  for (int f = 0; f < n; ++f) {
    for (int c = 0; c < k; ++c) masks[f].push_back(cv::Mat::zeros(ho, wo, CV_8U));
    // With 2 classes and 4 x 4 planes, face 1 starts at value 32 and its class 1 at 48.
    const float* planes = output.data + plane * k * f;
    for (int y = 0; y < ho; ++y)
      for (int x = 0; x < wo; ++x) {
        const int64_t at = static_cast<int64_t>(y) * wo + x;
        // The comparison is strict, so a tie goes to the lower class. A pixel whose values are all
        // NaN or not above -10000 falls to class 0.
        float best = -10000;
        int best_class = 0;
        for (int c = 0; c < k; ++c)
          if (planes[plane * c + at] > best) best = planes[plane * c + at], best_class = c;
        masks[f][best_class].at<uint8_t>(y, x) = 255;
      }
  }
  return 0;
}

// Scores are gathered in a local list and appended to `scores` only after the last face succeeds,
// so one bad face yields no partial result. Output planes beyond the number of faces are ignored.
int FaceOcclusionPostprocessor::_parse_result(const std::vector<Tensor<float>>& outputs,
                                              const CropLandmarks& crop_landmarks,
                                              std::vector<std::vector<float>>& scores) {
  const size_t n = crop_landmarks.size();
  if (n < 1 || outputs.empty()) return -1;
  std::vector<std::vector<cv::Mat>> masks;
  if (_get_mask(outputs[0], masks) != 0) return -1;
  // Every face needs its own planes, and a class 1 among them.
  if (masks.size() < n || masks[0].size() < 2) return -1;
  // One canvas serves all parts and faces. It has the masks' size because the AND below needs
  // equal sizes, and it is cleared before each part.
  cv::Mat part(masks[0][0].size(), CV_8U);
  std::vector<std::vector<float>> faces;
  for (size_t f = 0; f < n; ++f) {
    const std::vector<cv::Point2f>& points = crop_landmarks[f];
    // Guards the fixed indices in kParts, which run up to 65.
    if (points.size() < static_cast<size_t>(kPoints)) return -1;
    std::vector<float> face;
    for (const std::vector<int>& indices : kParts) {
      part.setTo(0);
      std::vector<cv::Point2d> corners;
      for (const int k : indices) {
        const cv::Point2f& p = points[k];
        // Tested after the mapping, since an infinite landmark can turn into NaN there (0 times
        // infinity). NaN has no pixel to be cast to.
        if (std::isnan(p.x) || std::isnan(p.y)) return -1;
        corners.emplace_back(p.x, p.y);
      }
      // Corners are truncated toward zero.
      std::vector<cv::Point> polygon;
      // The corners are clipped to the canvas first, so far-off points are not cast to int
      // directly. A polygon wholly outside leaves the canvas empty and ends in the zero check
      // below.
      for (const cv::Point2d& p : clip_polygon(corners, part.size()))
        polygon.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
      if (!polygon.empty())
        cv::fillPoly(part, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(1), cv::LINE_8,
                     0);
      // The polygon holds 1 and the mask 255, and 1 & 255 is 1, so both sums are plain pixel
      // counts. With 30 of 40 pixels in class 1 the score is 1 - 30 / 40 = 0.25: 0 is fully
      // visible, 1 fully hidden.
      const cv::Mat covered = part & masks[f][1];
      const double a = cv::sum(covered)[0], b = cv::sum(part)[0];
      // A part that misses the mask altogether has no share to tell.
      if (b == 0) return -1;
      face.push_back(static_cast<float>(1 - a / b));
    }
    faces.push_back(std::move(face));
  }
  scores.insert(scores.end(), faces.begin(), faces.end());
  return 0;
}

int FaceOcclusionPostprocessor::run(const CropLandmarks& crop_landmarks,
                                    const std::vector<Tensor<float>>& outputs,
                                    QZFaceOcclusionList** list) {
  std::vector<std::vector<float>> scores;
  // Exceptions from OpenCV or from a failed allocation become -1 here. The current list has not
  // been touched yet, so it survives such a failure.
  try {
    if (_parse_result(outputs, crop_landmarks, scores) != 0) return -1;
  } catch (const cv::Exception&) {
    return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (scores.empty() || scores.size() > static_cast<size_t>(INT32_MAX)) return -1;
  const int n = static_cast<int>(scores.size());
  // An equal count overwrites the array in place, so a pointer from the last run then shows the
  // new values. A different count frees the array and makes that pointer invalid.
  if (n != num) {
    uninit();
    occlusions = new (std::nothrow) QZFaceOcclusion[n];
    if (occlusions == nullptr) return -1;
    num = n;
  }
  for (int f = 0; f < n; ++f) {
    const std::vector<float>& s = scores[f];
    // Each row has seven entries, one for each polygon in kParts, so the order of that table
    // decides which field a score lands in.
    occlusions[f] = QZFaceOcclusion{s[0], s[1], s[2], s[3], s[4], s[5], s[6]};
  }
  *list = this;
  return 0;
}

// Setting the count to 0 along with the pointer makes the next run allocate, since a successful
// parse has at least one face.
int FaceOcclusionPostprocessor::uninit() {
  delete[] occlusions;
  occlusions = nullptr;
  num = 0;
  return 0;
}

// `conf` is read without a test and must point to a configuration; the predictor is built from the
// stored copy.
int FaceAbilityOcclusionRGB::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  return create_predictor_from_container(conf_, model_len, model, predictor_);
}

// The mapped landmarks live for this one run: the preprocessor fills them and the postprocessor
// reads them, while the processor has no use for them.
int FaceAbilityOcclusionRGB::run(const void* input, void** result) {
  CropLandmarks crop_landmarks;
  return run_bgr_stages<QZFaceOcclusionList>(predictor_.get(), input, preprocessor_, processor_,
                                             postprocessor_, result, crop_landmarks);
}

// Drops the predictor but not the occlusion array, which the postprocessor still owns.
int FaceAbilityOcclusionRGB::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_occlusion_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_occlusion(QZFaceHandle instance, int64_t model_len,
                                     const unsigned char* model, const QZFaceInferenceConf* conf) {
  using qzface::FaceAbilityOcclusionRGB;
  return qzface::load_analysis_ability<FaceAbilityOcclusionRGB>(
      instance, FaceAbilityOcclusionRGB::name, model_len, model, conf);
}

extern "C" int qzface_unload_occlusion(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityOcclusionRGB::name);
}

extern "C" int qzface_occlusion(QZFaceHandle instance, const QZFaceImageInstance* image,
                                const QZFaceLandmarkList* landmarks, QZFaceOcclusionList** out) {
  // Null passes this test on purpose of order: the missing image is reported as such, not as a
  // wrong type.
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityOcclusionRGB::name,
                                      reinterpret_cast<void**>(out));
}
