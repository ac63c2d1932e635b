#pragma once
// A network of a fixed 20 x 20 input whose answer for each crop the test
// scripts; it keeps the crops it was given.

#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/face_align/varsok_lite_face_predictor.h"

using Outputs = std::vector<std::vector<float>>;

class ScriptedNetwork : public TarvoFace::FacePredictor {
 public:
  explicit ScriptedNetwork(std::function<Outputs(size_t)> answer, int status = 0)
      : answer_(std::move(answer)), status_(status) {}
  int init(const std::string&, int, const std::string&, const unsigned char*, uint32_t) override {
    return 0;
  }
  int predict(const std::vector<cv::Mat>& images,
              std::vector<std::vector<std::vector<float>>>& outputs) override {
    crops = images;
    if (status_ != 0) return status_;
    outputs.clear();
    for (size_t i = 0; i < images.size(); ++i) outputs.push_back(answer_(i));
    return 0;
  }
  // Answers each entry the caller made room for.
  int predict(const float* input, std::vector<std::vector<std::vector<float>>>& outputs) override {
    raw_input = input;
    for (size_t i = 0; i < outputs.size(); ++i) outputs[i] = answer_(i);
    return 0;
  }
  int get_input_shape(int& c, int& w, int& h) override {
    c = 3, w = 20, h = 20;
    return 0;
  }
  std::vector<cv::Mat> crops;
  const float* raw_input = nullptr;

 private:
  std::function<Outputs(size_t)> answer_;
  int status_;
};

