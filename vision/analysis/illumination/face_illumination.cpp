#include "vision/analysis/illumination/face_illumination.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/analysis/analysis_ability.h"

namespace qzface {

const char* const FaceAbilityIllumRGB::name = "face_ability_illum_rgb";

int FaceIllumPreprocessor::run(const cv::Mat& image, const QZFaceLandmarkList& landmarks,
                               std::vector<cv::Mat>& crops) {
  if (image.empty() || landmarks.num <= 0 || landmarks.landmarks == nullptr) return -1;
  // Coordinates are held within this many pixels of the frame before their
  // integer parts are taken; no real face lies further out.
  constexpr float kFar = 1 << 20;
  for (int32_t i = 0; i < landmarks.num; ++i) {
    const QZFaceLandmark& face = landmarks.landmarks[i];
    // A face without points has no box to crop.
    if (face.data == nullptr || face.size < 2) return -1;
    float min_x = kFar, min_y = kFar, max_x = -kFar, max_y = -kFar;
    for (int32_t k = 0; k + 1 < face.size; k += 2) {
      // A value that is no number loses every comparison, so it moves no
      // side of the box.
      const float x = face.data[k], y = face.data[k + 1];
      min_x = std::min(min_x, std::clamp(x, -kFar, kFar));
      max_x = std::max(max_x, std::clamp(x, -kFar, kFar));
      min_y = std::min(min_y, std::clamp(y, -kFar, kFar));
      max_y = std::max(max_y, std::clamp(y, -kFar, kFar));
    }
    const int w = static_cast<int>(max_x - min_x), h = static_cast<int>(max_y - min_y);
    const int cx = static_cast<int>(min_x) + w / 2, cy = static_cast<int>(min_y) + h / 2;
    const float s = static_cast<float>((w + h) * 0.45 / size_);
    const float half = static_cast<float>(size_ / 2);
    // Crop to image, applied as given: a face of one point has no inverse
    // but still samples its one pixel.
    const cv::Matx23f m(s, 0, static_cast<float>(cx) - s * half, 0, s,
                        static_cast<float>(cy) - s * half);
    cv::Mat warped, gray;
    cv::warpAffine(image, warped, m, cv::Size(size_, size_),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    if (warped.channels() == 3)
      cv::cvtColor(warped, gray, cv::COLOR_BGR2GRAY);
    else
      gray = warped;
    crops.push_back(gray);
  }
  return 0;
}

int FaceIllumProcessor::run(const std::vector<cv::Mat>& crops, std::vector<int32_t>& values) {
  if (crops.empty()) return -1;
  values.resize(crops.size());
  for (size_t i = 0; i < crops.size(); ++i) {
    const cv::Mat& crop = crops[i];
    const cv::Rect middle(crop.cols / 4, crop.rows / 4, crop.cols / 2, crop.rows / 2);
    values[i] = static_cast<int32_t>(cv::mean(crop(middle))[0]);
  }
  return 0;
}

int FaceIllumPostprocessor::run(const std::vector<int32_t>& values, QZFaceIlluminationList** list) {
  if (values.empty() || values.size() > static_cast<size_t>(INT32_MAX)) return -1;
  const int n = static_cast<int>(values.size());
  if (n != num) {
    uninit();
    illuminations = new (std::nothrow) int32_t[n];
    if (illuminations == nullptr) return -1;
    num = n;
  }
  std::copy(values.begin(), values.end(), illuminations);
  *list = this;
  return 0;
}

int FaceIllumPostprocessor::uninit() {
  delete[] illuminations;
  illuminations = nullptr;
  num = 0;
  return 0;
}

int FaceAbilityIllumRGB::run(const void* input, void** result) {
  const auto& in = *static_cast<const AnalysisInput*>(input);
  const QZFaceImageInstance& image = *in.image;
  const cv::Mat frame(image.height, image.width, CV_8UC3, image.data,
                      static_cast<size_t>(image.width) * 3);
  std::vector<cv::Mat> crops;
  std::vector<int32_t> values;
  try {
    if (preprocessor_.run(frame, *in.landmarks, crops) != 0) return -8;
  } catch (const cv::Exception&) {
    return -8;
  } catch (const std::bad_alloc&) {
    return -8;
  }
  if (processor_.run(crops, values) != 0) return -9;
  QZFaceIlluminationList* list = nullptr;
  if (postprocessor_.run(values, &list) != 0) return -10;
  *result = list;
  return 0;
}

}  // namespace qzface

extern "C" int qzface_load_illumination(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  return qzface::load_base_ability<qzface::FaceAbilityIllumRGB>(
      qzface::instance_of(instance), qzface::FaceAbilityIllumRGB::name, nullptr, 0, nullptr);
}

extern "C" int qzface_unload_illumination(QZFaceHandle instance) {
  return qzface::unload_analysis_ability(instance, qzface::FaceAbilityIllumRGB::name);
}

extern "C" int qzface_illumination(QZFaceHandle instance, const QZFaceImageInstance* image,
                                   const QZFaceLandmarkList* landmarks,
                                   QZFaceIlluminationList** out) {
  const bool image_ok = image == nullptr || image->img_type == QZFACE_IMAGE_TYPE_BGR;
  return qzface::run_analysis_ability(instance, image, landmarks, image_ok,
                                      qzface::FaceAbilityIllumRGB::name,
                                      reinterpret_cast<void**>(out));
}
