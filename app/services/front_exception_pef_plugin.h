#pragma once
// The crash report of an uncaught error, as the host receives it: the event
// "front_crash_report" with the page, the message, the time, the business map
// and the report text.
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/front_exception_catcher.h"

struct FXCAppProfileManager {
  // The same on every desktop build; the report text carries it.
  static constexpr const char* platform = "iOS";
};

class FrontExceptionPefPlugin {
 public:
  static bool needReportException(std::exception_ptr error);
  // Sends the report without waiting for the host; returns true.
  static bool reportException(
      const FXCExceptionData& data,
      std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time,
      const std::string& type, const std::string& page, const std::string& message,
      const std::vector<std::string>& frames, const FXCCustomData& customData);
  // The report map that reportException sends, in its key order.
  static nlohmann::ordered_json buildReport(
      const FXCExceptionData& data,
      std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time,
      const std::string& type, const std::string& page, const std::string& message,
      const std::vector<std::string>& frames, const FXCCustomData& customData);
  // The first word after " in " on the first trace line from the app's own
  // two source trees; "" when there is none.
  static std::string parseSymbol(const std::string& trace);
};

std::string formatExceptionData(const FXCExceptionData& data);
// "{key: value, ...}" with null for absent values.
std::string customDataText(const FXCCustomData& data);
