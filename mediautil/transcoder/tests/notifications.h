#pragma once

// Collects a task's notifications (on its worker thread) for the test thread
// to wait on.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "mediautil/transcoder/mtx_transcode.h"

namespace mtx::testing {

struct Notification {
  int kind;
  compress_notify_info info;
  std::thread::id thread;
};

class Notifications {
 public:
  static void callback(int32_t kind, compress_notify_info* info, void* self) {
    static_cast<Notifications*>(self)->add({kind, *info, std::this_thread::get_id()});
  }
  // Until the task ends (progress 100 or -1) or count reports came; false
  // when that did not happen within the ceiling.
  bool waitForEnd(std::chrono::seconds ceiling = std::chrono::seconds(240)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, ceiling, [&] { return ended(); });
  }
  bool waitForCount(size_t count, std::chrono::seconds ceiling = std::chrono::seconds(240)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, ceiling, [&] { return all_.size() >= count || ended(); });
  }
  std::vector<Notification> all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return all_;
  }

 private:
  bool ended() const {
    return !all_.empty() && (all_.back().info.progress == 100 || all_.back().info.progress == -1);
  }
  void add(const Notification& n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      all_.push_back(n);
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Notification> all_;
};

}  // namespace mtx::testing
