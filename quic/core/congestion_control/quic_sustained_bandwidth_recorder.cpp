/*
 * Turns a stream of bandwidth samples into a sustained estimate and a running maximum. Recovery
 * stops the recording, the next sample outside it restarts the clock, and later samples are judged
 * against that start time.
 */
#include "quic/core/congestion_control/quic_sustained_bandwidth_recorder.h"

#include "quic/base/logging.h"

namespace net {

QuicSustainedBandwidthRecorder::QuicSustainedBandwidthRecorder()
    : has_estimate_(false),
      is_recording_(false),
      bandwidth_estimate_recorded_during_slow_start_(false),
      bandwidth_estimate_(QuicBandwidth::Zero()),
      max_bandwidth_estimate_(QuicBandwidth::Zero()),
      max_bandwidth_timestamp_(0) {}

void QuicSustainedBandwidthRecorder::RecordEstimate(bool in_recovery, bool in_slow_start,
                                                    QuicBandwidth bandwidth, QuicTime estimate_time,
                                                    QuicWallTime wall_time, QuicTime::Delta srtt) {
  // Only the recording stops; the estimate and the maximum saved so far stay readable.
  if (in_recovery) {
    is_recording_ = false;
    QUIC_VLOG(1) << "Stopped recording at: " << estimate_time.ToDebuggingValue();
    return;
  }
  // The first sample after recovery just starts the clock; its bandwidth counts for neither the
  // estimate nor the maximum.
  if (!is_recording_) {
    start_time_ = estimate_time;
    is_recording_ = true;
    QUIC_VLOG(1) << "Started recording at: " << start_time_.ToDebuggingValue();
    return;
  }
  // With a smoothed RTT of 50 ms, samples count from 150 ms after the start, and each later one
  // replaces the estimate.
  if (estimate_time - start_time_ >= srtt * 3) {
    has_estimate_ = true;
    bandwidth_estimate_recorded_during_slow_start_ = in_slow_start;
    bandwidth_estimate_ = bandwidth;
    QUIC_VLOG(1) << "New sustained bandwidth estimate (KBytes/s): "
                 << bandwidth_estimate_.ToKBytesPerSecond();
  }
  // Needs no three-RTT wait, so the maximum can exceed any sustained estimate.
  if (bandwidth > max_bandwidth_estimate_) {
    max_bandwidth_estimate_ = bandwidth;
    max_bandwidth_timestamp_ = static_cast<int64_t>(wall_time.ToUNIXSeconds());
    QUIC_VLOG(1) << "New max bandwidth estimate (KBytes/s): "
                 << max_bandwidth_estimate_.ToKBytesPerSecond();
  }
}

}  // namespace net
