/*
 * Averages round-trip samples into time buckets, so that the newest bucket answers current_rtt()
 * and, doubled, the timeout. AddSample feeds Smooth, opens buckets and says when a fresh one
 * differs enough to report. Forget empties the list but keeps the last estimate as the new
 * default.
 */
#include "livenet/p2p/ping_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cricket {

namespace {
void Smooth(PingHistogram::RttBucket& bucket, int64_t now_ms, int32_t rtt_ms) {
  // Zero stands for no value yet, so a first sample is taken whole. Later ones weigh a quarter:
  // 100 followed by 200 gives 125.
  bucket.smoothed_rtt_ms =
      bucket.smoothed_rtt_ms == 0
          ? rtt_ms
          : static_cast<int32_t>((3.0 * bucket.smoothed_rtt_ms + rtt_ms) / 4.0);
  ++bucket.samples;
  bucket.last_ms = now_ms;
}
}  // namespace

int32_t PingHistogram::current_rtt() const {
  return samples != 0 && !buckets.empty() ? buckets.back().smoothed_rtt_ms : default_rtt_ms;
}

int64_t PingHistogram::timeout_ms() const {
  return std::clamp<int64_t>(int64_t{current_rtt()} * 2, 100, 60000);
}

bool PingHistogram::AddSample(int64_t now_ms, int32_t rtt_ms) {
  ++samples;
  // The first bucket starts at `now_ms`, so the very first sample lands inside it and returns
  // false.
  if (buckets.empty()) buckets.push_back({now_ms, now_ms, 0, 0});
  if (buckets.size() >= kMaxBuckets) buckets.erase(buckets.begin());
  RttBucket& newest = buckets.back();
  if (now_ms - newest.start_ms < kBucketMs) {
    Smooth(newest, now_ms, rtt_ms);
    return false;
  }
  // A new bucket continues from the last value unless that is over 10 s old.
  const int32_t carried = now_ms - newest.last_ms <= kBucketMs ? newest.smoothed_rtt_ms : 0;
  buckets.push_back({now_ms, now_ms, carried, 0});
  // The push may have moved the vector's storage, so `newest` must not be used from here on.
  RttBucket& opened = buckets.back();
  Smooth(opened, now_ms, rtt_ms);
  // With 100 reported last, 125 stays quiet and 131 is reported.
  if (last_reported_rtt_ms >= 0 &&
      std::abs(opened.smoothed_rtt_ms - last_reported_rtt_ms) < kReportChangeMs) {
    return false;
  }
  last_reported_rtt_ms = opened.smoothed_rtt_ms;
  return true;
}

void PingHistogram::Forget() {
  // Must come before the clearing, after which current_rtt() would return the old default.
  default_rtt_ms = current_rtt();
  buckets.clear();
  samples = 0;
  last_reported_rtt_ms = -1;
}

std::string PingHistogram::ToString(int64_t now_ms) const {
  std::string text = "ping[" + std::to_string(current_rtt()) + "|histogram ahead_s:samples:rtt_ms";
  for (const RttBucket& bucket : buckets) {
    const float ageS = static_cast<float>(now_ms - bucket.last_ms) / 1000.0f;
    text += " " + std::to_string(static_cast<int64_t>(std::lround(ageS))) + ":" +
            std::to_string(bucket.samples) + ":" + std::to_string(bucket.smoothed_rtt_ms);
  }
  return text + "]";
}

}  // namespace cricket
