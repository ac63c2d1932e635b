// What the sent packet manager tells the loss predictor, and what it answers.
#ifndef QUIC_CORE_FEC_LOSS_PREDICTION_INTERFACE_H_
#define QUIC_CORE_FEC_LOSS_PREDICTION_INTERFACE_H_

#include <cstdint>

#include "quic/core/frames/quic_ack_frame.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

class RttStats;

struct PredictedLossInfo {
  float packet_lost_rate = 0;
  float lost_gap = 0;
  float max_lost_gap = 0;
  int64_t ack_based_order = 0;
};

struct RealUpLossInfo {
  float loss_rate = 0;
  int32_t max_loss_burst = 0;
};

class LossPredictionInterface {
 public:
  virtual ~LossPredictionInterface() = default;
  virtual void on_packet_sent(QuicPacketNumber packet_number, QuicTime sent_time) = 0;
  virtual void on_ack_received(const QuicAckFrame& ack_frame) = 0;
  virtual void predict_losses(QuicTime now, const RttStats& rtt_stats, PredictedLossInfo* info) = 0;
  virtual void get_real_lost_info(RealUpLossInfo& info) = 0;
  virtual void clear_recorded_sent_packets() = 0;
};

}  // namespace net

#endif  // QUIC_CORE_FEC_LOSS_PREDICTION_INTERFACE_H_
