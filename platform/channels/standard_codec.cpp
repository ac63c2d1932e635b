#include "platform/channels/standard_codec.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>

namespace channels {

// Numbers travel little-endian; every platform the client runs on is, so
// values are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

template <typename T>
std::vector<T> readTypedList(uint8_t type, ByteStreamReader& reader) {
  size_t count = reader.readSize();
  if constexpr (sizeof(T) > 1) reader.readAlignment(sizeof(T));
  if (count > reader.remaining() / sizeof(T))
    throw DecodeError(std::string(standard_type::name(type)) + " of " + std::to_string(count) +
                      " elements runs past the end of the message");
  std::vector<T> out(count);
  if (count) std::memcpy(out.data(), reader.readSpan(count * sizeof(T)), count * sizeof(T));
  return out;
}

template <typename T>
void writeTypedList(uint8_t type, const std::vector<T>& values, ByteStreamWriter& writer) {
  writer.writeByte(type);
  writer.writeSize(values.size());
  if constexpr (sizeof(T) > 1) writer.writeAlignment(sizeof(T));
  writer.writeBytes(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T));
}

// Where `text` stops being well-formed UTF-8 (shortest forms only, no
// surrogates, nothing above U+10FFFF), or npos when all of it is.
size_t firstInvalidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Texts are mostly ASCII: skip eight such bytes at a time.
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      if (!(word & 0x8080808080808080ull)) {
        i += 8;
        continue;
      }
    }
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    // The range of the second byte narrows for E0, ED, F0 and F4; that rules
    // out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
      length = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
      length = 3;
      if (b == 0xe0) low = 0xa0;
      if (b == 0xed) high = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      length = 4;
      if (b == 0xf0) low = 0x90;
      if (b == 0xf4) high = 0x8f;
    } else {
      return i;
    }
    if (i + 1 >= n || p[i + 1] < low || p[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k)
      if (i + k >= n || (p[i + k] & 0xc0) != 0x80) return i;
    i += length;
  }
  return std::string_view::npos;
}

// How many elements a list or map makes room for before it has read them. A
// count passes its check against the bytes left, but every header nested in
// the first element announces much the same bytes again, and room made for all
// of them at once came to many times the message; past this a list grows with
// what it reads.
constexpr size_t kRoomAhead = 1024;

[[noreturn]] void throwTooDeep() {
  throw DecodeError("values nested deeper than " +
                    std::to_string(StandardCodecSerializer::kMaxDepth) + " levels");
}

// Scalars and strings, the bulk of generic lists, are built in place without
// the virtual hook, which only extension types need. False for other types.
bool emplaceScalar(uint8_t type, ByteStreamReader& reader, EncodableList& list) {
  using namespace standard_type;
  switch (type) {
    case kNull:
      list.emplace_back();
      return true;
    case kTrue:
      list.emplace_back(true);
      return true;
    case kFalse:
      list.emplace_back(false);
      return true;
    case kInt32:
      list.emplace_back(reader.readInt32());
      return true;
    case kInt64:
      list.emplace_back(reader.readInt64());
      return true;
    case kFloat64:
      reader.readAlignment(8);
      list.emplace_back(reader.readDouble());
      return true;
    case kString:
      list.emplace_back(std::in_place_type<std::string>, reader.readStringBody());
      return true;
    default:
      return false;
  }
}

}  // namespace

const char* standard_type::name(uint8_t type) {
  static constexpr const char* kNames[] = {
      "null",       "boolean",      "boolean", "int32",      "int64",
      "",           "float64",      "string",  "uint8 list", "int32 list",
      "int64 list", "float64 list", "list",    "map",        "float32 list"};
  if (type >= std::size(kNames) || !*kNames[type]) return nullptr;
  return kNames[type];
}

void ByteStreamReader::throwTruncated(size_t n) const {
  throw DecodeError("message truncated: " + std::to_string(n) + " bytes needed at offset " +
                    std::to_string(pos_) + ", " + std::to_string(size_ - pos_) + " left");
}

void ByteStreamReader::readBytes(uint8_t* out, size_t n) {
  need(n);
  if (n) std::memcpy(out, data_ + pos_, n);
  pos_ += n;
}

int32_t ByteStreamReader::readInt32() {
  int32_t v;
  std::memcpy(&v, readSpan(sizeof v), sizeof v);
  return v;
}

