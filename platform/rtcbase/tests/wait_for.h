#pragma once
// Waits in real time (sockets and lookups are real) until `done`, at most 10 s (tests).
#include <chrono>
#include <functional>
#include <thread>

namespace rtc::testing {

inline bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace rtc::testing
