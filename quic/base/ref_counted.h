// Thread-safe intrusive reference counting and its holder.
#ifndef QUIC_BASE_REF_COUNTED_H_
#define QUIC_BASE_REF_COUNTED_H_

#include <atomic>
#include <cstdint>
#include <utility>

namespace base {
namespace subtle {

class RefCountedThreadSafeBase {
 public:
  RefCountedThreadSafeBase(const RefCountedThreadSafeBase&) = delete;
  RefCountedThreadSafeBase& operator=(const RefCountedThreadSafeBase&) = delete;

  bool HasOneRef() const;
  void AddRef() const;
  // True when this was the last reference: the caller must delete the object.
  bool Release() const;
  int64_t ref_count_for_testing() const { return ref_count_.load(); }

 protected:
  RefCountedThreadSafeBase() = default;
  ~RefCountedThreadSafeBase();

 private:
  mutable std::atomic<int64_t> ref_count_{0};
  bool needs_adopt_ref_ = false;
  mutable bool in_dtor_ = false;
};

}  // namespace subtle

// Holds one reference; the holder that sees the last Release deletes the object
// through its virtual destructor.
template <class T>
class scoped_refptr {
 public:
  scoped_refptr() = default;
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_) ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr& r) : scoped_refptr(r.ptr_) {}
  scoped_refptr(scoped_refptr&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  ~scoped_refptr() { Reset(); }

  scoped_refptr& operator=(scoped_refptr r) noexcept {
    std::swap(ptr_, r.ptr_);
    return *this;
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  bool operator==(const T* p) const { return ptr_ == p; }
  bool operator!=(const T* p) const { return ptr_ != p; }

 private:
  void Reset() {
    if (ptr_ && ptr_->Release()) delete ptr_;
    ptr_ = nullptr;
  }
  T* ptr_ = nullptr;
};

// Raises and lowers a process-wide count of its live instances; nothing checks it.
class ScopedAllowCrossThreadRefCountAccess {
 public:
  ScopedAllowCrossThreadRefCountAccess();
  ~ScopedAllowCrossThreadRefCountAccess();
};

}  // namespace base

#endif  // QUIC_BASE_REF_COUNTED_H_
