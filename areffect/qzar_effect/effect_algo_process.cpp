#include "areffect/qzar_effect/effect_algo_process.h"

#include <cJSON.h>

#include <cstdlib>
#include <cstring>

#include "areffect/qzar_effect/algo/face/qzar_face.h"
#include "areffect/qzar_effect/algo/img_seg/qzar_img_seg.h"
#include "areffect/qzar_effect/effect_clock.h"
#include "areffect/qzar_effect/effect_platform.h"
#include "areffect/qzar_effect/effect_pre_process.h"
#include "areffect/qzar_effect/effect_time_collection.h"
#include "areffect/qzar_effect/file_helper.h"
#include "areffect/qzar_effect/ocu_func.h"

namespace qzar {
namespace {

struct JsonDeleter {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

struct ImageDeleter {
  void operator()(qzar_image_t* image) const { free_image(image); }
};
using Image = std::unique_ptr<qzar_image_t, ImageDeleter>;

// The list file parsed, or null when it cannot be read or is not JSON.
Json read_list(const std::string& path) {
  int64_t size = 0;
  std::unique_ptr<char[]> bytes;
  if (FileHelper::read_file_content(path, size, bytes) != 0) return nullptr;
  return Json(cJSON_ParseWithLength(bytes.get(), static_cast<size_t>(size)));
}

// The text under `key`; empty when missing or not text.
std::string text_of(const cJSON* list, const char* key) {
  const cJSON* item = list != nullptr ? cJSON_GetObjectItemCaseSensitive(list, key) : nullptr;
  return cJSON_IsString(item) && item->valuestring != nullptr ? item->valuestring : "";
}

// The list's folder including its last "/", or nothing without one.
bool folder_of(const std::string& list_path, std::string& folder) {
  const size_t slash = list_path.rfind('/');
  if (slash == std::string::npos) return false;
  folder = list_path.substr(0, slash + 1);
  return true;
}

Image to_bgr(const qzar_image_t* working, int32_t width, int32_t height) {
  PreDstConfig dst;
  dst.format = QZAR_IMAGE_FORMAT_BGR;
  dst.width = width;
  dst.height = height;
  return Image(EffectPreProcess::proces(working, dst));
}

}  // namespace

EffectAlgoProcess::EffectAlgoProcess(EffectTimeCollection* costs)
    : EffectAlgoProcess(costs, std::make_unique<OcuFunc>()) {}

EffectAlgoProcess::EffectAlgoProcess(EffectTimeCollection* costs,
                                     std::unique_ptr<OcuFunc> binding)
    : costs_(costs), binding_(std::move(binding)) {}

EffectAlgoProcess::~EffectAlgoProcess() { destroy(); }

int EffectAlgoProcess::varsok_status() {
  return binding_ != nullptr && binding_->func_check_opencl_env() == 1 ? 1 : -1;
}

int EffectAlgoProcess::set_model(int32_t algo, const std::string& list_path) {
  const bool intel = architecture_for_CPU() == 1;
  std::string folder;
  const bool has_folder = folder_of(list_path, folder);
  if (algo == QZAR_ALGO_SEGMENTATION) {
    // The engine is one per process: the old wrapper lets go of it first.
    qzar_img_seg_destroy(seg_);
    seg_ = nullptr;
    qzar_img_seg_create(&seg_);
    qzar_img_seg_set_ocu_func(seg_, binding_.get());
    const Json list = read_list(list_path);
    std::string model;
    if (list != nullptr && has_folder) {
      model = folder + text_of(list.get(), intel ? "model_path" : "model_path_arm");
    }
    const char* paths[] = {model.c_str()};
    return qzar_img_seg_init_model(seg_, paths, 1);
  }
  if (algo == QZAR_ALGO_FACE) {
    qzar_face_detect_destroy(face_);
    face_ = nullptr;
    qzar_face_create(&face_);
    qzar_face_set_ocu_func(face_, binding_.get());
    const Json list = read_list(list_path);
    if (list != nullptr && has_folder) {
      const std::string detect = text_of(list.get(), intel ? "detect" : "detect_arm");
      const std::string align = text_of(list.get(), intel ? "align" : "align_arm");
      qzar_face_add_model(face_, QZAR_FACE_MODEL_DETECT, (folder + detect).c_str());
      if (!align.empty()) qzar_face_add_model(face_, QZAR_FACE_MODEL_ALIGN, (folder + align).c_str());
      const struct {
        const char* key;
        qzar_face_model_type type;
      } optional[] = {{"eyes_position", QZAR_FACE_MODEL_EYES},
                      {"iris_position", QZAR_FACE_MODEL_IRIS},
                      {"mouth_position", QZAR_FACE_MODEL_MOUTH}};
      for (const auto& o : optional) {
        const std::string value = text_of(list.get(), o.key);
        if (!value.empty()) qzar_face_add_model(face_, o.type, (folder + value).c_str());
      }
    }
    return qzar_face_init_model(face_);
  }
  return 0;
}

int EffectAlgoProcess::destroy() {
  qzar_face_detect_destroy(face_);
  face_ = nullptr;
  qzar_img_seg_destroy(seg_);
  seg_ = nullptr;
  return 0;
}

std::vector<aglo_type_result_t> EffectAlgoProcess::process(const qzar_image_t* working,
                                                           int32_t bits) {
  std::vector<aglo_type_result_t> results;
  if (working == nullptr) return results;
  if ((bits & QZAR_ALGO_FACE) != 0) face_stage(working, results);
  if ((bits & QZAR_ALGO_SEGMENTATION) != 0) segmentation_stage(working, results);
  return results;
}

void EffectAlgoProcess::face_stage(const qzar_image_t* working,
                                   std::vector<aglo_type_result_t>& results) {
  const double t0 = get_timestamp();
  const int64_t w = working->width;
  const int64_t h = working->height;
  // At most 320 wide or 180 high, each side made even.
  int64_t dw = 0;
  int64_t dh = 0;
  if (w > h) {
    dw = 320;
    dh = h * 320 / w;
  } else if (h > 0) {
    dh = 180;
    dw = w * 180 / h;
  } else {
    return;  // no pixels: the height would divide by zero
  }
  dw += dw % 2;
  dh += dh % 2;
  Image small = to_bgr(working, static_cast<int32_t>(dw), static_cast<int32_t>(dh));
  if (costs_ != nullptr) costs_->setFaceScaleCost(get_timestamp() - t0);
  if (small == nullptr) return;

  qzar_face_info_st info{};
  double detect_cost = 0;
  double track_cost = 0;
  double total_cost = 0;
  const int rc = qzar_face_detect(face_, small->data, QZAR_IMAGE_FORMAT_BGR, small->width,
                                  small->height, small->stride, small->timestamp,
                                  QZAR_FACE_ROTATE_0, &info, &detect_cost, &track_cost,
                                  &total_cost);
  if (costs_ != nullptr) {
    costs_->setFaceDetectCost(detect_cost);
    costs_->setFaceTrackCost(track_cost);
    costs_->setFaceTotalCost(total_cost);
  }
  if (rc != 0) return;
  auto* frame = new faceAR::IFaceFrame();
  frame->status = 200;
  convert_face_info_to_face_algo_data(&info, frame,
                                      static_cast<float>(h) / static_cast<float>(dh));
  results.push_back({QZAR_ALGO_FACE, frame});
}

void EffectAlgoProcess::segmentation_stage(const qzar_image_t* working,
                                           std::vector<aglo_type_result_t>& results) {
  const double t0 = get_timestamp();
  Image small = to_bgr(working, kQzarMaskWidth, kQzarMaskHeight);
  if (costs_ != nullptr) costs_->setImgScaleCost(get_timestamp() - t0);
  if (small == nullptr) return;
  int32_t mask_width = 0;
  int32_t mask_height = 0;
  if (qzar_img_seg_get_output_shape(seg_, small->width, small->height, &mask_width,
                                    &mask_height) != 0) {
    return;
  }
  auto* record = static_cast<qzar_img_seg_ret*>(std::calloc(1, sizeof(qzar_img_seg_ret)));
  if (record == nullptr) return;
  record->mask = static_cast<unsigned char*>(
      std::calloc(static_cast<size_t>(mask_width) * static_cast<size_t>(mask_height), 1));
  record->width = mask_width;
  record->height = mask_height;
  double cost = 0;
  const int rc = record->mask != nullptr
                     ? qzar_img_seg_detect(seg_, small->data, QZAR_IMAGE_FORMAT_BGR,
                                           small->width, small->height, small->stride,
                                           QZAR_IMG_SEG_ROTATE_0, record, &cost)
                     : -1;
  if (costs_ != nullptr) costs_->setImgSegCost(cost);
  if (rc != 0) {
    std::free(record->mask);
    std::free(record);
    return;
  }
  results.push_back({QZAR_ALGO_SEGMENTATION, record});
}

int EffectAlgoProcess::destory_result(int32_t algo, void* result) {
  if (algo == QZAR_ALGO_SEGMENTATION && result != nullptr) {
    auto* record = static_cast<qzar_img_seg_ret*>(result);
    std::free(record->mask);
    std::free(record);
  } else if (algo == QZAR_ALGO_FACE) {
    delete static_cast<faceAR::IFaceFrame*>(result);
  }
  return 0;
}

}  // namespace qzar
