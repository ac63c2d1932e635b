#pragma once
// Parameter records of the program boundary and placement operators. Tensor
// members point into the scope's variables and own nothing.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/op_params.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::operators {

struct FeedParam : ParamBase {
  std::vector<TensorLite>* feed_list{nullptr};
  TensorLite* output{nullptr};
  int32_t col;
};

struct FetchParam : ParamBase {
  const TensorLite* input{nullptr};
  std::vector<TensorLite>* fetch_list{nullptr};
  int32_t col;
};

struct IoCopyParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* y{nullptr};
  int32_t process_type{0};
};

struct LayoutParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* y{nullptr};
  int32_t process_type{0};
};

}  // namespace varsok::lite::operators
