/*
 * Keeps the latest, smallest, largest and smoothed round-trip times of a connection, plus their
 * mean deviation. UpdateRtt seeds the averages with the first sample and blends in later ones,
 * using a zero smoothed value as the sign that no sample has arrived. Migration returns to that
 * state by zeroing the measurements.
 */
#include "quic/core/congestion_control/rtt_stats.h"

#include <cmath>
#include <cstdlib>

#include "quic/base/logging.h"

namespace net {

namespace {
constexpr int64_t kDefaultInitialRttUs = 100000;
// The weights of 1/8 for the smoothed RTT and 1/4 for the deviation are the standard TCP ones.
constexpr float kAlpha = 0.125f;
constexpr float kOneMinusAlpha = 1 - kAlpha;
constexpr float kBeta = 0.25f;
constexpr float kOneMinusBeta = 1 - kBeta;
}  // namespace

RttStats::RttStats() : initial_rtt_us_(kDefaultInitialRttUs) {}

// Raises the averages to match the latest sample but does not lower them. Smoothed 100 ms, latest
// 160 ms and deviation 20 ms become smoothed 160 ms and deviation 60 ms; with a latest of 70 ms,
// smoothed stays at 100 ms and the deviation becomes 30 ms.
void RttStats::ExpireSmoothedMetrics() {
  // Taken before `smoothed_rtt_` changes, or the gap would be zero for a larger latest sample.
  int64_t gap = std::llabs(smoothed_rtt_.ToMicroseconds() - latest_rtt_.ToMicroseconds());
  if (QuicTime::Delta::FromMicroseconds(gap) > mean_deviation_) {
    mean_deviation_ = QuicTime::Delta::FromMicroseconds(gap);
  }
  if (latest_rtt_ > smoothed_rtt_) smoothed_rtt_ = latest_rtt_;
}

void RttStats::UpdateRtt(QuicTime::Delta send_delta, QuicTime::Delta ack_delay, QuicTime /*now*/) {
  // A refused sample leaves every field as it was, including the latest RTT.
  if (send_delta.IsInfinite() || send_delta <= QuicTime::Delta::Zero()) {
    QUIC_LOG(WARNING) << "Ignoring measured send_delta, because it's is "
                      << "either infinite, zero, or negative.  send_delta = "
                      << send_delta.ToMicroseconds();
    return;
  }
  // The peer's ack delay may be wrong, so the extremes use the raw sample.
  if (min_rtt_.IsZero() || min_rtt_ > send_delta) min_rtt_ = send_delta;
  // Zero marks an extreme that has no sample yet, so the first one sets both.
  if (max_rtt_.IsZero() || max_rtt_ < send_delta) max_rtt_ = send_delta;

  previous_srtt_ = smoothed_rtt_;
  QuicTime::Delta rtt_sample = send_delta;
  // A sample of 100 ms with an ack delay of 30 ms counts as 70 ms; with a delay of 100 ms or more
  // it stays at 100 ms, keeping the result positive.
  if (rtt_sample > ack_delay) rtt_sample = rtt_sample - ack_delay;
  latest_rtt_ = rtt_sample;

  if (smoothed_rtt_.IsZero()) {
    smoothed_rtt_ = rtt_sample;
    mean_deviation_ = QuicTime::Delta::FromMicroseconds(rtt_sample.ToMicroseconds() / 2);
  } else {
    // The deviation has to be computed against the old smoothed value, so it comes first. Smoothed
    // 100000 us, deviation 50000 us and a sample of 140000 us give a deviation of 37500 + 10000 =
    // 47500 us and a smoothed RTT of 87500 + 17500 = 105000 us.
    float deviation = kOneMinusBeta * static_cast<float>(mean_deviation_.ToMicroseconds()) +
                      kBeta * static_cast<float>(std::llabs(smoothed_rtt_.ToMicroseconds() -
                                                            rtt_sample.ToMicroseconds()));
    mean_deviation_ = QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(deviation));
    smoothed_rtt_ = QuicTime::Delta::FromMicroseconds(
        std::llround(static_cast<double>(kOneMinusAlpha) *
                     static_cast<double>(smoothed_rtt_.ToMicroseconds())) +
        std::llround(static_cast<double>(kAlpha) *
                     static_cast<double>(rtt_sample.ToMicroseconds())));
  }
  QUIC_VLOG(1) << " smoothed_rtt(us):" << smoothed_rtt_.ToMicroseconds()
               << " mean_deviation(us):" << mean_deviation_.ToMicroseconds()
               << " latest_rtt(us):" << latest_rtt_.ToMicroseconds();
}

void RttStats::OnConnectionMigration() {
  latest_rtt_ = QuicTime::Delta::Zero();
  min_rtt_ = QuicTime::Delta::Zero();
  max_rtt_ = QuicTime::Delta::Zero();
  // Zero here makes the next UpdateRtt seed the averages afresh instead of blending in the old
  // path.
  smoothed_rtt_ = QuicTime::Delta::Zero();
  mean_deviation_ = QuicTime::Delta::Zero();
  initial_rtt_us_ = kDefaultInitialRttUs;
}

void RttStats::set_initial_rtt_us(int64_t initial_rtt_us) {
  if (initial_rtt_us <= 0) {
    QUIC_LOG(FATAL) << "Attempt to set initial rtt to <= 0.";
    // The previous initial value is kept if execution gets past the log statement.
    return;
  }
  initial_rtt_us_ = initial_rtt_us;
}

}  // namespace net
