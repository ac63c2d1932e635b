// What the unacked packet map and the sent packet manager tell the session about
// the frames of sent packets.
#ifndef QUIC_CORE_SESSION_NOTIFIER_INTERFACE_H_
#define QUIC_CORE_SESSION_NOTIFIER_INTERFACE_H_

#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

class SessionNotifierInterface {
 public:
  virtual ~SessionNotifierInterface() = default;

  // True when the acknowledgement was new to the session.
  virtual bool OnFrameAcked(const QuicFrame& frame, QuicTime::Delta ack_delay_time,
                            TransmissionType transmission_type) = 0;
  virtual void OnStreamFrameRetransmitted(const QuicStreamFrame& frame) = 0;
  virtual void OnFrameLost(const QuicFrame& frame) = 0;
  virtual void OnFramesToRetransmit(const QuicFrames& frames, TransmissionType type) = 0;
  virtual bool IsFrameOutstanding(const QuicFrame& frame) const = 0;
  virtual bool HasPendingCryptoData() const = 0;
  virtual void OnPacketRetransmitted(QuicPacketNumber old_packet_number,
                                     QuicPacketNumber new_packet_number,
                                     TransmissionType transmission_type) = 0;
  virtual void OnBlockStreamFrameRetransmitted(const QuicBlockStreamFrame& frame,
                                               QuicTime time) = 0;
  virtual void OnSampleAlarm() = 0;
};

}  // namespace net

#endif  // QUIC_CORE_SESSION_NOTIFIER_INTERFACE_H_
