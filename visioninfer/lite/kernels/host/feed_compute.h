#pragma once
// Feed and fetch connect a program with the predictor's input and output
// lists by sharing buffers; nothing is copied.

#include "visioninfer/lite/core/kernel.h"

namespace varsok::lite::kernels::host {

class FeedCompute : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  // Out shares the col-th tensor of the feed list; a col outside the list fails.
  void Run() override;
};

class FetchCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  // The col-th tensor of the fetch list, grown as needed, shares X; a negative
  // col fails.
  void Run() override;
};

}  // namespace varsok::lite::kernels::host
