#include "app/services/local_report.h"

#include <exception>

#include "app/services/api2_host_proxy.h"
#include "app/services/call_stack.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

void send(const std::string& event, const nlohmann::ordered_json& params) {
  engine::detach(Api2HostProxy::getInstance().toHostMessage(
      Front2NAMessage{"front_msg_type_normal", event, toJsonText(params)}));
}

nlohmann::ordered_json newFormat(const ReportData& data) {
  return {{"cmd", "local_report"}, {"data", toJsonText(data.toJson())}};
}

}  // namespace

std::string plainTextForm(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      if (!first) out += ", ";
      first = false;
      out += key + ": " + plainTextForm(item);
    }
    return out + "}";
  }
  if (value.is_array()) {
    std::string out = "[";
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) out += ", ";
      out += plainTextForm(value[i]);
    }
    return out + "]";
  }
  return toJsonText(value);
}

void LocalReport::uploadLocalReport(const ReportData& data) {
  const auto params = data.toJson();
  LogUtil::waring("LocalReport", "uploadLocalReport " + toJsonText(params));
  send("local_report", params);
}

void LocalReport::uploadLocalReportWithNewFormat(const ReportData& data) {
  engine::detach(sendLocalReportWithNewFormat(data));
}

QCoro::Task<void> LocalReport::sendLocalReportWithNewFormat(ReportData data) {
  const auto params = newFormat(data);
  LogUtil::waring("LocalReport", "uploadLocalReportWithNewFormat " + toJsonText(params));
  // Named first: a temporary record inside co_await is destroyed twice by g++ 12.
  Front2NAMessage message{"front_msg_type_normal", "local_report", toJsonText(params)};
  co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
}

void LocalReport::uploadReport(const std::string& repId, nlohmann::ordered_json params) {
  uploadLocalReportWithNewFormat(ReportData{repId, std::move(params), "click"});
}

void LocalReport::uploadLocalOtherReport(const std::string& action, nlohmann::ordered_json& body,
                                         bool reportImmediately) {
  try {
    auto& param = body["param"];
    if (param.is_null()) param = nlohmann::ordered_json::object();
    param["report_from"] = "front";
    const nlohmann::ordered_json params = {
        {"action", action}, {"report_immediately", reportImmediately ? 1 : 0}, {"body", body}};
    LogUtil::waring("", "uploadLocalOtherReport " + toJsonText(params));
    send("local_report_others", params);
  } catch (const std::exception& e) {
    LogUtil::waring("", std::string("uploadLocalOtherReport ") + e.what());
    LogUtil::waring("", "uploadLocalOtherReport " + callStack());
  }
}

void LocalReport::uploadCommonEventReport(nlohmann::ordered_json& body) {
  uploadLocalOtherReport("common_event", body);
}

void LocalReport::uploadBusinessReportNew(nlohmann::ordered_json& body) {
  uploadLocalOtherReport("business_report", body);
}

void LocalReport::uploadBusinessReport(const nlohmann::ordered_json& body) {
  LogUtil::waring("LocalReport", "uploadBusinessReport " + plainTextForm(body));
  send("business_report", body);
}
