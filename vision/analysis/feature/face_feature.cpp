#include "vision/analysis/feature/face_feature.h"

#include <cmath>
#include <cstring>
#include <new>

#include "vision/analysis/analysis_ability.h"
#include "vision/str_helper.h"

namespace qzface {
namespace {

const char* feature_name(QZFaceFeatureType type) {
  switch (type) {
    case 0:
      return FaceAbilityFeatureLivePhoto::name;
    case 1:
      return FaceAbilityFeatureIdPhoto::name;
    case 2:
      return FaceAbilityFeatureNIR::name;
    case 3:
      return FaceAbilityFeatureRGBD::name;
    default:
      return nullptr;
  }
}

}  // namespace

const char* const FaceAbilityFeatureLivePhoto::name = "face_ability_feature_live_photo";
const char* const FaceAbilityFeatureIdPhoto::name = "face_ability_feature_id_photo";
const char* const FaceAbilityFeatureNIR::name = "face_ability_feature_nir";
const char* const FaceAbilityFeatureRGBD::name = "face_ability_feature_rgbd";

void scramble_feature_bytes(const unsigned char* in, unsigned char* out, size_t n) {
  for (size_t k = 0; k < n; ++k)
    out[k] = static_cast<unsigned char>(in[k] ^ (k % 256) ^ kFeatureScrambleKey);
}

ScoreMap read_score_map(const std::map<std::string, std::string>& header) {
  ScoreMap map;
  const auto found = header.find("score_map");
  if (found == header.end()) return map;
  std::vector<std::string> items;
  StrHelper::split(',', found->second, false, items);
  std::vector<float> values;
  for (const auto& item : items) {
    float v = 0;
    StrHelper::convert(item, v);
    values.push_back(v);
  }
  if (values.empty()) return map;
  const float count = values[0];
  // A count beyond the values it announces has no map behind it.
  if (!(count >= 0) || count > static_cast<float>(values.size() - 1)) return map;
  const auto n = static_cast<size_t>(count);
  map.scores.assign(values.begin() + 1, values.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  map.points.assign(values.begin() + 1 + static_cast<std::ptrdiff_t>(n), values.end());
  return map;
}

void FaceFeatureProcessor::_calculate_standard_deviation(const cv::Mat& patch,
                                                         const std::vector<float>& means,
                                                         std::vector<float>& scales) {
  const int channels = patch.channels();
  const int pixels = patch.rows * patch.cols;
  std::vector<float> sums(channels, 0.0f);
  for (int y = 0; y < patch.rows; ++y) {
    const float* row = patch.ptr<float>(y);
    for (int x = 0; x < patch.cols; ++x)
      for (int c = 0; c < channels; ++c) {
        const float d = row[x * channels + c] - means[c];
        sums[c] += d * d;
      }
  }
  scales.assign(channels, 0.0f);
  for (int c = 0; c < channels; ++c) {
    const float v = pixels > 1 ? sums[c] * (1.0f / static_cast<float>(pixels - 1)) : 0.0f;
    const float s = v > 0 ? std::sqrt(v) : 0.0f;
    scales[c] = static_cast<float>(1.0 / (s + 0.000001));
  }
}

int FaceFeatureProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& patches,
                              std::vector<Tensor<float>>& outputs) {
  outputs.clear();
  if (predictor == nullptr || patches.empty()) return -1;
  const Shape net = predictor->get_input_shape();
  // Channels, rows and columns are its second to fourth extents.
  if (net.dims.size() < 4) return -1;
  const int c = net.dims[1], h = net.dims[2], w = net.dims[3];
  Shape shape;
  shape.add_dims(patches.size(), c, h, w);
  Tensor<float> input;
  if (!input.reshape(shape)) return -1;
  const size_t plane = static_cast<size_t>(h) * w;
  for (size_t p = 0; p < patches.size(); ++p) {
    // The tensor is filled from the patch: both must have one geometry.
    if (patches[p].rows != h || patches[p].cols != w || patches[p].channels() != c) return -1;
    cv::Mat values;
    patches[p].convertTo(values, CV_32F);
    std::vector<float> means(c, 0.0f);
    for (int y = 0; y < h; ++y) {
      const float* row = values.ptr<float>(y);
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < c; ++ch) means[ch] += row[x * c + ch];
    }
    for (auto& m : means) m *= 1.0f / static_cast<float>(plane);
    std::vector<float> scales;
    _calculate_standard_deviation(values, means, scales);
    float* base = input.data + p * c * plane;
    for (int y = 0; y < h; ++y) {
      const float* row = values.ptr<float>(y);
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < c; ++ch)
          base[ch * plane + y * w + x] = (row[x * c + ch] - means[ch]) * scales[ch];
    }
  }
  // A failed prediction leaves no outputs, which the post-processor reports.
  predictor->predict(input, outputs);
  return 0;
}

