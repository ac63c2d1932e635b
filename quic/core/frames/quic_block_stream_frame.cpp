/*
 * Builds and prints the frame that carries a piece of a block. One constructor borrows the
 * caller's bytes, one takes either a pointer or an owned buffer, and the last takes an owned
 * buffer only and delegates to the second. After each of them data_buffer is the place to read
 * from, whether or not the frame owns the memory.
 */
#include "quic/core/frames/quic_block_stream_frame.h"

#include "quic/base/logging.h"

namespace net {

QuicBlockStreamFrame::QuicBlockStreamFrame()
    : stream_id(0),
      fin_of_block(false),
      fin_of_stream(false),
      data_length(0),
      data_buffer(nullptr),
      offset_in_block(0),
      offset_in_stream(0),
      block_id(0),
      block_sequence(0),
      block_type(BLOCK_TYPE_P0) {}

// Stores the pointer of `data` and copies no bytes, so the memory behind it must outlive the
// frame. The length has to fit QuicPacketLength, since the cast does not check it.
QuicBlockStreamFrame::QuicBlockStreamFrame(QuicBlockId block_id, QuicBlockType block_type,
                                           QuicStreamId stream_id, QuicBlockSequence block_sequence,
                                           bool fin_of_block, bool fin_of_stream,
                                           QuicStreamOffset offset_in_block,
                                           QuicStreamOffset offset_in_stream,
                                           base::StringPiece data)
    : stream_id(stream_id),
      fin_of_block(fin_of_block),
      fin_of_stream(fin_of_stream),
      data_length(static_cast<QuicPacketLength>(data.length())),
      data_buffer(data.data()),
      offset_in_block(offset_in_block),
      offset_in_stream(offset_in_stream),
      block_id(block_id),
      block_sequence(block_sequence),
      block_type(block_type) {}

QuicBlockStreamFrame::QuicBlockStreamFrame(QuicBlockId block_id, QuicBlockType block_type,
                                           QuicStreamId stream_id, QuicBlockSequence block_sequence,
                                           bool fin_of_block, bool fin_of_stream,
                                           QuicStreamOffset offset_in_block,
                                           QuicStreamOffset offset_in_stream,
                                           const char* data_buffer, QuicPacketLength data_length,
                                           UniqueStreamBuffer buffer)
    : stream_id(stream_id),
      fin_of_block(fin_of_block),
      fin_of_stream(fin_of_stream),
      data_length(data_length),
      data_buffer(data_buffer),
      offset_in_block(offset_in_block),
      offset_in_stream(offset_in_stream),
      buffer(std::move(buffer)),
      block_id(block_id),
      block_sequence(block_sequence),
      block_type(block_type) {
  // The parameter shadows the member and has already been moved from, so the test must go through
  // `this`; a plain `buffer` would look at the emptied argument.
  if (this->buffer != nullptr) {
    // This is the parameter: a caller passes a pointer or a buffer, not both, as the buffer's
    // address replaces the pointer below.
    QUIC_DCHECK(data_buffer == nullptr);
    this->data_buffer = this->buffer.get();
  }
}

QuicBlockStreamFrame::QuicBlockStreamFrame(QuicBlockId block_id, QuicBlockType block_type,
                                           QuicStreamId stream_id, QuicBlockSequence block_sequence,
                                           bool fin_of_block, bool fin_of_stream,
                                           QuicStreamOffset offset_in_block,
                                           QuicStreamOffset offset_in_stream,
                                           QuicPacketLength data_length, UniqueStreamBuffer buffer)
    : QuicBlockStreamFrame(block_id, block_type, stream_id, block_sequence, fin_of_block,
                           fin_of_stream, offset_in_block, offset_in_stream, nullptr, data_length,
                           std::move(buffer)) {
  // The delegated constructor has already moved the buffer into the member and set data_buffer
  // from it.
  QUIC_DCHECK(this->buffer != nullptr);
  // No parameter is called data_buffer here, so this reads the member. It is null when the buffer
  // was, and the length then drops to 0 so that nobody reads data_length bytes from a null
  // pointer.
  if (data_buffer == nullptr) this->data_length = 0;
}

std::ostream& operator<<(std::ostream& os, const QuicBlockStreamFrame& f) {
  // The cast makes the block type print as a number; an enum based on uint8_t can otherwise be
  // written as a character.
  return os << "{ stream_id: " << f.stream_id << ", block_id: " << f.block_id
            << ", block_type:" << static_cast<int>(f.block_type)
            << ", block_sequence: " << f.block_sequence << ", fin_of_block: " << f.fin_of_block
            << ", fin_of_stream: " << f.fin_of_stream << ", offset_in_block: " << f.offset_in_block
            << ", offset_in_stream: " << f.offset_in_stream << ", length: " << f.data_length
            << " }\n";
}

}  // namespace net
