#include "areffect/qzar_effect/algo/img_seg/qzar_img_seg.h"

#include <cstdio>
#include <cstring>

#include "areffect/qzar_effect/effect_clock.h"
#include "areffect/qzar_effect/effect_platform.h"
#include "areffect/qzar_effect/ocu_func.h"

namespace qzar_ocu_seg_engine {

int OcuSegmentEngine::init(const char** model_paths, int model_count) {
  return binding_ != nullptr ? binding_->func_seg_init(model_paths, model_count) : -1;
}

int OcuSegmentEngine::process(const Input_& input, Output_& output) {
  if (binding_ == nullptr) return -1;
  return binding_->func_seg_process(input.pixels, input.width, input.height, input.format,
                                    input.rotation, &output.mask, &output.mask_width,
                                    &output.mask_height);
}

int OcuSegmentEngine::uninit() { return binding_ != nullptr ? binding_->func_seg_uninit() : -1; }

}  // namespace qzar_ocu_seg_engine

namespace qzar {
namespace {

// The segmentation library's code for an effect-library format; -1 for none.
int32_t segmentation_format(int32_t format) {
  switch (format) {
    case 0: return 2;  // NV12
    case 1: return 1;
    case 2: return 3;  // RGBA
    case 3: return 4;  // BGRA
    case 8: return 5;  // BGR
    default: return -1;
  }
}

}  // namespace

ImgSegWrapper::~ImgSegWrapper() {
  if (engine != nullptr) engine->uninit();
}

int ImgSegWrapper::init_model(const char** model_paths, int model_count) {
  if (engine != nullptr) return -11;
  engine = std::make_unique<qzar_ocu_seg_engine::OcuSegmentEngine>(binding);
  if (engine->init(model_paths, model_count) != 0) {
    QZAR_ERROR_LINE("Img Seg Model Init Fail");
    return -12;
  }
  state = 0;
  return 0;
}

int qzar_img_seg_create(ImgSegWrapper** out) {
  if (out == nullptr) return -10;
  *out = new ImgSegWrapper();
  return 0;
}

void qzar_img_seg_set_ocu_func(ImgSegWrapper* wrapper, OcuFunc* binding) {
  if (wrapper != nullptr) wrapper->binding = binding;
}

int qzar_img_seg_init_model(ImgSegWrapper* wrapper, const char** model_paths, int model_count) {
  if (wrapper == nullptr) return -10;
  return wrapper->init_model(model_paths, model_count);
}

int qzar_img_seg_get_output_shape(ImgSegWrapper* wrapper, int32_t /*width*/, int32_t /*height*/,
                                  int32_t* mask_width, int32_t* mask_height) {
  if (wrapper == nullptr) return -10;
  if (mask_width != nullptr) *mask_width = kQzarMaskWidth;
  if (mask_height != nullptr) *mask_height = kQzarMaskHeight;
  return 0;
}

int qzar_img_seg_detect(ImgSegWrapper* wrapper, const uint8_t* pixels, int32_t format,
                        int32_t width, int32_t height, int32_t /*stride*/,
                        qzar_img_seg_rotate_type rotation, qzar_img_seg_ret* result,
                        double* cost) {
  if (wrapper == nullptr) return -10;
  if (wrapper->state != 0 || wrapper->engine == nullptr) return -12;
  if (pixels == nullptr || width <= 0 || height <= 0 || result == nullptr ||
      result->mask == nullptr) {
    return -13;
  }
  const int32_t code = segmentation_format(format);
  if (code < 0) return -13;
  qzar_ocu_seg_engine::Input_ input;
  input.pixels = pixels;
  input.format = code;
  input.width = width;
  input.height = height;
  input.rotation = rotation >= 1 && rotation <= 3 ? rotation : 0;
  qzar_ocu_seg_engine::Output_ output;
  const double t0 = get_timestamp();
  const int rc = wrapper->engine->process(input, output);
  if (cost != nullptr) *cost = get_timestamp() - t0;
  if (rc != 0) {
    std::printf("背景分割算法返回失败%d \n", rc);
    return -14;
  }
  // The result holds 320 x 160 bytes; a mask it cannot hold whole would be
  // read past its end by whoever takes width x height from it.
  const int64_t bytes = static_cast<int64_t>(output.mask_width) * output.mask_height;
  if (output.mask == nullptr || output.mask_width <= 0 || output.mask_height <= 0 ||
      bytes > static_cast<int64_t>(kQzarMaskWidth) * kQzarMaskHeight) {
    return -14;
  }
  std::memcpy(result->mask, output.mask, static_cast<size_t>(bytes));
  result->width = output.mask_width;
  result->height = output.mask_height;
  return 0;
}

int qzar_img_seg_destroy(ImgSegWrapper* wrapper) {
  delete wrapper;
  return 0;
}

}  // namespace qzar
