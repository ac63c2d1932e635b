#pragma once
// The holder of the rezizodivi's process-wide objects (the room record, permissions,
// settings, window functions, image transceiver, recogniser). Reading the instance is one
// atomic load; only its creation takes the holder's lock. A replacement deletes the old
// object at once, so a pointer fetched before it must not be used after it.
#include <atomic>
#include <memory>
#include <mutex>

template <typename T>
class Singleton {
 public:
  // The instance, made on first use; two threads that make it at once get the same object.
  static T* instance() {
    T* p = instance_.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard lock(mutex_);
    p = instance_.load(std::memory_order_acquire);
    if (!p) {
      p = new T();
      instance_.exchange(p, std::memory_order_acq_rel);
    }
    return p;
  }
  // The instance, or null when there is none.
  static T* existing() { return instance_.load(std::memory_order_acquire); }
  // Puts `value` (null for none) in place of the instance and deletes the old one.
  static void replace(std::unique_ptr<T> value) {
    delete instance_.exchange(value.release(), std::memory_order_acq_rel);
  }
  // Takes the instance out of the holder; the next instance() makes a new one.
  static std::unique_ptr<T> release() {
    return std::unique_ptr<T>(instance_.exchange(nullptr, std::memory_order_acq_rel));
  }

 private:
  static inline std::atomic<T*> instance_{nullptr};
  static inline std::mutex mutex_;
};
