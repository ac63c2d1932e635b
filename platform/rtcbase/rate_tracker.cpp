#include "platform/rtcbase/rate_tracker.h"

#include <sys/random.h>

#include <algorithm>
#include <random>

#include "platform/rtcbase/time_utils.h"

namespace rtc {

RateTracker::RateTracker(int64_t bucket_ms, size_t bucket_count)
    : bucket_ms_(std::max<int64_t>(bucket_ms, 1)),
      bucket_count_(std::max<size_t>(bucket_count, 1)),
      samples_(bucket_count_ + 1, 0) {}

double RateTracker::ComputeRate() const {
  return RateAt(TimeMillis(), bucket_ms_ * static_cast<int64_t>(bucket_count_));
}

double RateTracker::ComputeRateForInterval(int64_t interval_ms) const {
  return RateAt(TimeMillis(), interval_ms);
}

double RateTracker::ComputeTotalRate() const {
  if (first_sample_ms_ < 0) return 0;
  const int64_t elapsed = TimeMillis() - first_sample_ms_;
  return elapsed <= 0 ? 0 : static_cast<double>(total_) * 1000.0 / static_cast<double>(elapsed);
}

double RateTracker::RateAt(int64_t now_ms, int64_t interval_ms) const {
  if (first_sample_ms_ < 0 || now_ms < bucket_start_ms_) return 0;
  const int64_t window = std::min(interval_ms, bucket_ms_ * static_cast<int64_t>(bucket_count_));
  // Buckets that have passed since the last sample hold nothing.
  const int64_t passed = (now_ms - bucket_start_ms_) / bucket_ms_;
  const int64_t currentStart = bucket_start_ms_ + passed * bucket_ms_;
  const int64_t full = window / bucket_ms_;
  int64_t sum = 0;
  // Logical buckets 0 (the current one) back to `full`; stored ones are `passed` behind.
  for (int64_t back = 0; back <= full; ++back) {
    const int64_t stored = back - passed;
    if (stored < 0) continue;
    if (stored > static_cast<int64_t>(bucket_count_)) break;
    const size_t n = samples_.size();
    sum += samples_[(current_ + n - static_cast<size_t>(stored) % n) % n];
  }
  const int64_t start = std::max(currentStart - full * bucket_ms_, first_sample_ms_);
  const int64_t duration = now_ms - start;
  if (duration <= 0) return 0;
  return static_cast<double>(sum) * 1000.0 / static_cast<double>(duration);
}

void RateTracker::AddSamples(int64_t count) { AddSamplesAtTime(TimeMillis(), count); }

void RateTracker::AddSamplesAtTime(int64_t now_ms, int64_t count) {
  if (first_sample_ms_ < 0) {
    first_sample_ms_ = now_ms;
    bucket_start_ms_ = now_ms;
  }
  Advance(now_ms);
  samples_[current_] += count;
  total_ += count;
}

void RateTracker::Advance(int64_t now_ms) {
  if (now_ms < bucket_start_ms_ + bucket_ms_) return;
  const int64_t passed = (now_ms - bucket_start_ms_) / bucket_ms_;
  if (passed > static_cast<int64_t>(samples_.size())) {
    std::fill(samples_.begin(), samples_.end(), 0);
  } else {
    for (int64_t i = 0; i < passed; ++i) {
      current_ = (current_ + 1) % samples_.size();
      samples_[current_] = 0;
    }
  }
  bucket_start_ms_ += passed * bucket_ms_;
}

namespace {
template <class T>
T RandomValue() {
  T value{};
  if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  std::random_device device;
  return static_cast<T>((uint64_t{device()} << 32) | device());
}
}  // namespace

uint32_t CreateRandomId() { return RandomValue<uint32_t>(); }
uint16_t CreateRandomId16() { return RandomValue<uint16_t>(); }
uint64_t CreateRandomId64() { return RandomValue<uint64_t>(); }

}  // namespace rtc
