#pragma once
// The standard message codec: type byte 0 null, 1 true, 2 false, 3 int32,
// 4 int64, 6 float64, 7 UTF-8 string, 8 uint8 list, 9 int32 list, 10 int64
// list, 11 float64 list, 12 list, 13 map, 14 float32 list. Sizes below 254 take
// one byte, 254 is followed by a 16-bit size and 255 by a 32-bit size, all
// little-endian; typed numbers are aligned to their width from the start of the
// message. Extension types (128 and up) go through the reader and writer hooks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"

namespace channels {

// The type bytes of the standard values.
namespace standard_type {
inline constexpr uint8_t kNull = 0;
inline constexpr uint8_t kTrue = 1;
inline constexpr uint8_t kFalse = 2;
inline constexpr uint8_t kInt32 = 3;
inline constexpr uint8_t kInt64 = 4;
inline constexpr uint8_t kFloat64 = 6;
inline constexpr uint8_t kString = 7;
inline constexpr uint8_t kUint8List = 8;
inline constexpr uint8_t kInt32List = 9;
inline constexpr uint8_t kInt64List = 10;
inline constexpr uint8_t kFloat64List = 11;
inline constexpr uint8_t kList = 12;
inline constexpr uint8_t kMap = 13;
inline constexpr uint8_t kFloat32List = 14;
// "int32", "float64 list", ... for the standard type bytes, null for others.
const char* name(uint8_t type);
}  // namespace standard_type

// Raised for any input that is not a well-formed message: truncated data,
// unknown type bytes, sizes beyond the buffer, nesting deeper than kMaxDepth.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when a value cannot be written (an extension type no hook knows).
class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteStreamReader {
 public:
  ByteStreamReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t readByte() {
    need(1);
    return data_[pos_++];
  }
  void readBytes(uint8_t* out, size_t n);
  // The next `n` bytes in place (valid as long as the input), then skips them.
  const uint8_t* readSpan(size_t n) {
    need(n);
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  int32_t readInt32();
  int64_t readInt64();
  double readDouble();
  // Skips padding so that the position is a multiple of `alignment`.
  void readAlignment(size_t alignment);
  size_t readSize();
  // A string's size and bytes (the part after its type byte), in place.
  std::string_view readStringBody();
  size_t position() const { return pos_; }
  size_t remaining() const { return size_ - pos_; }

 private:
  void need(size_t n) const {
    if (n > size_ - pos_) throwTruncated(n);
  }
  [[noreturn]] void throwTruncated(size_t n) const;
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class ByteStreamWriter {
 public:
  explicit ByteStreamWriter(ByteBuffer* out) : out_(out) {}
  void writeByte(uint8_t b) { out_->push_back(b); }
  void writeBytes(const uint8_t* data, size_t n) {
    if (n) out_->insert(out_->end(), data, data + n);
  }
  void writeInt32(int32_t v);
  void writeInt64(int64_t v);
  void writeDouble(double v);
  void writeAlignment(size_t alignment);
  void writeSize(size_t size) {
    if (size < 254) {
      writeByte(static_cast<uint8_t>(size));
    } else {
      writeLongSize(size);
    }
  }
  size_t position() const { return out_->size(); }

 private:
  void writeLongSize(size_t size);
  ByteBuffer* out_;
};

// The serializer with its extension hooks. Subclasses override the two
// protected hooks for their type bytes and call the base for the rest.
class StandardCodecSerializer {
 public:
  static constexpr int kMaxDepth = 64;
  virtual ~StandardCodecSerializer() = default;
  static const StandardCodecSerializer& instance();

  EncodableValue readValue(ByteStreamReader& reader) const;
  void writeValue(const EncodableValue& value, ByteStreamWriter& writer) const;

 protected:
  // Reads the value of type byte `type` (already consumed). The base handles
  // the standard types and rejects the rest with DecodeError.
  virtual EncodableValue readValueOfType(uint8_t type, ByteStreamReader& reader, int depth) const;
  // Writes a CustomEncodableValue; the base throws EncodeError.
  virtual void writeCustomValue(const CustomEncodableValue& value, ByteStreamWriter& writer,
                                int depth) const;
  // For hooks: read or write a nested value, keeping the depth count.
  EncodableValue readNested(ByteStreamReader& reader, int depth) const;
  void writeNested(const EncodableValue& value, ByteStreamWriter& writer, int depth) const;
};

class StandardMessageCodec {
 public:
  explicit StandardMessageCodec(
      const StandardCodecSerializer& serializer = StandardCodecSerializer::instance())
      : serializer_(&serializer) {}
  ByteBuffer encode(const EncodableValue& value) const;
  // An empty buffer decodes to null. Trailing bytes after the value are an error.
  EncodableValue decode(const uint8_t* data, size_t size) const;
  EncodableValue decode(const ByteBuffer& data) const { return decode(data.data(), data.size()); }
  const StandardCodecSerializer& serializer() const { return *serializer_; }

 private:
  const StandardCodecSerializer* serializer_;
};

}  // namespace channels
