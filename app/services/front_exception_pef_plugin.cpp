/*
 * Builds the crash report for an uncaught error and sends it to the host. reportException has
 * buildReport assemble an ordered JSON map, serialises it, then starts a detached coroutine that
 * sends it, so the caller never waits. buildReport draws on three helpers: customDataText for the
 * custom data, parseSymbol for the short symbol, and formatExceptionData for the readable block.
 */
#include "app/services/front_exception_pef_plugin.h"

#include <cstdio>
#include <regex>
#include <sstream>

#include "app/services/api2_host_proxy.h"
#include "app/services/exception_white_list.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

std::string joined(const std::vector<std::string>& lines, const char* separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

// The host's answer to a crash report, and its failure, are not looked at:
// a failed report must not become another error to report.
QCoro::Task<> sendUnwatched(Front2NAMessage message) {
  try {
    // The message is a by-value parameter, so it lives in the coroutine frame and outlasts the
    // reportException call that started the send.
    co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
  } catch (...) {
  }
}

}  // namespace

bool FrontExceptionPefPlugin::needReportException(std::exception_ptr error) {
  return !ExceptionWhiteList::instance().isInWhiteList(error);
}

// Keys come out in the map's sorted order and nothing is escaped, so this is text to read, not to
// parse: b absent and a "1" give "{a: 1, b: null}".
std::string customDataText(const FXCCustomData& data) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : data) {
    if (!first) out += ", ";
    first = false;
    out += key + ": " + value.value_or("null");
  }
  return out + "}";
}

Json FrontExceptionPefPlugin::buildReport(
    const FXCExceptionData& data,
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time,
    const std::string& type, const std::string& page, const std::string& message,
    const std::vector<std::string>& frames, const FXCCustomData& customData) {
  // Both objects are ordered, so the order of the assignments is the key order in the sent text.
  Json business = Json::object();
  business["page"] = page;
  business["message"] = message;
  business["type"] = type;
  if (!customData.empty()) business["custom"] = customDataText(customData);
  // Without frames both trace keys are left out; with frames short_symbol is present but may be
  // "".
  if (!frames.empty()) {
    const std::string trace = joined(frames, "\n");
    business["fronttrace"] = trace;
    business["short_symbol"] = parseSymbol(trace);
  }
  Json report = Json::object();
  report["page"] = page;
  report["message"] = message;
  // Whole milliseconds since the epoch, the rest cut off: 1234567 microseconds become 1234.
  report["excTime"] =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  report["business"] = std::move(business);
  report["exceptionData"] = formatExceptionData(data);
  return report;
}

bool FrontExceptionPefPlugin::reportException(
    const FXCExceptionData& data,
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time,
    const std::string& type, const std::string& page, const std::string& message,
    const std::vector<std::string>& frames, const FXCCustomData& customData) {
  const Json report = buildReport(data, time, type, page, message, frames, customData);
  engine::detach(sendUnwatched(
      Front2NAMessage{"front_msg_type_normal", "front_crash_report", bounded_json::dump(report)}));
  // True means handed over, not delivered; the outcome of the send is dropped.
  return true;
}

std::string FrontExceptionPefPlugin::parseSymbol(const std::string& trace) {
  if (trace.empty()) return "";
  try {
    // The greedy ".*" before "in" makes the last "in" plus whitespace count, and the capture ends
    // at the next space: "desktop/a.cc:5 in Foo::bar" gives "Foo::bar".
    static const std::regex pattern(R"(.*(desktop/|domain_module/).*in\s(\S+))");
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
      std::smatch match;
      if (std::regex_search(line, match, pattern)) return match[2].str();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error occurred while parsing stack trace: %s\n", e.what());
  }
  return "";
}

std::string formatExceptionData(const FXCExceptionData& data) {
  std::string out;
  out += "\n";
  out += std::string(30, '=') + " Front Exception " + std::string(30, '=') + "\n";
  out += exceptionTypeName(data.type) + " occurred on " + formatCatcherTime(data.time) + "\n";
  out += "Run mode: release\n";
  out += std::string("Platform: ") + FXCAppProfileManager::platform + "\n";
  out += "Message: " + data.message + "\n";
  out += "Stack: \n";
  // The raw stack goes in here, so lines that the frame parser skips still reach the host.
  out += data.stack.value_or("null") + "\n";
  return out;
}
