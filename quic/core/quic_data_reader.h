// Bounded read cursor over a caller's buffer; a read that does not fit fails
// as a whole and never looks past the end.
#ifndef QUIC_CORE_QUIC_DATA_READER_H_
#define QUIC_CORE_QUIC_DATA_READER_H_

#include <cstddef>
#include <cstdint>

#include "quic/base/string_piece.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicDataReader {
 public:
  QuicDataReader(const char* data, size_t len, Perspective perspective, Endianness endianness);
  QuicDataReader(const QuicDataReader&) = delete;
  QuicDataReader& operator=(const QuicDataReader&) = delete;

  bool ReadUInt8(uint8_t* result);
  bool ReadUInt16(uint16_t* result);
  bool ReadUInt32(uint32_t* result);
  bool ReadUInt64(uint64_t* result);
  // `result` must hold 0; fills its low num_bytes bytes.
  bool ReadBytesToUInt64(size_t num_bytes, uint64_t* result);
  bool ReadUFloat16(uint64_t* result);
  bool ReadStringPiece16(base::StringPiece* result);
  bool ReadStringPiece(base::StringPiece* result, size_t len);
  bool ReadBytes(void* result, size_t size);
  bool ReadConnectionId(uint64_t* connection_id);
  bool ReadTag(QuicTag* tag);
  bool ReadVarInt62(uint64_t* result);
  bool ReadVarIntStreamId(uint32_t* result);
  base::StringPiece ReadRemainingPayload();
  base::StringPiece PeekRemainingPayload() const;
  bool IsDoneReading() const { return len_ == pos_; }
  size_t BytesRemaining() const { return len_ - pos_; }
  bool CanRead(size_t bytes) const { return bytes <= (len_ - pos_); }
  uint8_t PeekByte() const;
  size_t pos() const { return pos_; }
  void set_endianness(Endianness endianness) { endianness_ = endianness; }
  Endianness endianness() const { return endianness_; }

 private:
  void OnFailure() { pos_ = len_; }

  const char* data_;
  size_t len_;
  size_t pos_;
  Perspective perspective_;
  Endianness endianness_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_DATA_READER_H_
