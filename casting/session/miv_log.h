#pragma once
// MIVLog, the log of the casting session layer and the link protocol. A line
// reads "[LEVEL] --{ message }-- function:line:thread:file". It goes to the
// system log (standard error here) until a target is installed, then to the
// target with the local time in front. Any thread may write.
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <string>

namespace casting {

class MIVLog {
 public:
  // Levels: 1 "DEBUG", 2 "INFO", 3 "WARN", 4 "ERROR", 5 "FATAL"; 0 is written
  // as "UDF", anything above 5 never.
  using Target = std::function<void(const std::string& line, unsigned level)>;

  static void enableMIVLog(bool on);
  // The message is formatted by the caller; it is never read as a format,
  // so braces or percent signs in box data cannot change the line.
  static void logLevel(unsigned level, const char* file, int lineNumber, const char* functionName,
                       const std::string& message);
  // An empty target returns the log to the system log.
  static void redirectMIVLogToTarget(Target target);

  static std::filesystem::path getRedirectTodayLogFilePath();
  // Reopens standard error and output in append mode on today's log file.
  static void redirectMIVLogToDocumentFolder();
  // Named after the app's bundle identifier (NXCastFoundationTool's bundle
  // information).
  static std::filesystem::path getCreateRedirectTodayLogDocumentsDirectory();
  static std::filesystem::path getRedirectCurrentLogFilePath();
};

// printf-style formatting into a std::string, for building log messages.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace casting

#define MIV_LOG(level, message) \
  ::casting::MIVLog::logLevel((level), __FILE__, __LINE__, __func__, (message))
#define MIV_INFO(message) MIV_LOG(2, (message))
#define MIV_ERROR(message) MIV_LOG(4, (message))
