/*
 * Carries JSON requests from the cards to the host through Api2Host and hands usage and error
 * reports to LocalReport. Requests that need an answer are awaited through send(); the
 * fire-and-forget ones run detached through sendQuietly(). Lookups differ in how they treat a bad
 * answer: some throw HostAnswerTypeError, others log it and return an empty value. Card reports
 * pass through build() and then a switch that can turn them off, which the exception and framework
 * reports don't consult.
 */
#include "app/im/cards/dc_report.h"

#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/api2_host.h"
#include "app/services/json_params.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/report_data.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

std::string dumped(const json& value) { return bounded_json::dump(value); }

// The coroutine keeps `type` and `event` as bare pointers, so they must outlive its start; the
// callers here pass string literals.
QCoro::Task<channels::EncodableValue> send(const char* type, const char* event,
                                           std::string params) {
  Api2Host host;
  Front2NAMessage message{std::string(type), std::string(event), std::move(params)};
  co_return co_await host.toHostMessage(std::move(message));
}

// Takes its strings by value because it runs detached: the frame owns them after the sendCustom,
// sendNormal or sendUntyped call that started it has returned. An empty `type` or `params` is
// passed on as absent.
QCoro::Task<void> sendQuietly(std::optional<std::string> type, std::string event,
                              std::optional<std::string> params) {
  Api2Host host;
  Front2NAMessage message{std::move(type), std::move(event), std::move(params)};
  co_await host.toHostMessage(std::move(message));
}

// A list answer of a lookup; "[]" stands for a missing or empty answer.
json listAnswer(const channels::EncodableValue& answer, const char* name) {
  // Keeps two cases apart that value_or would merge: a null answer counts as an empty list, while
  // an answer of another non-text type throws.
  const auto given = hostAnswerText(answer);
  if (!given && !answer.isNull()) {
    throw HostAnswerTypeError(std::string(name) + ": answer is no text");
  }
  const std::string text = given.value_or("");
  json parsed;
  try {
    // Parse errors are rethrown as HostAnswerTypeError with the lookup's name in front, so callers
    // see one exception type for text that is malformed and for text such as "{}" that parses but
    // is no list.
    parsed = bounded_json::parseOrThrow<json>(text.empty() ? std::string("[]") : text);
  } catch (const json::exception& e) {
    throw HostAnswerTypeError(std::string(name) + ": answer is no JSON: " + e.what());
  }
  if (!parsed.is_array()) throw HostAnswerTypeError(std::string(name) + ": answer is no list");
  return parsed;
}

}  // namespace

