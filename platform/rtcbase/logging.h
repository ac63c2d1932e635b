#pragma once
// Logging of the real-time base library: four severities, and sinks that the embedding client
// installs (its debug, info, warning and error callbacks). A line is built with a stream and
// handed to every sink whose minimum it reaches when the statement ends.
#include <cstdint>
#include <sstream>
#include <string>

namespace rtc {

enum LoggingSeverity { LS_VERBOSE = 0, LS_INFO = 1, LS_WARNING = 2, LS_ERROR = 3 };

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Called on the thread that logs; `message` has no trailing newline.
  virtual void OnLogMessage(const std::string& message, LoggingSeverity severity) = 0;
};

class LogMessage {
 public:
  LogMessage(LoggingSeverity severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  std::ostream& stream() { return stream_; }

  // Adds `sink` (not owned) for lines of `min` and above; a sink added twice is moved to the
  // new minimum.
  static void AddLogToStream(LogSink* sink, LoggingSeverity min);
  static void RemoveLogToStream(LogSink* sink);
  // Whether any sink takes lines of `severity`; lets callers skip building them.
  static bool IsEnabled(LoggingSeverity severity);

 private:
  LoggingSeverity severity_;
  std::ostringstream stream_;
};

namespace internal {
// Swallows the stream so that the logging macro is one expression.
struct LogVoidify {
  void operator&(std::ostream&) {}
};
}  // namespace internal

}  // namespace rtc

#define RTC_LOG(sev)                                    \
  !::rtc::LogMessage::IsEnabled(::rtc::sev)             \
      ? (void)0                                         \
      : ::rtc::internal::LogVoidify() & ::rtc::LogMessage(::rtc::sev).stream()
