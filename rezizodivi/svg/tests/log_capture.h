#pragma once
// Collects the rezizodivi's log lines, without their time and thread prefix, for assertions.
#include <mutex>
#include <string>
#include <vector>

#include "rezizodivi/api/logger.h"

namespace svgtest {

struct LogLine {
  char level;
  std::string message;
};

// Filled on the log thread while other threads still log; read on the test's thread. Never
// destroyed: lines still queued at exit arrive while static objects are destroyed.
struct CapturedStore {
  std::mutex mutex;
  std::vector<LogLine> lines;
};
inline CapturedStore& capturedStore() {
  static auto* store = new CapturedStore();
  return *store;
}

// A copy of every line logged so far: each has arrived when this returns.
inline std::vector<LogLine> capturedLines() {
  logger::flush();
  CapturedStore& store = capturedStore();
  std::lock_guard lock(store.mutex);
  return store.lines;
}

// Forgets every line logged so far.
inline void clearCapturedLines() {
  logger::flush();
  CapturedStore& store = capturedStore();
  std::lock_guard lock(store.mutex);
  store.lines.clear();
}

inline void capture(char level, const char* line) {
  // "[rezizodivi] [I] [tid] [time] message"
  std::string s(line);
  size_t at = 0;
  for (int i = 0; i < 4 && at != std::string::npos; ++i) at = s.find("] ", at + 1);
  CapturedStore& store = capturedStore();
  std::lock_guard lock(store.mutex);
  store.lines.push_back({level, at == std::string::npos ? s : s.substr(at + 2)});
}

inline void installLogCapture() {
  clearCapturedLines();
  rodezi::set_rezizodivi_logger([](const char* l) { capture('D', l); }, [](const char* l) { capture('I', l); },
                                [](const char* l) { capture('W', l); }, [](const char* l) { capture('E', l); });
}

inline std::vector<std::string> messages(char level) {
  std::vector<std::string> out;
  for (const auto& l : capturedLines())
    if (l.level == level) out.push_back(l.message);
  return out;
}

}  // namespace svgtest
