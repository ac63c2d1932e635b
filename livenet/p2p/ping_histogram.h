#pragma once
// A relay connection's round-trip estimate: RTT samples smoothed within 10 s buckets, at most
// 11 of them, the newest giving the current RTT; a default until the first sample.
#include <cstdint>
#include <string>
#include <vector>

namespace cricket {

struct PingHistogram {
  struct RttBucket {
    int64_t start_ms = 0;
    int64_t last_ms = 0;
    int32_t smoothed_rtt_ms = 0;
    int32_t samples = 0;
  };

  static constexpr int64_t kBucketMs = 10000;
  static constexpr size_t kMaxBuckets = 11;
  static constexpr int32_t kReportChangeMs = 31;

  // The newest bucket's smoothed RTT once there are samples, else the default.
  int32_t current_rtt() const;
  // Twice the current RTT, within 100 and 60000 ms: how long the connection waits for answers.
  int64_t timeout_ms() const;
  // Adds a (clamped) sample taken at `now_ms`. True when it opened a bucket whose value is
  // worth a state report: nothing reported yet, or 31 ms or more from what was.
  bool AddSample(int64_t now_ms, int32_t rtt_ms);
  // Forgets the samples; the current RTT stays as the default.
  void Forget();
  // "ping[" RTT "|histogram ahead_s:samples:rtt_ms" then " " age_s ":" samples ":" rtt of every
  // bucket, oldest first, "]".
  std::string ToString(int64_t now_ms) const;

  int32_t default_rtt_ms = 3000;
  int32_t samples = 0;
  std::vector<RttBucket> buckets;  // oldest first
  int32_t last_reported_rtt_ms = -1;
};

}  // namespace cricket
