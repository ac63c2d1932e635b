#pragma once
// What the parameter readers and writers of every encoding need of a tensor:
// element widths, a shape's byte count checked before anything is allocated,
// and the tensor's bytes.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::lite {
class TensorInfoWriteAPI;
}

namespace varsok::lite::model_parser::tensor {

// Bytes per element: kFloat 4, kInt8 1, kInt32 4, kFP16 2, kInt64 8, kInt16 2,
// kUInt8 1, kDouble 8; 0 for every other precision (kBool too).
size_t PrecisionSize(PrecisionType precision);

// The seven element types a parameter may have, paired with tensor precisions;
// a bool takes one byte here.
struct ParamElement {
  PrecisionType precision;
  VarDataType type;
  uint64_t width;
};
// Fail outside the seven.
const ParamElement& ParamElementOf(PrecisionType precision);
const ParamElement& ParamElementOf(VarDataType type);

// Element count x width; fails on a negative dimension or when the product
// leaves 64 bits. A shape without dimensions counts one element.
uint64_t CheckedByteSize(const std::vector<int64_t>& dims, uint64_t width);

void set_lod(TensorLite* tensor, const LoD& lod);
const LoD& get_lod(const TensorLite& tensor);
// Resizes, marks persistable, sets the precision and allocates count x width
// bytes on the host.
void set_allocation(TensorLite* tensor, const std::vector<int64_t>& dims, PrecisionType precision);
// Hands the tensor's dims and element type to the writer and syncs it.
void set_allocation(const TensorLite& tensor, TensorInfoWriteAPI* writer);
size_t get_bytes_size(const TensorLite& tensor);
// Buffer start plus offset; fails on a tensor without data.
void* get_allocation(TensorLite* tensor);
const void* get_allocation(const TensorLite& tensor);

}  // namespace varsok::lite::model_parser::tensor