int64_t ByteStreamReader::readInt64() {
  int64_t v;
  std::memcpy(&v, readSpan(sizeof v), sizeof v);
  return v;
}

double ByteStreamReader::readDouble() {
  double v;
  std::memcpy(&v, readSpan(sizeof v), sizeof v);
  return v;
}

void ByteStreamReader::readAlignment(size_t alignment) {
  size_t mod = pos_ % alignment;
  if (mod) readSpan(alignment - mod);
}

size_t ByteStreamReader::readSize() {
  uint8_t b = readByte();
  if (b < 254) return b;
  if (b == 254) {
    uint16_t v;
    std::memcpy(&v, readSpan(sizeof v), sizeof v);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, readSpan(sizeof v), sizeof v);
  return v;
}

std::string_view ByteStreamReader::readStringBody() {
  size_t start = pos_;
  size_t n = readSize();
  if (n > remaining())
    throw DecodeError("string of " + std::to_string(n) + " bytes runs past the end of the message");
  std::string_view text(reinterpret_cast<const char*>(readSpan(n)), n);
  // A string is a text: bytes that are not UTF-8 would travel on into JSON,
  // logs and XML bodies.
  if (size_t bad = firstInvalidUtf8(text); bad != std::string_view::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(text[bad]));
    throw DecodeError("string at offset " + std::to_string(start) + " is not UTF-8: byte " + byte +
                      " at offset " + std::to_string(pos_ - n + bad));
  }
  return text;
}

void ByteStreamWriter::writeInt32(int32_t v) {
  uint8_t b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  writeBytes(b, sizeof b);
}

void ByteStreamWriter::writeInt64(int64_t v) {
  uint8_t b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  writeBytes(b, sizeof b);
}

void ByteStreamWriter::writeDouble(double v) {
  uint8_t b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  writeBytes(b, sizeof b);
}

void ByteStreamWriter::writeAlignment(size_t alignment) {
  size_t mod = out_->size() % alignment;
  if (mod) out_->resize(out_->size() + alignment - mod, 0);
}

void ByteStreamWriter::writeLongSize(size_t size) {
  if (size <= std::numeric_limits<uint16_t>::max()) {
    writeByte(254);
    uint16_t v = static_cast<uint16_t>(size);
    uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    writeBytes(b, sizeof b);
  } else if (size <= std::numeric_limits<uint32_t>::max()) {
    writeByte(255);
    uint32_t v = static_cast<uint32_t>(size);
    uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    writeBytes(b, sizeof b);
  } else {
    throw EncodeError("size " + std::to_string(size) + " does not fit the 32-bit size field");
  }
}

const StandardCodecSerializer& StandardCodecSerializer::instance() {
  static const StandardCodecSerializer serializer;
  return serializer;
}

EncodableValue StandardCodecSerializer::readValue(ByteStreamReader& reader) const {
  return readNested(reader, 0);
}

void StandardCodecSerializer::writeValue(const EncodableValue& value,
                                         ByteStreamWriter& writer) const {
  writeNested(value, writer, 0);
}

EncodableValue StandardCodecSerializer::readNested(ByteStreamReader& reader, int depth) const {
  if (depth > kMaxDepth) throwTooDeep();
  uint8_t type = reader.readByte();
  return readValueOfType(type, reader, depth);
}

