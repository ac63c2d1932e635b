#include "app/devices/link/local_log.h"

#include <QRandomGenerator>
#include <stdexcept>

#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/global.h"
#include "app/devices/link/link_channel.h"
#include "app/services/http_wrapper/app_http_client.h"
#include "app/services/log_utils.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr char kLogTag[] = "LOCAL_LOG::LocalLog";
constexpr char kReporterTag[] = "LOCAL_LOG::LocalLogReporter";
constexpr char kImplTag[] = "LOCAL_LOG::LocalLogReporterImpl";

QCoro::Task<void> prepareAndUpload(std::shared_ptr<LocalLog> report) {
  try {
    auto prepare = report->prepare4Report();
    co_await std::move(prepare);
  } catch (const std::exception& e) {
    // Every failure of an upload is the uploader's error line.
    LogUtils::e(kImplTag, std::string("prepare4Report failed: ") + e.what());
    co_return;
  }
  std::vector<std::shared_ptr<LocalLog>> reports{std::move(report)};
  auto upload = LocalLogReporterImpl::instance().uploadReport(reports);
  co_await std::move(upload);
}

// A value of the service's answer as a log line writes it: a text as it
// stands, anything else as JSON, a missing one as "null".
std::string textAt(const Json& answer, const char* key) {
  const auto it = answer.find(key);
  if (it == answer.end()) return "null";
  return it->is_string() ? it->get<std::string>() : bounded_json::dump(*it);
}

}  // namespace

int64_t networkTypeCode(const std::optional<std::string>& name) {
  if (!name) return -1;
  if (*name == "NET") return 1;
  if (*name == "WIFI") return 2;
  if (*name == "2G") return 3;
  if (*name == "3G") return 4;
  if (*name == "4G") return 5;
  if (*name == "UNAVAILABLE") return 0;
  return -1;
}

LocalLog::LocalLog()
    : uid(static_cast<int64_t>(Global::deviceUid)),
      identity_(std::to_string(engine::now()) +
                std::to_string(QRandomGenerator::global()->bounded(10000))) {}

void LocalLog::prepareContent() {
  const std::string name = action();
  if (name.empty()) throw std::invalid_argument("action must not Empty");
  head_ = Json::object();
  head_["action"] = name;
  head_["user_id"] = uid;
  head_["client_version"] = clientVersion;
  head_["client_platform_id"] = 8;
  head_["action_time"] = engine::now();
  head_["apn"] = "00000";
  head_["network_type"] = networkType;
  head_["corp_id"] = corpId;
  head_["app_status"] = 1;
  head_["visible_ip"] = visibleIp;
  head_["device"] = "qePad";
  head_["vcode"] = vCode;
  head_["inner"] = 1;
  head_["client_type"] = "qePad";
  head_["mr_name"] = meetingRoomName;
  head_["device_name"] = "";
}

QCoro::Task<void> LocalLog::prepare4Report() {
  LogUtils::d(kLogTag, "");
  if (!reportJson_.empty()) co_return;
  // This client knows no network name.
  networkType = networkTypeCode(std::nullopt);
  auto info = LinkChannel::getInstance().getDeviceInfo();
  co_await std::move(info);
  visibleIp = "unknown";
  vCode = "unknown";
  prepareContent();
  reportJson_ = bounded_json::dump(Json{{"head", head_}, {"body", body_}});
}

std::string LocalLog::toString() const {
  return "LocalLog{action: " + action() + ", identity: " + identity_ +
         ", body: " + bounded_json::dump(body_) + "}";
}

void DatamereReport::prepareContent() {
  LocalLog::prepareContent();
  addBody("data", Json{{"rep_id", repId},
                       {"rep_params", repParams ? *repParams : Json()},
                       {"rep_type", repType}});
}

DatamereReportDataBuilder& DatamereReportDataBuilder::param(const std::string& key, Json value) {
  params_[key] = std::move(value);
  return *this;
}

std::shared_ptr<DatamereReport> DatamereReportDataBuilder::build() const {
  return std::make_shared<DatamereReport>(repId_, params_);
}

void P2pCmdAlarmReport::prepareContent() {
  LocalLog::prepareContent();
  addBody("alarm_name", "p2p_cmd_alarm");
  Json detail = Json::object();
  detail["type"] = "command";
  if (respCode) detail["resp_code"] = *respCode;
  if (!msg.empty()) detail["msg"] = msg;
  detail["token"] = token ? Json(*token) : Json();
  if (!request.empty()) detail["request"] = request;
  addBody("alarm_detail", std::move(detail));
}

