/*
 * Moves parameters between the tensors of a scope and stored descriptions, either through a
 * combined list or as a stream of single records. The stream starts with two 16-bit values,
 * followed by a summary with the parameter count and the largest tensor size, and then one
 * length-prefixed ParamDesc buffer per parameter. Constructing a serializer or deserializer
 * already writes or reads the opening values, so ForwardWrite and ForwardRead continue from there.
 * Field widths and their order must stay the same on both sides.
 */
#include "visioninfer/lite/model_parser/flatbuffers/param_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/base/tensor_helpers.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_desc.h"

namespace varsok::lite::fbs {
namespace {

using model_parser::BytesLeft;
using model_parser::ReadValue;
using model_parser::tensor::ParamElementOf;

// A lookup for saving: a missing variable or one that holds something else fails, whereas
// TensorOfName creates what it does not find.
const TensorLite& FindTensor(const Scope& scope, const std::string& name) {
  const Variable* var = scope.FindVar(name);
  Check(var != nullptr && var->IsType<TensorLite>());
  return var->Get<TensorLite>();
}

// Writes the value's bytes as they lie in memory. T sets the field width, so callers name it: a
// bare 6 would be deduced as int and take up four bytes on usual platforms instead of two.
template <typename T>
void WriteValue(const model_parser::ByteWriter& writer, T value) {
  writer.Write(&value, sizeof value);
}

// The tensor of a parameter's variable, made when missing; a later record of
// the same name fills it again.
TensorLite* TensorOfName(Scope* scope, const std::string& name) {
  return scope->Var(name)->GetMutable<TensorLite>();
}

}  // namespace

void FillParam(const std::string& name, const TensorLite& tensor, ParamDescWriteAPI* param) {
  Check(param != nullptr);
  param->SetName(name);
  param->SetDim(tensor.dims().data());
  param->SetLoD(tensor.lod());
  const auto& e = ParamElementOf(tensor.precision());
  param->SetDataType(e.type);
  // Dimensions {2, 3} with four-byte elements give 24 bytes.
  const uint64_t bytes = model_parser::tensor::CheckedByteSize(tensor.dims().data(), e.width);
  // A reader takes count x width bytes; fewer would be read past the tensor.
  Check(bytes <= tensor.memory_size());
  param->SetData(bytes ? tensor.raw_data() : nullptr, static_cast<size_t>(bytes));
}

// Sizes are compared before the tensor is touched, so a record whose bytes do not fit its
// dimensions fails with the tensor unchanged. The shape and precision are set before the memory is
// requested, and the bytes are copied, so the source may go away afterwards.
void FillTensor(TensorLite* tensor, const ParamDescReadAPI& param) {
  Check(tensor != nullptr);
  const std::vector<int64_t> dims = param.Dim();
  const auto& e = ParamElementOf(param.GetDataType());
  Check(model_parser::tensor::CheckedByteSize(dims, e.width) == param.byte_size());
  const void* src = param.GetData();
  Check(src != nullptr);
  tensor->Resize(dims);
  // A parameter stored without sequence data leaves the variable's as it was.
  if (auto lod = param.LoD(); !lod.empty()) tensor->set_lod(lod);
  tensor->set_precision(e.precision);
  void* dst = tensor->mutable_data(param.byte_size());
  if (param.byte_size()) {
    Check(dst != nullptr);
    std::memcpy(dst, src, param.byte_size());
  }
  tensor->set_persistable(true);
}

namespace deprecated {

// The set hands out names in ascending order and without repeats, and the records are added in
// that order.
void SetCombinedParamsWithScope(const Scope& scope, const std::set<std::string>& names,
                                CombinedParamsDescWriteAPI* params) {
  Check(params != nullptr);
  for (const auto& name : names) {
    ParamDescWriteAPI* param = params->AddParamDesc();
    FillParam(name, FindTensor(scope, name), param);
  }
}

void SetScopeWithCombinedParams(Scope* scope, const CombinedParamsDescReadAPI& params) {
  Check(scope != nullptr);
  for (size_t i = 0; i < params.GetParamsSize(); ++i) {
    const ParamDescReadAPI* param = params.GetParamDesc(i);
    Check(param != nullptr);
    FillTensor(TensorOfName(scope, param->Name()), *param);
  }
}

}  // namespace deprecated

// The writer is borrowed and must outlive the serializer.
ParamSerializer::ParamSerializer(model_parser::ByteWriter* writer, uint16_t version)
    : writer_(writer), version_(version), buf_(std::make_unique<model_parser::Buffer>()) {
  Check(writer != nullptr);
  WriteValue<uint16_t>(*writer_, version_);
  // ParamDeserializer reads this as the length of an extension, here an empty one.
  WriteValue<uint16_t>(*writer_, 0);
}

ParamSerializer::~ParamSerializer() = default;

void ParamSerializer::ForwardWrite(const Scope& scope, const std::set<std::string>& names) {
  // The count field holds 16 bits; a cut count would drop parameters silently.
  Check(names.size() <= std::numeric_limits<uint16_t>::max());
  uint64_t largest = 0;
  // A pass of its own, because the largest size is written ahead of the records. It also finds
  // missing tensors before the summary goes out.
  for (const auto& name : names) {
    const TensorLite& tensor = FindTensor(scope, name);
    const uint64_t size = model_parser::tensor::CheckedByteSize(
        tensor.dims().data(), model_parser::tensor::PrecisionSize(tensor.precision()));
    largest = std::max(largest, size);
  }
  Check(largest < std::numeric_limits<uint32_t>::max());
  // The size of the summary that follows: two bytes of count and four of largest size.
  WriteValue<uint16_t>(*writer_, 6);
  WriteValue<uint16_t>(*writer_, static_cast<uint16_t>(names.size()));
  WriteValue<uint32_t>(*writer_, static_cast<uint32_t>(largest));
  for (const auto& name : names) {
    ParamDesc param;
    FillParam(name, FindTensor(scope, name), &param);
    param.SyncBuffer();
    const size_t size = param.buf_size();
    // Leaves room for the four bytes added to the size below, so that the sum still fits the
    // 32-bit field.
    Check(size > 0 && size <= std::numeric_limits<uint32_t>::max() - 4);
    buf_->ResetLazy(size);
    std::memcpy(buf_->data(), param.data(), size);
    // The record size includes the header size field but not itself: a 100-byte buffer is written
    // as 104, then 4, then the 100 bytes.
    WriteValue<uint32_t>(*writer_, static_cast<uint32_t>(size + 4));
    WriteValue<uint32_t>(*writer_, 4);
    writer_->Write(buf_->data(), size);
  }
}

ParamDeserializer::ParamDeserializer(model_parser::ByteReader* reader)
    : reader_(reader), buf_(std::make_unique<model_parser::Buffer>()) {
  Check(reader != nullptr);
  Check(ReadValue<uint16_t>(*reader_) == 0);
  const auto extension = ReadValue<uint16_t>(*reader_);
  // Lengths from the stream are compared with what is left before the buffer is sized by them.
  Check(extension <= BytesLeft(*reader_));
  buf_->ResetLazy(extension);
  reader_->Read(buf_->data(), extension);
}

ParamDeserializer::~ParamDeserializer() = default;

void ParamDeserializer::ForwardRead(Scope* scope) {
  Check(scope != nullptr);
  const auto summary = ReadValue<uint16_t>(*reader_);
  // The two copies below need six bytes; a longer summary is accepted and its remaining bytes are
  // ignored.
  Check(summary >= 6 && summary <= BytesLeft(*reader_));
  buf_->ResetLazy(summary);
  reader_->Read(buf_->data(), summary);
  uint16_t count = 0;
  uint32_t largest = 0;
  std::memcpy(&count, buf_->data(), sizeof count);
  // Copied bytewise because the field starts at offset 2, where a direct 32-bit read could be
  // misaligned.
  std::memcpy(&largest, static_cast<const char*>(buf_->data()) + 2, sizeof largest);
  // The summary's size is only a hint; what the stream holds bounds it.
  buf_->ResetLazy(std::min<uint64_t>(largest, BytesLeft(*reader_)));
  for (uint16_t i = 0; i < count; ++i) {
    // With 104 and 4 the header has no further bytes and the payload has 100. As the header size
    // is at least 4 and at most the record size, neither subtraction below can wrap.
    const auto record = ReadValue<uint32_t>(*reader_);
    const auto header = ReadValue<uint32_t>(*reader_);
    // The header size counts its own four bytes and lies inside the record.
    Check(header >= 4 && header <= record && record - 4 <= BytesLeft(*reader_));
    buf_->ResetLazy(header - 4);
    reader_->Read(buf_->data(), header - 4);
    buf_->ResetLazy(record - header);
    reader_->Read(buf_->data(), record - header);
    // The view points into buf_, which the next round refills. FillTensor copies the data out
    // before that, so nothing refers to the old bytes.
    const ParamDescView view(buf_.get());
    FillTensor(TensorOfName(scope, view.Name()), view);
  }
}

}  // namespace varsok::lite::fbs
