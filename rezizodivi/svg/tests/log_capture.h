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

inline std::vector<LogLine>& capturedLines() {
  static std::vector<LogLine> lines;
  return lines;
}

inline void capture(char level, const char* line) {
  // "[rezizodivi] [I] [tid] [time] message"
  std::string s(line);
  size_t at = 0;
  for (int i = 0; i < 4 && at != std::string::npos; ++i) at = s.find("] ", at + 1);
  capturedLines().push_back({level, at == std::string::npos ? s : s.substr(at + 2)});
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
