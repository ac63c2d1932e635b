#include "app/services/log_util.h"

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <exception>

#include "app/services/api2_host_proxy.h"
#include "app/services/json_text.h"

namespace {

QCoro::Task<void> send(Front2NAMessage message) {
  try {
    co_await Api2HostProxy::getInstance().toHostMessage(std::move(message), /*isLog=*/true);
  } catch (const std::exception& e) {
    // Logging must not log about itself; the console is all that is left.
    std::fprintf(stderr, "log_event not delivered: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "log_event not delivered\n");
  }
}

void line(const char* level, const std::string& tag, const std::string& text) noexcept {
  try {
    const LogData data{level, "[" + tag + "]--" + text};
    // The task catches its own errors, so dropping it loses nothing.
    send(Front2NAMessage{"front_msg_type_normal", "log_event", toJsonText(data.toJson())});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "log line dropped: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "log line dropped\n");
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
