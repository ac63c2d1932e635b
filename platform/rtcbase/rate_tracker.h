#pragma once
// Counts samples (bytes, packets) in time buckets and gives their rate per second over a
// recent window, on the clock of time_utils.h. Early on, the window is the time since the
// first sample, so a young tracker is not diluted by time before it counted anything.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtc {

class RateTracker {
 public:
  RateTracker(int64_t bucket_ms, size_t bucket_count);

  // Per second over the whole window (bucket count times bucket length).
  double ComputeRate() const;
  // Per second over the last `interval_ms`, at most the whole window.
  double ComputeRateForInterval(int64_t interval_ms) const;
  // Per second since the first sample.
  double ComputeTotalRate() const;
  int64_t TotalSampleCount() const { return total_; }

  void AddSamples(int64_t count);
  void AddSamplesAtTime(int64_t now_ms, int64_t count);

 private:
  double RateAt(int64_t now_ms, int64_t interval_ms) const;
  // Moves the current bucket up to `now_ms`, emptying the buckets it passes.
  void Advance(int64_t now_ms);

  const int64_t bucket_ms_;
  const size_t bucket_count_;
  // bucket_count_ full buckets and the current one.
  std::vector<int64_t> samples_;
  size_t current_ = 0;
  int64_t bucket_start_ms_ = 0;
  int64_t first_sample_ms_ = -1;
  int64_t total_ = 0;
};

// Random numbers from the system's generator, for ids that must not repeat across runs.
uint32_t CreateRandomId();
uint16_t CreateRandomId16();
uint64_t CreateRandomId64();

}  // namespace rtc
