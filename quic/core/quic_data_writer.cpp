/*
 * Encodes the same formats that QuicDataReader decodes, appending each value to a fixed buffer.
 * Every write except the fill in WritePadding gets its place from BeginWrite, which checks the
 * room but does not advance; length_ moves only after the bytes are stored. Integers follow
 * endianness_, connection ids follow the perspective, and tags and varints have a fixed order. A
 * caller must therefore check each result, because a later, smaller write can still succeed after
 * a larger one failed.
 */
#include "quic/core/quic_data_writer.h"

#include <cstring>
#include <limits>

#include "quic/base/logging.h"
#include "quic/core/quic_utils.h"

namespace net {
namespace {
constexpr uint64_t kUFloat16MantissaBits = 11;
constexpr uint64_t kUFloat16MantissaEffectiveBits = kUFloat16MantissaBits + 1;
constexpr int kUFloat16MaxExponent = 30;
constexpr uint64_t kUFloat16MaxValue = ((UINT64_C(1) << kUFloat16MantissaEffectiveBits) - 1)
                                       << kUFloat16MaxExponent;
constexpr uint64_t kVarInt62MaxValue = UINT64_C(0x3fffffffffffffff);
}  // namespace

// The size comes before the buffer here, the reverse of the reader's constructor. The buffer stays
// the caller's.
QuicDataWriter::QuicDataWriter(size_t size, char* buffer, Perspective perspective,
                               Endianness endianness)
    : buffer_(buffer),
      capacity_(size),
      length_(0),
      perspective_(perspective),
      endianness_(endianness) {}

char* QuicDataWriter::BeginWrite(size_t length) {
  QUIC_DCHECK_LE(length, std::numeric_limits<uint32_t>::max());
  if (length_ > capacity_) return nullptr;
  // Compares with the room left instead of adding to length_, since that sum could wrap for a huge
  // length. The check above keeps this subtraction from wrapping.
  if (capacity_ - length_ < length) return nullptr;
  return buffer_ + length_;
}

bool QuicDataWriter::WriteUInt8(uint8_t value) {
  if (!buffer_) return false;
  return WriteBytes(&value, sizeof(value));
}
bool QuicDataWriter::WriteUInt16(uint16_t value) {
  if (!buffer_) return false;
  return WriteBytesToUInt64(sizeof(value), value);
}
bool QuicDataWriter::WriteUInt32(uint32_t value) {
  if (!buffer_) return false;
  return WriteBytesToUInt64(sizeof(value), value);
}
bool QuicDataWriter::WriteUInt64(uint64_t value) {
  if (!buffer_) return false;
  return WriteBytesToUInt64(sizeof(value), value);
}

// Stores the low num_bytes bytes of value and drops the rest. In two bytes, 0x1234 goes out as
// 0x12 0x34 in network order and as 0x34 0x12 otherwise.
bool QuicDataWriter::WriteBytesToUInt64(size_t num_bytes, uint64_t value) {
  if (num_bytes > sizeof(value)) return false;
  char* dest = BeginWrite(num_bytes);
  if (!dest) return false;
  for (size_t i = 0; i < num_bytes; ++i) {
    size_t shift = endianness_ == NETWORK_BYTE_ORDER ? (num_bytes - 1 - i) : i;
    dest[i] = static_cast<char>(value >> (8 * shift));
  }
  length_ += num_bytes;
  return true;
}

// Packs a value into 16 bits, rounding down when low bits are lost. Values below 4096 are stored
// exactly, and those past the largest encodable one become 0xFFFF.
bool QuicDataWriter::WriteUFloat16(uint64_t value) {
  uint16_t result;
  if (value < (UINT64_C(1) << kUFloat16MantissaEffectiveBits)) {
    result = static_cast<uint16_t>(value);
  } else if (value >= kUFloat16MaxValue) {
    result = std::numeric_limits<uint16_t>::max();
  } else {
    uint16_t exponent = 0;
    // Binary search for the shift that brings the value into 2048..4095. 10000 skips 16, 8 and 4,
    // is shifted by 2 to 2500 and skips 1, so the exponent is 2.
    for (uint16_t offset = 16; offset > 0; offset /= 2) {
      if (value >= (UINT64_C(1) << (kUFloat16MantissaBits + offset))) {
        exponent = static_cast<uint16_t>(exponent + offset);
        value >>= offset;
      }
    }
    QUIC_DCHECK_GE(exponent, 1);
    QUIC_DCHECK_LE(exponent, kUFloat16MaxExponent);
    QUIC_DCHECK_GE(value, (1ULL) << kUFloat16MantissaBits);
    QUIC_DCHECK_LT(value, (1ULL) << kUFloat16MantissaEffectiveBits);
    // Adds rather than ORs: bit 11 of the mantissa is always set here and carries one into the
    // exponent field. 2500 + (2 << 11) is 6596, whose field reads 3.
    result =
        static_cast<uint16_t>(value + (static_cast<uint64_t>(exponent) << kUFloat16MantissaBits));
  }
  return WriteUInt16(result);
}

bool QuicDataWriter::WriteStringPiece16(base::StringPiece val) {
  // Without this check the cast below would turn a size of 65536 into a prefix of 0.
  if (val.size() > std::numeric_limits<uint16_t>::max()) return false;
  if (!WriteUInt16(static_cast<uint16_t>(val.size()))) return false;
  return WriteBytes(val.data(), val.size());
}

bool QuicDataWriter::WriteBytes(const void* data, size_t data_len) {
  char* dest = BeginWrite(data_len);
  if (!dest) return false;
  // An empty piece may have a null pointer, which memcpy must not be given even for zero bytes.
  if (data_len) std::memcpy(dest, data, data_len);
  length_ += data_len;
  return true;
}

bool QuicDataWriter::WriteRepeatedByte(uint8_t byte, size_t count) {
  char* dest = BeginWrite(count);
  if (!dest) return false;
  if (count) std::memset(dest, byte, count);
  length_ += count;
  return true;
}

// Zeroes the rest of the buffer and counts it as written, so only empty writes can succeed
// afterwards.
void QuicDataWriter::WritePadding() {
  QUIC_DCHECK_LE(length_, capacity_);
  if (length_ > capacity_) return;
  std::memset(buffer_ + length_, 0x00, capacity_ - length_);
  length_ = capacity_;
}

bool QuicDataWriter::WritePaddingBytes(size_t count) { return WriteRepeatedByte(0x00, count); }

bool QuicDataWriter::WriteConnectionId(uint64_t connection_id) {
  uint8_t bytes[8];
  bool big_endian = QuicUtils::IsConnectionIdWireFormatBigEndian(perspective_);
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<uint8_t>(connection_id >> (8 * (big_endian ? 7 - i : i)));
  return WriteBytes(bytes, sizeof(bytes));
}

// Lowest byte first whatever endianness_ says, matching ReadTag.
bool QuicDataWriter::WriteTag(QuicTag tag) {
  uint8_t bytes[4] = {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8),
                      static_cast<uint8_t>(tag >> 16), static_cast<uint8_t>(tag >> 24)};
  return WriteBytes(bytes, sizeof(bytes));
}

