#pragma once
// The inference adapter of model-backed abilities: float tensors of the face
// SDK in, the engine's light predictor underneath, float tensors out.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vision/qzface.h"

namespace varsok::lite_api {
class VarsokPredictor;
}

namespace qzface {

struct Shape {
  std::vector<int> dims;
  template <typename... D>
  void add_dims(D... d) {
    (dims.push_back(static_cast<int>(d)), ...);
  }
  int64_t count() const;
};

template <typename T>
class Tensor;

template <>
class Tensor<float> {
 public:
  Tensor() = default;
  // Copies the values; the data stays null when they cannot be allocated.
  Tensor(const Tensor& other);
  Tensor& operator=(const Tensor& other);
  Tensor(Tensor&& other) noexcept;
  Tensor& operator=(Tensor&& other) noexcept;
  ~Tensor();

  // A new uninitialised array of the shape's count (null for no dimensions
  // or a count of 0). False when the array cannot be allocated.
  bool reshape(const Shape& shape);
  int64_t count() const { return shape.count(); }

  Shape shape;
  float* data = nullptr;
};

// Rows and columns of a network input shape (N, C, H, W); 0 when it is shorter.
inline void input_height_width(const Shape& shape, int& height, int& width) {
  height = shape.dims.size() > 2 ? shape.dims[2] : 0;
  width = shape.dims.size() > 3 ? shape.dims[3] : 0;
}

// Whether a network input of these rows and columns takes crops of no
// pixels: those are made empty, as a warp into such a destination would
// give it its source's size instead.
inline bool no_pixels(int height, int width) { return height == 0 || width == 0; }

class INNPredictor {
 public:
  virtual void set_conf(const void* conf) = 0;
  virtual int init(int64_t len, const unsigned char* content) = 0;
  virtual int predict(const Tensor<float>& input, std::vector<Tensor<float>>& outputs) = 0;
  virtual Shape get_input_shape() = 0;
  virtual int reshape_input(const Shape& shape) = 0;
  virtual int uninit() = 0;
  virtual ~INNPredictor() = default;
};

// The adapter's settings, in header order, then the engine part.
struct VarsokLiteSettings {
  int m_len = 0;
  int p_len = 0;
  int extra_len = 0;
  int model_num = 0;
  int model_channel = 0;
  int model_height = 0;
  int model_width = 0;
  int output_tensor_num = 0;
  int power_mode = 0;
  int thread_num = 0;
};

class INNVarsokLitePredictor : public INNPredictor {
 public:
  INNVarsokLitePredictor();
  ~INNVarsokLitePredictor() override;
  void set_conf(const void* conf) override;
  // 0, or -1 when the content length is not m_len + p_len + extra_len (each
  // non-negative) or the engine refuses the model.
  int init(int64_t len, const unsigned char* content) override;
  // 0, or -1 without a predictor, for an input that is not four-dimensional
  // with data, or when the engine fails the run.
  int predict(const Tensor<float>& input, std::vector<Tensor<float>>& outputs) override;
  Shape get_input_shape() override { return input_shape_; }
  int reshape_input(const Shape& shape) override;
  int uninit() override;

  const VarsokLiteSettings& settings() const { return settings_; }

 private:
  std::shared_ptr<varsok::lite_api::VarsokPredictor> predictor_;
  Shape input_shape_;
  VarsokLiteSettings settings_;
};

class INNPredictorFactory {
 public:
  // 0 and a new adapter owned by the caller; -1 when it cannot be allocated;
  // -2 when a header key is missing (out is not written then).
  static int create_varsok_lite_predictor(const QZFaceInferenceVarsokLiteConf& conf,
                                          const std::map<std::string, std::string>& header,
                                          INNPredictor** out);
};

}  // namespace qzface

namespace qzface {

// The model-backed abilities' start: parse the container, make the adapter
// of the configured kind and initialise it with the deciphered content.
// 0 and the adapter; -1 when the container cannot be parsed; -4 when the
// kind is not the engine's or the adapter cannot be made or initialised.
// `header`, when given, receives the container's header items.
int create_predictor_from_container(const QZFaceInferenceConf& conf, int64_t len,
                                    const unsigned char* model,
                                    std::unique_ptr<INNPredictor>& predictor,
                                    std::map<std::string, std::string>* header = nullptr);

}  // namespace qzface
