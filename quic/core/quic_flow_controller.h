// The two flow-control windows of one stream, or of the whole connection (id 0): how far the
// peer lets us send, and how far we let the peer send ahead of what our reader consumed.
#ifndef QUIC_CORE_QUIC_FLOW_CONTROLLER_H_
#define QUIC_CORE_QUIC_FLOW_CONTROLLER_H_

#include <cstdint>

#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicConnection;

class QuicFlowControllerInterface {
 public:
  virtual ~QuicFlowControllerInterface() = default;
  // Grows the receive window to at least `window_size`, announcing it to the peer.
  virtual void EnsureWindowAtLeast(QuicByteCount window_size) = 0;
};

class QuicFlowController : public QuicFlowControllerInterface {
 public:
  // `connection_controller` is raised when auto-tuning grows this window; null for the
  // connection's own controller.
  QuicFlowController(QuicConnection* connection, QuicStreamId id, Perspective perspective,
                     QuicStreamOffset send_window_offset, QuicStreamOffset receive_window_offset,
                     bool should_auto_tune_receive_window,
                     QuicFlowControllerInterface* connection_controller);
  QuicFlowController(const QuicFlowController&) = delete;
  QuicFlowController& operator=(const QuicFlowController&) = delete;
  ~QuicFlowController() override = default;

  // Credits what the reader consumed. Consumption past the receive window is the peer's
  // violation: the connection is closed and nothing is recorded, so the count never wraps.
  void AddBytesConsumed(QuicByteCount bytes_consumed);
  // The same with an absolute consumed offset; a smaller one leaves the count as it is.
  void SetBytesConsumed(QuicByteCount bytes_consumed);
  // False when `new_offset` is not above the highest offset received so far.
  bool UpdateHighestReceivedOffset(QuicStreamOffset new_offset);
  // True when the peer sent data past the receive window.
  bool FlowControlViolation();

  void AddBytesSent(QuicByteCount bytes_sent);
  QuicByteCount SendWindowSize() const;
  bool IsBlocked() const { return SendWindowSize() == 0; }
  // Sends one BLOCKED frame per exhausted send window.
  void MaybeSendBlocked();
  // False when the offset does not grow the window; otherwise whether the sender was blocked
  // before (the update unblocked it).
  bool UpdateSendWindowOffset(QuicStreamOffset new_send_window_offset);
  // Moves the receive window and sends WINDOW_UPDATE once less than half of it is left.
  void MaybeSendWindowUpdate();
  // Announces the current receive window again (a retransmittable frame for an ack).
  void SendWindowUpdate();
  void EnsureWindowAtLeast(QuicByteCount window_size) override;
  // Before the first window update only: sets the initial receive window.
  void UpdateReceiveWindowSize(QuicStreamOffset size);

  QuicByteCount bytes_sent() const { return bytes_sent_; }
  QuicStreamOffset send_window_offset() const { return send_window_offset_; }
  QuicByteCount bytes_consumed() const { return bytes_consumed_; }
  QuicStreamOffset highest_received_offset() const { return highest_received_offset_; }
  QuicStreamOffset receive_window_offset() const { return receive_window_offset_; }
  QuicByteCount receive_window_size() const { return receive_window_size_; }
  QuicByteCount receive_window_size_limit() const { return receive_window_size_limit_; }
  bool auto_tune_enabled() const { return auto_tune_enabled_; }

 private:
  QuicByteCount WindowUpdateThreshold() const { return receive_window_size_ / 2; }
  void IncreaseWindowSize();
  void MaybeIncreaseMaxWindowSize();
  void UpdateReceiveWindowOffsetAndSendWindowUpdate(QuicStreamOffset available_window);
  const char* Endpoint() const;

  QuicConnection* connection_;
  QuicStreamId id_;
  Perspective perspective_;
  QuicByteCount bytes_sent_ = 0;
  QuicStreamOffset send_window_offset_;
  QuicByteCount bytes_consumed_ = 0;
  QuicStreamOffset highest_received_offset_ = 0;
  QuicStreamOffset receive_window_offset_;
  QuicByteCount receive_window_size_;
  QuicByteCount receive_window_size_limit_;
  bool auto_tune_enabled_;
  QuicFlowControllerInterface* connection_controller_;
  QuicStreamOffset last_blocked_send_offset_ = 0;
  QuicTime last_window_update_time_ = QuicTime::Zero();
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_FLOW_CONTROLLER_H_
