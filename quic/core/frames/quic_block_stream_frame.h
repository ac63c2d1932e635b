/*
 * Describes a stream frame whose data also belongs to a numbered block, with a position in both.
 * The bytes are either borrowed or owned through `buffer`, and readers use data_buffer and
 * data_length in both cases.
 */
#ifndef QUIC_CORE_FRAMES_QUIC_BLOCK_STREAM_FRAME_H_
#define QUIC_CORE_FRAMES_QUIC_BLOCK_STREAM_FRAME_H_

#include <cstdint>
#include <ostream>

#include "quic/base/string_piece.h"
#include "quic/core/quic_buffer_allocator.h"
#include "quic/core/quic_types.h"

namespace net {

// One byte wide; a default-constructed frame starts as BLOCK_TYPE_P0.
enum QuicBlockType : uint8_t {
  BLOCK_TYPE_P0 = 0,
  BLOCK_TYPE_P1 = 1,
  BLOCK_TYPE_FEC = 2,
  BLOCK_TYPE_WINDOW_REQUEST = 3,
};

// A piece of a numbered application block on a block stream.
struct QuicBlockStreamFrame {
  QuicBlockStreamFrame();
  QuicBlockStreamFrame(QuicBlockId block_id, QuicBlockType block_type, QuicStreamId stream_id,
                       QuicBlockSequence block_sequence, bool fin_of_block, bool fin_of_stream,
                       QuicStreamOffset offset_in_block, QuicStreamOffset offset_in_stream,
                       base::StringPiece data);
  QuicBlockStreamFrame(QuicBlockId block_id, QuicBlockType block_type, QuicStreamId stream_id,
                       QuicBlockSequence block_sequence, bool fin_of_block, bool fin_of_stream,
                       QuicStreamOffset offset_in_block, QuicStreamOffset offset_in_stream,
                       const char* data_buffer, QuicPacketLength data_length,
                       UniqueStreamBuffer buffer);
  QuicBlockStreamFrame(QuicBlockId block_id, QuicBlockType block_type, QuicStreamId stream_id,
                       QuicBlockSequence block_sequence, bool fin_of_block, bool fin_of_stream,
                       QuicStreamOffset offset_in_block, QuicStreamOffset offset_in_stream,
                       QuicPacketLength data_length, UniqueStreamBuffer buffer);
  // The frame may own its buffer, so it is not copied. Deleting the copies also leaves it without
  // implicit moves, which is why QuicFrame carries it by pointer.
  QuicBlockStreamFrame(const QuicBlockStreamFrame&) = delete;
  QuicBlockStreamFrame& operator=(const QuicBlockStreamFrame&) = delete;

  QuicStreamId stream_id;
  bool fin_of_block;
  bool fin_of_stream;
  // RemoveFramesForBlock adds up this field to report the bytes it dropped.
  QuicPacketLength data_length;
  const char* data_buffer;
  // Both offsets are stored as given; nothing in the constructors checks one against the other.
  QuicStreamOffset offset_in_block;
  QuicStreamOffset offset_in_stream;
  // Null for borrowed data; otherwise it frees the bytes along with the frame, and data_buffer
  // dangles from then on.
  UniqueStreamBuffer buffer;
  QuicBlockId block_id;
  QuicBlockSequence block_sequence;
  QuicBlockType block_type;
};

std::ostream& operator<<(std::ostream& os, const QuicBlockStreamFrame& f);

}  // namespace net

#endif  // QUIC_CORE_FRAMES_QUIC_BLOCK_STREAM_FRAME_H_
