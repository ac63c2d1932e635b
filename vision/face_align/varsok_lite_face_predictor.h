#pragma once
// The cascaded tracker's network adapter: one face model container in the
// light engine, run once per batch of 8-bit three-channel crops.

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/nn_predictor.h"

namespace TarvoFace {

class FacePredictor {
 public:
  virtual ~FacePredictor() = default;
  virtual int init(const std::string& path, int mode, const std::string& type_name,
                   const unsigned char* bytes, uint32_t count) = 0;
  virtual int predict(const std::vector<cv::Mat>& images,
                      std::vector<std::vector<std::vector<float>>>& outputs) = 0;
  virtual int predict(const float* input, std::vector<std::vector<std::vector<float>>>& outputs) = 0;
  virtual int get_input_shape(int& channels, int& width, int& height) = 0;
};

class VarsokLiteFacePredictor : public FacePredictor {
 public:
  ~VarsokLiteFacePredictor() override;
  // 0; -1 the container cannot be read; -2 no predictor can be made; -3 the
  // predictor rejects the model. The path, mode and type name are unused.
  int init(const std::string& path, int mode, const std::string& type_name,
           const unsigned char* bytes, uint32_t count) override;
  // 0 and, per image, one float list per network output; -1 no images; -2
  // the run failed. Images of another size are resized to the input first.
  int predict(const std::vector<cv::Mat>& images,
              std::vector<std::vector<std::vector<float>>>& outputs) override;
  int predict(const float*, std::vector<std::vector<std::vector<float>>>&) override { return 0; }
  int get_input_shape(int& channels, int& width, int& height) override;

 private:
  void read_input_shape();

  QZFaceInferenceConf conf_{};
  std::unique_ptr<qzface::INNPredictor> predictor_;
  int input_width_ = 0;
  int input_height_ = 0;
  int input_channels_ = 0;
};

}  // namespace TarvoFace
