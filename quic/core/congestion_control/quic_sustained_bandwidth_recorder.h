// Remembers a bandwidth estimate once it held outside recovery for three
// smoothed RTTs, and the largest estimate seen.
#ifndef QUIC_CORE_CONGESTION_CONTROL_QUIC_SUSTAINED_BANDWIDTH_RECORDER_H_
#define QUIC_CORE_CONGESTION_CONTROL_QUIC_SUSTAINED_BANDWIDTH_RECORDER_H_

#include <cstdint>

#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/quic_time.h"

namespace net {

// Keeps two results fed by RecordEstimate: the latest sustained bandwidth and the highest sample.
// The getters read stored values only, so HasEstimate has to be checked before BandwidthEstimate
// is trusted as a measurement.
class QuicSustainedBandwidthRecorder {
 public:
  QuicSustainedBandwidthRecorder();
  QuicSustainedBandwidthRecorder(const QuicSustainedBandwidthRecorder&) = delete;
  QuicSustainedBandwidthRecorder& operator=(const QuicSustainedBandwidthRecorder&) = delete;

  void RecordEstimate(bool in_recovery, bool in_slow_start, QuicBandwidth bandwidth,
                      QuicTime estimate_time, QuicWallTime wall_time, QuicTime::Delta srtt);

  bool HasEstimate() const { return has_estimate_; }
  // Zero until HasEstimate turns true; afterwards the last sustained value, even during recovery.
  QuicBandwidth BandwidthEstimate() const { return bandwidth_estimate_; }
  QuicBandwidth MaxBandwidthEstimate() const { return max_bandwidth_estimate_; }
  // Wall-clock time of the maximum in UNIX seconds, zero while no maximum has been recorded.
  int64_t MaxBandwidthTimestamp() const { return max_bandwidth_timestamp_; }
  bool EstimateRecordedDuringSlowStart() const {
    return bandwidth_estimate_recorded_during_slow_start_;
  }
  bool is_recording() const { return is_recording_; }

 private:
  // Once set it stays set, as a recovery does not discard the estimate.
  bool has_estimate_;
  bool is_recording_;
  bool bandwidth_estimate_recorded_during_slow_start_;
  QuicBandwidth bandwidth_estimate_;
  QuicBandwidth max_bandwidth_estimate_;
  int64_t max_bandwidth_timestamp_;
  // Start of the current stretch outside recovery; meaningful only while `is_recording_` is true.
  QuicTime start_time_;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_QUIC_SUSTAINED_BANDWIDTH_RECORDER_H_
