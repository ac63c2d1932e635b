/*
 * Converts element types between the engine's enum and the protobuf numbering, and reads or writes
 * the length-prefixed tensor description. The reader does all its stream work in the constructor
 * and afterwards answers from the parsed message. The writer collects dims and type first and
 * touches the stream only in Sync. Both borrow a scratch buffer, whose contents are overwritten by
 * each record.
 */
#include "visioninfer/lite/model_parser/pb/tensor_info.h"

#include <limits>

#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/model_parser/base/io.h"

namespace varsok::lite::pb {
namespace {

namespace proto = framework::proto;

}  // namespace

// The inverse of the overload below; a new element type has to be added to both, or it could be
// written but not read back.
VarDataType ConvertVarType(int32_t stored) {
  switch (stored) {
    case proto::VarType_Type_INT16:
      return VarDataType::INT16;
    case proto::VarType_Type_INT32:
      return VarDataType::INT32;
    case proto::VarType_Type_INT64:
      return VarDataType::INT64;
    case proto::VarType_Type_FP32:
      return VarDataType::FP32;
    case proto::VarType_Type_FP64:
      return VarDataType::FP64;
    case proto::VarType_Type_UINT8:
      return VarDataType::UINT8;
    case proto::VarType_Type_INT8:
      return VarDataType::INT8;
    default:
      CheckFailed();
  }
}

int32_t ConvertVarType(VarDataType type) {
  switch (type) {
    case VarDataType::INT16:
      return proto::VarType_Type_INT16;
    case VarDataType::INT32:
      return proto::VarType_Type_INT32;
    case VarDataType::INT64:
      return proto::VarType_Type_INT64;
    case VarDataType::FP32:
      return proto::VarType_Type_FP32;
    case VarDataType::FP64:
      return proto::VarType_Type_FP64;
    case VarDataType::UINT8:
      return proto::VarType_Type_UINT8;
    case VarDataType::INT8:
      return proto::VarType_Type_INT8;
    default:
      CheckFailed();
  }
}

TensorInfoReader::TensorInfoReader(model_parser::ByteReader* reader, model_parser::Buffer* buffer)
    : desc_(std::make_unique<proto::VarType_TensorDesc>()) {
  Check(reader != nullptr && buffer != nullptr);
  int32_t size = 0;
  reader->Read(&size, sizeof size);
  // Bounded by the stream before the buffer grows.
  Check(size >= 0 && static_cast<uint64_t>(size) <= reader->length() - reader->current());
  buffer->ResetLazy(static_cast<uint64_t>(size));
  reader->Read(buffer->data(), static_cast<uint64_t>(size));
  // Parsing copies the values into the message, so the buffer may be reused once the constructor
  // returns.
  Check(desc_->ParseFromArray(buffer->data(), size));
}

TensorInfoReader::~TensorInfoReader() = default;

std::vector<int64_t> TensorInfoReader::Dim() const {
  return {desc_->dims().begin(), desc_->dims().end()};
}

VarDataType TensorInfoReader::GetDataType() const { return ConvertVarType(desc_->data_type()); }

TensorInfoWriter::TensorInfoWriter(model_parser::ByteWriter* writer, model_parser::Buffer* buffer)
    : desc_(std::make_unique<proto::VarType_TensorDesc>()), writer_(writer), buffer_(buffer) {
  Check(writer != nullptr && buffer != nullptr);
}

TensorInfoWriter::~TensorInfoWriter() = default;

void TensorInfoWriter::Sync() {
  // The type starts as BOOL, which does not convert, so a Sync without SetDataType fails here,
  // before any byte is written.
  desc_->set_data_type(static_cast<proto::VarType_Type>(ConvertVarType(data_type_)));
  // The message is kept between calls; without this, a second Sync with dims {2} would describe
  // {2, 2}.
  desc_->clear_dims();
  for (int64_t d : dims_) desc_->add_dims(d);
  const size_t size = desc_->ByteSizeLong();
  // The length prefix is a signed 32-bit number, and a larger size would turn wrong in the cast
  // below.
  Check(size <= static_cast<size_t>(std::numeric_limits<int32_t>::max()));
  const int32_t length = static_cast<int32_t>(size);
  writer_->Write(&length, sizeof length);
  buffer_->ResetLazy(size);
  Check(desc_->SerializeToArray(buffer_->data(), length));
  writer_->Write(buffer_->data(), size);
}

}  // namespace varsok::lite::pb
