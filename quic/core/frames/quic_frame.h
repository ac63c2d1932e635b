// The tagged frame value that carries any frame record, and frame-list helpers.
#ifndef QUIC_CORE_FRAMES_QUIC_FRAME_H_
#define QUIC_CORE_FRAMES_QUIC_FRAME_H_

#include <cstdint>
#include <ostream>
#include <vector>

#include "quic/core/frames/quic_ack_frame.h"
#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/frames/quic_control_frames.h"
#include "quic/core/frames/quic_stream_frame.h"

namespace net {

// A new type needs a constructor and, if it has a record, a union member below, plus a case in
// both DeleteFrame and the printing operator.
enum QuicFrameType : uint32_t {
  PADDING_FRAME = 0,
  RST_STREAM_FRAME = 1,
  CONNECTION_CLOSE_FRAME = 2,
  GOAWAY_FRAME = 3,
  WINDOW_UPDATE_FRAME = 4,
  BLOCKED_FRAME = 5,
  STOP_WAITING_FRAME = 6,
  PING_FRAME = 7,
  STREAM_FRAME = 8,
  ACK_FRAME = 9,
  BLOCK_STREAM_FRAME = 10,
  // The values from 11 to 16 have no name and fall into the default branches of the switches.
  MTU_DISCOVERY_FRAME = 17,
  // One past the highest value, not the number of names: there are 12 types, but an array indexed
  // by type needs 18 slots. It also marks a frame that has not been given a type.
  FRAME_TYPE_COUNT = 18,
};

// Copying copies the record pointer, never the record.
struct QuicFrame {
  QuicFrame() : type(FRAME_TYPE_COUNT), stream_frame(nullptr) {}
  explicit QuicFrame(QuicPaddingFrame padding_frame)
      : type(PADDING_FRAME), padding_frame(padding_frame) {}
  // The null pointer keeps the union initialized although this type has no record.
  explicit QuicFrame(QuicPingFrame) : type(PING_FRAME), stream_frame(nullptr) {}
  explicit QuicFrame(QuicMtuDiscoveryFrame) : type(MTU_DISCOVERY_FRAME), stream_frame(nullptr) {}
  // This and the other pointer constructors only store the address. DeleteFrames later calls
  // delete on it, so the record must come from new, and only one of the frame's copies may be put
  // through deletion.
  explicit QuicFrame(QuicRstStreamFrame* frame) : type(RST_STREAM_FRAME), rst_stream_frame(frame) {}
  explicit QuicFrame(QuicConnectionCloseFrame* frame)
      : type(CONNECTION_CLOSE_FRAME), connection_close_frame(frame) {}
  explicit QuicFrame(QuicGoAwayFrame* frame) : type(GOAWAY_FRAME), goaway_frame(frame) {}
  explicit QuicFrame(QuicWindowUpdateFrame* frame)
      : type(WINDOW_UPDATE_FRAME), window_update_frame(frame) {}
  explicit QuicFrame(QuicBlockedFrame* frame) : type(BLOCKED_FRAME), blocked_frame(frame) {}
  explicit QuicFrame(QuicStopWaitingFrame* frame)
      : type(STOP_WAITING_FRAME), stop_waiting_frame(frame) {}
  explicit QuicFrame(QuicStreamFrame* frame) : type(STREAM_FRAME), stream_frame(frame) {}
  explicit QuicFrame(QuicAckFrame* frame) : type(ACK_FRAME), ack_frame(frame) {}
  explicit QuicFrame(QuicBlockStreamFrame* frame)
      : type(BLOCK_STREAM_FRAME), block_stream_frame(frame) {}

  // Names the live union member; changing one without the other makes deletion and printing read
  // the wrong record.
  QuicFrameType type;
  // All members are trivial to copy and destroy, which lets vectors move frames around cheaply,
  // but also means that dropping a QuicFrame does not free its record.
  union {
    QuicPaddingFrame padding_frame;
    QuicRstStreamFrame* rst_stream_frame;
    QuicConnectionCloseFrame* connection_close_frame;
    QuicGoAwayFrame* goaway_frame;
    QuicWindowUpdateFrame* window_update_frame;
    QuicBlockedFrame* blocked_frame;
    QuicStopWaitingFrame* stop_waiting_frame;
    QuicStreamFrame* stream_frame;
    QuicAckFrame* ack_frame;
    QuicBlockStreamFrame* block_stream_frame;
  };
};

using QuicFrames = std::vector<QuicFrame>;

// Frees every record and empties the list.
void DeleteFrames(QuicFrames* frames);
// Frees the removed records as well, so pointers to them, and iterators into the list, must not be
// used afterwards.
void RemoveFramesForStream(QuicFrames* frames, QuicStreamId stream_id);
// Returns the data bytes of the removed frames.
uint32_t RemoveFramesForBlock(QuicFrames* frames, QuicStreamId stream_id, QuicBlockId block_id);

std::ostream& operator<<(std::ostream& os, const QuicFrame& frame);

}  // namespace net

#endif  // QUIC_CORE_FRAMES_QUIC_FRAME_H_
