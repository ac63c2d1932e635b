#pragma once
// The routines of the strided_slice kernel, open to its tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varsok::lite {
class TensorLite;
}

namespace varsok::lite::kernels::host {

// The first element of each tensor, which must have the dims [1].
std::vector<int32_t> get_new_data_from_tensorlist(const std::vector<const TensorLite*>& list);

// The output extents of the first `count` entries; throws for a zero stride,
// an axis outside the input, or an empty window.
std::vector<int64_t> StridedSliceOutDims(const std::vector<int32_t>& starts,
                                         const std::vector<int32_t>& ends,
                                         const std::vector<int32_t>& strides,
                                         const std::vector<int32_t>& axes,
                                         const std::vector<int32_t>& infer_flags,
                                         const std::vector<int64_t>& in_dims,
                                         const std::vector<int32_t>& decrease_axis, size_t count);

// Gathers out[o] = in[sum over axes of (start + c · stride) · in_step],
// contiguous stretches as whole runs.
template <typename T>
void stride_slice(const T* input, T* out, const std::vector<int64_t>& in_dims,
                  const std::vector<int64_t>& out_dims, const std::vector<int64_t>& starts,
                  const std::vector<int64_t>& ends, const std::vector<int64_t>& strides);

// Copies a tensor of `dims`, mirroring every axis whose flag is set.
template <typename T>
void reverse(const T* input, T* out, const std::vector<int64_t>& dims,
             const std::vector<bool>& flags);

}  // namespace varsok::lite::kernels::host
