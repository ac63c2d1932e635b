/*
 * Sends toasts, button dialogs and permission questions to the host as messages with JSON
 * parameters and turns the answers into plain numbers or truth values. Toasts are detached and
 * swallow their failures, while dialogs and permission requests are awaited, so an exception from
 * the host call reaches whoever awaits them. Dialog answers pass through one check that maps null
 * to -1; permission answers are read more leniently, with anything but true counting as refused.
 */
#include "app/services/toast_util.h"

#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Taking the message by value keeps it in the coroutine frame, which may outlive the caller of a
// detached task. Catching everything here keeps a failed toast from reaching engine::detach.
QCoro::Task<void> sendIgnoringAnswer(Front2NAMessage message) {
  try {
    co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  } catch (...) {
    // A toast that the host could not show is no failure of the caller.
  }
}

// Accepts both integer widths: 2 held as int32_t or as int64_t gives 2. A type other than these or
// null throws, with the event used just to name the message in the error.
int64_t buttonIndex(const channels::EncodableValue& answer, const char* event) {
  if (answer.isNull()) return -1;
  if (answer.is<int32_t>() || answer.is<int64_t>()) return answer.longValue();
  throw HostAnswerTypeError(std::string(event) + " answered a " + hostValueTypeName(answer) +
                            ", not an int");
}

}  // namespace

void ToastUtil::showNativeToast(const std::string& message, bool isToMainWindow, int64_t yOffset) {
  const nlohmann::ordered_json params = {
      {"message", message},   {"isToMainWinow", isToMainWindow}, {"sharingNone", false},
      {"toastTime", 3},       {"atTopPoi", true},                {"maxToastLength", 240},
      {"yOffset", yOffset}};
  engine::detach(sendIgnoringAnswer(
      Front2NAMessage{"front_msg_type_normal", "show_native_toast", toJsonText(params)}));
}

QCoro::Task<int64_t> DialogUtils::showButtonNaiveDialog(std::vector<std::string> buttons,
                                                        std::string content, std::string title,
                                                        std::optional<std::string> dialogKey,
                                                        bool cancelAble) {
  nlohmann::ordered_json params = {
      {"title", title}, {"content", content}, {"buttons", buttons}, {"cancel_able", cancelAble}};
  // Without a key the entry is left out entirely, not sent as null.
  if (dialogKey) params["dialog_key"] = *dialogKey;
  Front2NAMessage message{"front_msg_type_normal", "event_show_native_dialog", toJsonText(params)};
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  co_return buttonIndex(answer, "event_show_native_dialog");
}

QCoro::Task<int64_t> DialogUtils::dismissNativeDailog() {
  const nlohmann::ordered_json params = {{"dialog_key", "waiting_room_net_check"}};
  Front2NAMessage message{"front_msg_type_normal", "event_dismiss_native_dialog",
                          toJsonText(params)};
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  co_return buttonIndex(answer, "event_dismiss_native_dialog");
}

std::string toString(ZelkPermissionAction action) {
  switch (action) {
    case ZelkPermissionAction::requestRecord: return "ZelkPermissionAction.requestRecord";
    case ZelkPermissionAction::requestCapture: return "ZelkPermissionAction.requestCapture";
    case ZelkPermissionAction::unused0: return "ZelkPermissionAction.unused0";
    case ZelkPermissionAction::unused2: return "ZelkPermissionAction.unused2";
  }
  // Reached just for a value outside the enumerators, such as one cast from 7.
  return "ZelkPermissionAction.unknown";
}

QCoro::Task<bool> PermissionUtil::requestCapturePermissionWithTips() {
  co_return co_await _sendMessag2Host(ZelkPermissionAction::requestCapture);
}

QCoro::Task<bool> PermissionUtil::requestRecordPermissionWithTips() {
  co_return co_await _sendMessag2Host(ZelkPermissionAction::requestRecord);
}

QCoro::Task<bool> PermissionUtil::requestNetworkPermission(const std::string&) { co_return true; }

QCoro::Task<bool> PermissionUtil::_sendMessag2Host(ZelkPermissionAction action) {
  // The enumerator's number itself goes to the host, 3 for requestCapture and 1 for requestRecord,
  // so renumbering the enum changes the message.
  const nlohmann::ordered_json params = {{"actionIndex", static_cast<int>(action)},
                                         {"showGuide", true}};
  Front2NAMessage message{"front_msg_type_normal", "permission_manager_event", toJsonText(params)};
  const auto answer = co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
  LogUtil::waring("PermissionUtil", "actionType:" + toString(action) + " showGuide:true result:" +
                                        hostValueText(answer));
  // getIf gives a null pointer when the answer holds no bool, so the pointer is tested before it
  // is read.
  const bool* granted = answer.getIf<bool>();
  co_return granted && *granted;
}