// An empty text comes back as "", not as nullopt; nullopt means that the value holds something
// other than a string, null included.
std::optional<std::string> hostAnswerText(const channels::EncodableValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

// Returns the host's answer unexamined; reading it is up to the caller.
QCoro::Task<channels::EncodableValue> DCFront2NativeCaller::sendAction(json map) {
  std::string params = dumped(map);
  co_return co_await send("front_msg_type_custom", "dc_action", std::move(params));
}

// The body has the form {"method": ..., "data": ...}, in that order, since the JSON type keeps
// insertion order.
QCoro::Task<channels::EncodableValue> DCFront2NativeCaller::callJsMethod(std::string method,
                                                                         json data) {
  json body;
  body["method"] = method;
  body["data"] = std::move(data);
  std::string params = dumped(body);
  co_return co_await send("front_msg_type_custom", "dc_call_native_jssdk", std::move(params));
}

// Has three outcomes. No text or an empty one gives nullopt; text that fails to parse or is no
// object, such as "[1]", gives {}; an object is returned as it is. A caller can thus tell a
// missing template from an unusable one. The request itself lies outside the try block, so an
// exception from it reaches the caller.
QCoro::Task<std::optional<json>> DCFront2NativeCaller::getTemplate(json params) {
  std::string text0 = dumped(params);
  const auto answer = co_await send("front_msg_type_custom", "dc_get_template", std::move(text0));
  const std::string text = hostAnswerText(answer).value_or("");
  if (text.empty()) co_return std::nullopt;
  try {
    auto parsed = bounded_json::parseOrThrow<json>(text);
    if (parsed.is_object()) co_return parsed;
    co_return json::object();
  } catch (const std::exception& e) {
    LogUtil::error("DCFront2NativeCaller", std::string("getTemplate:") + e.what());
    co_return json::object();
  }
}

// Asks for a single group, yet in list form: the id "42" is sent as {"gids":["42"]}, and the
// result is a list too. The answer is logged before listAnswer checks it, so the log still shows
// an answer that makes it throw.
QCoro::Task<json> DCFront2NativeCaller::getGroupInfo(std::string groupId) {
  // Built step by step: g++ 12 miscompiles braced JSON in coroutines.
  json body = json::object();
  body["gids"] = json::array();
  body["gids"].push_back(groupId);
  const std::string params = dumped(body);
  LogUtil::info("DCFront2NativeCaller", "getGroupInfo :" + params);
  const auto answer = co_await send("front_msg_type_custom", "get_group_info", params);
  LogUtil::info("DCFront2NativeCaller",
                "getGroupInfo response:" + hostAnswerText(answer).value_or(""));
  co_return listAnswer(answer, "getGroupInfo");
}

// Wraps the one id as {"person":[{"id": ...}]} and, like getGroupInfo, throws when the answer is
// no list.
QCoro::Task<json> DCFront2NativeCaller::getPersonInfo(std::string id) {
  LogUtil::info("DCFront2NativeCaller", "getPersonInfo :" + id);
  json person = json::object();
  person["id"] = id;
  json body = json::object();
  body["person"] = json::array();
  body["person"].push_back(person);
  const auto answer = co_await send("front_msg_type_custom", "get_user_msg", dumped(body));
  LogUtil::info("DCFront2NativeCaller",
                "getPersonInfo response:" + hostAnswerText(answer).value_or(""));
  co_return listAnswer(answer, "getPersonInfo");
}

// Passes `userIds` on without checking its form. Unlike the two lookups above it doesn't throw for
// a badly formed answer but logs it and returns an empty list, so a caller can't tell a failure
// from a lookup that found nobody.
QCoro::Task<json> DCFront2NativeCaller::getPersonInfoByUserId(json userIds) {
  json body = json::object();
  body["user_ids"] = std::move(userIds);
  const auto answer =
      co_await send("front_msg_type_normal", "get_user_msg_by_user_id", dumped(body));
  // The host gives the list of records itself; anything else, a JSON text
  // included, is no answer.
  if (answer.is<channels::EncodableList>()) {
    try {
      co_return fromEncodable(answer);
    } catch (const HostMessageFormatError&) {
      // A list holding a value JSON cannot carry is a bad answer too.
    }
  }
  // Reached both by an answer of the wrong type and by a list whose conversion failed above.
  LogUtil::error("DCFront2NativeCaller", "getPersonInfoByUserId invalid response:" +
                                             (answer.isNull() ? "[]" : hostValueText(answer)));
  co_return json::array();
}

// The parameters are turned into text before the task is detached, so the caller may change or
// drop `params` as soon as this returns. No answer or completion is reported back.
void DCFront2NativeCaller::sendCustom(const std::string& event, const json& params) {
  engine::detach(sendQuietly("front_msg_type_custom", event, dumped(params)));
}

// Without `params` the message carries none at all, which differs from passing a JSON null, sent
// as the text "null".
void DCFront2NativeCaller::sendNormal(const std::string& event, const std::optional<json>& params) {
  engine::detach(sendQuietly("front_msg_type_normal", event,
                             params ? std::optional<std::string>(dumped(*params)) : std::nullopt));
}

// Same as sendNormal except that the message has no type.
void DCFront2NativeCaller::sendUntyped(const std::string& event,
                                       const std::optional<json>& params) {
  engine::detach(sendQuietly(std::nullopt, event,
                             params ? std::optional<std::string>(dumped(*params)) : std::nullopt));
}

// Missing values are handled in three ways, and the receiver sees the difference. `biz`,
// `agent_id`, `event_id` and `action` are always written, with null, "0", "" and "" as their
// fallbacks. `event_param`, `s_basemsgid` and `s_msgid2` appear whenever they are given, even if
// empty. The log and ext_fun fields are left out when missing or empty.
json DCReport::build(
    const std::string& scene, const std::optional<std::string>& biz,
    const std::optional<std::string>& agentId, const std::optional<std::string>& logJson,
    const std::optional<std::string>& eventId, const std::optional<json>& eventParam,
    const std::optional<std::string>& action, const std::optional<std::string>& subLogJson,
    const std::optional<std::string>& extFunType, const std::optional<std::string>& extFun,
    const std::optional<std::string>& sBasemsgid, const std::optional<std::string>& sMsgid2) {
  json param;
  param["scene"] = scene;
  param["biz"] = biz ? json(*biz) : json();
  // An empty id is treated like a missing one: both are reported as "0".
  param["agent_id"] = agentId && !agentId->empty() ? *agentId : "0";
  param["event_id"] = eventId.value_or("");
  if (eventParam) param["event_param"] = *eventParam;
  param["action"] = action.value_or("");
  if (sBasemsgid) param["s_basemsgid"] = *sBasemsgid;
  if (sMsgid2) param["s_msgid2"] = *sMsgid2;
  if (subLogJson && !subLogJson->empty()) param["sub_log_json"] = *subLogJson;
  if (logJson && !logJson->empty()) param["log_json"] = *logJson;
  if (extFun && !extFun->empty()) param["ext_fun"] = *extFun;
  if (extFunType && !extFunType->empty()) param["ext_fun_type"] = *extFunType;
  return json{{"report_key", "vcengine"}, {"param", param}};
}

void DCReport::doReport(json body) {
  // The one place where the switch is read; the overload below and onSelectEvent both end here, so
  // they obey it as well.
  if (DynamicFrameworkReportUtil::instance().reportDisabled) return;
  LocalReport::uploadBusinessReportNew(body);
}

// Forwards its arguments in the order build() takes them. Many neighbours share the type optional
// string, so a swapped pair would still compile and land under the wrong key.
void DCReport::doReport(const std::string& scene, const std::optional<std::string>& biz,
                        const std::optional<std::string>& agentId,
                        const std::optional<std::string>& logJson,
                        const std::optional<std::string>& eventId,
                        const std::optional<json>& eventParam,
                        const std::optional<std::string>& action,
                        const std::optional<std::string>& subLogJson,
                        const std::optional<std::string>& extFunType,
                        const std::optional<std::string>& extFun,
                        const std::optional<std::string>& sBasemsgid,
                        const std::optional<std::string>& sMsgid2) {
  doReport(build(scene, biz, agentId, logJson, eventId, eventParam, action, subLogJson, extFunType,
                 extFun, sBasemsgid, sMsgid2));
}

// Takes `biz` from the engine's apns and the agent id and log JSON from its tag values;
// event_param and sub_log_json are never part of this report.
void DCReport::onSelectEvent(const std::string& scene, const std::optional<std::string>& eventId,
                             const std::optional<std::string>& action,
                             const std::optional<std::string>& extFunType,
                             const std::optional<std::string>& extFun,
                             const DynamicCardEngine& engine,
                             const std::optional<std::string>& sBasemsgid,
                             const std::optional<std::string>& sMsgid2) {
  doReport(scene, engine.apns, engine.getTagValue("agent_id"), engine.getTagValue("log_json"),
           eventId, std::nullopt, action, std::nullopt, extFunType, extFun, sBasemsgid, sMsgid2);
}

// Goes straight to LocalReport, so exceptions are still reported while reportDisabled is set.
void DCExceptionReport::doReport(int exceptionType, const std::string& error,
                                 const std::string& msgBody, const std::string& stackTrace,
                                 int businessType) {
  json body{{"event", "dynamic_card_exception"},
            {"param", json{{"exceptionType", exceptionType},
                           {"error", error},
                           {"msgBody", msgBody},
                           {"stackTrace", stackTrace},
                           {"businessType", businessType}}}};
  LocalReport::uploadCommonEventReport(body);
}

// Built on first use and shared by all callers, so the switch and the callbacks registered here
// hold for the whole process.
DynamicFrameworkReportUtil& DynamicFrameworkReportUtil::instance() {
  static DynamicFrameworkReportUtil util;
  return util;
}

// One callback per key: a second registration replaces the first, and an empty key is ignored.
void DynamicFrameworkReportUtil::setDFReportCallback(const std::string& viewKey,
                                                     std::function<void()> callback) {
  if (viewKey.empty()) return;
  reportCallbacks[viewKey] = std::move(callback);
}

void DynamicFrameworkReportUtil::triggerDFReportCallback(const std::string& viewKey) {
  auto found = reportCallbacks.find(viewKey);
  // The second test matters because an empty function can be registered, and calling one would
  // throw bad_function_call.
  if (found != reportCallbacks.end() && found->second) found->second();
}

// Sends `params` under a fixed id and type, without looking at reportDisabled.
void DynamicFrameworkReportUtil::report(const json& params) {
  ReportData data;
  data.repId = "10001.6.33";
  data.repType = "click";
  data.repParams = params;
  LocalReport::uploadLocalReport(data);
}

// Equal versions pass: with host version 3, a required 3 gives true and a required 4 gives false.
QCoro::Task<bool> IDCAbilityJs::versionValid(int64_t requiredVersion) {
  const int64_t hostVersion = co_await DynamicEngineLogic::getInstance().getJsSdkVersion();
  co_return requiredVersion <= hostVersion;
}
