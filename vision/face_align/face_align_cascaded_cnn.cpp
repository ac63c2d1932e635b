#include "vision/face_align/face_align_cascaded_cnn.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "vision/face_align/landmark_layout.h"
#include "vision/face_align/tarvo_face_sdk.h"

namespace {

bool has_pixels(const cv::Mat& image) { return image.data != nullptr && !image.empty(); }

// The region of a tracked face: the box along the line between the means of
// the two eyes' components.
cv::RotatedRect region_from_eyes(const LandmarkShape& shape) {
  ShapeVec copy = to_shape_vec(shape);
  const int n = copy.points();
  const auto& first = componets_idx_150[3];
  const auto& second = componets_idx_150[4];
  const float weight = 1.0f / static_cast<float>(first.size());
  cv::Point2f a(0, 0), b(0, 0);
  for (size_t k = 0; k < first.size(); ++k) {
    a += cv::Point2f(copy(first[k]), copy(first[k] + n)) * weight;
    b += cv::Point2f(copy(second[k]), copy(second[k] + n)) * weight;
  }
  copy(13) = a.x;
  copy(13 + n) = a.y;
  copy(34) = b.x;
  copy(34 + n) = b.y;
  cv::RotatedRect region;
  copy.getRotRect({13, 34}, region);
  return region;
}

bool is_full_shape(const LandmarkShape& shape) {
  return shape.size() == 150 || shape.size() == 190;
}

bool in_orientation_band(float angle, int orientation) {
  switch (orientation) {
    case kScreenOrient0:
      return (angle >= 145 && angle <= 180) || (angle >= -180 && angle <= -145);
    case kScreenOrient1:
      return angle >= 45 && angle <= 135;
    case kScreenOrient2:
      return angle >= -45 && angle <= 45;
    case kScreenOrient3:
      return angle >= -135 && angle <= -45;
    default:
      return false;
  }
}

// Decodes one crop's outputs; false when there is no point output.
bool decode(const std::vector<std::vector<float>>& outputs, LandmarkShape& shape,
            std::vector<float>& scores, bool keep_old_scores, float& confidence) {
  confidence = -1;
  if (outputs.empty()) {
    shape.clear();
    scores.clear();
    return false;
  }
  const std::vector<float>& points = outputs[0];
  const size_t n = points.size() / 2;
  shape.resize(n);
  for (size_t i = 0; i < n; ++i) shape[i] = {points[2 * i], points[2 * i + 1]};
  if (keep_old_scores)
    scores.resize(n, 1.0f);
  else
    scores.assign(n, 1.0f);
  const std::vector<float>* score_output = nullptr;
  const std::vector<float>* confidence_output = nullptr;
  for (size_t o = 1; o < outputs.size(); ++o) {
    if (outputs[o].size() >= n) score_output = &outputs[o];
    if (outputs[o].size() == 2) confidence_output = &outputs[o];
  }
  if (score_output != nullptr) {
    if (score_output->size() == 2 * n) {
      for (size_t i = 0; i < n; ++i)
        scores[i] = ((*score_output)[2 * i] + (*score_output)[2 * i + 1]) * 0.5f;
    } else if (score_output->size() == n && n >= 1) {
      for (size_t i = 0; i < n; ++i) scores[i] = (*score_output)[i];
    }
  }
  if (confidence_output != nullptr) confidence = (*confidence_output)[1];
  return true;
}

}  // namespace

void make_face_crop(const cv::Mat& image, const cv::RotatedRect& rect, float factor, int width,
                    int height, cv::Mat& crop, SimilarityTrans& trans) {
  const float side = std::max(rect.size.width, rect.size.height);
  const float s = width > 0 ? side * factor / static_cast<float>(width) : 0.0f;
  const float hx = width * 0.5f - 0.5f;
  const float hy = height * 0.5f - 0.5f;
  const float a = static_cast<float>(rect.angle * -0.017453292519943295);
  const float c = std::cos(a), n = std::sin(a);
  cv::Mat_<float> m(2, 3);
  m(0, 0) = s * c;
  m(0, 1) = s * n;
  m(1, 0) = -s * n;
  m(1, 1) = s * c;
  m(0, 2) = rect.center.x - (m(0, 0) * hx + m(0, 1) * hy);
  m(1, 2) = rect.center.y - (m(1, 0) * hx + m(1, 1) * hy);
  trans.first = m;
  trans.second = inverse_of(m);
  crop = cv::Mat::zeros(std::max(height, 1), std::max(width, 1), CV_8UC3);
  trans.transImage(image, crop, cv::INTER_LINEAR, 0);
}

