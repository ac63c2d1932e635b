/*
 * Both arrays store their elements in a std::vector and add int counts; SkTDArray hides the
 * vector, while SkSTArray inherits from it. Growing either one may move the elements, so pointers
 * taken earlier must be fetched again.
 */
#pragma once
// Growable arrays of plain values. SkSTArray's inline reserve is a speed hint only here.
#include <cstddef>
#include <initializer_list>
#include <vector>

template <typename T>
class SkTDArray {
 public:
  SkTDArray() = default;
  SkTDArray(const T* src, int count) : v_(src, src + count) {}
  SkTDArray(std::initializer_list<T> init) : v_(init) {}

  int count() const { return int(v_.size()); }
  int size() const { return int(v_.size()); }
  bool isEmpty() const { return v_.empty(); }
  bool empty() const { return v_.empty(); }
  T* begin() { return v_.data(); }
  const T* begin() const { return v_.data(); }
  T* end() { return v_.data() + v_.size(); }
  const T* end() const { return v_.data() + v_.size(); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  // The index is not checked and must lie in 0 to count() - 1.
  T& operator[](int i) { return v_[size_t(i)]; }
  const T& operator[](int i) const { return v_[size_t(i)]; }
  T& back() { return v_.back(); }
  const T& back() const { return v_.back(); }

  T* append() {
    v_.emplace_back();
    return &v_.back();
  }
  // Returns the first new element; without src the new ones are value-initialized, so numbers are
  // 0. src must not point into this array, because the resize may move it before the copy.
  T* append(int count, const T* src = nullptr) {
    size_t at = v_.size();
    v_.resize(at + size_t(count));
    if (src)
      for (int i = 0; i < count; ++i) v_[at + size_t(i)] = src[i];
    return v_.data() + at;
  }
  void push_back(const T& v) { v_.push_back(v); }
  void setCount(int count) { v_.resize(size_t(count)); }
  void reset() { v_.clear(); }
  void rewind() { v_.clear(); }
  void remove(int index, int count = 1) { v_.erase(v_.begin() + index, v_.begin() + index + count); }
  // Fills the gap with the last element instead of shifting, so order is lost: removing index 1
  // from {1, 2, 3, 4} leaves {1, 4, 3}.
  void removeShuffle(int index) {
    v_[size_t(index)] = v_.back();
    v_.pop_back();
  }
  bool operator==(const SkTDArray& o) const { return v_ == o.v_; }

 private:
  std::vector<T> v_;
};

template <typename T, int N = 0>
class SkSTArray : public std::vector<T> {
 public:
  SkSTArray() { this->reserve(N); }
  using std::vector<T>::vector;
  int count() const { return int(this->size()); }
  bool isEmpty() const { return this->empty(); }
};
