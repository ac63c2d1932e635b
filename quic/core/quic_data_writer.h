// Bounded write cursor over a caller's buffer; a write that does not fit
// writes nothing.
#ifndef QUIC_CORE_QUIC_DATA_WRITER_H_
#define QUIC_CORE_QUIC_DATA_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "quic/base/string_piece.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicDataWriter {
 public:
  QuicDataWriter(size_t size, char* buffer, Perspective perspective, Endianness endianness);
  QuicDataWriter(const QuicDataWriter&) = delete;
  QuicDataWriter& operator=(const QuicDataWriter&) = delete;

  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  char* data() { return buffer_; }
  size_t remaining() const { return capacity_ - length_; }

  bool WriteUInt8(uint8_t value);
  bool WriteUInt16(uint16_t value);
  bool WriteUInt32(uint32_t value);
  bool WriteUInt64(uint64_t value);
  bool WriteBytesToUInt64(size_t num_bytes, uint64_t value);
  bool WriteUFloat16(uint64_t value);
  bool WriteStringPiece16(base::StringPiece val);
  bool WriteBytes(const void* data, size_t data_len);
  bool WriteRepeatedByte(uint8_t byte, size_t count);
  void WritePadding();
  bool WritePaddingBytes(size_t count);
  bool WriteConnectionId(uint64_t connection_id);
  bool WriteTag(QuicTag tag);
  bool WriteVarInt62(uint64_t value);
  bool WriteStringPieceVarInt62(base::StringPiece string_piece);
  // 1, 2, 4 or 8; 0 for a value too big for the format.
  static int GetVarInt62Len(uint64_t value);

  void set_endianness(Endianness endianness) { endianness_ = endianness; }
  Endianness endianness() const { return endianness_; }

 private:
  // A place for `length` more bytes, or null when they do not fit.
  char* BeginWrite(size_t length);

  char* buffer_;
  size_t capacity_;
  size_t length_;
  Perspective perspective_;
  Endianness endianness_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_DATA_WRITER_H_