int FaceFeaturePostprocessor::run(const std::vector<Tensor<float>>& outputs,
                                  QZFaceFeatureList** list) {
  if (outputs.empty() || outputs[0].shape.dims.empty()) return -1;
  const Tensor<float>& out = outputs[0];
  const int n = out.shape.dims[0];
  if (n <= 0) return -1;
  const int64_t length = out.count() / n;
  if (length > INT32_MAX) return -1;
  if (n != num) {
    uninit();
    features = new (std::nothrow) QZFaceFeature[n]();
    if (features == nullptr) return -2;
    num = n;
    for (int i = 0; i < n; ++i) {
      features[i].data = new (std::nothrow) float[static_cast<size_t>(length)];
      // A list that could not be made whole is left empty, not half-freed.
      if (features[i].data == nullptr) {
        uninit();
        return -2;
      }
      features[i].size = static_cast<int32_t>(length);
    }
  }
  for (int i = 0; i < n; ++i) {
    QZFaceFeature& f = features[i];
    // Reused arrays keep their length; a model whose length changed gets new ones.
    if (f.size != length) {
      delete[] f.data;
      f.data = new (std::nothrow) float[static_cast<size_t>(length)];
      if (f.data == nullptr) {
        uninit();
        return -2;
      }
    }
    f.size = static_cast<int32_t>(length);
    if (out.data != nullptr && length != 0)
      scramble_feature_bytes(reinterpret_cast<const unsigned char*>(out.data + i * length),
                             reinterpret_cast<unsigned char*>(f.data),
                             static_cast<size_t>(length) * sizeof(float));
  }
  *list = this;
  return 0;
}

int FaceFeaturePostprocessor::uninit() {
  for (int i = 0; i < num && features != nullptr; ++i) delete[] features[i].data;
  delete[] features;
  features = nullptr;
  num = 0;
  return 0;
}

FaceAbilityFeature::FaceAbilityFeature(int kind) : kind_(kind) {}

int FaceAbilityFeature::init(const void* conf, int64_t model_len, const unsigned char* model) {
  conf_ = *static_cast<const QZFaceInferenceConf*>(conf);
  std::map<std::string, std::string> header;
  const int made = create_predictor_from_container(conf_, model_len, model, predictor_, &header);
  score_map = read_score_map(header);
  return made;
}

int FaceAbilityFeature::run(const void* input, void** result) {
  if (!predictor_) return -12;
  const auto& in = *static_cast<const FeatureInput*>(input);
  const QZFaceImageInstance& image = *in.image;
  const cv::Mat colour(image.height, image.width, CV_8UC3, image.data,
                       static_cast<size_t>(image.width) * 3);
  std::vector<cv::Mat> patches;
  std::vector<Tensor<float>> outputs;
  try {
    int status = 0;
    if (kind_ == 1) {
      status = id_preprocessor_.run(predictor_.get(), colour, in.landmarks, patches);
    } else if (kind_ == 3) {
      const QZFaceImageInstance& d = *in.depth;
      const cv::Mat depth(d.height, d.width, CV_16UC1, d.data, static_cast<size_t>(d.width) * 2);
      status = rgbd_preprocessor_.run(predictor_.get(), colour, depth, in.landmarks, patches);
    } else {
      status = preprocessor_.run(predictor_.get(), colour, in.landmarks, patches);
    }
    if (status != 0) return -8;
    if (processor_.run(predictor_.get(), patches, outputs) != 0) return -9;
  } catch (const cv::Exception&) {
    return -8;
  } catch (const std::bad_alloc&) {
    return -8;
  }
  QZFaceFeatureList* list = nullptr;
  if (postprocessor_.run(outputs, &list) != 0) return -10;
  *result = list;
  return 0;
}

