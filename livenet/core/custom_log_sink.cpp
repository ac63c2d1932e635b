/*
 * Passes log lines to the host function for their severity. Both overloads that carry a severity
 * check it with Known, then look the function up, and print to standard output when the check
 * fails.
 */
#include "livenet/core/custom_log_sink.h"

#include <cstdio>

namespace zkrtn {

CustomLogSink::CustomLogSink(Function debug, Function info, Function warning, Function error)
    : debug_(debug), info_(info), warning_(warning), error_(error) {}

namespace {
// Relies on the enum keeping the other two severities between these ends.
bool Known(rtc::LoggingSeverity severity) {
  return severity >= rtc::LS_VERBOSE && severity <= rtc::LS_ERROR;
}
}  // namespace

CustomLogSink::Function CustomLogSink::function_for(rtc::LoggingSeverity severity) const {
  switch (severity) {
    case rtc::LS_VERBOSE:
      return debug_;
    case rtc::LS_INFO:
      return info_;
    case rtc::LS_WARNING:
      return warning_;
    case rtc::LS_ERROR:
      return error_;
  }
  return nullptr;
}

void CustomLogSink::OnLogMessage(const std::string& message, rtc::LoggingSeverity severity,
                                 const char* tag) {
  // This string ends with the call, so a host that keeps the text must copy it. A null tag still
  // leaves the blank in front.
  const std::string text = std::string(tag ? tag : "") + " " + message;
  if (Known(severity)) {
    // A host may leave a level without a function: its lines are dropped.
    if (Function f = function_for(severity)) f(text.c_str());
  } else {
    std::printf("[?] %s %s\n", tag ? tag : "", message.c_str());
  }
}

void CustomLogSink::OnLogMessage(const std::string& message, rtc::LoggingSeverity severity) {
  if (Known(severity)) {
    if (Function f = function_for(severity)) f(message.c_str());
  } else {
    std::printf("[?] %s\n", message.c_str());
  }
}

void CustomLogSink::OnLogMessage(const std::string&) {}

}  // namespace zkrtn