void align(TarvoFace::FacePredictor* network, const cv::Mat& crop, LandmarkShape& shape,
           std::vector<float>& scores, float& confidence) {
  shape.clear();
  scores.clear();
  confidence = -1;
  std::vector<std::vector<std::vector<float>>> outputs;
  if (network->predict(std::vector<cv::Mat>{crop}, outputs) != 0 || outputs.empty()) return;
  decode(outputs[0], shape, scores, false, confidence);
}

void align(TarvoFace::FacePredictor* network, const std::vector<cv::Mat>& crops,
           std::vector<LandmarkShape>& shapes, std::vector<std::vector<float>>& scores,
           std::vector<float>& confidences) {
  shapes.resize(crops.size());
  scores.resize(crops.size());
  confidences.resize(crops.size());
  std::vector<std::vector<std::vector<float>>> outputs;
  const bool ran = network->predict(crops, outputs) == 0;
  for (size_t i = 0; i < crops.size(); ++i) {
    static const std::vector<std::vector<float>> kNone;
    decode(ran && i < outputs.size() ? outputs[i] : kNone, shapes[i], scores[i], true,
           confidences[i]);
  }
}

void landmark_detect(TarvoFace::FacePredictor* network, const cv::Mat& image,
                     const cv::RotatedRect& rect, float factor, LandmarkShape& shape,
                     std::vector<float>& scores, float& confidence) {
  if (!has_pixels(image)) return;
  int channels = 0, width = 0, height = 0;
  network->get_input_shape(channels, width, height);
  cv::Mat crop;
  SimilarityTrans trans;
  make_face_crop(image, rect, factor, width, height, crop, trans);
  align(network, crop, shape, scores, confidence);
  ShapeVec points = to_shape_vec(shape);
  trans.transShape(points, points, 0);
  shape = from_shape_vec(points);
}

void landmark_detect(TarvoFace::FacePredictor* network, const cv::Mat& image,
                     const std::vector<cv::RotatedRect>& rects, float factor,
                     std::vector<LandmarkShape>& shapes, std::vector<std::vector<float>>& scores,
                     std::vector<float>& confidences) {
  if (!has_pixels(image) || rects.empty()) {
    shapes.clear();
    scores.clear();
    confidences.clear();
    return;
  }
  int channels = 0, width = 0, height = 0;
  network->get_input_shape(channels, width, height);
  std::vector<cv::Mat> crops(rects.size());
  std::vector<SimilarityTrans> transforms(rects.size());
  for (size_t i = 0; i < rects.size(); ++i)
    make_face_crop(image, rects[i], factor, width, height, crops[i], transforms[i]);
  align(network, crops, shapes, scores, confidences);
  shapes.resize(rects.size());
  for (size_t i = 0; i < rects.size(); ++i) {
    ShapeVec points = to_shape_vec(shapes[i]);
    transforms[i].transShape(points, points, 0);
    shapes[i] = from_shape_vec(points);
  }
}

FaceAlignCascadedCNN::FaceAlignCascadedCNN(const char* path, int mode, const unsigned char* bytes,
                                           uint32_t count)
    : FaceAlignCascadedCNN(std::string(path != nullptr ? path : ""), mode, bytes, count) {}

FaceAlignCascadedCNN::FaceAlignCascadedCNN(const std::string& path, int mode,
                                           const unsigned char* bytes, uint32_t count) {
  init(path, mode, predictor, bytes, count);
}

FaceAlignCascadedCNN::FaceAlignCascadedCNN(const std::string& path1, const std::string& path2,
                                           int mode, const unsigned char* bytes1, uint32_t count1,
                                           const unsigned char* bytes2, uint32_t count2) {
  init(path1, mode, predictor, bytes1, count1);
  init(path2, mode, refine_predictor, bytes2, count2);
}

