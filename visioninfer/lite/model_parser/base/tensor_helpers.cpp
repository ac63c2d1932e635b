/*
 * Translates between tensor precisions and stored element types, and sizes, allocates and exposes
 * tensor memory for parameter loading and saving. When loading, a shape goes through the checked
 * byte count before the tensor is touched; when saving, dims and type go to a writer that is then
 * synced.
 */
#include "visioninfer/lite/model_parser/base/tensor_helpers.h"

#include <limits>

#include "visioninfer/lite/model_parser/pb/tensor_info.h"

namespace varsok::lite::model_parser::tensor {

size_t PrecisionSize(PrecisionType precision) {
  switch (precision) {
    case PrecisionType::kFloat:
    case PrecisionType::kInt32:
      return 4;
    case PrecisionType::kInt8:
    case PrecisionType::kUInt8:
      return 1;
    case PrecisionType::kFP16:
    case PrecisionType::kInt16:
      return 2;
    case PrecisionType::kInt64:
    case PrecisionType::kDouble:
      return 8;
    default:
      return 0;
  }
}

namespace {

// Each precision and each type occurs in one row, so a lookup is unambiguous in either direction.
constexpr ParamElement kParamElements[] = {
    {PrecisionType::kFloat, VarDataType::FP32, 4}, {PrecisionType::kInt8, VarDataType::INT8, 1},
    {PrecisionType::kInt32, VarDataType::INT32, 4}, {PrecisionType::kFP16, VarDataType::FP16, 2},
    {PrecisionType::kBool, VarDataType::BOOL, 1},  {PrecisionType::kInt64, VarDataType::INT64, 8},
    {PrecisionType::kInt16, VarDataType::INT16, 2},
};

}  // namespace

// The reference points into the constant table and stays valid for the whole program.
const ParamElement& ParamElementOf(PrecisionType precision) {
  for (const auto& e : kParamElements) {
    if (e.precision == precision) return e;
  }
  CheckFailed();
}

const ParamElement& ParamElementOf(VarDataType type) {
  for (const auto& e : kParamElements) {
    if (e.type == type) return e;
  }
  CheckFailed();
}

uint64_t CheckedByteSize(const std::vector<int64_t>& dims, uint64_t width) {
  uint64_t bytes = width;
  for (int64_t d : dims) {
    Check(d >= 0);
    const auto n = static_cast<uint64_t>(d);
    // Dividing the limit tests for overflow before the multiplication can wrap, and n == 0 is
    // tested first to avoid dividing by zero. With width 4, dims {2, 3} give 8 and then 24. A zero
    // makes the result 0, but a product that overflows before the zero is reached still fails.
    Check(n == 0 || bytes <= std::numeric_limits<uint64_t>::max() / n);
    bytes *= n;
  }
  return bytes;
}

void set_lod(TensorLite* tensor, const LoD& lod) { tensor->set_lod(lod); }

const LoD& get_lod(const TensorLite& tensor) { return tensor.lod(); }

void set_allocation(TensorLite* tensor, const std::vector<int64_t>& dims, PrecisionType precision) {
  const uint64_t bytes = CheckedByteSize(dims, PrecisionSize(precision));
  // Matters where size_t is narrower than 64 bits: the cast below would otherwise cut the count. A
  // refused shape leaves the tensor unchanged.
  Check(bytes <= std::numeric_limits<size_t>::max());
  tensor->Resize(dims);
  tensor->set_persistable(true);
  tensor->set_precision(precision);
  tensor->mutable_data(TargetType::kHost, static_cast<size_t>(bytes));
}

void set_allocation(const TensorLite& tensor, TensorInfoWriteAPI* writer) {
  Check(writer != nullptr);
  writer->SetDim(tensor.dims().data());
  writer->SetDataType(ParamElementOf(tensor.precision()).type);
  // Sync comes last, since a writer that serialises itself needs both dims and type by then.
  writer->Sync();
}

size_t get_bytes_size(const TensorLite& tensor) { return tensor.memory_size(); }

void* get_allocation(TensorLite* tensor) {
  Check(tensor->IsInitialized());
  // The offset counts bytes, hence the cast to char before adding it.
  return static_cast<char*>(tensor->buffer()->data()) + tensor->offset();
}

const void* get_allocation(const TensorLite& tensor) {
  Check(tensor.IsInitialized());
  return tensor.raw_data();
}

}  // namespace varsok::lite::model_parser::tensor
