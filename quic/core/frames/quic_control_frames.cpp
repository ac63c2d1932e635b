/*
 * Writes the small control frames as readable text for logs. Each operator prints one record in
 * braces and ends the line itself, so the QuicFrame printer only has to put the type name in
 * front.
 */
#include "quic/core/frames/quic_control_frames.h"

namespace net {

std::ostream& operator<<(std::ostream& os, const QuicPaddingFrame& f) {
  return os << "{ num_padding_bytes: " << f.num_padding_bytes << " }\n";
}
// The record's byte_offset is not part of the text, so two resets that differ only there print
// alike.
std::ostream& operator<<(std::ostream& os, const QuicRstStreamFrame& f) {
  return os << "{ stream_id: " << f.stream_id << ", error_code: " << f.error_code << " }\n";
}
std::ostream& operator<<(std::ostream& os, const QuicConnectionCloseFrame& f) {
  // The quotes keep an empty text visible as ''.
  return os << "{ error_code: " << f.error_code << ", error_details: '" << f.error_details
            << "' }\n";
}
std::ostream& operator<<(std::ostream& os, const QuicGoAwayFrame& f) {
  return os << "{ error_code: " << f.error_code
            << ", last_good_stream_id: " << f.last_good_stream_id << ", reason_phrase: '"
            << f.reason_phrase << "' }\n";
}
std::ostream& operator<<(std::ostream& os, const QuicWindowUpdateFrame& f) {
  return os << "{ stream_id: " << f.stream_id << ", byte_offset: " << f.byte_offset << " }\n";
}
std::ostream& operator<<(std::ostream& os, const QuicBlockedFrame& f) {
  return os << "{ stream_id: " << f.stream_id << " }\n";
}
std::ostream& operator<<(std::ostream& os, const QuicStopWaitingFrame& f) {
  return os << "{ least_unacked: " << f.least_unacked << " }\n";
}

}  // namespace net
