/*
 * Objects start with a count of one and destroy themselves when the last reference is dropped.
 * SkRefCntBase does this through virtual functions; SkNVRefCnt does it without them by casting to
 * the derived type. An sk_sp owns one count for the non-null pointer it holds: copying it adds a
 * count, moving it hands the count over, and destroying it gives the count back. A raw pointer
 * passed to sk_sp must already carry a count to take over, while sk_ref_sp adds one first, for
 * pointers that are only borrowed.
 */
#pragma once
// Intrusive, atomic reference counting and its smart pointer. Counts are atomic so that
// references may be released on any thread; everything else stays single-threaded.
#include <atomic>
#include <cstddef>
#include <utility>

class SkRefCntBase {
 public:
  SkRefCntBase() = default;
  SkRefCntBase(const SkRefCntBase&) = delete;
  SkRefCntBase& operator=(const SkRefCntBase&) = delete;
  virtual ~SkRefCntBase() = default;

  // The acquire load pairs with the release half of the decrement in unref(), so a caller that
  // sees 1 also sees what former holders wrote before letting go.
  bool unique() const { return count_.load(std::memory_order_acquire) == 1; }
  // Relaxed order is enough because the caller already relies on a live reference, so nothing has
  // to be published here.
  void ref() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void unref() const {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) internal_dispose();
  }
  int getRefCnt() const { return count_.load(std::memory_order_relaxed); }

 protected:
  virtual void internal_dispose() const { delete this; }

 private:
  mutable std::atomic<int> count_{1};
};

class SkRefCnt : public SkRefCntBase {};

// Derived must be the class that inherits from this one, since unref() deletes the object through
// that type and no virtual destructor is involved.
template <typename Derived>
class SkNVRefCnt {
 public:
  SkNVRefCnt() = default;
  SkNVRefCnt(const SkNVRefCnt&) = delete;
  SkNVRefCnt& operator=(const SkNVRefCnt&) = delete;
  bool unique() const { return count_.load(std::memory_order_acquire) == 1; }
  void ref() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void unref() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete static_cast<const Derived*>(this);
  }

 private:
  mutable std::atomic<int> count_{1};
};

template <typename T>
T* SkSafeRef(T* obj) {
  if (obj) obj->ref();
  return obj;
}
template <typename T>
void SkSafeUnref(T* obj) {
  if (obj) obj->unref();
}

template <typename T>
class sk_sp {
 public:
  using element_type = T;
  constexpr sk_sp() : ptr_(nullptr) {}
  constexpr sk_sp(std::nullptr_t) : ptr_(nullptr) {}
  // Adopts the reference the caller holds.
  explicit sk_sp(T* obj) : ptr_(obj) {}
  sk_sp(const sk_sp& that) : ptr_(SkSafeRef(that.get())) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  sk_sp(const sk_sp<U>& that) : ptr_(SkSafeRef(that.get())) {}
  sk_sp(sk_sp&& that) noexcept : ptr_(that.release()) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  sk_sp(sk_sp<U>&& that) noexcept : ptr_(that.release()) {}
  ~sk_sp() { SkSafeUnref(ptr_); }

  sk_sp& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  sk_sp& operator=(const sk_sp& that) {
    if (this != &that) reset(SkSafeRef(that.get()));
    return *this;
  }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  sk_sp& operator=(const sk_sp<U>& that) {
    reset(SkSafeRef(that.get()));
    return *this;
  }
  sk_sp& operator=(sk_sp&& that) noexcept {
    // On self-move, release() has already nulled ptr_, so reset() finds nothing to unref and puts
    // the same pointer back.
    reset(that.release());
    return *this;
  }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  sk_sp& operator=(sk_sp<U>&& that) noexcept {
    reset(that.release());
    return *this;
  }

  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  T* get() const { return ptr_; }

  // Unrefs the old object after taking the new one, so resetting to oneself is safe.
  void reset(T* ptr = nullptr) {
    T* old = ptr_;
    ptr_ = ptr;
    SkSafeUnref(old);
  }
  // The count passes to the caller, who must unref it or give it to another sk_sp.
  [[nodiscard]] T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }
  void swap(sk_sp& that) { std::swap(ptr_, that.ptr_); }

 private:
  T* ptr_;
};

template <typename T, typename U>
bool operator==(const sk_sp<T>& a, const sk_sp<U>& b) { return a.get() == b.get(); }
template <typename T>
bool operator==(const sk_sp<T>& a, std::nullptr_t) { return !a; }

template <typename T, typename... Args>
sk_sp<T> sk_make_sp(Args&&... args) {
  return sk_sp<T>(new T(std::forward<Args>(args)...));
}
template <typename T>
sk_sp<T> sk_ref_sp(T* obj) {
  return sk_sp<T>(SkSafeRef(obj));
}
template <typename T>
sk_sp<T> sk_ref_sp(const T* obj) {
  return sk_sp<T>(const_cast<T*>(SkSafeRef(obj)));
}
