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

// "reshape", "reshape2", "flatten", "flatten2". Shapes are cached on X alone.
struct ReshapeParam : ParamBase {
  const TensorLite* x{nullptr};
  std::vector<const TensorLite*> shape_tensor_list;
  const TensorLite* shape_tensor{nullptr};
  std::vector<int32_t> shape;
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  bool inplace{false};
  int32_t axis{1};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_ = {x};
    return &inputs_;
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override {
    outputs_ = {output};
    return &outputs_;
  }

 private:
  std::vector<const TensorLite*> inputs_;
  std::vector<TensorLite*> outputs_;
};

// Shapes are cached on X alone.
struct SqueezeParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  std::vector<int32_t> axes;

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_ = {x};
    return &inputs_;
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override {
    outputs_ = {output};
    return &outputs_;
  }

 private:
  std::vector<const TensorLite*> inputs_;
  std::vector<TensorLite*> outputs_;
};

struct UnsqueezeParam : SqueezeParam {
  const TensorLite* axes_tensor{nullptr};
  std::vector<const TensorLite*> axes_tensor_list;
};

struct FillConstantParam : ParamBase {
  int32_t dtype{5};
  std::vector<int64_t> shape;
  TensorLite* shape_tensor{nullptr};
  TensorLite* value_tensor{nullptr};
  std::vector<TensorLite*> shape_tensor_list;
  float value{0.0f};
  bool force_cpu{false};
  void* aux{nullptr};
  TensorLite* output{nullptr};
};

struct FillConstantBatchSizeLikeParam : ParamBase {
  TensorLite* input{nullptr};
  TensorLite* output{nullptr};
  std::vector<int32_t> shape;
  int32_t input_dim_idx{0};
  int32_t output_dim_idx{0};
  int32_t dtype{5};
  float value{0.0f};
  bool force_cpu{false};
};

struct RangeParam : ParamBase {
  const TensorLite* start{nullptr};
  const TensorLite* end{nullptr};
  const TensorLite* step{nullptr};
  TensorLite* output{nullptr};
};

struct CastParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  int32_t out_dtype{2};
  int32_t in_dtype{2};
};

struct ShapeParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

struct IsEmptyParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

struct LoDArrayLengthParam : ParamBase {
  const std::vector<TensorLite>* x{nullptr};
  TensorLite* out{nullptr};
};

}  // namespace varsok::lite::operators
