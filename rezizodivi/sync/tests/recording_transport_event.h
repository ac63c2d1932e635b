#pragma once
// A transport event sink that keeps what it hears, with the virtual or real time and the
// thread of each report, and a wait for real-time tests.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtcbase/time_utils.h"
#include "rezizodivi/sync/transport.h"

namespace synctest {

struct Heard {
  std::string what;  // "subscribed", "data", "resource 25294", ...
  std::string data;
  bool hasData = false;
  int64_t ms = 0;  // rtc::TimeMillis() when it came
  std::thread::id thread;
};

class RecordingTransportEvent : public TransportEvent {
 public:
  void onSubscribeSuccess() override { add("subscribed"); }
  void onSubscribeFailed() override { add("subscribe failed"); }
  void onUnsubscribeSuccess() override { add("unsubscribed"); }
  void onUnsubscribeFailed() override { add("unsubscribe failed"); }
  void onConnectionLost() override { add("connection lost"); }
  void onReceiveData(const char* data, size_t length) override { add("data", data, length); }
  void onReceiveResource(int token, const char* data, size_t length) override {
    add("resource " + std::to_string(token), data, length);
  }
  void onReceiveDataFromConf(const char* data, size_t length) override { add("conf", data, length); }

  std::vector<Heard> heard() {
    std::lock_guard g(lock_);
    return heard_;
  }
  std::vector<std::string> whats() {
    std::vector<std::string> out;
    for (const auto& h : heard()) out.push_back(h.what);
    return out;
  }
  std::vector<std::string> data(const std::string& what = "data") {
    std::vector<std::string> out;
    for (const auto& h : heard())
      if (h.what == what) out.push_back(h.data);
    return out;
  }

 private:
  void add(std::string what, const char* data = nullptr, size_t length = 0) {
    std::lock_guard g(lock_);
    heard_.push_back(Heard{std::move(what), data ? std::string(data, length) : std::string(), data != nullptr,
                           rtc::TimeMillis(), std::this_thread::get_id()});
  }
  std::mutex lock_;
  std::vector<Heard> heard_;
};

// Polls `done` for up to `limitMs` of real time.
inline bool eventually(const std::function<bool()>& done, int limitMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace synctest
