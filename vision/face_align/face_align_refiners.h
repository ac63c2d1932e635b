#pragma once
// The eye, iris and mouth refiners: each looks again at one part of a face
// of 150 or 190 landmarks through a crop of its own network's size and
// writes its points back through the layout's maps. Lists of any other
// length are left alone, as are parts whose network gives too few points.

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/face_align/face_align_cascaded_cnn.h"

class FaceAlignEye {
 public:
  FaceAlignEye(const std::string& path, int mode, const unsigned char* bytes, uint32_t count);
  explicit FaceAlignEye(std::unique_ptr<TarvoFace::FacePredictor> network);
  void init(const std::string& path, int mode, const unsigned char* bytes, uint32_t count);
  // Re-places both eyes (and adds their 20 further points when the network
  // gives them); an eye whose lid ratio is below `close_ratio` is closed.
  void detect(const cv::Mat& image, LandmarkShape& landmarks, std::vector<float>& scores,
              float scale, float close_ratio, float unused = 0);
  void detect_eye(const cv::Mat& crop, LandmarkShape& points, float& confidence);

 private:
  std::unique_ptr<TarvoFace::FacePredictor> predictor;
};

class FaceAlignIris {
 public:
  FaceAlignIris(const std::string& path, int mode, const unsigned char* bytes, uint32_t count);
  explicit FaceAlignIris(std::unique_ptr<TarvoFace::FacePredictor> network);
  // Places landmarks 150 to 169 and 170 to 189.
  void detect(const cv::Mat& image, LandmarkShape& landmarks, std::vector<float>& scores,
              float scale);
  void detect_iris(const cv::Mat& crop, LandmarkShape& points);

 private:
  std::unique_ptr<TarvoFace::FacePredictor> predictor;
};

class FaceAlignMouth {
 public:
  FaceAlignMouth(const std::string& path, int mode, const unsigned char* bytes, uint32_t count);
  explicit FaceAlignMouth(std::unique_ptr<TarvoFace::FacePredictor> network);
  void init(const std::string& path, int mode, const unsigned char* bytes, uint32_t count);
  void detect(const cv::Mat& image, LandmarkShape& landmarks, float scale);
  void detect_mouth(const cv::Mat& crop, LandmarkShape& points);

 private:
  std::unique_ptr<TarvoFace::FacePredictor> predictor;
};

// The lid merge of a closed eye, on the eye network's points (at least 19).
void close_eye(LandmarkShape& points);
