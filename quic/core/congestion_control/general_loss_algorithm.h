// Loss detection by packet-number distance, by time, or by an adaptive time window.
#ifndef QUIC_CORE_CONGESTION_CONTROL_GENERAL_LOSS_ALGORITHM_H_
#define QUIC_CORE_CONGESTION_CONTROL_GENERAL_LOSS_ALGORITHM_H_

#include "quic/core/congestion_control/loss_detection_interface.h"

namespace net {

// Loss detector whose mode, pending deadline and reordering shift persist between calls.
// DetectLosses takes the unacked packet map and RTT statistics as read-only input and hands its
// findings back through `packets_lost`. The simple getters just report stored members, so
// GetLossTimeout does no work and answers with whatever deadline was last stored.
class GeneralLossAlgorithm : public LossDetectionInterface {
 public:
  GeneralLossAlgorithm();
  explicit GeneralLossAlgorithm(LossDetectionType loss_type);
  GeneralLossAlgorithm(const GeneralLossAlgorithm&) = delete;
  GeneralLossAlgorithm& operator=(const GeneralLossAlgorithm&) = delete;
  ~GeneralLossAlgorithm() override = default;

  LossDetectionType GetLossDetectionType() const override { return loss_type_; }
  // Not part of LossDetectionInterface, so switching the mode needs a pointer to this concrete
  // class.
  void SetLossDetectionType(LossDetectionType loss_type);
  void DetectLosses(const QuicUnackedPacketMap& unacked_packets, QuicTime now,
                    const RttStats& rtt_stats, QuicPacketNumber largest_newly_acked,
                    SendAlgorithmPacketList* packets_lost) override;
  QuicTime GetLossTimeout() const override { return loss_detection_timeout_; }
  void SpuriousRetransmitDetected(const QuicUnackedPacketMap& unacked_packets, QuicTime time,
                                  const RttStats& rtt_stats,
                                  QuicPacketNumber spurious_retransmission) override;

  int reordering_shift() const { return reordering_shift_; }

 private:
  // Returned as is by GetLossTimeout, whose contract reads zero as no time-based decision pending,
  // so a stale value here would look like a live deadline.
  QuicTime loss_detection_timeout_;
  QuicPacketNumber largest_sent_on_spurious_retransmit_;
  LossDetectionType loss_type_;
  int reordering_shift_;
  QuicPacketNumber largest_previously_acked_;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_GENERAL_LOSS_ALGORITHM_H_