Json ConfManageOperation::toJson() const {
  Json out = Json::object();
  out["operation_type"] = operationType;
  out["trig_time_stamp"] = trigTimeStamp;
  if (subType) out["sub_type"] = *subType;
  if (funcSeq) out["func_seq"] = *funcSeq;
  if (respCode) out["resp_code"] = *respCode;
  if (respTime) out["resp_time"] = *respTime;
  if (members) out["members"] = *members;
  return out;
}

LocalLogReporter& LocalLogReporter::instance() {
  static LocalLogReporter reporter;
  return reporter;
}

void LocalLogReporter::uploadReportWithoutSave(std::shared_ptr<LocalLog> report) {
  LogUtils::d(kReporterTag, "uploadReportWithoutSave::" + report->toString());
  if (observer_) observer_(*report);
  if (!Global::isPadConnect()) return;
  engine::detach(prepareAndUpload(std::move(report)));
}

LocalLogReporterImpl& LocalLogReporterImpl::instance() {
  static LocalLogReporterImpl reporter;
  return reporter;
}

QCoro::Task<void> LocalLogReporterImpl::uploadReport(
    std::vector<std::shared_ptr<LocalLog>>& reports) {
  if (reports.empty()) {
    LogUtils::e(kImplTag, "uploadReport::encryptedAndEncodedStr reports.length < 1");
    co_return;
  }
  const std::shared_ptr<LocalLog> report = reports.back();
  reports.pop_back();
  const std::string identity = report->identity();
  LogUtils::w(kImplTag,
              "uploadReport::identity=" + identity + ",reportJson=" + report->reportJson());
  if (report->reportJson().empty()) {
    LogUtils::e(kImplTag, "uploadReport::reportJson is null");
    co_return;
  }
  std::string encrypted;
  try {
    auto encrypt = LinkChannel::getInstance().encryptReportJson(report->reportJson());
    encrypted = co_await std::move(encrypt);
  } catch (const std::exception& e) {
    LogUtils::e(kImplTag, std::string("uploadReport::encryptReportJson failed: ") + e.what());
    co_return;
  }
  if (encrypted.empty()) {
    LogUtils::e(kImplTag, "uploadReport::encryptedAndEncodedStr is null");
    co_return;
  }
  http_wrapper::ApiResponse response;
  try {
    auto ask = NativeInfo::getServerUrl(reportDomain, kPath, "");
    const std::string url = co_await std::move(ask);
    auto post = http_wrapper::HttpUtils::postForm(
        url, FormData{{"p", encrypted}, {"d", std::string("0")}, {"compress", std::string("raw")}});
    response = co_await std::move(post);
  } catch (const std::exception& e) {
    LogUtils::e(kImplTag, "onHttpResponseFailed::" + identity);
    co_return;
  }
  LogUtils::d(kImplTag, "on get uploadReport response, id=" + identity +
                            ",response=" + response.toString());
  if (!response.ok) {
    LogUtils::e(kImplTag, "onHttpResponseFailed::" + identity);
    co_return;
  }
  if (response.data.is_null()) {
    LogUtils::e(kImplTag, "uploadReport::response.data is null");
    co_return;
  }
  LogUtils::d(kImplTag, "onHttpResponseSuccess::" + identity);
  std::string decrypted;
  try {
    const std::string data = response.data.is_string() ? response.data.get<std::string>()
                                                       : bounded_json::dump(response.data);
    auto decrypt = LinkChannel::getInstance().decryptReportResponse(data);
    decrypted = co_await std::move(decrypt);
  } catch (const std::exception& e) {
    LogUtils::e(kImplTag, std::string("onHttpResponseSuccess::decrypt failed: ") + e.what());
    co_return;
  }
  if (decrypted.empty()) {
    LogUtils::e(kImplTag, "onHttpResponseSuccess::decryptedStr is null");
    co_return;
  }
  LogUtils::w(kImplTag, "onHttpResponseSuccess::decryptedStr=" + decrypted);
  const Json answer = bounded_json::parse<Json>(decrypted);
  if (!answer.is_object()) {
    LogUtils::e(kImplTag, "METHOD_MANAGE_CALL_WITH_ACTION::answer is not a JSON object, " +
                              decrypted.substr(0, 200));
    co_return;
  }
  if (textAt(answer, "errno") == "200") {
    LogUtils::d(kImplTag, "report success, logid=" + textAt(answer, "logid"));
  } else {
    LogUtils::e(kImplTag, "LocalLog Report Error: " + textAt(answer, "errormsg"));
  }
}

}  // namespace device_link
