#pragma once

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace ae {

// The engine's process-wide objects (bus, controller, configuration, timer
// manager, landmark store, filter manager). Made on first use under the
// type's own mutex, tested again inside it so two racing first users make one
// instance, and deleted at process exit. T needs a default constructor; a
// virtual destructor when it is used through a base.
template <class T>
class Singleton {
 public:
  static T* get_instance() {
    T* instance = instance_.load(std::memory_order_acquire);
    if (instance != nullptr) return instance;
    std::lock_guard<std::mutex> lock(mutex_);
    instance = instance_.load(std::memory_order_relaxed);
    if (instance == nullptr) {
      instance = new T();
      instance_.store(instance, std::memory_order_release);
      if (!exit_hook_registered_) {
        exit_hook_registered_ = true;
        std::atexit(&Singleton::destroy_instance);
      }
    }
    return instance;
  }

  // Deletes the instance, if any; the next get_instance makes a new one.
  static void destroy_instance() {
    T* instance = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      instance = instance_.exchange(nullptr, std::memory_order_acq_rel);
    }
    // Outside the lock: a destructor may reach other singletons, or this one.
    delete instance;
  }

  // The instance without making one; null when none exists.
  static T* peek_instance() { return instance_.load(std::memory_order_acquire); }

 private:
  static inline std::atomic<T*> instance_{nullptr};
  static inline std::mutex mutex_;
  static inline bool exit_hook_registered_ = false;
};

}  // namespace ae
