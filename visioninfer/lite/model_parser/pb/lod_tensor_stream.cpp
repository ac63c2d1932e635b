/*
 * Moves one tensor at a time between memory and a byte stream, in the order LoD, information
 * record, element bytes. Reading checks each size against the bytes left before growing anything,
 * and writing refuses a tensor that holds fewer bytes than its shape needs. Both directions lend a
 * scratch buffer to the information record, so one object can handle many streams in turn, but not
 * two at once.
 */
#include "visioninfer/lite/model_parser/pb/lod_tensor_stream.h"

#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/base/tensor_helpers.h"
#include "visioninfer/lite/model_parser/pb/tensor_info.h"

namespace varsok::lite::model_parser::pb {
namespace {

// Narrower than the record's own conversion: FP64 and UINT8 decode there but are refused here.
PrecisionType StreamPrecision(VarDataType type) {
  switch (type) {
    case VarDataType::INT16:
      return PrecisionType::kInt16;
    case VarDataType::INT32:
      return PrecisionType::kInt32;
    case VarDataType::INT64:
      return PrecisionType::kInt64;
    case VarDataType::FP32:
      return PrecisionType::kFloat;
    case VarDataType::INT8:
      return PrecisionType::kInt8;
    default:
      CheckFailed();
  }
}

}  // namespace

LoDTensorDeserializer::LoDTensorDeserializer() : buffer_(std::make_unique<Buffer>()) {}
LoDTensorDeserializer::~LoDTensorDeserializer() = default;

void LoDTensorDeserializer::ForwardRead(TensorLite* tensor, ByteReader* reader) {
  Check(tensor != nullptr && reader != nullptr && !reader->ReachEnd());
  // Starting from 1 means the check below passes only if the read really stored a 0.
  uint32_t version = 1;
  reader->Read(&version, sizeof version);
  Check(version == 0);
  uint64_t levels = 0;
  reader->Read(&levels, sizeof levels);
  // Each level takes at least its 8-byte size field.
  Check(levels <= BytesLeft(*reader) / 8);
  // Dividing the bytes left, rather than multiplying the count, keeps the bound above from
  // wrapping: 2^61 levels times 8 would come to 0 in 64 bits.
  LoD lod(levels);
  for (auto& level : lod) {
    uint64_t bytes = 0;
    reader->Read(&bytes, sizeof bytes);
    Check(bytes % 8 == 0 && bytes <= BytesLeft(*reader));
    level.resize(bytes / 8);
    if (bytes) reader->Read(level.data(), bytes);
  }
  tensor::set_lod(tensor, lod);
  reader->Read(&version, sizeof version);
  Check(version == 0);
  // Consumes the length and the description, which leaves the reader at the first element byte.
  const lite::pb::TensorInfoReader info(reader, buffer_.get());
  const std::vector<int64_t> dims = info.Dim();
  const PrecisionType precision = StreamPrecision(info.GetDataType());
  // The data must be in the stream before the tensor is sized for it.
  Check(tensor::CheckedByteSize(dims, tensor::PrecisionSize(precision)) <= BytesLeft(*reader));
  tensor::set_allocation(tensor, dims, precision);
  void* data = tensor::get_allocation(tensor);
  const size_t size = tensor::get_bytes_size(*tensor);
  reader->Read(data, size);
}

LoDTensorSerializer::LoDTensorSerializer() : buffer_(std::make_unique<Buffer>()) {}
LoDTensorSerializer::~LoDTensorSerializer() = default;

void LoDTensorSerializer::ForwardWrite(const TensorLite& tensor, ByteWriter* writer,
                                       uint32_t version) {
  // These refusals come before the first write, so they leave the stream untouched.
  Check(writer != nullptr && tensor.target() == TargetType::kHost && version == 0);
  writer->Write(&version, sizeof version);
  const LoD& lod = tensor::get_lod(tensor);
  const uint64_t levels = lod.size();
  writer->Write(&levels, sizeof levels);
  for (const auto& level : lod) {
    const uint64_t bytes = level.size() * sizeof(uint64_t);
    writer->Write(&bytes, sizeof bytes);
    // An empty level is just its size of 0; its data() may be null, so no write is made.
    if (bytes) writer->Write(level.data(), bytes);
  }
  writer->Write(&version, sizeof version);
  lite::pb::TensorInfoWriter info(writer, buffer_.get());
  // Nothing else here uses `info`, so the record has to go out in this call, ahead of the element
  // bytes.
  tensor::set_allocation(tensor, &info);
  // Readers take exactly count x width bytes: a tensor holding fewer cannot be
  // written, and bytes beyond its shape would run into the next stream.
  const uint64_t expected =
      tensor::CheckedByteSize(tensor.dims().data(), tensor::PrecisionSize(tensor.precision()));
  Check(expected <= tensor::get_bytes_size(tensor));
  const void* data = tensor::get_allocation(tensor);
  writer->Write(data, expected);
}

}  // namespace varsok::lite::model_parser::pb
