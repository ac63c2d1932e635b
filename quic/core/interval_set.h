// Half-open intervals [min, max) and a set of disjoint, non-touching intervals.
#ifndef QUIC_CORE_INTERVAL_SET_H_
#define QUIC_CORE_INTERVAL_SET_H_

#include <algorithm>
#include <deque>
#include <iterator>
#include <ostream>

namespace net {

template <typename T>
class Interval {
 public:
  Interval() : min_(), max_() {}
  Interval(const T& min, const T& max) : min_(min), max_(max) {}

  const T& min() const { return min_; }
  const T& max() const { return max_; }
  void SetMin(const T& t) { min_ = t; }
  void SetMax(const T& t) { max_ = t; }
  bool Empty() const { return min_ >= max_; }
  T Length() const { return Empty() ? T() : max_ - min_; }
  bool Contains(const T& t) const { return min_ <= t && max_ > t; }
  bool Intersects(const Interval& i) const {
    return !Empty() && !i.Empty() && min_ < i.max_ && max_ > i.min_;
  }
  // Splits this minus `i` into a lower and an upper part; true when `i` overlapped.
  bool Difference(const Interval& i, Interval* lo, Interval* hi) const {
    *lo = Interval();
    *hi = Interval();
    if (Empty()) return false;
    if (i.Empty()) {
      *lo = *this;
      return false;
    }
    if (min_ < i.max_ && min_ >= i.min_ && max_ > i.max_) {
      *hi = Interval(i.max_, max_);
    } else if (max_ > i.min_ && max_ <= i.max_ && min_ < i.min_) {
      *lo = Interval(min_, i.min_);
    } else if (min_ < i.min_ && max_ > i.max_) {
      *lo = Interval(min_, i.min_);
      *hi = Interval(i.max_, max_);
    } else if (min_ >= i.min_ && max_ <= i.max_) {
      // Covered completely.
    } else {
      *lo = *this;
      return false;
    }
    return true;
  }
  bool operator==(const Interval& o) const {
    return (Empty() && o.Empty()) || (min_ == o.min_ && max_ == o.max_);
  }
  bool operator!=(const Interval& o) const { return !(*this == o); }

 private:
  T min_;
  T max_;
};

template <typename T>
std::ostream& operator<<(std::ostream& out, const Interval<T>& i) {
  return out << "[" << i.min() << ", " << i.max() << ")";
}

// Kept in a deque sorted by min: acknowledgements add their ranges from the
// highest down and the received packet manager from the lowest up, so both
// common orders are constant-time pushes at one end.
template <typename T>
class IntervalSet {
 public:
  using value_type = Interval<T>;

 private:
  using Container = std::deque<value_type>;

 public:
  using const_iterator = typename Container::const_iterator;
  using const_reverse_iterator = typename Container::const_reverse_iterator;

  IntervalSet() = default;
  explicit IntervalSet(const value_type& interval) { Add(interval); }
  IntervalSet(const T& min, const T& max) { Add(min, max); }

  void Clear() { intervals_.clear(); }
  size_t Size() const { return intervals_.size(); }
  bool Empty() const { return intervals_.empty(); }

  value_type SpanningInterval() const {
    if (Empty()) return value_type(T(), T());
    return value_type(intervals_.front().min(), intervals_.back().max());
  }

  // Overlapping and touching intervals merge.
  void Add(const value_type& interval) {
    if (interval.Empty()) return;
    if (intervals_.empty() || interval.min() > intervals_.back().max()) {
      intervals_.push_back(interval);
      return;
    }
    // Reaching into the last interval from its start on: only that one can grow.
    if (interval.min() >= intervals_.back().min()) {
      value_type& last = intervals_.back();
      last = value_type(last.min(), std::max(last.max(), interval.max()));
      return;
    }
    if (interval.max() < intervals_.front().min()) {
      intervals_.push_front(interval);
      return;
    }
    // The first stored interval that reaches the new one.
    auto first = std::lower_bound(
        intervals_.begin(), intervals_.end(), interval.min(),
        [](const value_type& stored, const T& min) { return stored.max() < min; });
    auto last = first;
    T new_min = interval.min();
    T new_max = interval.max();
    while (last != intervals_.end() && last->min() <= new_max) {
      new_min = std::min(new_min, last->min());
      new_max = std::max(new_max, last->max());
      ++last;
    }
    if (first == last) {
      intervals_.insert(first, value_type(new_min, new_max));
      return;
    }
    *first = value_type(new_min, new_max);
    intervals_.erase(first + 1, last);
  }
  void Add(const T& min, const T& max) { Add(value_type(min, max)); }

