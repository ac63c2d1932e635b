#pragma once
// Collects the rezizodivi's log lines, without their time and thread prefix, for assertions.
#include <string>
#include <vector>

#include "rezizodivi/api/logger.h"

namespace svgtest {

struct LogLine {
  char level;
  std::string message;
};

// Filled on the log thread; read on the test's thread after a flush. Never destroyed: lines
// still queued at exit arrive while static objects are destroyed.
inline std::vector<LogLine>& capturedStore() {
  static auto* lines = new std::vector<LogLine>();
  return *lines;
}

// Every line logged so far has arrived when this returns.
inline std::vector<LogLine>& capturedLines() {
  logger::flush();
  return capturedStore();
}

inline void capture(char level, const char* line) {
  // "[rezizodivi] [I] [tid] [time] message"
  std::string s(line);
  size_t at = 0;
  for (int i = 0; i < 4 && at != std::string::npos; ++i) at = s.find("] ", at + 1);
  capturedStore().push_back({level, at == std::string::npos ? s : s.substr(at + 2)});
}

inline void installLogCapture() {
  capturedLines().clear();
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