EncodableValue StandardCodecSerializer::readValueOfType(uint8_t type, ByteStreamReader& reader,
                                                        int depth) const {
  using namespace standard_type;
  switch (type) {
    case kNull:
      return EncodableValue();
    case kTrue:
      return EncodableValue(true);
    case kFalse:
      return EncodableValue(false);
    case kInt32:
      return EncodableValue(reader.readInt32());
    case kInt64:
      return EncodableValue(reader.readInt64());
    case kFloat64:
      reader.readAlignment(8);
      return EncodableValue(reader.readDouble());
    case kString:
      return EncodableValue(std::in_place_type<std::string>, reader.readStringBody());
    case kUint8List:
      return EncodableValue(readTypedList<uint8_t>(type, reader));
    case kInt32List:
      return EncodableValue(readTypedList<int32_t>(type, reader));
    case kInt64List:
      return EncodableValue(readTypedList<int64_t>(type, reader));
    case kFloat64List:
      return EncodableValue(readTypedList<double>(type, reader));
    case kFloat32List:
      return EncodableValue(readTypedList<float>(type, reader));
    case kList: {
      size_t n = reader.readSize();
      // Every element takes at least its type byte.
      if (n > reader.remaining())
        throw DecodeError("list of " + std::to_string(n) +
                          " elements runs past the end of the message");
      EncodableValue result(std::in_place_type<EncodableList>);
      auto& list = result.as<EncodableList>();
      list.reserve(std::min(n, kRoomAhead));
      if (n && depth + 1 > kMaxDepth) throwTooDeep();
      for (size_t i = 0; i < n; ++i) {
        uint8_t elementType = reader.readByte();
        if (!emplaceScalar(elementType, reader, list))
          list.push_back(readValueOfType(elementType, reader, depth + 1));
      }
      return result;
    }
    case kMap: {
      size_t n = reader.readSize();
      if (n > reader.remaining() / 2)
        throw DecodeError("map of " + std::to_string(n) +
                          " entries runs past the end of the message");
      EncodableMap map;
      map.reserve(std::min(n, kRoomAhead));
      // One entry per key, as a map built in code has: a repeated key keeps
      // its first position and takes the later value.
      for (size_t i = 0; i < n; ++i) {
        EncodableValue key = readNested(reader, depth + 1);
        EncodableValue value = readNested(reader, depth + 1);
        map.set(std::move(key), std::move(value));
      }
      return EncodableValue(std::move(map));
    }
    default:
      throw DecodeError("unknown type byte " + std::to_string(type) + " at offset " +
                        std::to_string(reader.position() - 1));
  }
}

void StandardCodecSerializer::writeCustomValue(const CustomEncodableValue& value, ByteStreamWriter&,
                                               int) const {
  throw EncodeError(std::string("no writer for values of type ") + value.type().name());
}

void StandardCodecSerializer::writeNested(const EncodableValue& value, ByteStreamWriter& writer,
                                          int depth) const {
  using namespace standard_type;
  // What the peer would refuse to read is not written either.
  if (depth > kMaxDepth)
    throw EncodeError("values nested deeper than " + std::to_string(kMaxDepth) + " levels");
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          writer.writeByte(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          writer.writeByte(v ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          writer.writeByte(kInt32);
          writer.writeInt32(v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          writer.writeByte(kInt64);
          writer.writeInt64(v);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.writeByte(kFloat64);
          writer.writeAlignment(8);
          writer.writeDouble(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          writer.writeByte(kString);
          writer.writeSize(v.size());
          writer.writeBytes(reinterpret_cast<const uint8_t*>(v.data()), v.size());
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          writeTypedList(kUint8List, v, writer);
        } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
          writeTypedList(kInt32List, v, writer);
        } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
          writeTypedList(kInt64List, v, writer);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          writeTypedList(kFloat64List, v, writer);
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          writeTypedList(kFloat32List, v, writer);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          writer.writeByte(kList);
          writer.writeSize(v.size());
          for (const auto& e : v) writeNested(e, writer, depth + 1);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          writer.writeByte(kMap);
          writer.writeSize(v.size());
          for (const auto& [key, val] : v) {
            writeNested(key, writer, depth + 1);
            writeNested(val, writer, depth + 1);
          }
        } else {
          static_assert(std::is_same_v<T, CustomEncodableValue>);
          writeCustomValue(v, writer, depth);
        }
      },
      static_cast<const EncodableVariant&>(value));
}

ByteBuffer StandardMessageCodec::encode(const EncodableValue& value) const {
  ByteBuffer out;
  // Most channel messages are small records; this spares their regrowth.
  out.reserve(256);
  ByteStreamWriter writer(&out);
  serializer_->writeValue(value, writer);
  return out;
}

EncodableValue StandardMessageCodec::decode(const uint8_t* data, size_t size) const {
  if (size == 0) return EncodableValue();
  ByteStreamReader reader(data, size);
  EncodableValue value = serializer_->readValue(reader);
  if (reader.remaining())
    throw DecodeError(std::to_string(reader.remaining()) +
                      " bytes left over after the value at offset " +
                      std::to_string(reader.position()));
  return value;
}

}  // namespace channels
