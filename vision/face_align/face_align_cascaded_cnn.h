#pragma once
// The landmark cascade of the cascaded tracker: the region to look at comes
// from the caller's rectangle on a face's first frame and from the previous
// shape afterwards; the first network runs there, a second one (when
// loaded) on the region of the first result.

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/face_align/shape_vec.h"
#include "vision/face_align/varsok_lite_face_predictor.h"

enum ScreenOrient { kScreenOrient0 = 0, kScreenOrient1 = 1, kScreenOrient2 = 2, kScreenOrient3 = 3 };

using LandmarkShape = std::vector<cv::Point2f>;

struct LandMarkInfo;

// The crop of a rotated rectangle: H x W of the network input, side
// max(w, h) x factor; `trans` gets crop->image first, image->crop second.
void make_face_crop(const cv::Mat& image, const cv::RotatedRect& rect, float factor, int width,
                    int height, cv::Mat& crop, SimilarityTrans& trans);

// Runs the network on crops already cut and decodes points, per-point
// scores and the face confidence (-1 when the network gives none). A crop
// the network gives no outputs for gets no points and confidence -1.
void align(TarvoFace::FacePredictor* network, const cv::Mat& crop, LandmarkShape& shape,
           std::vector<float>& scores, float& confidence);
void align(TarvoFace::FacePredictor* network, const std::vector<cv::Mat>& crops,
           std::vector<LandmarkShape>& shapes, std::vector<std::vector<float>>& scores,
           std::vector<float>& confidences);

// Cuts the region, runs the network and maps the points back to the image.
void landmark_detect(TarvoFace::FacePredictor* network, const cv::Mat& image,
                     const cv::RotatedRect& rect, float factor, LandmarkShape& shape,
                     std::vector<float>& scores, float& confidence);
void landmark_detect(TarvoFace::FacePredictor* network, const cv::Mat& image,
                     const std::vector<cv::RotatedRect>& rects, float factor,
                     std::vector<LandmarkShape>& shapes, std::vector<std::vector<float>>& scores,
                     std::vector<float>& confidences);

class FaceAlignCascadedCNN {
 public:
  FaceAlignCascadedCNN(const char* path, int mode, const unsigned char* bytes, uint32_t count);
  FaceAlignCascadedCNN(const std::string& path, int mode, const unsigned char* bytes,
                       uint32_t count);
  FaceAlignCascadedCNN(const std::string& path1, const std::string& path2, int mode,
                       const unsigned char* bytes1, uint32_t count1, const unsigned char* bytes2,
                       uint32_t count2);
  // Networks handed in by their owner; null ones are left out.
  explicit FaceAlignCascadedCNN(std::unique_ptr<TarvoFace::FacePredictor> first,
                                std::unique_ptr<TarvoFace::FacePredictor> refine = nullptr);
  ~FaceAlignCascadedCNN();

  void init(const std::string& path, int mode, const unsigned char* bytes, uint32_t count);
  void init(const std::string& path, int mode, std::unique_ptr<TarvoFace::FacePredictor>& slot,
            const unsigned char* bytes, uint32_t count);

  // One face: shape, scores and confidence come in as the previous frame's
  // result (an empty shape on the first frame) and leave as the new one.
  void detect(const cv::Mat& image, const cv::RotatedRect& rect, LandmarkShape& shape,
              std::vector<float>& scores, float& confidence, float factor);
  // Many faces; with three-point shapes the rectangles are replaced by those
  // of the faces that remain.
  void detect(const cv::Mat& image, std::vector<cv::RotatedRect>& rects,
              std::vector<LandmarkShape>& shapes, std::vector<std::vector<float>>& scores,
              std::vector<float>& confidences, int orientation, float factor);
  // Runs the first network on an input the caller has prepared; the faces
  // give only how many results there are, the factor is not used.
  void detect(const float* input, const std::vector<LandMarkInfo>& faces,
              std::vector<LandmarkShape>& shapes, std::vector<std::vector<float>>& scores,
              std::vector<float>& confidences, float factor);
  int get_net_input_shape(int& channels, int& width, int& height);

 private:
  std::unique_ptr<TarvoFace::FacePredictor> predictor;
  std::unique_ptr<TarvoFace::FacePredictor> aux_predictor;
  std::unique_ptr<TarvoFace::FacePredictor> refine_predictor;
};
