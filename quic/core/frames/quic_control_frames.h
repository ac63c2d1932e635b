// The small frame records: padding, reset, close, goaway, window update,
// blocked, stop waiting, ping and path MTU probe.
#ifndef QUIC_CORE_FRAMES_QUIC_CONTROL_FRAMES_H_
#define QUIC_CORE_FRAMES_QUIC_CONTROL_FRAMES_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_types.h"

namespace net {

// Small and trivially copyable, so QuicFrame holds it by value in its union. A member with its own
// copy constructor or destructor would take away QuicFrame's implicit ones.
struct QuicPaddingFrame {
  QuicPaddingFrame() : num_padding_bytes(-1) {}
  explicit QuicPaddingFrame(int n) : num_padding_bytes(n) {}
  // -1 fills the rest of the packet.
  int num_padding_bytes;
};

// The default constructor gives every field a defined value, so a record can be created first and
// filled in later.
struct QuicRstStreamFrame {
  QuicRstStreamFrame() : stream_id(0), error_code(QUIC_STREAM_NO_ERROR), byte_offset(0) {}
  QuicRstStreamFrame(QuicStreamId id, QuicRstStreamErrorCode code, QuicStreamOffset offset)
      : stream_id(id), error_code(code), byte_offset(offset) {}
  QuicStreamId stream_id;
  QuicRstStreamErrorCode error_code;
  QuicStreamOffset byte_offset;
};

// There is no constructor that takes values: create the record, then set both fields. The string
// member is one reason it is reached through a pointer in QuicFrame, whose union relies on trivial
// members.
struct QuicConnectionCloseFrame {
  QuicConnectionCloseFrame() : error_code(QUIC_NO_ERROR) {}
  QuicErrorCode error_code;
  std::string error_details;
};

struct QuicGoAwayFrame {
  QuicGoAwayFrame() : error_code(QUIC_NO_ERROR), last_good_stream_id(0) {}
  // The reason is copied into the record, so the caller's string need not outlive it.
  QuicGoAwayFrame(QuicErrorCode code, QuicStreamId last_good, const std::string& reason)
      : error_code(code), last_good_stream_id(last_good), reason_phrase(reason) {}
  QuicErrorCode error_code;
  QuicStreamId last_good_stream_id;
  std::string reason_phrase;
};

// In QUIC the offset is an absolute limit on what may be sent, not an amount to add to the
// previous limit.
struct QuicWindowUpdateFrame {
  QuicWindowUpdateFrame() : stream_id(0), byte_offset(0) {}
  QuicWindowUpdateFrame(QuicStreamId id, QuicStreamOffset offset)
      : stream_id(id), byte_offset(offset) {}
  QuicStreamId stream_id;
  QuicStreamOffset byte_offset;
};

struct QuicBlockedFrame {
  QuicBlockedFrame() : stream_id(0) {}
  // Explicit, so that a bare stream id does not silently turn into a frame.
  explicit QuicBlockedFrame(QuicStreamId id) : stream_id(id) {}
  QuicStreamId stream_id;
};

// Only the default constructor exists; least_unacked stays 0 until the caller assigns it.
struct QuicStopWaitingFrame {
  QuicStopWaitingFrame() : least_unacked(0) {}
  QuicPacketNumber least_unacked;
};

// Ping and MTU probe carry no fields. As distinct types they merely select the matching QuicFrame
// constructor, which records the type and stores no object.
struct QuicPingFrame {};
struct QuicMtuDiscoveryFrame {};

std::ostream& operator<<(std::ostream& os, const QuicPaddingFrame& f);
std::ostream& operator<<(std::ostream& os, const QuicRstStreamFrame& f);
std::ostream& operator<<(std::ostream& os, const QuicConnectionCloseFrame& f);
std::ostream& operator<<(std::ostream& os, const QuicGoAwayFrame& f);
std::ostream& operator<<(std::ostream& os, const QuicWindowUpdateFrame& f);
std::ostream& operator<<(std::ostream& os, const QuicBlockedFrame& f);
std::ostream& operator<<(std::ostream& os, const QuicStopWaitingFrame& f);

}  // namespace net

#endif  // QUIC_CORE_FRAMES_QUIC_CONTROL_FRAMES_H_
