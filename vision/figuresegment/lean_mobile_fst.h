#pragma once
// The portrait segmentation engine: one network turns a camera frame into a
// 320 x 160 foreground mask, blended over the last frames. One engine per
// process; its state is module-wide.

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "vision/qzface.h"

namespace varsok::lite_api {
class VarsokPredictor;
class MobileConfig;
}  // namespace varsok::lite_api

extern "C" {
// 0; -1 no paths, no buffers, no key, no predictor or a failed warm-up; -2
// the model does not decipher.
QZFACE_API int segment_init(const char** model_paths, int model_count);
// 0; -2 without an engine.
QZFACE_API int segment_uninit();
// 0 with the engine's mask (valid until the next call); -1 bad arguments, a
// frame that cannot be read or a failed run; -2 without a working engine.
QZFACE_API int segment_process(const unsigned char* data, int width, int height, int format,
                               int rotation, unsigned char** mask, int* mask_width,
                               int* mask_height);
// 1 when the OpenCL backend is usable, else 0.
QZFACE_API int check_opencl_env();
}

namespace lean_mobile_fst {

constexpr int kWidth = 320;
constexpr int kHeight = 160;
constexpr int kPlane = kWidth * kHeight;

struct Input_ {
  const unsigned char* data = nullptr;
  int format = 0;  // 1 NV21, 2 NV12, 4 BGRA, 5 BGR
  int width = 0;
  int height = 0;
  int rotation = 0;  // quarter turns clockwise
};

struct Output_ {
  unsigned char* data = nullptr;
  int height = 0;
  int width = 0;
};

class VarsokLitePredictor {
 public:
  int init_from_file(int threads, const std::string& path);
  int init_from_buffer(int threads, const std::string& buffer);
  std::shared_ptr<varsok::lite_api::VarsokPredictor> get_predictor() const { return predictor_; }

 private:
  std::shared_ptr<varsok::lite_api::VarsokPredictor> predictor_;
};

class LeanMobileEngine {
 public:
  LeanMobileEngine();
  ~LeanMobileEngine();
  LeanMobileEngine(const LeanMobileEngine&) = delete;
  LeanMobileEngine& operator=(const LeanMobileEngine&) = delete;

  int init(const char** model_paths, int model_count);
  // The enciphered model in memory; no warm-up run.
  int init(const unsigned char* const* model_buffers, const int64_t* model_lengths);
  int uninit();
  int process(const Input_* input, Output_* output);
  // The engine holds no data, so the check needs no engine.
  static bool check_opencl_env();
  // Whether init left a predictor to run.
  bool ready() const;
};

int memory_malloc_init();
// The frame into the network input; -1 for a format or size it cannot read.
int preprocess_img(const Input_* input);
void fill_tensor_with_cvmat(const cv::Mat& image, int count, int columns, int rows,
                            const float* means, const float* scales);
void rotate_rawdata_degree(cv::Mat& image, int rotation);
// Blends the probability of this frame with the four before it, where it is
// undecided (strictly between 0.15 and 0.85).
void temporal_blend(float* p, const float* h1, const float* h2, const float* h3, const float* h4);

}  // namespace lean_mobile_fst
