#pragma once
// Hands the base library's log lines to the host's four functions by severity.
#include <string>

#include "platform/rtcbase/logging.h"

namespace zkrtn {

class CustomLogSink : public rtc::LogSink {
 public:
  using Function = void (*)(const char* text);

  CustomLogSink(Function debug, Function info, Function warning, Function error);

  // "<tag> <message>"; a severity outside the four is printed to standard output.
  void OnLogMessage(const std::string& message, rtc::LoggingSeverity severity,
                    const char* tag);
  void OnLogMessage(const std::string& message, rtc::LoggingSeverity severity) override;
  // Lines without severity are dropped.
  void OnLogMessage(const std::string& message);

 private:
  // The host's function of a known severity (may be null).
  Function function_for(rtc::LoggingSeverity severity) const;

  Function debug_;
  Function info_;
  Function warning_;
  Function error_;
};

}  // namespace zkrtn
