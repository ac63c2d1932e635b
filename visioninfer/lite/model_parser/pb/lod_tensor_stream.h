#pragma once
// The LoD-tensor stream of protobuf parameter files, one tensor each,
// little-endian: stream version (u32, 0), level count L (u64), per level its
// byte size B (u64, a multiple of 8) and B / 8 u64 offsets, tensor version
// (u32, 0), a tensor information record (element type and dims), then the
// element bytes. Streams are concatenated without separators.

#include <cstdint>
#include <memory>

namespace varsok::lite {
class TensorLite;
}

namespace varsok::lite::model_parser {
class Buffer;
class ByteReader;
class ByteWriter;
}  // namespace varsok::lite::model_parser

namespace varsok::lite::model_parser::pb {

class LoDTensorDeserializer {
 public:
  LoDTensorDeserializer();
  ~LoDTensorDeserializer();

  // Reads one stream. Every size is bounded by the bytes left before anything is
  // allocated; INT16, INT32, INT64, FP32 and INT8 are the element types read.
  void ForwardRead(TensorLite* tensor, ByteReader* reader);

 private:
  std::unique_ptr<Buffer> buffer_;
};

class LoDTensorSerializer {
 public:
  LoDTensorSerializer();
  ~LoDTensorSerializer();

  // Writes one stream of a host tensor; `version` must be 0. A refused element
  // type is found after the LoD is written, leaving a partial stream.
  void ForwardWrite(const TensorLite& tensor, ByteWriter* writer, uint32_t version = 0);

 private:
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace varsok::lite::model_parser::pb
