#pragma once
// The tensor information record ahead of each tensor in protobuf parameter
// files: a signed 32-bit length L, then L bytes of one serialised tensor
// description (element type and dims).

#include <cstdint>
#include <memory>
#include <vector>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::framework::proto {
class VarType_TensorDesc;
}  // namespace varsok::framework::proto

namespace varsok::lite::model_parser {
class Buffer;
class ByteReader;
class ByteWriter;
}  // namespace varsok::lite::model_parser

namespace varsok::lite::pb {

// Only INT16, INT32, INT64, FP32, FP64, UINT8 and INT8 convert; others fail.
VarDataType ConvertVarType(int32_t stored);
int32_t ConvertVarType(VarDataType type);

class TensorInfoReader : public TensorInfoReadAPI {
 public:
  // Reads one record; fails on a negative length, one past the bytes left, or
  // bytes that do not parse as a complete description.
  TensorInfoReader(model_parser::ByteReader* reader, model_parser::Buffer* buffer);
  ~TensorInfoReader() override;

  std::vector<int64_t> Dim() const override;
  VarDataType GetDataType() const override;

 private:
  std::unique_ptr<framework::proto::VarType_TensorDesc> desc_;
};

class TensorInfoWriter : public TensorInfoWriteAPI {
 public:
  TensorInfoWriter(model_parser::ByteWriter* writer, model_parser::Buffer* buffer);
  ~TensorInfoWriter() override;

  void SetDim(const std::vector<int64_t>& dims) override { dims_ = dims; }
  void SetDataType(VarDataType type) override { data_type_ = type; }
  // Writes one record from the values stored now; may run again.
  void Sync() override;

 private:
  std::unique_ptr<framework::proto::VarType_TensorDesc> desc_;
  std::vector<int64_t> dims_;
  VarDataType data_type_{VarDataType::BOOL};
  model_parser::ByteWriter* writer_;
  model_parser::Buffer* buffer_;
};

}  // namespace varsok::lite::pb
