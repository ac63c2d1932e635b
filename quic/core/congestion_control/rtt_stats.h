// Round-trip measurements of one connection.
#ifndef QUIC_CORE_CONGESTION_CONTROL_RTT_STATS_H_
#define QUIC_CORE_CONGESTION_CONTROL_RTT_STATS_H_

#include <cstdint>

#include "quic/core/quic_time.h"

namespace net {

class RttStats {
 public:
  RttStats();
  RttStats(const RttStats&) = delete;
  RttStats& operator=(const RttStats&) = delete;

  // `send_delta` is the uncorrected sample; the ack delay is taken off only when
  // that leaves a positive value.
  void UpdateRtt(QuicTime::Delta send_delta, QuicTime::Delta ack_delay, QuicTime now);
  // After a spurious retransmission time-out.
  void ExpireSmoothedMetrics();
  void OnConnectionMigration();

  // A non-positive value is refused.
  void set_initial_rtt_us(int64_t initial_rtt_us);
  int64_t initial_rtt_us() const { return initial_rtt_us_; }

  QuicTime::Delta latest_rtt() const { return latest_rtt_; }
  QuicTime::Delta min_rtt() const { return min_rtt_; }
  QuicTime::Delta max_rtt() const { return max_rtt_; }
  QuicTime::Delta smoothed_rtt() const { return smoothed_rtt_; }
  QuicTime::Delta previous_srtt() const { return previous_srtt_; }
  QuicTime::Delta mean_deviation() const { return mean_deviation_; }

 private:
  QuicTime::Delta latest_rtt_;
  QuicTime::Delta min_rtt_;
  QuicTime::Delta max_rtt_;
  QuicTime::Delta smoothed_rtt_;
  QuicTime::Delta previous_srtt_;
  QuicTime::Delta mean_deviation_;
  int64_t initial_rtt_us_;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_RTT_STATS_H_
