#include "app/services/native_info.h"

#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"

namespace {

Front2NAMessage normal(const char* event, std::optional<std::string> params = std::nullopt) {
  return Front2NAMessage{"front_msg_type_normal", event, std::move(params)};
}

std::string textAnswer(const channels::EncodableValue& answer, const char* event) {
  const auto* text = answer.getIf<std::string>();
  if (!text) {
    throw HostAnswerTypeError(std::string(event) + " answered a " + hostValueTypeName(answer) +
                              ", not a String");
  }
  return *text;
}

nlohmann::ordered_json jsonOf(const channels::EncodableList& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& item : list) {
    if (item.is<int32_t>() || item.is<int64_t>()) {
      out.push_back(item.longValue());
    } else if (const auto* s = item.getIf<std::string>()) {
      out.push_back(*s);
    } else if (const auto* d = item.getIf<double>()) {
      out.push_back(*d);
    } else if (const auto* b = item.getIf<bool>()) {
      out.push_back(*b);
    } else {
      out.push_back(nullptr);
    }
  }
  return out;
}

}  // namespace

QCoro::Task<User> NativeInfo::getCurrentUserInfo() {
  const auto answer =
      co_await AppRuntime::instance().api2Host.toHostMessage(normal("event_get_cur_user"));
  const User* user = host_api::unwrap<User>(answer);
  if (!user) {
    throw HostAnswerTypeError("event_get_cur_user answered a " + hostValueTypeName(answer) +
                              ", not a User");
  }
  co_return *user;
}

QCoro::Task<std::string> NativeInfo::getServerUrl(std::string domain, std::string path,
                                                  std::string configKey) {
  const nlohmann::ordered_json params = {
      {"domain", domain}, {"path", path}, {"configKey", configKey}, {"needGetServerUrl", true}};
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(
      normal("event_get_server_url", toJsonText(params)));
  co_return textAnswer(answer, "event_get_server_url");
}

QCoro::Task<std::vector<User>> NativeInfo::getUsersInfoWith(std::vector<int64_t> imids) {
  // The host takes the ids as decimal texts; numbers would find nobody.
  std::vector<std::string> ids;
  for (const int64_t imid : imids) ids.push_back(std::to_string(imid));
  const auto answered = co_await getUsersInfoWithTexts(std::move(ids));
  std::vector<User> users;
  for (const auto& user : answered) {
    if (!user) throw HostAnswerTypeError("event_get_user_infos answered a list with a non-User");
    users.push_back(*user);
  }
  co_return users;
}

QCoro::Task<std::vector<std::optional<User>>> NativeInfo::getUsersInfoWithTexts(
    std::vector<std::string> ids) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::string& id : ids) list.push_back(std::move(id));
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(
      normal("event_get_user_infos", toJsonText(list)));
  const auto* items = answer.getIf<channels::EncodableList>();
  if (!items) {
    throw HostAnswerTypeError("event_get_user_infos answered a " + hostValueTypeName(answer) +
                              ", not a List");
  }
  std::vector<std::optional<User>> users;
  for (const auto& item : *items) {
    if (item.isNull()) {
      users.emplace_back();
      continue;
    }
    const User* user = host_api::unwrap<User>(item);
    if (!user) throw HostAnswerTypeError("event_get_user_infos answered a list with a non-User");
    users.emplace_back(*user);
  }
  co_return users;
}

QCoro::Task<channels::EncodableList> NativeInfo::getPhoneContactInfoWith(
    channels::EncodableList list) {
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(
      normal("event_get_phone_contact_infos", toJsonText(jsonOf(list))));
  if (const auto* contacts = answer.getIf<channels::EncodableList>()) co_return *contacts;
  LogUtil::error("NativeInfo", "电话联系人查询接口返回异常 " + hostValueText(answer));
  channels::EncodableList none;
  co_return none;
}

QCoro::Task<std::string> NativeInfo::getDynamicConfigEnv() {
  const auto answer =
      co_await Api2HostProxy::getInstance().toHostMessage(normal("event_get_dynamic_config_env"));
  co_return textAnswer(answer, "event_get_dynamic_config_env");
}

QCoro::Task<std::string> NativeInfo::getJsSdkVersion() {
  const auto answer =
      co_await Api2HostProxy::getInstance().toHostMessage(normal("event_get_jssdk_version"));
  // Hosts answer the version as a text or as an integer.
  if (answer.is<int32_t>() || answer.is<int64_t>()) co_return std::to_string(answer.longValue());
  co_return textAnswer(answer, "event_get_jssdk_version");
}
