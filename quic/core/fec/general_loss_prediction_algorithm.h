// Watches sent packets and acknowledgements: the ack-based loss order, time-based
// loss predictions under five waiting-time policies, and the real loss so far.
#ifndef QUIC_CORE_FEC_GENERAL_LOSS_PREDICTION_ALGORITHM_H_
#define QUIC_CORE_FEC_GENERAL_LOSS_PREDICTION_ALGORITHM_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "quic/core/fec/loss_prediction_interface.h"
#include "quic/core/interval_set.h"

namespace net {

class GeneralLossPredictionAlgorithm : public LossPredictionInterface {
 public:
  static constexpr int kNumPolicies = 5;

  GeneralLossPredictionAlgorithm();
  GeneralLossPredictionAlgorithm(const GeneralLossPredictionAlgorithm&) = delete;
  GeneralLossPredictionAlgorithm& operator=(const GeneralLossPredictionAlgorithm&) = delete;
  ~GeneralLossPredictionAlgorithm() override = default;

  void on_packet_sent(QuicPacketNumber packet_number, QuicTime sent_time) override;
  void on_ack_received(const QuicAckFrame& ack_frame) override;
  void predict_losses(QuicTime now, const RttStats& rtt_stats, PredictedLossInfo* info) override;
  void get_real_lost_info(RealUpLossInfo& info) override;
  void clear_recorded_sent_packets() override;
  void get_real_sent_packet_lost(float& rate, std::string& pattern);
  void get_real_sent_packet_lost_interval(IntervalSet<QuicPacketNumber>& intervals);

  int32_t ack_based_order() const { return _ack_based_order; }
  uint64_t length_loss_burst() const { return _length_loss_burst; }
  uint64_t length_success_burst() const { return _length_success_burst; }
  uint64_t max_real_loss_burst() const { return _max_real_loss_burst; }
  float real_loss_rate() const { return _real_loss_rate; }
  size_t policy_packet_count(int policy) const { return _policy_sent_packets[policy].size(); }
  size_t recorded_unacked_packet_count() const { return _unacked_packets.size(); }
  uint64_t lost_packet_count(int policy) const { return _lost_packet_count[policy]; }
  float lost_gap(int policy) const { return _lost_gap[policy]; }
  float max_lost_gap(int policy) const { return _max_lost_gap[policy]; }
  uint64_t time_length_loss_burst(int policy) const { return _time_length_loss_burst[policy]; }
  // The waiting time of each policy, in microseconds.
  static int64_t WaitingTimeUs(int policy, const RttStats& rtt_stats);

 private:
  // A packet number with its send time. A record of them is kept in rising number order; as
  // numbers are sent rising, new ones join at the back without a node allocation per packet.
  struct SentPacket {
    QuicPacketNumber number;
    QuicTime sent_time;
  };
  using SentPacketRecord = std::deque<SentPacket>;

  // The order, the loss and success bursts and the clearing of the records, all of which
  // start from the top acknowledged range; `ack_frame` has at least one range.
  void TakeAcknowledgedRanges(const QuicAckFrame& ack_frame);
  void RunPolicy(int policy, int64_t waiting_time_us, QuicTime now, PredictedLossInfo* info);

  uint64_t _total_sent_packet_count;
  uint64_t _acked_current_packet_number;
  uint64_t _acked_last_packet_number;
  uint64_t _last_loss_packet_number;
  uint64_t _length_loss_burst;
  uint64_t _max_real_loss_burst;
  float _real_loss_rate;
  uint64_t _length_success_burst;
  int32_t _ack_based_order;
  SentPacketRecord _policy_sent_packets[kNumPolicies];
  uint64_t _time_length_loss_burst[kNumPolicies];
  uint64_t _lost_packet_count[kNumPolicies];
  float _lost_gap[kNumPolicies];
  float _max_lost_gap[kNumPolicies];
  uint64_t _first_sent_packet_number;
  SentPacketRecord _unacked_packets;
};

}  // namespace net

#endif  // QUIC_CORE_FEC_GENERAL_LOSS_PREDICTION_ALGORITHM_H_
