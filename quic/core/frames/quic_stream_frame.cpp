/*
 * Builds and prints a stream data frame, following the same pattern as the block stream frame: the
 * bytes are borrowed from the caller or owned through `buffer`, and data_buffer points at them
 * either way.
 */
#include "quic/core/frames/quic_stream_frame.h"

#include "quic/base/logging.h"

namespace net {

QuicStreamFrame::QuicStreamFrame()
    : stream_id(0), fin(false), data_length(0), data_buffer(nullptr), offset(0) {}

// Only the pointer is kept, so the caller's bytes must outlive the frame.
QuicStreamFrame::QuicStreamFrame(QuicStreamId stream_id, bool fin, QuicStreamOffset offset,
                                 base::StringPiece data)
    : stream_id(stream_id),
      fin(fin),
      data_length(static_cast<QuicPacketLength>(data.length())),
      data_buffer(data.data()),
      offset(offset) {}

QuicStreamFrame::QuicStreamFrame(QuicStreamId stream_id, bool fin, QuicStreamOffset offset,
                                 const char* data_buffer, QuicPacketLength data_length,
                                 UniqueStreamBuffer buffer)
    : stream_id(stream_id),
      fin(fin),
      data_length(data_length),
      data_buffer(data_buffer),
      offset(offset),
      buffer(std::move(buffer)) {
  // `this` reaches the member; the parameter of the same name was emptied by the move.
  if (this->buffer != nullptr) {
    QUIC_DCHECK(data_buffer == nullptr);
    this->data_buffer = this->buffer.get();
  }
}

QuicStreamFrame::QuicStreamFrame(QuicStreamId stream_id, bool fin, QuicStreamOffset offset,
                                 QuicPacketLength data_length, UniqueStreamBuffer buffer)
    : QuicStreamFrame(stream_id, fin, offset, nullptr, data_length, std::move(buffer)) {
  QUIC_DCHECK(this->buffer != nullptr);
  // A null buffer leaves data_buffer null, so a passed length of 50 becomes 0 to match the absent
  // data.
  if (data_buffer == nullptr) this->data_length = 0;
}

std::ostream& operator<<(std::ostream& os, const QuicStreamFrame& f) {
  return os << "{ stream_id: " << f.stream_id << ", fin: " << f.fin << ", offset: " << f.offset
            << ", length: " << f.data_length << " }\n";
}

}  // namespace net
