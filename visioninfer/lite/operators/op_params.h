#pragma once
// Parameter records of the program boundary and placement operators. Tensor
// members point into the scope's variables and own nothing.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/op_params.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::operators {

// Records whose shapes are cached on their one input `x` and one `output`.
template <typename Record>
struct CachedOnX : ParamBase {
  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_ = {static_cast<Record*>(this)->x};
    return &inputs_;
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override {
    outputs_ = {static_cast<Record*>(this)->output};
    return &outputs_;
  }

 private:
  std::vector<const TensorLite*> inputs_;
  std::vector<TensorLite*> outputs_;
};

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
struct ReshapeParam : CachedOnX<ReshapeParam> {
  const TensorLite* x{nullptr};
  std::vector<const TensorLite*> shape_tensor_list;
  const TensorLite* shape_tensor{nullptr};
  std::vector<int32_t> shape;
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  bool inplace{false};
  int32_t axis{1};

};

// Shapes are cached on X alone.
struct SqueezeParam : CachedOnX<SqueezeParam> {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  std::vector<int32_t> axes;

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

struct ExpandParam : ParamBase {
  const TensorLite* x{nullptr};
  const TensorLite* times_tensor{nullptr};
  std::vector<const TensorLite*> times_tensor_list;
  TensorLite* output{nullptr};
  std::vector<int32_t> expand_times;
};

struct ExpandAsParam : ParamBase {
  const TensorLite* x{nullptr};
  const TensorLite* target{nullptr};
  TensorLite* output{nullptr};
};

// Shapes are cached on the inputs.
struct ConcatParam : ParamBase {
  std::vector<TensorLite*> x;
  TensorLite* output{nullptr};
  int32_t axis{0};
  TensorLite* axis_tensor{nullptr};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_.assign(x.begin(), x.end());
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

struct SplitParam : ParamBase {
  TensorLite* x{nullptr};
  std::vector<TensorLite*> output;
  TensorLite* axis_tensor{nullptr};
  std::vector<TensorLite> sections_tensor_list;
  int32_t axis{-1};
  int32_t num{0};
  std::vector<int32_t> sections;

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_ = {x};
    return &inputs_;
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return &output; }

 private:
  std::vector<const TensorLite*> inputs_;
};

struct StackParam : ParamBase {
  std::vector<TensorLite*> x;
  TensorLite* y{nullptr};
  int32_t axis{0};
};

struct UnstackParam : ParamBase {
  const TensorLite* x{nullptr};
  std::vector<TensorLite*> output;
  int32_t axis{0};
  int32_t num{1};
};

struct ReduceParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  std::vector<int32_t> dim{0};
  bool keep_dim{false};
  bool reduce_all{false};
};

struct ArgmaxParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  int32_t axis{0};
  int32_t dtype{-1};
  bool keepdims{false};
};

struct GatherParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Index{nullptr};
  const TensorLite* Axis{nullptr};
  TensorLite* Out{nullptr};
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
