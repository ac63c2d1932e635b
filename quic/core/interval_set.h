// Half-open intervals [min, max) and a set of disjoint, non-touching intervals.
#ifndef QUIC_CORE_INTERVAL_SET_H_
#define QUIC_CORE_INTERVAL_SET_H_

#include <algorithm>
#include <iterator>
#include <ostream>
#include <set>
#include <vector>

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

template <typename T>
class IntervalSet {
 public:
  using value_type = Interval<T>;

 private:
  struct IntervalLess {
    bool operator()(const value_type& a, const value_type& b) const {
      return a.min() < b.min() || (!(b.min() < a.min()) && b.max() < a.max());
    }
  };
  using Set = std::set<value_type, IntervalLess>;

 public:
  using const_iterator = typename Set::const_iterator;
  using const_reverse_iterator = typename Set::const_reverse_iterator;

  IntervalSet() = default;
  explicit IntervalSet(const value_type& interval) { Add(interval); }
  IntervalSet(const T& min, const T& max) { Add(min, max); }

  void Clear() { intervals_.clear(); }
  size_t Size() const { return intervals_.size(); }
  bool Empty() const { return intervals_.empty(); }

  value_type SpanningInterval() const {
    if (Empty()) return value_type(T(), T());
    return value_type(intervals_.begin()->min(), intervals_.rbegin()->max());
  }

  void Add(const value_type& interval) {
    if (interval.Empty()) return;
    T new_min = interval.min();
    T new_max = interval.max();
    // Every stored interval that overlaps or touches the new one merges into it.
    auto it = intervals_.lower_bound(value_type(new_min, new_max));
    if (it != intervals_.begin()) {
      auto prev = std::prev(it);
      if (prev->max() >= new_min) it = prev;
    }
    while (it != intervals_.end() && it->min() <= new_max) {
      if (it->max() < new_min) {
        ++it;
        continue;
      }
      new_min = std::min(new_min, it->min());
      new_max = std::max(new_max, it->max());
      it = intervals_.erase(it);
    }
    intervals_.insert(value_type(new_min, new_max));
  }
  void Add(const T& min, const T& max) { Add(value_type(min, max)); }

  bool Contains(const T& value) const { return Find(value) != end(); }
  const_iterator Find(const T& value) const {
    auto it = intervals_.upper_bound(value_type(value, value));
    if (it == intervals_.begin()) return end();
    --it;
    return it->Contains(value) ? it : end();
  }
  // The interval holding `value`, else the first starting above it.
  const_iterator LowerBound(const T& value) const {
    auto it = Find(value);
    if (it != end()) return it;
    return intervals_.lower_bound(value_type(value, value));
  }
  const_iterator UpperBound(const T& value) const {
    return intervals_.lower_bound(value_type(value, value));
  }

  bool IsDisjoint(const value_type& interval) const {
    if (interval.Empty()) return true;
    auto it = intervals_.upper_bound(value_type(interval.min(), interval.min()));
    if (it != end() && interval.max() > it->min()) return false;
    if (it == begin()) return true;
    --it;
    return it->max() <= interval.min();
  }

  void Difference(const value_type& interval) {
    if (Empty() || interval.Empty()) return;
    value_type span = SpanningInterval();
    if (interval.min() >= span.max() || interval.max() <= span.min()) return;
    IntervalSet other(interval);
    Difference(other);
  }
  void Difference(const T& min, const T& max) { Difference(value_type(min, max)); }

  void Difference(const IntervalSet& other) {
    if (Empty() || other.Empty()) return;
    if (!SpanningInterval().Intersects(other.SpanningInterval())) return;
    std::vector<value_type> kept;
    kept.reserve(intervals_.size());
    auto theirs = other.intervals_.begin();
    for (const value_type& own_interval : intervals_) {
      value_type rest = own_interval;
      while (theirs != other.intervals_.end() && theirs->max() <= rest.min()) ++theirs;
      auto cut = theirs;
      while (!rest.Empty() && cut != other.intervals_.end() && cut->min() < rest.max()) {
        value_type lo, hi;
        rest.Difference(*cut, &lo, &hi);
        if (!lo.Empty()) kept.push_back(lo);
        rest = hi;
        if (cut->max() <= rest.min() || rest.Empty())
          ++cut;
        else
          break;
      }
      if (!rest.Empty()) kept.push_back(rest);
    }
    intervals_ = Set(kept.begin(), kept.end());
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
  Set intervals_;
};

template <typename T>
std::ostream& operator<<(std::ostream& out, const IntervalSet<T>& seq) {
  out << "{";
  for (const auto& interval : seq) out << " " << interval;
  return out << " }";
}

}  // namespace net

#endif  // QUIC_CORE_INTERVAL_SET_H_
