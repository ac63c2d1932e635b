/*
 * Frees, filters and prints lists of tagged frames. QuicFrame has no destructor, so records are
 * released by hand here: the type tag decides which union member is live, and that member is
 * deleted or printed. The two filters free the matching records and take their entries out of the
 * list in one pass, keeping the order of the rest.
 */
#include "quic/core/frames/quic_frame.h"

#include "quic/base/logging.h"

namespace net {
namespace {

// Leaves the type and the now dangling pointer in place, so the caller must discard the frame
// right after. A null record is harmless, as delete ignores it.
void DeleteFrame(QuicFrame* frame) {
  switch (frame->type) {
    // These types have no heap record: padding lies in the union itself and the other two hold a
    // null pointer.
    case PADDING_FRAME:
    case PING_FRAME:
    case MTU_DISCOVERY_FRAME:
      break;
    // Each record is deleted through its own member, because delete needs the real type to run the
    // right destructor, for example to release strings or stream buffers.
    case RST_STREAM_FRAME:
      delete frame->rst_stream_frame;
      break;
    case CONNECTION_CLOSE_FRAME:
      delete frame->connection_close_frame;
      break;
    case GOAWAY_FRAME:
      delete frame->goaway_frame;
      break;
    case WINDOW_UPDATE_FRAME:
      delete frame->window_update_frame;
      break;
    case BLOCKED_FRAME:
      delete frame->blocked_frame;
      break;
    case STOP_WAITING_FRAME:
      delete frame->stop_waiting_frame;
      break;
    case STREAM_FRAME:
      delete frame->stream_frame;
      break;
    case ACK_FRAME:
      delete frame->ack_frame;
      break;
    case BLOCK_STREAM_FRAME:
      delete frame->block_stream_frame;
      break;
    // A default-constructed QuicFrame has this type, so one left unfilled in a list trips the
    // debug check.
    case FRAME_TYPE_COUNT:
      QUIC_DCHECK(false) << "Cannot delete type: " << frame->type;
      break;
    default:
      break;  // values without a frame type own nothing
  }
}

}  // namespace

void DeleteFrames(QuicFrames* frames) {
  // The records must go before the list is cleared, as clearing drops the only pointers this list
  // has to them.
  for (QuicFrame& frame : *frames) DeleteFrame(&frame);
  frames->clear();
}

// Matches STREAM_FRAME entries only; block stream frames with the same stream id stay.
void RemoveFramesForStream(QuicFrames* frames, QuicStreamId stream_id) {
  auto it = frames->begin();
  while (it != frames->end()) {
    // The type test comes first, since stream_frame may be read only when it is the live union
    // member.
    if (it->type != STREAM_FRAME || it->stream_frame->stream_id != stream_id) {
      ++it;
      continue;
    }
    delete it->stream_frame;
    // erase gives the entry after the removed one, so `it` must not be advanced again or that
    // entry would be skipped.
    it = frames->erase(it);
  }
}

// Both ids must match, so an equal block id on another stream is kept.
uint32_t RemoveFramesForBlock(QuicFrames* frames, QuicStreamId stream_id, QuicBlockId block_id) {
  uint32_t removed = 0;
  auto it = frames->begin();
  while (it != frames->end()) {
    if (it->type != BLOCK_STREAM_FRAME || it->block_stream_frame->stream_id != stream_id ||
        it->block_stream_frame->block_id != block_id) {
      ++it;
      continue;
    }
    // Read before the delete frees the record. Two matches of 100 and 50 bytes give 150; a match
    // without data adds 0, so a result of 0 does not prove that nothing was removed.
    removed += it->block_stream_frame->data_length;
    delete it->block_stream_frame;
    it = frames->erase(it);
  }
  return removed;
}

// Record pointers are dereferenced unchecked, so a frame of a pointer type must hold a record.
std::ostream& operator<<(std::ostream& os, const QuicFrame& frame) {
  switch (frame.type) {
    case PADDING_FRAME:
      os << "type { PADDING_FRAME } " << frame.padding_frame;
      break;
    case RST_STREAM_FRAME:
      os << "type { RST_STREAM_FRAME } " << *frame.rst_stream_frame;
      break;
    case CONNECTION_CLOSE_FRAME:
      os << "type { CONNECTION_CLOSE_FRAME } " << *frame.connection_close_frame;
      break;
    case GOAWAY_FRAME:
      os << "type { GOAWAY_FRAME } " << *frame.goaway_frame;
      break;
    case WINDOW_UPDATE_FRAME:
      os << "type { WINDOW_UPDATE_FRAME } " << *frame.window_update_frame;
      break;
    case BLOCKED_FRAME:
      os << "type { BLOCKED_FRAME } " << *frame.blocked_frame;
      break;
    case STOP_WAITING_FRAME:
      os << "type { STOP_WAITING_FRAME } " << *frame.stop_waiting_frame;
      break;
    case PING_FRAME:
      os << "type { PING_FRAME } ";
      break;
    case STREAM_FRAME:
      os << "type { STREAM_FRAME } " << *frame.stream_frame;
      break;
    case ACK_FRAME:
      os << "type { ACK_FRAME } " << *frame.ack_frame;
      break;
    case BLOCK_STREAM_FRAME:
      os << "type { BLOCK_STREAM_FRAME } " << *frame.block_stream_frame;
      break;
    case MTU_DISCOVERY_FRAME:
      os << "type { MTU_DISCOVERY_FRAME } ";
      break;
    default:
      // Default-constructed frames end up here too: the error goes to the log and nothing is
      // written to `os`.
      QUIC_LOG(ERROR) << "Unknown frame type: " << frame.type;
      break;
  }
  return os;
}

}  // namespace net
