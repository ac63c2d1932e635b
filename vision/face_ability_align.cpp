#include "vision/face_ability_align.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <opencv2/imgproc.hpp>

#include "vision/face_ability_entry.h"
#include "vision/face_util.h"

namespace qzface {

namespace {

void input_dims(INNPredictor* predictor, int& c, int& h, int& w) {
  const auto dims = predictor->get_input_shape().dims;
  c = dims.size() > 1 ? dims[1] : 0;
  h = dims.size() > 2 ? dims[2] : 0;
  w = dims.size() > 3 ? dims[3] : 0;
}

}  // namespace

std::string align_key(int type) {
  return std::string(FaceAbilityAlign::name) + std::to_string(type);
}

int FaceAlignPreprocessor::init(int type) {
  align_type = type;
  return 0;
}

int FaceAlignPreprocessor::run(INNPredictor* predictor, const cv::Mat* frame,
                               const QZFaceBBoxList* boxes,
                               std::vector<SimilarityTrans>& transforms,
                               std::vector<cv::Mat>& crops) {
  if (frame == nullptr || boxes == nullptr || boxes->num < 1 || boxes->bboxes == nullptr) return -1;
  int c = 0, h = 0, w = 0;
  input_dims(predictor, c, h, w);
  cv::Mat working = *frame;
  float f = 1;
  if (align_type == 3) {
    f = std::max(1.0f, static_cast<float>(std::max(frame->rows, frame->cols)) * 0.003125f);
    if (f > 1) {
      cv::resize(*frame, working,
                 cv::Size(static_cast<int>(frame->cols * (1 / f)),
                          static_cast<int>(frame->rows * (1 / f))),
                 0, 0, cv::INTER_LINEAR);
    }
  }
  for (int i = 0; i < boxes->num; ++i) {
    const QZFaceBBox& box = boxes->bboxes[i];
    const float cx = box.center_x / f, cy = box.center_y / f;
    const float s = std::max(box.width / f, box.height / f) * crop_scale / static_cast<float>(w);
    const float a = static_cast<float>(box.angle * -0.017453292519943295);
    const float sn = std::sin(a), cs = std::cos(a);
    const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
    cv::Mat_<float> m(2, 3);
    m(0, 0) = s * cs;
    m(0, 1) = s * sn;
    m(1, 0) = -s * sn;
    m(1, 1) = s * cs;
    m(0, 2) = cx - (m(0, 0) * hw + m(0, 1) * hh);
    m(1, 2) = cy - (m(1, 0) * hw + m(1, 1) * hh);
    SimilarityTrans trans;
    trans.set_trans_matrix(m);
    cv::Mat crop(h, w, frame->type(), cv::Scalar::all(0));
    if (!no_pixels(h, w))
      cv::warpAffine(working, crop, trans.inverse, cv::Size(w, h), cv::INTER_LINEAR,
                     cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (f != 1) trans.set_trans_matrix(cv::Mat_<float>(m * f));
    transforms.push_back(trans);
    cv::Mat normalised;
    FaceUtil::normalize_img(crop, normalised, cv::Scalar(0.5, 0.5, 0.5, 0), 0.00390625f, 0, true);
    crops.push_back(normalised);
  }
  return 0;
}

int FaceAlignProcessor::run(INNPredictor* predictor, const std::vector<cv::Mat>& crops,
                            const std::vector<SimilarityTrans>& transforms,
                            std::vector<Tensor<float>>& outputs) {
  if (crops.empty()) return -1;
  int c = 0, h = 0, w = 0;
  input_dims(predictor, c, h, w);
  const int n = static_cast<int>(crops.size());
  Shape shape;
  shape.add_dims(n, c, h, w);
  Tensor<float> input;
  if (!input.reshape(shape)) return -2;
  // A network input of no values takes crops of no values: the batch runs
  // empty.
  const size_t per_crop = c > 0 && h > 0 && w > 0 ? static_cast<size_t>(c) * h * w : 0;
  for (int i = 0; i < n; ++i) {
    // Crop i is written from the start of its slot; one of more values than
    // the slot holds would run past the batch. Planes a network of more
    // channels than the crop has stay 0.
    const size_t values = crops[i].total() * static_cast<size_t>(crops[i].channels());
    if (values > per_crop) return -2;
    if (per_crop == 0) continue;
    float* slot = input.data + i * per_crop;
    FaceUtil::feed_net_data(crops[i], slot);
    std::fill(slot + values, slot + per_crop, 0.0f);
  }
  if (predictor->predict(input, outputs) != 0 || outputs.empty()) return -2;
  const Tensor<float>& points = outputs[0];
  const auto& dims = points.shape.dims;
  const int64_t v = dims.size() >= 2 ? dims[1] : 0;
  // An answer without faces is left for the postprocessor to refuse.
  if (dims.empty() || dims[0] <= 0 || v < 2) return 0;
  // Every crop reads its own V values; fewer cannot be mapped back.
  if (points.data == nullptr || points.count() < n * v) return -2;
  for (int i = 0; i < n; ++i) {
    float* row = points.data + i * v;
    ShapeVec shape_points;
    shape_points.from_float_vec(std::vector<float>(row, row + (v / 2) * 2));
    ShapeVec mapped;
    transforms[i].trans_shape(shape_points, mapped, 0);
    for (int k = 0; k < v / 2; ++k) {
      row[2 * k] = mapped.X(k);
      row[2 * k + 1] = mapped.Y(k);
    }
  }
  return 0;
}

int FaceAlignPostprocessor::uninit() {
  for (int i = 0; i < num; ++i) std::free(landmarks[i].data);
  std::free(landmarks);
  landmarks = nullptr;
  num = 0;
  return 0;
}

int FaceAlignPostprocessor::run(const std::vector<Tensor<float>>& outputs,
                                QZFaceLandmarkList** out) {
  if (outputs.empty()) return -1;
  const Tensor<float>& points = outputs[0];
  const auto& dims = points.shape.dims;
  if (dims.empty() || dims[0] <= 0) return -2;
  const int n = dims[0];
  const int v = dims.size() >= 2 ? dims[1] : 0;
  const int64_t e = points.count();
  // Each record reads V values of its own.
  if (e < static_cast<int64_t>(n) * v || (v > 0 && points.data == nullptr)) return -2;
  // Arrays of another length would be written past their end.
  if (n != num || (n > 0 && landmarks[0].size != v)) {
    uninit();
    landmarks = static_cast<QZFaceLandmark*>(std::calloc(n, sizeof(QZFaceLandmark)));
    if (landmarks == nullptr) return -2;
    num = n;
    for (int i = 0; i < n; ++i) {
      landmarks[i].data = v > 0 ? static_cast<float*>(std::malloc(sizeof(float) * v)) : nullptr;
      if (v > 0 && landmarks[i].data == nullptr) {
        uninit();
        return -2;
      }
    }
  }
  const bool scored = outputs.size() == 2;
  for (int i = 0; i < n; ++i) {
    QZFaceLandmark& record = landmarks[i];
    record.index = i;
    record.size = v;
    record.score = -1;
    record.data2 = nullptr;
    record.size2 = 0;
    if (v > 0) std::memcpy(record.data, points.data + (i * e) / n, sizeof(float) * v);
    if (scored && outputs[1].data != nullptr && 2 * i + 1 < outputs[1].count())
      record.score = outputs[1].data[2 * i + 1];
  }
  *out = this;
  return 0;
}

int FaceAbilityAlign::init(const void* conf, int64_t model_len, const unsigned char* model) {
  stored_ = *static_cast<const FaceAlignStoredConf*>(conf);
  const int made =
      create_predictor_from_container(stored_.conf.inference_conf, model_len, model, predictor_);
  if (made != 0) return made;
  preprocessor_.init(stored_.align_type);
  return 0;
}

int FaceAbilityAlign::run(const void* input, void** result) {
  if (!predictor_) return -12;
  const auto& in = *static_cast<const FaceAlignInput*>(input);
  const cv::Mat frame(in.image->height, in.image->width, CV_8UC3, in.image->data,
                      static_cast<size_t>(in.image->width) * 3);
  std::vector<SimilarityTrans> transforms;
  std::vector<cv::Mat> crops;
  std::vector<Tensor<float>> outputs;
  // The warp's refusals and an allocation the memory refuses fail their stage.
  try {
    if (preprocessor_.run(predictor_.get(), &frame, in.boxes, transforms, crops) != 0) return -8;
  } catch (const cv::Exception&) {
    return -8;
  } catch (const std::bad_alloc&) {
    return -8;
  }
  try {
    if (processor_.run(predictor_.get(), crops, transforms, outputs) != 0) return -9;
  } catch (const cv::Exception&) {
    return -9;
  } catch (const std::bad_alloc&) {
    return -9;
  }
  QZFaceLandmarkList* list = nullptr;
  if (postprocessor_.run(outputs, &list) != 0) return -10;
  *result = list;
  return 0;
}

int FaceAbilityAlign::uninit() {
  predictor_.reset();
  return 0;
}

}  // namespace qzface

extern "C" int qzface_align_get_default_conf(QZFaceAlignType type, QZFaceAlignConf* conf) {
  if (conf == nullptr) return QZFACE_ERR_ARGUMENT;
  if (static_cast<uint32_t>(type) > 3) return QZFACE_ERR_TYPE;
  conf->landmark_score_thresh = 0.9f;
  return qzface_inference_get_default_conf(&conf->inference_conf);
}

extern "C" int qzface_load_align(QZFaceHandle instance, QZFaceAlignType type, long model_len,
                                 const char* model, const QZFaceAlignConf* conf) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (model_len <= 0 || model == nullptr) return QZFACE_ERR_EMPTY_MODEL;
  qzface::FaceAlignStoredConf stored{type, {}};
  if (conf != nullptr) {
    stored.conf = *conf;
  } else if (qzface_align_get_default_conf(type, &stored.conf) != 0) {
    // No defaults exist for other types.
    return QZFACE_ERR_TYPE;
  }
  return qzface::load_base_ability<qzface::FaceAbilityAlign>(
      qzface::instance_of(instance), qzface::align_key(type), &stored, model_len,
      reinterpret_cast<const unsigned char*>(model));
}

extern "C" int qzface_unload_align(QZFaceHandle instance, QZFaceAlignType type) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  qzface::instance_of(instance)->destroy_base_ability(qzface::align_key(type));
  return QZFACE_OK;
}

extern "C" int qzface_align(QZFaceHandle instance, QZFaceAlignType type,
                            const QZFaceImageInstance* image, const QZFaceBBoxList* boxes,
                            QZFaceLandmarkList** out) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (image == nullptr) return QZFACE_ERR_IMAGE;
  if (boxes == nullptr || image->img_type != QZFACE_IMAGE_TYPE_BGR || out == nullptr ||
      boxes->num <= 0 || boxes->bboxes == nullptr)
    return QZFACE_ERR_ARGUMENT;
  // A record claiming pixels it does not have cannot be wrapped as a frame.
  if (!qzface::wrappable_image(*image)) return QZFACE_ERR_IMAGE;
  const qzface::FaceAlignInput input{image, boxes};
  return qzface::run_base_ability(qzface::instance_of(instance), qzface::align_key(type), &input,
                                  reinterpret_cast<void**>(out));
}
