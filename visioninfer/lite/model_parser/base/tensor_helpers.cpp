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

uint64_t CheckedByteSize(const std::vector<int64_t>& dims, uint64_t width) {
  uint64_t bytes = width;
  for (int64_t d : dims) {
    Check(d >= 0);
    const auto n = static_cast<uint64_t>(d);
    Check(n == 0 || bytes <= std::numeric_limits<uint64_t>::max() / n);
    bytes *= n;
  }
  return bytes;
}

void set_lod(TensorLite* tensor, const LoD& lod) { tensor->set_lod(lod); }

const LoD& get_lod(const TensorLite& tensor) { return tensor.lod(); }

void set_allocation(TensorLite* tensor, const std::vector<int64_t>& dims, PrecisionType precision) {
  const uint64_t bytes = CheckedByteSize(dims, PrecisionSize(precision));
  Check(bytes <= std::numeric_limits<size_t>::max());
  tensor->Resize(dims);
  tensor->set_persistable(true);
  tensor->set_precision(precision);
  tensor->mutable_data(TargetType::kHost, static_cast<size_t>(bytes));
}

namespace {

VarDataType DataTypeOfPrecision(PrecisionType precision) {
  switch (precision) {
    case PrecisionType::kFloat:
      return VarDataType::FP32;
    case PrecisionType::kInt8:
      return VarDataType::INT8;
    case PrecisionType::kInt16:
      return VarDataType::INT16;
    case PrecisionType::kInt32:
      return VarDataType::INT32;
    case PrecisionType::kInt64:
      return VarDataType::INT64;
    case PrecisionType::kFP16:
      return VarDataType::FP16;
    case PrecisionType::kBool:
      return VarDataType::BOOL;
    default:
      CheckFailed();
  }
}

}  // namespace

void set_allocation(const TensorLite& tensor, TensorInfoWriteAPI* writer) {
  Check(writer != nullptr);
  writer->SetDim(tensor.dims().data());
  writer->SetDataType(DataTypeOfPrecision(tensor.precision()));
  writer->Sync();
}

size_t get_bytes_size(const TensorLite& tensor) { return tensor.memory_size(); }

void* get_allocation(TensorLite* tensor) {
  Check(tensor->IsInitialized());
  return static_cast<char*>(tensor->buffer()->data()) + tensor->offset();
}

const void* get_allocation(const TensorLite& tensor) {
  Check(tensor.IsInitialized());
  return tensor.raw_data();
}

}  // namespace varsok::lite::model_parser::tensor
