#ifndef QUIC_CORE_FRAMES_QUIC_STREAM_FRAME_H_
#define QUIC_CORE_FRAMES_QUIC_STREAM_FRAME_H_

#include <ostream>

#include "quic/base/string_piece.h"
#include "quic/core/quic_buffer_allocator.h"
#include "quic/core/quic_types.h"

namespace net {

struct QuicStreamFrame {
  QuicStreamFrame();
  // Data the frame does not own.
  QuicStreamFrame(QuicStreamId stream_id, bool fin, QuicStreamOffset offset,
                  base::StringPiece data);
  // Takes `buffer`; when it is not empty, data_buffer must be null and points into it.
  QuicStreamFrame(QuicStreamId stream_id, bool fin, QuicStreamOffset offset,
                  const char* data_buffer, QuicPacketLength data_length, UniqueStreamBuffer buffer);
  QuicStreamFrame(QuicStreamId stream_id, bool fin, QuicStreamOffset offset,
                  QuicPacketLength data_length, UniqueStreamBuffer buffer);
  QuicStreamFrame(const QuicStreamFrame&) = delete;
  QuicStreamFrame& operator=(const QuicStreamFrame&) = delete;

  QuicStreamId stream_id;
  bool fin;
  QuicPacketLength data_length;
  const char* data_buffer;
  QuicStreamOffset offset;
  UniqueStreamBuffer buffer;
};

std::ostream& operator<<(std::ostream& os, const QuicStreamFrame& f);

}  // namespace net

#endif  // QUIC_CORE_FRAMES_QUIC_STREAM_FRAME_H_
