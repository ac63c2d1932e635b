#pragma once
// Records the connection's events for tests, on whichever thread they come.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qemedia/net/server_session.h"

namespace qemedia::testing {

class EventRecorder : public net::IEvtCallback {
 public:
  struct Event {
    std::string kind;  // "notify", "error", "network", "heartbeat"
    uint32_t a = 0, b = 0;
    std::vector<uint8_t> data;
  };

  void onAsyncNotify(const uint8_t* data, uint32_t length) override {
    add({"notify", length, 0, {data, data + length}});
  }
  void onAsyncError(uint32_t code) override { add({"error", code, 0, {}}); }
  void onAsyncNetworkEvent(uint32_t event, uint32_t code) override {
    add({"network", event, code, {}});
  }
  void sendHeartBeat() override { add({"heartbeat", 0, 0, {}}); }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Waits until an event of this kind (and first value, when given) arrived.
  bool wait(const std::string& kind, std::optional<uint32_t> a = std::nullopt,
            std::optional<uint32_t> b = std::nullopt,
            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return findLocked(kind, a, b) != nullptr; });
  }
  size_t count(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : events_) n += e.kind == kind;
    return n;
  }

 private:
  const Event* findLocked(const std::string& kind, std::optional<uint32_t> a,
                          std::optional<uint32_t> b) const {
    for (const auto& e : events_)
      if (e.kind == kind && (!a || e.a == *a) && (!b || e.b == *b)) return &e;
    return nullptr;
  }
  void add(Event e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    changed_.notify_all();
  }
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace qemedia::testing
