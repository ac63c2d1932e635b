#include "vision/nn_predictor.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "vision/model_handler.h"
#include "visioninfer/lite/api/varsok_api.h"

namespace qzface {

int64_t Shape::count() const {
  if (dims.empty()) return 0;
  int64_t n = 1;
  for (int d : dims) n *= d;
  return n;
}

Tensor<float>::Tensor(const Tensor& other) : shape(other.shape) {
  const int64_t n = other.count();
  if (n > 0 && other.data != nullptr) {
    data = new (std::nothrow) float[n];
    if (data != nullptr) std::memcpy(data, other.data, n * sizeof(float));
  }
}

Tensor<float>& Tensor<float>::operator=(const Tensor& other) {
  if (this != &other) {
    Tensor copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Tensor<float>::Tensor(Tensor&& other) noexcept : shape(std::move(other.shape)), data(other.data) {
  other.data = nullptr;
}

Tensor<float>& Tensor<float>::operator=(Tensor&& other) noexcept {
  if (this != &other) {
    delete[] data;
    shape = std::move(other.shape);
    data = other.data;
    other.data = nullptr;
  }
  return *this;
}

Tensor<float>::~Tensor() { delete[] data; }

bool Tensor<float>::reshape(const Shape& new_shape) {
  if (&new_shape != &shape) shape = new_shape;
  delete[] data;
  data = nullptr;
  const int64_t n = shape.count();
  if (n <= 0) return true;
  data = new (std::nothrow) float[n];
  return data != nullptr;
}

INNVarsokLitePredictor::INNVarsokLitePredictor() = default;
INNVarsokLitePredictor::~INNVarsokLitePredictor() = default;

void INNVarsokLitePredictor::set_conf(const void* conf) {
  settings_ = *static_cast<const VarsokLiteSettings*>(conf);
}

int INNVarsokLitePredictor::init(int64_t len, const unsigned char* content) {
  const auto& s = settings_;
  if (s.m_len < 0 || s.p_len < 0 || s.extra_len < 0 || content == nullptr) return -1;
  const int64_t expected = static_cast<int64_t>(s.m_len) + s.p_len + s.extra_len;
  if (len != expected) return -1;
  varsok::lite_api::MobileConfig config;
  config.set_model_from_buffer(
      std::string(reinterpret_cast<const char*>(content) + s.p_len, s.m_len));
  if (s.thread_num > 0) {
    config.set_power_mode(static_cast<varsok::lite_api::PowerMode>(s.power_mode));
    config.set_threads(s.thread_num);
  }
  try {
    predictor_ = varsok::lite_api::CreateVarsokPredictor(config);
  } catch (...) {
    // The engine refuses a model by raising; the ability reports it as a failed init.
    predictor_.reset();
  }
  if (!predictor_) return -1;
  input_shape_ = Shape();
  input_shape_.add_dims(s.model_num, s.model_channel, s.model_height, s.model_width);
  return 0;
}

int INNVarsokLitePredictor::predict(const Tensor<float>& input,
                                    std::vector<Tensor<float>>& outputs) {
  outputs.clear();
  if (!predictor_) return -1;
  // An empty input runs as it is; only elements that are there are copied.
  const int64_t count = input.count();
  if (input.shape.dims.size() != 4 || count < 0 || (count > 0 && input.data == nullptr)) return -1;
  try {
    auto engine_input = predictor_->GetInput(0);
    engine_input->Resize(
        {input.shape.dims[0], input.shape.dims[1], input.shape.dims[2], input.shape.dims[3]});
    float* engine_data = engine_input->mutable_data<float>();
    if (count > 0) std::memcpy(engine_data, input.data, count * sizeof(float));
    predictor_->Run();
    for (int i = 0; i < settings_.output_tensor_num; ++i) {
      auto engine_output = predictor_->GetOutput(i);
      Shape shape;
      for (int64_t d : engine_output->shape()) shape.add_dims(d);
      Tensor<float> tensor;
      if (!tensor.reshape(shape)) return -1;
      if (tensor.data != nullptr)
        std::memcpy(tensor.data, engine_output->data<float>(), tensor.count() * sizeof(float));
      outputs.push_back(std::move(tensor));
    }
  } catch (...) {
    // A failing operator raises; the run fails as a whole.
    outputs.clear();
    return -1;
  }
  return 0;
}

int INNVarsokLitePredictor::reshape_input(const Shape& shape) {
  input_shape_ = shape;
  return 0;
}

int INNVarsokLitePredictor::uninit() {
  predictor_.reset();
  return 0;
}

int INNPredictorFactory::create_varsok_lite_predictor(
    const QZFaceInferenceVarsokLiteConf& conf, const std::map<std::string, std::string>& header,
    INNPredictor** out) {
  auto* adapter = new (std::nothrow) INNVarsokLitePredictor();
  if (adapter == nullptr) return -1;
  const char* const keys[] = {ModelHeaderInfo::m_len,         ModelHeaderInfo::p_len,
                              ModelHeaderInfo::extra_len,     ModelHeaderInfo::model_num,
                              ModelHeaderInfo::model_channel, ModelHeaderInfo::model_height,
                              ModelHeaderInfo::model_width,   ModelHeaderInfo::output_tensor_num};
  int values[8];
  for (int i = 0; i < 8; ++i) {
    auto it = header.find(keys[i]);
    if (it == header.end()) {
      delete adapter;
      return -2;
    }
    // Values that overflow an int read as -1 and are refused by init.
    const long long v = std::strtoll(it->second.c_str(), nullptr, 10);
    values[i] = v < INT32_MIN || v > INT32_MAX ? -1 : static_cast<int>(v);
  }
  VarsokLiteSettings settings{values[0], values[1], values[2], values[3],       values[4],
                              values[5], values[6], values[7], conf.power_mode, conf.thread_num};
  adapter->set_conf(&settings);
  *out = adapter;
  return 0;
}

}  // namespace qzface

extern "C" int qzface_inference_get_default_conf(QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  *conf = QZFaceInferenceConf{3, 0, 1, true, 1, 5, true, true, {1, 1}};
  return QZFACE_OK;
}

namespace qzface {

int create_predictor_from_container(const QZFaceInferenceConf& conf, int64_t len,
                                    const unsigned char* model,
                                    std::unique_ptr<INNPredictor>& predictor,
                                    std::map<std::string, std::string>* header_out) {
  predictor.reset();
  std::map<std::string, std::string> header;
  int64_t content_len = 0;
  unsigned char* content = nullptr;
  if (ModelHandler().parse(len, model, header, content_len, content) != 0) return -1;
  const std::unique_ptr<unsigned char[]> owned(content);
  if (header_out != nullptr) *header_out = header;
  if (conf.type != 3) return -4;
  INNPredictor* adapter = nullptr;
  if (INNPredictorFactory::create_varsok_lite_predictor(conf.varsok_lite, header, &adapter) != 0)
    return -4;
  std::unique_ptr<INNPredictor> made(adapter);
  if (made->init(content_len, content) != 0) return -4;
  predictor = std::move(made);
  return 0;
}

}  // namespace qzface
