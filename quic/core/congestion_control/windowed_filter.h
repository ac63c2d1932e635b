// The best of the samples of the last `window_length` time units, kept as three
// estimates (best, second and third best of successively later sub-windows).
#ifndef QUIC_CORE_CONGESTION_CONTROL_WINDOWED_FILTER_H_
#define QUIC_CORE_CONGESTION_CONTROL_WINDOWED_FILTER_H_

namespace net {

template <class T>
struct MaxFilter {
  // A tie counts as better, so an equal newer sample takes over and renews the timestamp.
  bool operator()(const T& lhs, const T& rhs) const { return lhs >= rhs; }
};

// Compare must return true when its first argument is at least as good as the second. With times
// that never go back, the estimates run from best to worst and from oldest to newest. For a
// maximum over a window of 100, the samples 50 at time 0, 40 at 30, 30 at 90 and 20 at 110 leave
// 40, 30 and 20, as the 50 has expired.
template <class T, class Compare, typename TimeT, typename TimeDeltaT>
class WindowedFilter {
 public:
  WindowedFilter(TimeDeltaT window_length, T zero_value, TimeT zero_time)
      : window_length_(window_length),
        zero_value_(zero_value),
        estimates_{Sample(zero_value_, zero_time), Sample(zero_value_, zero_time),
                   Sample(zero_value_, zero_time)} {}

  void Update(T new_sample, TimeT new_time) {
    // Start afresh when nothing is stored yet, when the new sample is the best, or when even the
    // newest estimate is out of the window. A best equal to zero_value_ counts as nothing stored.
    if (estimates_[0].sample == zero_value_ || Compare()(new_sample, estimates_[0].sample) ||
        new_time - estimates_[2].time > window_length_) {
      Reset(new_sample, new_time);
      return;
    }
    if (Compare()(new_sample, estimates_[1].sample)) {
      estimates_[1] = Sample(new_sample, new_time);
      estimates_[2] = estimates_[1];
    } else if (Compare()(new_sample, estimates_[2].sample)) {
      estimates_[2] = Sample(new_sample, new_time);
    }
    // The best estimate expired: move the later ones up.
    if (new_time - estimates_[0].time > window_length_) {
      estimates_[0] = estimates_[1];
      estimates_[1] = estimates_[2];
      estimates_[2] = Sample(new_sample, new_time);
      // One more shift is enough: the former third estimate is within the window, or the first
      // test would have reset everything.
      if (new_time - estimates_[0].time > window_length_) {
        estimates_[0] = estimates_[1];
        estimates_[1] = estimates_[2];
      }
      return;
    }
    // A quarter of the window has passed without a distinct second choice, so take the worse new
    // sample as a recent value to fall back on.
    if (estimates_[1].sample == estimates_[0].sample &&
        new_time - estimates_[1].time > window_length_ / 4) {
      estimates_[2] = estimates_[1] = Sample(new_sample, new_time);
      return;
    }
    if (estimates_[2].sample == estimates_[1].sample &&
        new_time - estimates_[2].time > window_length_ / 2) {
      estimates_[2] = Sample(new_sample, new_time);
    }
  }

  void Reset(T new_sample, TimeT new_time) {
    estimates_[0] = estimates_[1] = estimates_[2] = Sample(new_sample, new_time);
  }

  T GetBest() const { return estimates_[0].sample; }
  T GetSecondBest() const { return estimates_[1].sample; }
  T GetThirdBest() const { return estimates_[2].sample; }

 private:
  struct Sample {
    T sample;
    TimeT time;
    Sample(T init_sample, TimeT init_time) : sample(init_sample), time(init_time) {}
  };

  TimeDeltaT window_length_;
  T zero_value_;
  Sample estimates_[3];
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_WINDOWED_FILTER_H_
