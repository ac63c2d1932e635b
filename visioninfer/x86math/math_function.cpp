/*
 * Fills, permutes and reduces dense row-major tensors with plain loops; the context is not
 * consulted. SetConstant and Transpose write through Storage into the buffer the tensor already
 * has, while the other routines ask the tensor for writable storage of their element type.
 * RowwiseAdd and the reductions compare the input's extents with its buffer before they read, and
 * need an output already shaped to the result.
 */
#include "visioninfer/x86math/math_function.h"

#include <algorithm>

namespace varsok::lite::x86::math {
namespace {

// Gives typed access to the existing buffer without requesting an allocation, and fails when it is
// smaller than count elements. A count of zero or less passes with no size test; both callers
// return earlier for it.
template <typename T>
T* Storage(TensorLite* t, int64_t count) {
  Check(count <= 0 || t->memory_size() >= static_cast<size_t>(count) * sizeof(T));
  return reinterpret_cast<T*>(static_cast<char*>(const_cast<void*>(t->raw_data())));
}

}  // namespace

template <TargetType Target, typename T>
void SetConstant<Target, T>::operator()(const Context<Target>&, TensorLite* tensor, T num) const {
  const int64_t count = tensor->numel();
  if (count <= 0) return;
  T* data = Storage<T>(tensor, count);
  std::fill(data, data + count, num);
}

template <TargetType Target>
void set_constant_with_place(const Context<Target>&, TensorLite* tensor, float value) {
  // The target is set first, so that the storage requested next is the x86 one.
  tensor->set_target(TargetType::kX86);
  float* data = tensor->mutable_data<float>();
  const int64_t count = tensor->numel();
  if (count > 0) std::fill(data, data + count, value);
}

// The axis must be a permutation, and out's storage must hold in's
// elements, so that no index leaves either tensor; out's extents are the
// caller's.
template <TargetType Target, typename T, int Rank>
void Transpose<Target, T, Rank>::operator()(const Context<Target>&, const TensorLite& in,
                                            TensorLite* out, const std::vector<int>& axis) const {
  Check(in.dims().size() == Rank);
  Check(out->dims().size() == Rank);
  Check(axis.size() >= static_cast<size_t>(Rank));
  // Rank entries, each in range and none repeated, form a permutation; {0, 0, 1} fails at its
  // second entry.
  std::vector<bool> seen(Rank, false);
  for (int i = 0; i < Rank; ++i) {
    Check(axis[i] >= 0 && axis[i] < Rank && !seen[axis[i]]);
    seen[axis[i]] = true;
  }
  const int64_t count = in.numel();
  if (count <= 0) return;
  Check(in.memory_size() >= static_cast<size_t>(count) * sizeof(T));
  const T* src = reinterpret_cast<const T*>(in.raw_data());
  // Elements are written while others are still to be read, so in and out need separate buffers.
  T* dst = Storage<T>(out, count);
  // Input strides are rearranged into output order. For in [2, 3, 4] and axis {2, 0, 1}, in_step
  // is {12, 4, 1}, out_dims {4, 2, 3} and in_of_out {1, 12, 4}. The first output elements then
  // come from offsets 0, 4, 8 and 12.
  int64_t in_step[Rank], out_dims[Rank], in_of_out[Rank];
  in_step[Rank - 1] = 1;
  for (int k = Rank - 2; k >= 0; --k) in_step[k] = in_step[k + 1] * in.dims()[k + 1];
  for (int i = 0; i < Rank; ++i) {
    out_dims[i] = in.dims()[axis[i]];
    in_of_out[i] = in_step[axis[i]];
  }
  int64_t index[Rank] = {};
  int64_t offset = 0;
  for (int64_t o = 0; o < count; ++o) {
    dst[o] = src[offset];
    // Step the output's row-major index, carrying the input offset along.
    for (int k = Rank - 1; k >= 0; --k) {
      offset += in_of_out[k];
      if (++index[k] < out_dims[k]) break;
      // A finished dimension takes back all its steps before the next outer one advances: in that
      // example offset goes 8, 12, 0, 12.
      offset -= in_of_out[k] * out_dims[k];
      index[k] = 0;
    }
  }
}

template <TargetType Target, typename T>
void RowwiseAdd<Target, T>::operator()(const Context<Target>&, const TensorLite& input,
                                       const TensorLite& vector, TensorLite* output) const {
  // A row must exist because the row count divides next. All later extents are flattened into one
  // row: [2, 3, 4] needs a vector of 12 elements.
  Check(!input.dims().empty() && input.dims()[0] >= 1);
  const int64_t rows = input.dims()[0], size = input.numel() / rows;
  Check(vector.numel() == size);
  Check(output->dims() == input.dims());
  Check(input.memory_size() >= static_cast<size_t>(input.numel()) * sizeof(T) &&
        vector.memory_size() >= static_cast<size_t>(size) * sizeof(T));
  const T* in = input.data<T>();
  const T* v = vector.data<T>();
  T* out = output->mutable_data<T>();
  for (int64_t i = 0; i < rows; ++i) {
    for (int64_t j = 0; j < size; ++j) out[i * size + j] = in[i * size + j] + v[j];
  }
}

// No rows give zeros.
template <TargetType Target, typename T>
void ColwiseSum<Target, T>::operator()(const Context<Target>&, const TensorLite& input,
                                       TensorLite* out) const {
  Check(input.dims().size() >= 2);
  const int64_t height = input.dims()[0], size = input.dims()[1];
  Check(out->numel() == size);
  Check(input.memory_size() >=
        static_cast<size_t>(std::max<int64_t>(0, height * size)) * sizeof(T));
  T* o = out->mutable_data<T>();
  if (size <= 0) return;
  const T* in = input.data<T>();
  if (height <= 0) {
    std::fill(o, o + size, T{0});
    return;
  }
  // The first row seeds the totals, since the output's earlier contents must not enter them; {1,
  // 2} and {3, 4} give {4, 6}.
  std::copy(in, in + size, o);
  for (int64_t i = 1; i < height; ++i) {
    for (int64_t j = 0; j < size; ++j) o[j] = o[j] + in[i * size + j];
  }
}

// Adds along each row in the element type: rows {1, 2} and {3, 4} give 3 and 7. Rows without
// columns give 0.
template <TargetType Target, typename T>
void RowwiseSum<Target, T>::operator()(const Context<Target>&, const TensorLite& input,
                                       TensorLite* out) const {
  Check(input.dims().size() == 2);
  const int64_t height = input.dims()[0], size = input.dims()[1];
  Check(out->numel() == height);
  Check(input.memory_size() >= static_cast<size_t>(height * size) * sizeof(T));
  const T* in = input.data<T>();
  T* o = out->mutable_data<T>();
  for (int64_t i = 0; i < height; ++i) {
    T s = 0;
    for (int64_t j = 0; j < size; ++j) s += in[i * size + j];
    o[i] = s;
  }
}

template <TargetType Target, typename T>
void RowwiseMean<Target, T>::operator()(const Context<Target>&, const TensorLite& input,
                                        TensorLite* out) const {
  Check(input.dims().size() == 2);
  const int64_t height = input.dims()[0], size = input.dims()[1];
  Check(out->numel() == height);
  Check(input.memory_size() >= static_cast<size_t>(height * size) * sizeof(T));
  const T* in = input.data<T>();
  T* o = out->mutable_data<T>();
  // One reciprocal serves all rows; the product is formed in double and narrowed once, though the
  // sum itself accumulates in T.
  const double r = 1.0 / static_cast<double>(size);
  for (int64_t i = 0; i < height; ++i) {
    T s = 0;
    for (int64_t j = 0; j < size; ++j) s += in[i * size + j];
    o[i] = static_cast<T>(static_cast<double>(s) * r);
  }
}

constexpr TargetType kX86 = TargetType::kX86;

// The templates are defined in a source file, so their users can link only the types listed from
// here on. float16 appears for fills and permutations only, as it has no arithmetic operators.
template struct SetConstant<kX86, float16>;
template struct SetConstant<kX86, float>;
template struct SetConstant<kX86, double>;
template struct SetConstant<kX86, int32_t>;
template struct SetConstant<kX86, int64_t>;
template struct SetConstant<kX86, bool>;
template struct SetConstant<kX86, uint8_t>;
template void set_constant_with_place<kX86>(const Context<kX86>&, TensorLite*, float);

// Rank is a template argument, so each element type needs one instance for every supported rank.
#define VISIONINFER_TRANSPOSES(T)        \
  template struct Transpose<kX86, T, 1>; \
  template struct Transpose<kX86, T, 2>; \
  template struct Transpose<kX86, T, 3>; \
  template struct Transpose<kX86, T, 4>; \
  template struct Transpose<kX86, T, 5>; \
  template struct Transpose<kX86, T, 6>;
VISIONINFER_TRANSPOSES(float16)
VISIONINFER_TRANSPOSES(float)
VISIONINFER_TRANSPOSES(double)
VISIONINFER_TRANSPOSES(int32_t)
VISIONINFER_TRANSPOSES(int64_t)
VISIONINFER_TRANSPOSES(bool)
VISIONINFER_TRANSPOSES(int16_t)
VISIONINFER_TRANSPOSES(uint8_t)
VISIONINFER_TRANSPOSES(int8_t)
#undef VISIONINFER_TRANSPOSES

template struct RowwiseAdd<kX86, float>;
template struct RowwiseAdd<kX86, double>;
template struct ColwiseSum<kX86, float>;
template struct ColwiseSum<kX86, double>;
template struct ColwiseSum<kX86, int32_t>;
template struct ColwiseSum<kX86, int64_t>;
template struct RowwiseSum<kX86, float>;
template struct RowwiseSum<kX86, double>;
template struct RowwiseMean<kX86, float>;
template struct RowwiseMean<kX86, double>;

}  // namespace varsok::lite::x86::math
