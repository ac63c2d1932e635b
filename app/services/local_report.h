#pragma once
// Usage reports, handed to the host, which forwards them. None is awaited.
#include <nlohmann/json.hpp>
#include <string>

#include <qcoro/qcorotask.h>

#include "app/services/report_data.h"

class LocalReport {
 public:
  static void uploadLocalReport(const ReportData& data);
  static void uploadLocalReportWithNewFormat(const ReportData& data);
  // The same report, awaited: ends once the host took it, raises its failure.
  static QCoro::Task<void> sendLocalReportWithNewFormat(ReportData data);
  static void uploadReport(const std::string& repId, nlohmann::ordered_json params);
  // Marks the caller's body as coming from the front: body["param"]
  // ["report_from"] = "front", creating "param" when absent.
  static void uploadLocalOtherReport(const std::string& action, nlohmann::ordered_json& body,
                                     bool reportImmediately = false);
  static void uploadCommonEventReport(nlohmann::ordered_json& body);
  static void uploadBusinessReportNew(nlohmann::ordered_json& body);
  static void uploadBusinessReport(const nlohmann::ordered_json& body);
};

// A JSON value in the plain text form of the report log lines:
// {key: value, ...} and [a, b], texts unquoted.
std::string plainTextForm(const nlohmann::ordered_json& value);
