#pragma once
// What the eye and mouth state tests share: an instance with the model key
// set, BGR image records, and a predictor that records its input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "vision/face_instance.h"
#include "vision/nn_predictor.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace qzface::testing {

struct InstanceDeleter {
  void operator()(FaceInstanceHandle* h) const { qzface_destroy_instance(h); }
};
struct ImageDeleter {
  void operator()(QZFaceImageInstance* i) const { qzface_destroy_img_instance(i); }
};
using ImagePtr = std::unique_ptr<QZFaceImageInstance, ImageDeleter>;

inline ImagePtr bgr_record(const cv::Mat& pixels) {
  QZFaceImageInstance* image = nullptr;
  EXPECT_EQ(qzface_create_img_instance(pixels.rows, pixels.cols, QZFACE_IMAGE_TYPE_BGR, pixels.data,
                                       &image),
            0);
  return ImagePtr(image);
}

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY", "3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455565758595a5b",
             1);
    QZFaceHandle raw = nullptr;
    ASSERT_EQ(qzface_create_instance(&raw), 0);
    instance.reset(raw);
  }
  std::unique_ptr<FaceInstanceHandle, InstanceDeleter> instance;
};

// A network whose row for each crop is the table row of the crop's
// brightest value: with `score_first` the first value, else the second, is
// that value's place y x w + x within its plane.
inline std::string place_network(int h, int w, bool score_first) {
  std::vector<float> table;
  const int plane = h * w;
  for (int k = 0; k < 3 * plane; ++k) {
    const float place = static_cast<float>(k % plane);
    table.insert(table.end(), {score_first ? place : -1.0f, score_first ? -1.0f : place});
  }
  ContainerSpec spec;
  spec.model_height = h;
  spec.model_width = w;
  return write_face_container(write_lookup_model(table, 2, {}), spec);
}

inline std::string constant_network(const std::vector<int64_t>& dims,
                                    const std::vector<float>& values) {
  return write_face_container(write_engine_model({{dims, values}}));
}

struct RecordingPredictor : INNPredictor {
  RecordingPredictor(int h, int w, int c = 3) : h(h), w(w), c(c) {}
  void set_conf(const void*) override {}
  int init(int64_t, const unsigned char*) override { return 0; }
  int predict(const Tensor<float>& input, std::vector<Tensor<float>>&) override {
    seen = input;
    ++calls;
    return answer;
  }
  Shape get_input_shape() override {
    Shape s;
    s.add_dims(1, c, h, w);
    if (further) s.dims.push_back(1);
    return s;
  }
  int reshape_input(const Shape&) override { return 0; }
  int uninit() override { return 0; }
  int h, w, c;
  int calls = 0;
  Tensor<float> seen;
  int answer = -1;       // what predict reports
  bool further = false;  // an input shape of a fifth extent
};

inline std::vector<Tensor<float>> rows_output(int rows) {
  std::vector<Tensor<float>> outputs(1);
  Shape shape;
  shape.add_dims(rows, 2);
  outputs[0].reshape(shape);
  for (int i = 0; i < 2 * rows; ++i) outputs[0].data[i] = static_cast<float>(i);
  return outputs;
}

// An output tensor of the given shape and values.
inline Tensor<float> tensor_of(const std::vector<int>& dims, const std::vector<float>& values) {
  Tensor<float> t;
  Shape shape;
  for (int d : dims) shape.dims.push_back(d);
  t.reshape(shape);
  for (size_t i = 0; i < values.size() && static_cast<int64_t>(i) < t.count(); ++i)
    t.data[i] = values[i];
  return t;
}

}  // namespace qzface::testing
