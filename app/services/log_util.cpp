#include "app/services/log_util.h"

#include <qcoro/qcorotask.h>

#include "app/services/api2_host_proxy.h"
#include "app/services/json_text.h"

namespace {

// Logging never fails its caller and never logs about itself, so a line the
// host does not take is swallowed.
QCoro::Task<void> send(Front2NAMessage message) {
  try {
    co_await Api2HostProxy::getInstance().toHostMessage(std::move(message), /*isLog=*/true);
  } catch (...) {
  }
}

void line(const char* level, const std::string& tag, const std::string& text) noexcept {
  try {
    const LogData data{level, "[" + tag + "]--" + text};
    // The task catches its own errors, so dropping it loses nothing.
    send(Front2NAMessage{"front_msg_type_normal", "log_event", toJsonText(data.toJson())});
  } catch (...) {
  }
}

}  // namespace

nlohmann::ordered_json LogData::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (msg) json["msg"] = *msg;
  if (logLevel) json["log_level"] = *logLevel;
  return json;
}

void LogUtil::info(const std::string& tag, const std::string& text) noexcept {
  line("i", tag, text);
}

void LogUtil::waring(const std::string& tag, const std::string& text) noexcept {
  line("w", tag, text);
}

void LogUtil::error(const std::string& tag, const std::string& text) noexcept {
  line("e", tag, text);
}

void LogUtil::w(const std::string& text) noexcept { waring("from_front", text); }