int FaceAbilityFeature::uninit() {
  predictor_.reset();
  return 0;
}

FaceAbilityFeature* find_feature_ability(QZFaceHandle instance, QZFaceFeatureType type) {
  const char* name = feature_name(type);
  IFaceBaseAbility* ability = nullptr;
  if (instance == nullptr || name == nullptr ||
      instance_of(instance)->get_base_ability(name, ability) != 0)
    return nullptr;
  return static_cast<FaceAbilityFeature*>(ability);
}

}  // namespace qzface

extern "C" int qzface_feature_get_default_conf(QZFaceFeatureType type, QZFaceInferenceConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  if (qzface::feature_name(type) == nullptr) return QZFACE_ERR_TYPE;
  return qzface_inference_get_default_conf(conf);
}

extern "C" int qzface_load_feature(QZFaceHandle instance, QZFaceFeatureType type, int64_t model_len,
                                   const unsigned char* model, const QZFaceInferenceConf* conf) {
  using namespace qzface;
  switch (type) {
    case 0:
      return load_analysis_ability<FaceAbilityFeatureLivePhoto>(
          instance, FaceAbilityFeatureLivePhoto::name, model_len, model, conf);
    case 1:
      return load_analysis_ability<FaceAbilityFeatureIdPhoto>(
          instance, FaceAbilityFeatureIdPhoto::name, model_len, model, conf);
    case 2:
      return load_analysis_ability<FaceAbilityFeatureNIR>(instance, FaceAbilityFeatureNIR::name,
                                                          model_len, model, conf);
    case 3:
      return load_analysis_ability<FaceAbilityFeatureRGBD>(instance, FaceAbilityFeatureRGBD::name,
                                                           model_len, model, conf);
    default:
      return QZFACE_ERR_TYPE;
  }
}

extern "C" int qzface_unload_feature(QZFaceHandle instance, QZFaceFeatureType type) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  const char* name = qzface::feature_name(type);
  if (name == nullptr) return QZFACE_ERR_TYPE;
  return qzface::unload_analysis_ability(instance, name);
}

extern "C" int qzface_feature(QZFaceHandle instance, const QZFaceImageInstance* image,
                              QZFaceFeatureType type, const QZFaceLandmarkList* landmarks,
                              QZFaceFeatureList** out) {
  if (type < 0 || type > 2) return QZFACE_ERR_TYPE;
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (landmarks == nullptr || image->img_type != QZFACE_IMAGE_TYPE_BGR || out == nullptr ||
      landmarks->num <= 0 || landmarks->landmarks == nullptr)
    return QZFACE_ERR_ARGUMENT;
  if (!qzface::wrappable_image(*image)) return QZFACE_ERR_IMAGE;
  const qzface::FeatureInput input{image, nullptr, landmarks};
  return qzface::run_base_ability(qzface::instance_of(instance), qzface::feature_name(type), &input,
                                  reinterpret_cast<void**>(out));
}

extern "C" int qzface_rgbd_feature(QZFaceHandle instance, const QZFaceImageInstance* image,
                                   const QZFaceImageInstance* depth, QZFaceFeatureType type,
                                   const QZFaceLandmarkList* landmarks, QZFaceFeatureList** out) {
  if (type != 3) return QZFACE_ERR_TYPE;
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr || depth == nullptr) return QZFACE_ERR_IMAGE;
  if (image->img_type != QZFACE_IMAGE_TYPE_BGR || landmarks == nullptr ||
      depth->img_type != QZFACE_IMAGE_TYPE_DEPTH || out == nullptr || landmarks->num <= 0 ||
      landmarks->landmarks == nullptr)
    return QZFACE_ERR_ARGUMENT;
  // The depth is read at the colour image's landmark positions, each
  // checked against the depth's own size, so another size reads no further.
  if (!qzface::wrappable_image(*image) || !qzface::wrappable_image(*depth)) return QZFACE_ERR_IMAGE;
  const qzface::FeatureInput input{image, depth, landmarks};
  return qzface::run_base_ability(qzface::instance_of(instance), qzface::feature_name(type), &input,
                                  reinterpret_cast<void**>(out));
}
