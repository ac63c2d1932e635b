// Spreads packets out at the congestion controller's pacing rate after a short
// unpaced burst.
#ifndef QUIC_CORE_CONGESTION_CONTROL_PACING_SENDER_H_
#define QUIC_CORE_CONGESTION_CONTROL_PACING_SENDER_H_

#include <cstdint>

#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/congestion_control/send_algorithm_interface.h"
#include "quic/core/quic_time.h"

namespace net {

// Wraps a congestion controller and adds a send schedule on top of it. The controller must be set
// before any event is passed in, and it has to outlive its use here since only a raw pointer is
// kept. Callers route sends and congestion events through this class, which forwards them and
// updates its own schedule along the way.
class PacingSender {
 public:
  PacingSender();
  PacingSender(const PacingSender&) = delete;
  PacingSender& operator=(const PacingSender&) = delete;

  // Not owned.
  void set_sender(SendAlgorithmInterface* sender);
  // Zero, the initial value, means no cap; otherwise PacingRate returns the smaller of this and
  // the controller's rate.
  void set_max_pacing_rate(QuicBandwidth max_pacing_rate) { max_pacing_rate_ = max_pacing_rate; }
  QuicBandwidth max_pacing_rate() const { return max_pacing_rate_; }

  void OnCongestionEvent(bool rtt_updated, QuicByteCount prior_in_flight, QuicTime event_time,
                         const SendAlgorithmPacketList& acked_packets,
                         const SendAlgorithmPacketList& lost_packets);
  bool OnPacketSent(QuicTime sent_time, QuicByteCount bytes_in_flight,
                    QuicPacketNumber packet_number, QuicByteCount bytes,
                    HasRetransmittableData has_retransmittable_data);
  // Not const: a delay caused by pacing is remembered for the next OnPacketSent.
  QuicTime::Delta TimeUntilSend(QuicTime now, QuicByteCount bytes_in_flight);
  QuicBandwidth PacingRate(QuicByteCount bytes_in_flight) const;

  uint32_t burst_tokens() const { return burst_tokens_; }
  QuicTime ideal_next_packet_send_time() const { return ideal_next_packet_send_time_; }

 private:
  SendAlgorithmInterface* sender_;
  QuicBandwidth max_pacing_rate_;
  uint32_t burst_tokens_;
  // Set only while catching up on a late schedule; zero otherwise.
  QuicTime last_delayed_packet_sent_time_;
  // Earliest time the schedule allows the next packet; zero while burst tokens are being spent.
  QuicTime ideal_next_packet_send_time_;
  bool was_last_send_delayed_;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_PACING_SENDER_H_
