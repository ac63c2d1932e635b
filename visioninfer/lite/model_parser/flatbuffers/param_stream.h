#pragma once
// Moving tensors between a scope and FlatBuffers parameter descriptions, and
// the parameter stream of single-file models. The stream, little-endian and
// unaligned: stream version (u16, 0), extension size E (u16) and E skipped
// bytes; summary size S (u16, at least 6) with the count N (u16) and the
// largest data size (u32); then N records, in ascending name order: record
// size R (u32, bytes after it), header size H (u32, at least 4, counted from
// its own start), H - 4 skipped bytes, and R - H bytes of one root ParamDesc.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::lite {
class Scope;
class TensorLite;
}  // namespace varsok::lite

namespace varsok::lite::model_parser {
class Buffer;
class ByteReader;
class ByteWriter;
}  // namespace varsok::lite::model_parser

namespace varsok::lite::fbs {

// Name, dims, element type (FP32, INT8, INT32, FP16, BOOL, INT64, INT16) and
// exactly count x width bytes; a tensor holding fewer fails.
void FillParam(const std::string& name, const TensorLite& tensor, ParamDescWriteAPI* param);
// Requires the data to be exactly count x width bytes (no negative dims, no
// overflow) before the tensor is allocated; marks it persistable.
void FillTensor(TensorLite* tensor, const ParamDescReadAPI& param);

namespace deprecated {
void SetCombinedParamsWithScope(const Scope& scope, const std::set<std::string>& names,
                                CombinedParamsDescWriteAPI* params);
void SetScopeWithCombinedParams(Scope* scope, const CombinedParamsDescReadAPI& params);
}  // namespace deprecated

class ParamSerializer {
 public:
  // Writes the stream header.
  ParamSerializer(model_parser::ByteWriter* writer, uint16_t version);
  ~ParamSerializer();
  // Fails for more than 65,535 names or a tensor of 4 GiB or more, before the
  // summary is written.
  void ForwardWrite(const Scope& scope, const std::set<std::string>& names);

 private:
  model_parser::ByteWriter* writer_;
  uint16_t version_;
  std::unique_ptr<model_parser::Buffer> buf_;
};

class ParamDeserializer {
 public:
  // Reads and checks the stream header.
  explicit ParamDeserializer(model_parser::ByteReader* reader);
  ~ParamDeserializer();
  // Every size is checked against the bytes left before the buffer grows.
  void ForwardRead(Scope* scope);

 private:
  model_parser::ByteReader* reader_;
  std::unique_ptr<model_parser::Buffer> buf_;
};

}  // namespace varsok::lite::fbs
