/*
 * Keeps the send and receive accounting for one flow-control window pair. On the receiving side,
 * consumed bytes lead to MaybeSendWindowUpdate, which may first enlarge the window and then moves
 * its limit and announces it. On the sending side, AddBytesSent uses up the window,
 * MaybeSendBlocked reports that it is used up, and UpdateSendWindowOffset opens it again. Offsets
 * are absolute positions counted from 0, while window sizes are distances from the consumed
 * position. When a stream's window grows, its controller also asks the connection's controller for
 * more room.
 */
#include "quic/core/quic_flow_controller.h"

#include <algorithm>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/core/quic_connection.h"

namespace net {
namespace {

// These cap what auto-tuning can reach. The connection's limit is 1.5 times a stream's, the same
// ratio that MaybeIncreaseMaxWindowSize asks for.
constexpr QuicByteCount kStreamReceiveWindowLimit = 16 * 1024 * 1024;
constexpr QuicByteCount kSessionReceiveWindowLimit = 24 * 1024 * 1024;

}  // namespace

// Nothing has been consumed yet, so the initial receive offset also serves as the window size. Id
// 0 selects the connection's larger limit.
QuicFlowController::QuicFlowController(QuicConnection* connection, QuicStreamId id,
                                       Perspective perspective, QuicStreamOffset send_window_offset,
                                       QuicStreamOffset receive_window_offset,
                                       bool should_auto_tune_receive_window,
                                       QuicFlowControllerInterface* connection_controller)
    : connection_(connection),
      id_(id),
      perspective_(perspective),
      send_window_offset_(send_window_offset),
      receive_window_offset_(receive_window_offset),
      receive_window_size_(receive_window_offset),
      receive_window_size_limit_(id == 0 ? kSessionReceiveWindowLimit : kStreamReceiveWindowLimit),
      auto_tune_enabled_(should_auto_tune_receive_window),
      connection_controller_(connection_controller) {
  QUIC_DCHECK_LE(receive_window_size_, receive_window_size_limit_);
  QUIC_VLOG(1) << Endpoint() << "Created flow controller for stream " << id_
               << ", setting initial receive window offset to: " << receive_window_offset_
               << ", max receive window to: " << receive_window_size_
               << ", max receive window limit to: " << receive_window_size_limit_
               << ", setting send window offset to: " << send_window_offset_;
}

const char* QuicFlowController::Endpoint() const {
  return perspective_ == Perspective::IS_CLIENT ? "Client: " : "Server: ";
}

void QuicFlowController::AddBytesConsumed(QuicByteCount bytes_consumed) {
  // Saturates: the peer names the offsets these counts come from, and the sum must not wrap.
  // Consumption past the receive window is the caller's violation to close for.
  bytes_consumed_ =
      bytes_consumed > UINT64_MAX - bytes_consumed_ ? UINT64_MAX : bytes_consumed_ + bytes_consumed;
  QUIC_VLOG(1) << Endpoint() << "Stream " << id_ << " consumed " << bytes_consumed_ << " bytes.";
  MaybeSendWindowUpdate();
}

// Taking the maximum makes a repeated or older total harmless: the count stays, and only the
// update check runs again.
void QuicFlowController::SetBytesConsumed(QuicByteCount bytes_consumed) {
  // A total cannot wrap; one past the window comes only from a frame past it, whose violation
  // closes the connection right after.
  bytes_consumed_ = std::max(bytes_consumed_, bytes_consumed);
  QUIC_VLOG(1) << Endpoint() << "Stream " << id_ << " consumed " << bytes_consumed_
               << " bytes according stream offset";
  MaybeSendWindowUpdate();
}

// Records the offset even when it lies past the receive window, so the caller has to ask
// FlowControlViolation afterwards. Duplicate or reordered data that ends at or below the known
// offset returns false.
bool QuicFlowController::UpdateHighestReceivedOffset(QuicStreamOffset new_offset) {
  if (new_offset <= highest_received_offset_) return false;
  QUIC_VLOG(1) << Endpoint() << "Stream " << id_ << " highest byte offset increased from "
               << highest_received_offset_ << " to " << new_offset;
  highest_received_offset_ = new_offset;
  return true;
}

bool QuicFlowController::FlowControlViolation() {
  // Data ending exactly at the limit is allowed. This only reports; closing the connection is left
  // to the caller.
  if (highest_received_offset_ > receive_window_offset_) {
    QUIC_LOG(INFO) << Endpoint() << "Flow control violation on stream " << id_
                   << ", receive window offset: " << receive_window_offset_
                   << ", highest received byte offset: " << highest_received_offset_;
    return true;
  }
  return false;
}

void QuicFlowController::AddBytesSent(QuicByteCount bytes_sent) {
  // The min keeps the subtraction from wrapping. With a limit of 100 and 90 sent, 10 more bytes
  // pass, while 15 take the error path with an excess of 5.
  if (bytes_sent > send_window_offset_ - std::min(bytes_sent_, send_window_offset_)) {
    QUIC_LOG(FATAL) << Endpoint() << "Stream " << id_ << " Trying to send an extra " << bytes_sent
                    << " bytes, when bytes_sent = " << bytes_sent_
                    << ", and send_window_offset_ = " << send_window_offset_;
    const QuicByteCount excess = bytes_sent_ + bytes_sent - send_window_offset_;
    // Pins the count at the limit, so SendWindowSize reports 0 and the controller stays blocked.
    bytes_sent_ = send_window_offset_;
    connection_->CloseConnection(QUIC_FLOW_CONTROL_SENT_TOO_MUCH_DATA,
                                 std::to_string(excess) + "bytes over send window offset",
                                 CLOSE_WITH_PACKET);
    return;
  }
  bytes_sent_ += bytes_sent;
  QUIC_VLOG(1) << Endpoint() << "Stream " << id_ << " sent " << bytes_sent_ << " bytes.";
}

QuicByteCount QuicFlowController::SendWindowSize() const {
  if (bytes_sent_ >= send_window_offset_) return 0;
  return send_window_offset_ - bytes_sent_;
}

void QuicFlowController::MaybeSendBlocked() {
  // Remembering the limit last reported avoids repeats. Blocked at 100, it sends once and later
  // calls return; after the limit rises to 200 and is used up, it sends again.
  if (SendWindowSize() != 0 || last_blocked_send_offset_ >= send_window_offset_) return;
  QUIC_LOG(INFO) << Endpoint() << "Stream " << id_ << " is flow control blocked. "
                 << "Send window: " << SendWindowSize() << ", bytes sent: " << bytes_sent_
                 << ", send limit: " << send_window_offset_;
  connection_->SendBlocked(id_);
  last_blocked_send_offset_ = send_window_offset_;
}

bool QuicFlowController::UpdateSendWindowOffset(QuicStreamOffset new_send_window_offset) {
  // Updates may arrive late or out of order, so a limit that is not higher is ignored and the
  // window never shrinks.
  if (new_send_window_offset <= send_window_offset_) return false;
  QUIC_VLOG(1) << Endpoint() << "UpdateSendWindowOffset for stream " << id_ << " with new offset "
               << new_send_window_offset << " current offset: " << send_window_offset_
               << " bytes_sent: " << bytes_sent_;
  // Must be read before the new limit is stored, because afterwards the window is open and
  // IsBlocked would be false.
  const bool was_blocked = IsBlocked();
  send_window_offset_ = new_send_window_offset;
  return was_blocked;
}

void QuicFlowController::MaybeSendWindowUpdate() {
  QUIC_DCHECK_LE(bytes_consumed_, receive_window_offset_);
  const QuicStreamOffset available_window = receive_window_offset_ - bytes_consumed_;
  const QuicByteCount threshold = WindowUpdateThreshold();
  // Done before the threshold test, so timing starts with the first consumption report even when
  // no update is due.
  if (!last_window_update_time_.IsInitialized()) {
    // The initial window counts as a window update for auto-tuning.
    last_window_update_time_ = connection_->clock()->ApproximateNow();
  }
  // With a window size and limit of 100, consuming 50 leaves 50 and sends nothing; consuming 60
  // leaves 40, below the threshold of 50, and triggers an update.
  if (available_window >= threshold) {
    QUIC_VLOG(1) << Endpoint() << "Not sending WindowUpdate for stream " << id_
                 << ", available window: " << available_window << " >= threshold: " << threshold;
    return;
  }
  // Growth has to come first so that the limit announced next already includes the larger size. It
  // does not change this controller's offset or consumed count, so available_window stays valid.
  MaybeIncreaseMaxWindowSize();
  UpdateReceiveWindowOffsetAndSendWindowUpdate(available_window);
}

// Doubles the window when updates follow each other quickly, a sign that the window rather than
// the reader is holding the peer back.
void QuicFlowController::MaybeIncreaseMaxWindowSize() {
  const QuicTime now = connection_->clock()->ApproximateNow();
  const QuicTime prev = last_window_update_time_;
  // Stamped ahead of the early returns, so the next interval is measured from this update whether
  // or not the window grows.
  last_window_update_time_ = now;
  if (!prev.IsInitialized()) {
    QUIC_VLOG(1) << Endpoint() << "first window update for stream " << id_;
    return;
  }
  if (!auto_tune_enabled_) return;
  const QuicTime::Delta rtt = connection_->sent_packet_manager().GetRttStats()->smoothed_rtt();
  if (rtt.IsZero()) {
    QUIC_VLOG(1) << Endpoint() << "rtt zero for stream " << id_;
    return;
  }
  const QuicTime::Delta since_last = now - prev;
  // With an RTT of 50 ms, updates 80 ms apart grow the window, while a gap of 100 ms or more
  // leaves it alone.
  if (since_last >= rtt * 2) return;
  const QuicByteCount old_size = receive_window_size_;
  IncreaseWindowSize();
  if (receive_window_size_ > old_size) {
    QUIC_VLOG(1) << Endpoint() << "New max window increase for stream " << id_ << " after "
                 << since_last.ToMicroseconds() << " us, and RTT is " << rtt.ToMicroseconds()
                 << "us. max wndw: " << receive_window_size_;
    // Stream data also uses up the connection's window, so that one must stay larger or it would
    // become the new bottleneck. A stream grown to 2 MiB asks for 3 MiB, and one at its 16 MiB
    // limit asks for exactly the connection's 24 MiB.
    if (connection_controller_ != nullptr) {
      connection_controller_->EnsureWindowAtLeast(
          static_cast<QuicByteCount>(1.5f * static_cast<float>(receive_window_size_)));
    }
  } else {
    QUIC_LOG(INFO) << Endpoint() << "Max window at limit for stream " << id_ << " after "
                   << since_last.ToMicroseconds() << " us, and RTT is " << rtt.ToMicroseconds()
                   << "us. Limit size: " << receive_window_size_;
  }
}

void QuicFlowController::IncreaseWindowSize() {
  // The cap applies after doubling: 10 MiB becomes 16 MiB for a stream, not 20. The peer learns of
  // it only when the offset is moved.
  receive_window_size_ = std::min(receive_window_size_ * 2, receive_window_size_limit_);
}

void QuicFlowController::UpdateReceiveWindowOffsetAndSendWindowUpdate(
    QuicStreamOffset available_window) {
  // Puts the limit one full window past the consumed position. With a limit of 100, 60 consumed
  // and 40 available, a size of 100 gives 160; if the size has just doubled to 200, the limit
  // becomes 260.
  receive_window_offset_ += receive_window_size_ - available_window;
  QUIC_VLOG(1) << Endpoint() << "Sending WindowUpdate frame for stream " << id_
               << ", consumed bytes: " << bytes_consumed_
               << ", available window: " << available_window
               << ", and threshold: " << WindowUpdateThreshold()
               << ", and receive window size: " << receive_window_size_
               << ". New receive window offset is: " << receive_window_offset_;
  connection_->SendWindowUpdate(id_, receive_window_offset_);
}

// Moves nothing, so repeating it is harmless: a limit the peer already knows does not grow its
// window.
void QuicFlowController::SendWindowUpdate() {
  connection_->SendWindowUpdate(id_, receive_window_offset_);
}

// Reached from a stream's controller when its own window grows. It announces the new limit at
// once, without the half-window threshold, and leaves last_window_update_time_ alone, so this
// update does not count in the connection's own auto-tuning.
void QuicFlowController::EnsureWindowAtLeast(QuicByteCount window_size) {
  if (receive_window_size_ >= window_size) return;
  const QuicStreamOffset available_window =
      receive_window_offset_ - std::min(bytes_consumed_, receive_window_offset_);
  IncreaseWindowSize();
  UpdateReceiveWindowOffsetAndSendWindowUpdate(available_window);
}

void QuicFlowController::UpdateReceiveWindowSize(QuicStreamOffset size) {
  QUIC_DCHECK_LE(size, receive_window_size_limit_);
  QUIC_VLOG(1) << Endpoint() << "UpdateReceiveWindowSize for stream " << id_ << ": " << size;
  // Size and offset start out equal and part once an update follows consumed bytes, since the
  // offset is then the consumed count plus the size. Overwriting the offset at that point could
  // take back a limit already announced to the peer.
  if (receive_window_size_ != receive_window_offset_) {
    QUIC_LOG(FATAL) << "receive_window_size_:" << receive_window_size_
                    << " != receive_window_offset:" << receive_window_offset_;
    return;
  }
  // Both are set together to keep them equal, and no frame is sent from here.
  receive_window_size_ = size;
  receive_window_offset_ = size;
}

}  // namespace net
