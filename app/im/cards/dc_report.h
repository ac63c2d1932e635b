#pragma once
// The card engine's channel to the host, its business and exception
// reports, and the report registry that quick buttons hook into.
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"

class DCFront2NativeCaller {
 public:
  // "dc_action" of the custom type; the host's answer as it comes.
  static QCoro::Task<channels::EncodableValue> sendAction(nlohmann::ordered_json map);
  // "dc_call_native_jssdk" with {"method", "data"}, the data as the JSON value it is.
  static QCoro::Task<channels::EncodableValue> callJsMethod(std::string method,
                                                            nlohmann::ordered_json data);
  // None for an empty answer; {} for one that is no JSON object.
  static QCoro::Task<std::optional<nlohmann::ordered_json>> getTemplate(
      nlohmann::ordered_json params);
  // "get_group_info" / "get_user_msg": the host's answer as a JSON list ("[]"
  // for none); HostAnswerTypeError when it is no list.
  static QCoro::Task<nlohmann::ordered_json> getGroupInfo(std::string groupId);
  static QCoro::Task<nlohmann::ordered_json> getPersonInfo(std::string id);
  // "get_user_msg_by_user_id": the host's list; any other answer (none too)
  // is logged and gives an empty list.
  static QCoro::Task<nlohmann::ordered_json> getPersonInfoByUserId(nlohmann::ordered_json userIds);
  // Sends a host message of the custom type without awaiting it.
  static void sendCustom(const std::string& event, const nlohmann::ordered_json& params);
  // The same of the normal type; without parameters when none are given.
  static void sendNormal(const std::string& event,
                         const std::optional<nlohmann::ordered_json>& params);
  // Without a message type, and without parameters when none are given (the
  // host's tooltip requests).
  static void sendUntyped(const std::string& event,
                          const std::optional<nlohmann::ordered_json>& params);
};

// The text of a host answer: a text stays; none for any other kind.
std::optional<std::string> hostAnswerText(const channels::EncodableValue& value);

class DynamicCardEngine;

class DCReport {
 public:
  // Hands a business report body (from `build`) to the host; nothing while
  // reports are disabled for this engine.
  static void doReport(nlohmann::ordered_json body);
  // The same, built from its parts.
  static void doReport(
      const std::string& scene, const std::optional<std::string>& biz,
      const std::optional<std::string>& agentId, const std::optional<std::string>& logJson,
      const std::optional<std::string>& eventId,
      const std::optional<nlohmann::ordered_json>& eventParam,
      const std::optional<std::string>& action, const std::optional<std::string>& subLogJson,
      const std::optional<std::string>& extFunType, const std::optional<std::string>& extFun,
      const std::optional<std::string>& sBasemsgid, const std::optional<std::string>& sMsgid2);
  // The report of a choice in a card: the engine's push text and its
  // "agent_id" and "log_json" tags, no event parameters, no sub-log.
  static void onSelectEvent(const std::string& scene, const std::optional<std::string>& eventId,
                            const std::optional<std::string>& action,
                            const std::optional<std::string>& extFunType,
                            const std::optional<std::string>& extFun,
                            const DynamicCardEngine& engine,
                            const std::optional<std::string>& sBasemsgid,
                            const std::optional<std::string>& sMsgid2);
  // The business report body (without sending it).
  static nlohmann::ordered_json build(
      const std::string& scene, const std::optional<std::string>& biz,
      const std::optional<std::string>& agentId, const std::optional<std::string>& logJson,
      const std::optional<std::string>& eventId,
      const std::optional<nlohmann::ordered_json>& eventParam,
      const std::optional<std::string>& action, const std::optional<std::string>& subLogJson,
      const std::optional<std::string>& extFunType, const std::optional<std::string>& extFun,
      const std::optional<std::string>& sBasemsgid, const std::optional<std::string>& sMsgid2);
};

class DCExceptionReport {
 public:
  static void doReport(int exceptionType, const std::string& error, const std::string& msgBody,
                       const std::string& stackTrace, int businessType);
};

// The script-bridge version check of the elements that call the bridge.
class IDCAbilityJs {
 public:
  virtual ~IDCAbilityJs() = default;
  // True when `requiredVersion` is at most the host's bridge version.
  QCoro::Task<bool> versionValid(int64_t requiredVersion);
};

class DynamicFrameworkReportUtil {
 public:
  static DynamicFrameworkReportUtil& instance();
  void setDFReportCallback(const std::string& viewKey, std::function<void()> callback);
  void triggerDFReportCallback(const std::string& viewKey);
  // A local click report "10001.6.33".
  void report(const nlohmann::ordered_json& params);
  bool reportDisabled = false;

 private:
  std::map<std::string, std::function<void()>> reportCallbacks;
};
