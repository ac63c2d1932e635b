#pragma once
// The segmentation wrapper: the portrait segmentation engine of the face
// library, reached through the binding, and the per-frame mask step.

#include <cstdint>
#include <memory>

namespace qzar {
class OcuFunc;
}

namespace qzar_ocu_seg_engine {

struct Input_ {
  const unsigned char* pixels = nullptr;
  int32_t format = 0;  // the segmentation library's pixel format code
  int32_t width = 0;
  int32_t height = 0;
  int32_t rotation = 0;
};

struct Output_ {
  unsigned char* mask = nullptr;  // owned by the face library until its next call
  int32_t mask_height = 0;
  int32_t mask_width = 0;
};

class OcuSegmentEngine {
 public:
  explicit OcuSegmentEngine(qzar::OcuFunc* binding) : binding_(binding) {}
  // The library's status; -1 without a binding or entry.
  int init(const char** model_paths, int model_count);
  int process(const Input_& input, Output_& output);
  int uninit();

 private:
  qzar::OcuFunc* binding_;
};

}  // namespace qzar_ocu_seg_engine

namespace qzar {

enum qzar_img_seg_rotate_type : int32_t {
  QZAR_IMG_SEG_ROTATE_0 = 0,
  QZAR_IMG_SEG_ROTATE_90 = 1,
  QZAR_IMG_SEG_ROTATE_180 = 2,
  QZAR_IMG_SEG_ROTATE_270 = 3,
};

constexpr int32_t kQzarMaskWidth = 320;
constexpr int32_t kQzarMaskHeight = 160;

// A mask of one byte a pixel; `mask` holds 320 x 160 bytes from the C allocator.
struct qzar_img_seg_ret {
  unsigned char* mask = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

class ImgSegWrapper {
 public:
  ~ImgSegWrapper();
  // 0; -11 when an engine exists already; -12 when the library refuses the
  // model (an error line is printed; the engine stays).
  int init_model(const char** model_paths, int model_count);

  int32_t state = -1;  // 0 once initialised
  std::unique_ptr<qzar_ocu_seg_engine::OcuSegmentEngine> engine;
  OcuFunc* binding = nullptr;  // not owned
};

int qzar_img_seg_create(ImgSegWrapper** out);
void qzar_img_seg_set_ocu_func(ImgSegWrapper* wrapper, OcuFunc* binding);
// -10 for a null wrapper.
int qzar_img_seg_init_model(ImgSegWrapper* wrapper, const char** model_paths, int model_count);
// 320 x 160 whatever the input size; -10 for a null wrapper.
int qzar_img_seg_get_output_shape(ImgSegWrapper* wrapper, int32_t width, int32_t height,
                                  int32_t* mask_width, int32_t* mask_height);
// 0 with the mask in `result`; -10 no wrapper; -12 not initialised; -13 no
// pixels, a size that is not positive or a format without a segmentation
// code; -14 the library failed, or gave a mask the result cannot hold.
// Stride is not used; rotations other than 1 to 3 become 0.
int qzar_img_seg_detect(ImgSegWrapper* wrapper, const uint8_t* pixels, int32_t format,
                        int32_t width, int32_t height, int32_t stride,
                        qzar_img_seg_rotate_type rotation, qzar_img_seg_ret* result,
                        double* cost);
int qzar_img_seg_destroy(ImgSegWrapper* wrapper);

}  // namespace qzar
