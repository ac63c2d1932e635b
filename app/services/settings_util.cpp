#include "app/services/settings_util.h"

#include "app/services/api2_host.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/convert_utils.h"
#include "app/services/json_text.h"
#include "app/shell/app_runtime.h"

namespace {

int64_t partValue(const std::string& part) { return part.empty() ? 0 : parseInt(part); }

}  // namespace

QCoro::Task<bool> SettingsUtil::logUpload(QELogType log, nlohmann::ordered_json info,
                                          std::optional<std::string> bodyEvent,
                                          std::optional<std::string> msg) {
  if (log != QELogType::meetingFeedback && log != QELogType::commonEvent &&
      log != QELogType::conferenceFront) {
    co_return true;
  }
  nlohmann::ordered_json params = {{"type", type(log)}, {"info", std::move(info)}};
  if (msg) params["msg"] = *msg;
  if (bodyEvent) params["body_event"] = *bodyEvent;
  Front2NAMessage message{"front_msg_type_normal", "event_log_upload", toJsonText(params)};
  const channels::EncodableValue answer =
      co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
  const bool* ok = answer.getIf<bool>();
  if (!ok) {
    throw HostAnswerTypeError("event_log_upload answered a " + hostValueTypeName(answer) +
                              ", not a bool");
  }
  co_return *ok;
}

QCoro::Task<std::string> SettingsUtil::getVipRecordPath() {
  Front2NAMessage message{"front_msg_type_custom", "event_feedback_record_file_path", std::nullopt};
  const channels::EncodableValue answer =
      co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
  const std::string* path = answer.getIf<std::string>();
  if (!path) {
    throw HostAnswerTypeError("event_feedback_record_file_path answered a " +
                              hostValueTypeName(answer) + ", not a String");
  }
  co_return *path;
}

QCoro::Task<std::string> SettingsUtil::getRecordFilePath(int64_t id) {
  co_return (co_await getVipRecordPath()) + "/" + std::to_string(id);
}

int64_t SettingsUtil::compareVersion(const std::string& version) {
  // Part by part up to the shorter length; when those agree, the number of
  // parts decides (so "8.4.0" is newer than "8.4" and "" gives -8).
  const auto mine = splitOnDot(version);
  const auto fixed = splitOnDot("8.4");
  const size_t n = std::min(mine.size(), fixed.size());
  for (size_t i = 0; i < n; ++i) {
    const int64_t a = partValue(mine[i]);
    const int64_t b = partValue(fixed[i]);
    if (a != b) return a - b;
  }
  return static_cast<int64_t>(mine.size()) - 2;
}

QCoro::Task<void> SettingsUtil::openUrl(std::string url) {
  const nlohmann::ordered_json params = {{"name", "null"}, {"url", url}};
  Front2NAMessage message{"front_msg_type_normal", "open_url", toJsonText(params)};
  co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
}
