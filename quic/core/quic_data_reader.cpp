/*
 * Decodes integers, floats, tags, ids and strings from a byte buffer at one moving position.
 * Fixed-size reads end in ReadBytes or ReadStringPiece, which check the room and then advance;
 * when bytes are short they move the position to the end, so later non-empty reads in a chain fail
 * too. Varints check the room themselves and leave the position alone when they do not fit.
 * Integer byte order follows endianness_, while connection ids follow the perspective and tags
 * have one fixed order.
 */
#include "quic/core/quic_data_reader.h"

#include <cstring>
#include <limits>

#include "quic/base/logging.h"
#include "quic/core/quic_utils.h"

namespace net {
namespace {
constexpr uint64_t kUFloat16MantissaBits = 11;
// Counts the leading 1 bit that encoded values from 4096 up imply without storing it.
constexpr uint64_t kUFloat16MantissaEffectiveBits = kUFloat16MantissaBits + 1;
constexpr uint16_t kUFloat16MaxExponent = 30;
constexpr uint64_t kUFloat16MaxValue = ((UINT64_C(1) << kUFloat16MantissaEffectiveBits) - 1)
                                       << kUFloat16MaxExponent;
}  // namespace

QuicDataReader::QuicDataReader(const char* data, size_t len, Perspective perspective,
                               Endianness endianness)
    : data_(data), len_(len), pos_(0), perspective_(perspective), endianness_(endianness) {}

bool QuicDataReader::ReadUInt8(uint8_t* result) { return ReadBytes(result, sizeof(*result)); }

bool QuicDataReader::ReadUInt16(uint16_t* result) {
  uint64_t value = 0;
  if (!ReadBytesToUInt64(sizeof(*result), &value)) return false;
  *result = static_cast<uint16_t>(value);
  return true;
}

bool QuicDataReader::ReadUInt32(uint32_t* result) {
  uint64_t value = 0;
  if (!ReadBytesToUInt64(sizeof(*result), &value)) return false;
  *result = static_cast<uint32_t>(value);
  return true;
}

bool QuicDataReader::ReadUInt64(uint64_t* result) {
  uint64_t value = 0;
  if (!ReadBytesToUInt64(sizeof(*result), &value)) return false;
  *result = value;
  return true;
}

// The bytes 0x12 0x34 become 0x1234 in network order and 0x3412 otherwise. A count above 8 fails
// without moving the position.
bool QuicDataReader::ReadBytesToUInt64(size_t num_bytes, uint64_t* result) {
  if (num_bytes > sizeof(*result)) return false;
  uint8_t bytes[8];
  if (!ReadBytes(bytes, num_bytes)) return false;
  uint64_t value = 0;
  if (endianness_ == NETWORK_BYTE_ORDER) {
    for (size_t i = 0; i < num_bytes; ++i) value = (value << 8) | bytes[i];
  } else {
    // The test comes before the decrement, so the unsigned index stops after 0 and a zero count
    // does nothing.
    for (size_t i = num_bytes; i-- > 0;) value = (value << 8) | bytes[i];
  }
  *result |= value;
  return true;
}

// Unpacks a 5-bit exponent field above 11 mantissa bits. For 6596 the field is 3, so the exponent
// is 2; taking away 2 << 11 leaves 2500, and 2500 << 2 gives 10000.
bool QuicDataReader::ReadUFloat16(uint64_t* result) {
  uint16_t value;
  if (!ReadUInt16(&value)) return false;
  *result = value;
  if (*result < (1 << kUFloat16MantissaEffectiveBits)) return true;
  // The field is one above the exponent because the hidden bit was added into it. Subtracting only
  // the exponent below therefore leaves that bit set in the mantissa.
  uint16_t exponent = static_cast<uint16_t>((value >> kUFloat16MantissaBits) - 1);
  QUIC_DCHECK_GE(exponent, 1);
  QUIC_DCHECK_LE(exponent, kUFloat16MaxExponent);
  *result -= static_cast<uint64_t>(exponent) << kUFloat16MantissaBits;
  *result <<= exponent;
  QUIC_DCHECK_GE(*result, static_cast<uint64_t>(1 << kUFloat16MantissaEffectiveBits));
  QUIC_DCHECK_LE(*result, kUFloat16MaxValue);
  return true;
}

bool QuicDataReader::ReadStringPiece16(base::StringPiece* result) {
  uint16_t result_len;
  if (!ReadUInt16(&result_len)) return false;
  return ReadStringPiece(result, result_len);
}

// The result points into the caller's buffer, so it must not be used after that buffer is gone.
bool QuicDataReader::ReadStringPiece(base::StringPiece* result, size_t size) {
  if (!CanRead(size)) {
    OnFailure();
    return false;
  }
  result->set(data_ + pos_, size);
  pos_ += size;
  return true;
}

bool QuicDataReader::ReadBytes(void* result, size_t size) {
  if (!CanRead(size)) {
    OnFailure();
    return false;
  }
  if (size) std::memcpy(result, data_ + pos_, size);
  pos_ += size;
  return true;
}

bool QuicDataReader::ReadConnectionId(uint64_t* connection_id) {
  uint8_t bytes[8];
  if (!ReadBytes(bytes, sizeof(bytes))) return false;
  uint64_t value = 0;
  if (QuicUtils::IsConnectionIdWireFormatBigEndian(perspective_)) {
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
  } else {
    for (int i = 8; i-- > 0;) value = (value << 8) | bytes[i];
  }
  *connection_id = value;
  return true;
}

// The first byte is the lowest one whatever endianness_ says: bytes 1, 2, 3, 4 give 0x04030201.
bool QuicDataReader::ReadTag(QuicTag* tag) {
  uint8_t bytes[4];
  if (!ReadBytes(bytes, sizeof(bytes))) return false;
  *tag = static_cast<QuicTag>(bytes[0]) | static_cast<QuicTag>(bytes[1]) << 8 |
         static_cast<QuicTag>(bytes[2]) << 16 | static_cast<QuicTag>(bytes[3]) << 24;
  return true;
}

bool QuicDataReader::ReadVarInt62(uint64_t* result) {
  QUIC_DCHECK_EQ(endianness_, NETWORK_BYTE_ORDER);
  size_t remaining = BytesRemaining();
  if (remaining < 1) return false;
  const unsigned char* next = reinterpret_cast<const unsigned char*>(data_ + pos_);
  // The top two bits of the first byte give the length as a power of two. For 0x41 0x2C they are
  // 1, so two bytes are read: 0x01 and 0x2C make 300.
  size_t length = static_cast<size_t>(1) << (*next >> 6);
  if (remaining < length) return false;
  uint64_t value = *next & 0x3F;
  for (size_t i = 1; i < length; ++i) value = (value << 8) | next[i];
  pos_ += length;
  *result = value;
  return true;
}

bool QuicDataReader::ReadVarIntStreamId(uint32_t* result) {
  uint64_t temp_uint64;
  if (!ReadVarInt62(&temp_uint64)) return false;
  // A varint can hold 62 bits, so a larger value is refused rather than cut; its bytes have been
  // consumed by then.
  if (temp_uint64 > std::numeric_limits<uint32_t>::max()) return false;
  *result = static_cast<uint32_t>(temp_uint64);
  return true;
}

base::StringPiece QuicDataReader::ReadRemainingPayload() {
  base::StringPiece payload = PeekRemainingPayload();
  pos_ = len_;
  return payload;
}

base::StringPiece QuicDataReader::PeekRemainingPayload() const {
  return base::StringPiece(data_ + pos_, len_ - pos_);
}

uint8_t QuicDataReader::PeekByte() const {
  // Callers must check that a byte is left, since the 0 returned here looks like a real zero byte.
  if (pos_ >= len_) {
    QUIC_LOG(FATAL) << "Reading is done, cannot peek next byte. Tried to read pos = " << pos_
                    << " buffer length = " << len_;
    return 0;
  }
  return static_cast<uint8_t>(data_[pos_]);
}

}  // namespace net