  bool Contains(const T& value) const { return Find(value) != end(); }
  const_iterator Find(const T& value) const {
    // Packet numbers mostly arrive above or in the last interval.
    if (intervals_.empty() || value >= intervals_.back().max()) return end();
    if (value >= intervals_.back().min()) return std::prev(end());
    auto it = UpperBound(value);
    if (it == intervals_.begin()) return end();
    --it;
    return it->Contains(value) ? it : end();
  }
  // The interval holding `value`, else the first starting above it.
  const_iterator LowerBound(const T& value) const {
    auto it = Find(value);
    return it != end() ? it : UpperBound(value);
  }
  // The first interval starting above `value`.
  const_iterator UpperBound(const T& value) const {
    return std::upper_bound(intervals_.begin(), intervals_.end(), value,
                            [](const T& v, const value_type& stored) { return v < stored.min(); });
  }

  bool IsDisjoint(const value_type& interval) const {
    if (interval.Empty()) return true;
    auto it = UpperBound(interval.min());
    if (it != end() && interval.max() > it->min()) return false;
    if (it == begin()) return true;
    --it;
    return it->max() <= interval.min();
  }

  // In place: acknowledgement bookkeeping cuts a prefix off on every ack, and a temporary set
  // for the cut and another for the result cost two deques each time.
  void Difference(const value_type& interval) {
    if (Empty() || interval.Empty()) return;
    // The first stored interval that ends above the cut's start.
    auto first = std::lower_bound(
        intervals_.begin(), intervals_.end(), interval.min(),
        [](const value_type& stored, const T& min) { return stored.max() <= min; });
    if (first == intervals_.end() || first->min() >= interval.max()) return;
    if (first->min() < interval.min()) {
      const value_type stored = *first;
      *first = value_type(stored.min(), interval.min());
      if (stored.max() > interval.max()) {
        intervals_.insert(first + 1, value_type(interval.max(), stored.max()));
        return;
      }
      ++first;
    }
    auto last = first;
    while (last != intervals_.end() && last->max() <= interval.max()) ++last;
    if (last != intervals_.end() && last->min() < interval.max()) {
      *last = value_type(interval.max(), last->max());
    }
    intervals_.erase(first, last);
  }
  void Difference(const T& min, const T& max) { Difference(value_type(min, max)); }

  void Difference(const IntervalSet& other) {
    if (Empty() || other.Empty()) return;
    if (!SpanningInterval().Intersects(other.SpanningInterval())) return;
    Container kept;
    auto theirs = other.intervals_.begin();
    for (const value_type& own_interval : intervals_) {
      value_type rest = own_interval;
      while (theirs != other.intervals_.end() && theirs->max() <= rest.min()) ++theirs;
      for (auto cut = theirs;
           !rest.Empty() && cut != other.intervals_.end() && cut->min() < rest.max(); ++cut) {
        value_type lo, hi;
        rest.Difference(*cut, &lo, &hi);
        if (!lo.Empty()) kept.push_back(lo);
        rest = hi;
      }
      if (!rest.Empty()) kept.push_back(rest);
    }
    intervals_.swap(kept);
  }

  // Replaces the set by the members of [min, max) it did not hold.
  void Complement(const T& min, const T& max) {
    IntervalSet span(min, max);
    span.Difference(*this);
    intervals_.swap(span.intervals_);
  }

  bool Valid() const {
    const value_type* prev = nullptr;
    for (const value_type& i : intervals_) {
      if (i.Empty()) return false;
      if (prev && !(prev->max() < i.min())) return false;
      prev = &i;
    }
    return true;
  }

  const_iterator begin() const { return intervals_.begin(); }
  const_iterator end() const { return intervals_.end(); }
  const_reverse_iterator rbegin() const { return intervals_.rbegin(); }
  const_reverse_iterator rend() const { return intervals_.rend(); }
  void Erase(const_iterator it) { intervals_.erase(it); }

  bool operator==(const IntervalSet& o) const { return intervals_ == o.intervals_; }
  bool operator!=(const IntervalSet& o) const { return !(*this == o); }

 private:
  Container intervals_;
};

template <typename T>
std::ostream& operator<<(std::ostream& out, const IntervalSet<T>& seq) {
  out << "{";
  for (const auto& interval : seq) out << " " << interval;
  return out << " }";
}

}  // namespace net

#endif  // QUIC_CORE_INTERVAL_SET_H_