bool QuicDataWriter::WriteVarInt62(uint64_t value) {
  QUIC_DCHECK_EQ(endianness_, NETWORK_BYTE_ORDER);
  int len = GetVarInt62Len(value);
  if (len == 0) return false;
  char* dest = BeginWrite(static_cast<size_t>(len));
  if (!dest) return false;
  for (int i = 0; i < len; ++i) dest[i] = static_cast<char>(value >> (8 * (len - 1 - i)));
  // Indexed by the encoded length; only entries 1, 2, 4 and 8 are reached. 300 takes two bytes,
  // 0x01 0x2C, and the mark makes them 0x41 0x2C.
  static const uint8_t kLengthBits[9] = {0, 0x00, 0x40, 0, 0x80, 0, 0, 0, 0xC0};
  dest[0] = static_cast<char>((static_cast<uint8_t>(dest[0]) & 0x3F) | kLengthBits[len]);
  length_ += static_cast<size_t>(len);
  return true;
}

int QuicDataWriter::GetVarInt62Len(uint64_t value) {
  if ((value & ~kVarInt62MaxValue) != 0) {
    QUIC_LOG(FATAL) << "Attempted to encode a value, " << value << ", that is too big for VarInt62";
    return 0;
  }
  // Tested from the longest form down, so each mask needs only the bits that the next shorter form
  // cannot hold. 63 fits one byte, 64 needs two, 16384 four and 1 << 30 eight.
  if ((value & UINT64_C(0x3fffffffc0000000)) != 0) return 8;
  if ((value & UINT64_C(0x000000003fffc000)) != 0) return 4;
  if ((value & UINT64_C(0x0000000000003fc0)) != 0) return 2;
  return 1;
}

bool QuicDataWriter::WriteStringPieceVarInt62(base::StringPiece string_piece) {
  if (!WriteVarInt62(string_piece.size())) return false;
  return WriteBytes(string_piece.data(), string_piece.size());
}

}  // namespace net
