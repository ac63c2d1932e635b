/*
 * Turns an exception record into the arguments of FrontExceptionPefPlugin::reportException,
 * picking the page name and reshaping the stack text into frame lines.
 */
#include "app/services/fxc_reporter_custom.h"

#include <regex>
#include <sstream>

#include "app/services/front_exception_pef_plugin.h"

std::vector<std::string> FXCReporterCustom::frames(const std::optional<std::string>& stack) {
  std::vector<std::string> out;
  if (!stack) return out;
  // "#0 Foo::bar (desktop/a.cc:12)" becomes "desktop/a.cc:12 in Foo::bar"; parseSymbol relies on
  // the location standing before " in ".
  static const std::regex frame(R"(^#\d+\s+(.+?)\s+\((.+)\)\s*$)");
  std::istringstream lines(*stack);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, frame))
      out.push_back(match[2].str() + " in " + match[1].str());
  }
  return out;
}

QCoro::Task<std::optional<bool>> FXCReporterCustom::reportException(FXCExceptionData data,
                                                                    FXCReportContext) {
  const std::vector<std::string> lines = frames(data.stack);
  std::string page = "unknown";
  // A missing key, an absent value and an empty text all leave the page as "unknown".
  if (auto it = data.customData.find("pageName");
      it != data.customData.end() && it->second && !it->second->empty()) {
    page = *it->second;
  }
  co_return FrontExceptionPefPlugin::reportException(data, data.time, data.stringType(), page,
                                                     data.message, lines, data.customData);
}