FaceAlignCascadedCNN::FaceAlignCascadedCNN(std::unique_ptr<TarvoFace::FacePredictor> first,
                                           std::unique_ptr<TarvoFace::FacePredictor> refine)
    : predictor(std::move(first)), refine_predictor(std::move(refine)) {}

FaceAlignCascadedCNN::~FaceAlignCascadedCNN() {
  predictor.reset();
  aux_predictor.reset();
  refine_predictor.reset();
}

void FaceAlignCascadedCNN::init(const std::string& path, int mode, const unsigned char* bytes,
                                uint32_t count) {
  init(path, mode, predictor, bytes, count);
}

void FaceAlignCascadedCNN::init(const std::string& path, int mode,
                                std::unique_ptr<TarvoFace::FacePredictor>& slot,
                                const unsigned char* bytes, uint32_t count) {
  // A network that fails to load shows up as failing predictions.
  slot = std::make_unique<TarvoFace::VarsokLiteFacePredictor>();
  slot->init(path, mode, "face_align", bytes, count);
}

void FaceAlignCascadedCNN::detect(const cv::Mat& image, const cv::RotatedRect& rect,
                                  LandmarkShape& shape, std::vector<float>& scores,
                                  float& confidence, float factor) {
  if (!predictor) return;
  if (shape.empty()) {
    landmark_detect(predictor.get(), image, rect, factor, shape, scores, confidence);
  } else {
    // A previous shape of another size has no eyes to follow: its region is
    // empty, as the tracker never passes one.
    const cv::RotatedRect region =
        is_full_shape(shape) ? region_from_eyes(shape) : cv::RotatedRect();
    landmark_detect(predictor.get(), image, region, factor, shape, scores, confidence);
  }
  if (refine_predictor) {
    cv::RotatedRect second;
    to_shape_vec(shape).getRotRect({0, 12}, second);
    landmark_detect(refine_predictor.get(), image, second, 1.5f, shape, scores, confidence);
  }
}

void FaceAlignCascadedCNN::detect(const cv::Mat& image, std::vector<cv::RotatedRect>& rects,
                                  std::vector<LandmarkShape>& shapes,
                                  std::vector<std::vector<float>>& scores,
                                  std::vector<float>& confidences, int orientation, float factor) {
  if (!predictor || (rects.empty() && shapes.empty())) return;
  std::vector<cv::RotatedRect> regions;
  if (shapes.empty()) {
    regions = rects;
  } else {
    std::vector<cv::RotatedRect> kept;
    for (size_t i = 0; i < shapes.size(); ++i) {
      const LandmarkShape& shape = shapes[i];
      if (shape.size() == 3) {
        cv::RotatedRect region;
        to_shape_vec(shape).getRotRect({0, 1}, region);
        if (in_orientation_band(region.angle, orientation)) continue;
        regions.push_back(region);
        if (i < rects.size()) kept.push_back(rects[i]);
      } else if (is_full_shape(shape)) {
        regions.push_back(region_from_eyes(shape));
      }
    }
    if (shapes.front().size() == 3) rects = kept;
  }
  landmark_detect(predictor.get(), image, regions, factor, shapes, scores, confidences);
}

void FaceAlignCascadedCNN::detect(const float* input, const std::vector<LandMarkInfo>& faces,
                                  std::vector<LandmarkShape>& shapes,
                                  std::vector<std::vector<float>>& scores,
                                  std::vector<float>& confidences, float) {
  if (!predictor) return;
  shapes.resize(faces.size());
  scores.resize(faces.size());
  confidences.resize(faces.size());
  std::vector<std::vector<std::vector<float>>> outputs(faces.size());
  predictor->predict(input, outputs);
  // A network that produced nothing for a face leaves it without points.
  for (size_t i = 0; i < faces.size(); ++i) {
    static const std::vector<std::vector<float>> kNone;
    decode(i < outputs.size() ? outputs[i] : kNone, shapes[i], scores[i], true, confidences[i]);
  }
}

int FaceAlignCascadedCNN::get_net_input_shape(int& channels, int& width, int& height) {
  if (!predictor) return -1;
  return predictor->get_input_shape(channels, width, height);
}
