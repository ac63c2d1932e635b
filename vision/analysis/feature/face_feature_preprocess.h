#pragma once
// The patches the feature networks read: each face aligned onto a fixed
// 72-point reference by a least-squares similarity, then a fixed square of
// the inner face, resized (live photo, NIR), warped to the network's size
// (ID photo), or with the face's normalised depth as a fourth channel.

#include <opencv2/core.hpp>
#include <vector>

#include "vision/nn_predictor.h"
#include "vision/qzface.h"

namespace qzface {

class FaceFeaturePreprocessor {
 public:
  FaceFeaturePreprocessor();
  virtual ~FaceFeaturePreprocessor() = default;
  int init() { return 0; }
  int uninit() { return 0; }
  // One 112 x 112 patch per face; -1 without an image or faces, or for a
  // face that is not 72 points.
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList* landmarks,
          std::vector<cv::Mat>& patches);
  int _preprocess_input_data(const cv::Mat& image, const QZFaceLandmark* face, cv::Mat& patch);
  // The image turned so the face lies on the halved reference, 300 x 300.
  int _tarvo_affine_transform_72pts(const cv::Mat& image, const std::vector<cv::Point2f>& points,
                                    cv::Mat& aligned) const;
  static int get_main_patch(const cv::Mat& aligned, cv::Mat& patch);

 protected:
  std::vector<float> reference_;  // 72 points as x, y pairs in a 600 x 600 frame
};

class FaceIDFeaturePreprocessor : public FaceFeaturePreprocessor {
 public:
  // Patches of the network's W x H.
  int run(INNPredictor* predictor, const cv::Mat& image, const QZFaceLandmarkList* landmarks,
          std::vector<cv::Mat>& patches);
};

class FaceRGBDFeaturePreprocessor : public FaceFeaturePreprocessor {
 public:
  // 112 x 112 patches of blue, green, red and depth; -3 when a face's depth
  // cannot be normalised.
  int run(INNPredictor* predictor, const cv::Mat& colour, const cv::Mat& depth,
          const QZFaceLandmarkList* landmarks, std::vector<cv::Mat>& patches);
  // -1 no coordinates, -2 more than 20 unusable points, -3 not one 8-bit channel.
  static int _preprocess_depth_image(const cv::Mat& depth, const float* coordinates, int count,
                                     cv::Mat& out);
};

}  // namespace qzface
