// A server's last known network conditions, handed in by the library's user.
#ifndef QUIC_CORE_CACHED_NETWORK_PARAMETERS_H_
#define QUIC_CORE_CACHED_NETWORK_PARAMETERS_H_

#include <cstdint>

namespace net {

// Plain values with no range checks: the setters store what they get, and a reader such as
// BbrSender::ResumeConnectionState itself ignores an RTT of zero or less. The bandwidths are in
// bytes per second and start at zero.
class CachedNetworkParameters {
 public:
  int32_t bandwidth_estimate_bytes_per_second() const {
    return bandwidth_estimate_bytes_per_second_;
  }
  void set_bandwidth_estimate_bytes_per_second(int32_t v) {
    bandwidth_estimate_bytes_per_second_ = v;
  }
  int32_t max_bandwidth_estimate_bytes_per_second() const {
    return max_bandwidth_estimate_bytes_per_second_;
  }
  void set_max_bandwidth_estimate_bytes_per_second(int32_t v) {
    max_bandwidth_estimate_bytes_per_second_ = v;
  }
  // Tells an RTT that was set, even to 0, from the default 0.
  bool has_min_rtt_ms() const { return has_min_rtt_ms_; }
  int32_t min_rtt_ms() const { return min_rtt_ms_; }
  void set_min_rtt_ms(int32_t v) {
    min_rtt_ms_ = v;
    has_min_rtt_ms_ = true;
  }

 private:
  int32_t bandwidth_estimate_bytes_per_second_ = 0;
  int32_t max_bandwidth_estimate_bytes_per_second_ = 0;
  int32_t min_rtt_ms_ = 0;
  bool has_min_rtt_ms_ = false;
};

}  // namespace net

#endif  // QUIC_CORE_CACHED_NETWORK_PARAMETERS_H_
