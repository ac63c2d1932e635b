// A process-wide instance with a reference count: every create_instance call takes one
// reference, and releasing the last one deletes the object.
#ifndef UPGRADECLIENT_BASE_SINGLETON_H_
#define UPGRADECLIENT_BASE_SINGLETON_H_

#include <mutex>
#include <new>

namespace rodezi_tekl {
namespace comm_base {

template <typename T>
class Singleton {
 public:
  // Null when the object cannot be allocated.
  static T* create_instance() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (instance_ == nullptr) instance_ = new (std::nothrow) T();
    if (instance_ != nullptr) ++ref_count_;
    return instance_;
  }
  static void release_instance() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (instance_ == nullptr || --ref_count_ > 0) return;
    delete instance_;
    instance_ = nullptr;
    ref_count_ = 0;
  }
  static T* instance() {
    std::lock_guard<std::mutex> guard(mutex_);
    return instance_;
  }

 private:
  static inline std::mutex mutex_;
  static inline T* instance_ = nullptr;
  static inline int ref_count_ = 0;
};

}  // namespace comm_base
}  // namespace rodezi_tekl

#endif  // UPGRADECLIENT_BASE_SINGLETON_H_
