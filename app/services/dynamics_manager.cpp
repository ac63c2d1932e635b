#include "app/services/dynamics_manager.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/uncaught_errors.h"

namespace {

void logTypeError(const std::string& key, const channels::EncodableValue& answer) {
  LogUtil::error("dynamics_manager", "qecore 动态配置 " + key +
                                         " 返回类型错误 ret:" + hostValueText(answer) +
                                         " runtimeType:" + hostValueTypeName(answer));
}

}  // namespace

std::map<std::string, channels::EncodableValue>& dynamics_manager::cache() {
  static std::map<std::string, channels::EncodableValue> values;
  return values;
}

void dynamics_manager::cleanCache() { cache().clear(); }

QCoro::Task<channels::EncodableValue> dynamics_manager::getQecoreDynaConfig(std::string key,
                                                                            std::string type) {
  if (auto it = cache().find(key); it != cache().end()) co_return it->second;
  try {
    const nlohmann::ordered_json params = {{"qecoreKey", key}, {"type", type}};
    Front2NAMessage ask{"front_msg_type_normal", "front_call_native_qecore_dynaConfig",
                        toJsonText(params)};
    channels::EncodableValue answer =
        co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask));
    LogUtil::waring("dynamics_manager", "getQecoreDynaConfig " + type + " key:" + key);
    co_return answer;
  } catch (...) {
    LogUtil::error("dynamics_manager",
                   "getQecoreDynaConfig error: " + engine::describeError(std::current_exception()));
  }
  co_return channels::EncodableValue();
}

QCoro::Task<int64_t> dynamics_manager::getIntConfig(std::string key) {
  if (auto it = cache().find(key); it != cache().end()) {
    if (!it->second.is<int32_t>() && !it->second.is<int64_t>()) {
      throw HostAnswerTypeError("cached configuration " + key + " is a " +
                                hostValueTypeName(it->second) + ", not an int");
    }
    co_return it->second.longValue();
  }
  const channels::EncodableValue answer = co_await getQecoreDynaConfig(key, "configInt64");
  if (answer.is<int32_t>() || answer.is<int64_t>()) {
    cache()[key] = answer;
    co_return answer.longValue();
  }
  logTypeError(key, answer);
  co_return 0;
}
