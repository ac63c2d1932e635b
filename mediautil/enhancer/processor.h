#pragma once

// The sharpening processor behind the exported functions.

#include <opencv2/core.hpp>

#include "mediautil/enhancer/enhance.h"

namespace ocu {

// 2 x source minus its 3 x 3 blur (weights 1, centre 5, over 13) for amount
// 2: one convolution with reflect-101 borders, each channel alone.
void sharpen(const cv::Mat& source, float amount, cv::Mat& destination);

class Processor {
 public:
  virtual ~Processor() = default;
  int init(const char* config);
  int process_frame_ptr(EnhanceFrame* in, int count, int format, EnhanceFrame* out) const;
  int process_frame_ptr_BGR(const EnhanceFrame* in, EnhanceFrame* out) const;
  int process_frame_ptr_YUV(const EnhanceFrame* in, EnhanceFrame* out) const;
  int process_frame_ptr_YUV_255(const EnhanceFrame* in, EnhanceFrame* out) const;
  int close() { return 0; }
  float amount() const { return amount_; }

 private:
  float amount_ = 2.0f;
};

}  // namespace ocu
