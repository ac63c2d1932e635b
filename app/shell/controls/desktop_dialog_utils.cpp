#include "app/shell/controls/desktop_dialog_utils.h"

#include <QCoreApplication>
#include <QPointer>

#include <nlohmann/json.hpp>

#include "app/meeting/model/report/meeting_log.h"
#include "app/services/api2_host.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/custom_modal_dialog.h"
#include "platform/engine/future.h"
#include "platform/navigator/navigator.h"

struct DesktopDialogUtils::ActiveDialog
    : std::enable_shared_from_this<DesktopDialogUtils::ActiveDialog> {
  QPointer<nav::Navigator> navigator;
  const nav::Route* route = nullptr;
  engine::Completer<int64_t> result;

  // Closes this dialog's own route, whatever lies above it, once.
  // Closes this dialog's own route, whatever lies above it, once. The route
  // goes in a later turn: the press that closes it is still being handled by
  // the dialog's own view.
  void close(int64_t value) {
    if (closing) return;
    closing = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = shared_from_this(), value] {
          if (self->navigator) self->navigator->removeRoute(self->route);
          self->result.complete(value);
        },
        Qt::QueuedConnection);
  }
  bool closing = false;
};

namespace {

constexpr char kTag[] = "DesktopDialogUtils";

std::string joined(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out + "]";
}

std::string keysText() {
  std::vector<std::string> keys;
  for (const auto& [key, _] : DesktopDialogUtils::_activeDialogs()) keys.push_back(key);
  return joined(keys);
}

int64_t buttonIndex(const channels::EncodableValue& answer) {
  if (answer.isNull()) return -1;
  if (answer.is<int32_t>() || answer.is<int64_t>()) return answer.longValue();
  throw std::runtime_error("the native dialog answered no button index");
}

QCoro::Task<int64_t> sendDialogRequest(std::string event, nlohmann::ordered_json params) {
  Front2NAMessage message{"front_msg_type_normal", std::move(event), params.dump()};
  co_return buttonIndex(co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message)));
}

}  // namespace

std::map<std::string, std::shared_ptr<DesktopDialogUtils::ActiveDialog>>&
DesktopDialogUtils::_activeDialogs() {
  static std::map<std::string, std::shared_ptr<ActiveDialog>> dialogs;
  return dialogs;
}

QCoro::Task<int64_t> DesktopDialogUtils::showButtonDialog(std::vector<std::string> buttons,
                                                          std::string content, std::string title,
                                                          bool useFrontDialog, bool cancelAble) {
  nav::Navigator* navigator = nav::Navigator::of(navigatorKey());
  if (!useFrontDialog || !navigator) {
    co_return co_await showButtonNaiveDialog(std::move(buttons), std::move(content),
                                             std::move(title), std::string(), cancelAble);
  }
  co_return co_await showButtonFrontDialogForMac(std::move(buttons), cancelAble,
                                                 std::move(content), navigator, "",
                                                 std::move(title));
}

QCoro::Task<int64_t> DesktopDialogUtils::showButtonNaiveDialog(std::vector<std::string> buttons,
                                                               std::string content,
                                                               std::string title,
                                                               std::optional<std::string> dialogKey,
                                                               bool cancelAble) {
  nlohmann::ordered_json params = {
      {"title", title}, {"content", content}, {"buttons", buttons}, {"cancel_able", cancelAble}};
  if (dialogKey) params["dialog_key"] = *dialogKey;
  co_return co_await sendDialogRequest("event_show_native_dialog", std::move(params));
}

QCoro::Task<int64_t> DesktopDialogUtils::dismissNativeDailog() {
  nlohmann::ordered_json params;
  params["dialog_key"] = "waiting_room_net_check";
  co_return co_await sendDialogRequest("event_dismiss_native_dialog", std::move(params));
}

QCoro::Task<int64_t> DesktopDialogUtils::showButtonFrontDialogForMac(
    std::vector<std::string> buttons, bool cancelAble, std::string content,
    nav::Navigator* context, std::string dialogKey, std::string title) {
  MeetingLog::info(kTag, MeetingContext::ui,
                   "showButtonFrontDialogForMac begin, content: " + content +
                       ", buttons: " + joined(buttons) + ", dialogKey: " + dialogKey +
                       ", cancelAble: " + (cancelAble ? "true" : "false"));
  if (dialogKey.empty()) dialogKey = content;
  if (isFrontDialogShowing()) dismissButtonDailog();

  auto entry = std::make_shared<ActiveDialog>();
  entry->navigator = context;
  std::weak_ptr<ActiveDialog> weak = entry;
  auto closer = [weak](int64_t value) {
    return [weak, value] {
      if (auto e = weak.lock()) e->close(value);
    };
  };
  CustomModalDialog dialog;
  dialog.title = QString::fromStdString(title);
  dialog.content = QString::fromStdString(content);
  dialog.firstButtonText = buttons.empty() ? QString() : QString::fromStdString(buttons[0]);
  dialog.secondButtonText = buttons.size() < 2 ? QString() : QString::fromStdString(buttons[1]);
  dialog.firstIsDefault = buttons.size() == 1;
  dialog.cancelAble = cancelAble;
  dialog.onFirstButton = closer(0);
  dialog.onSecondButton = closer(1);
  dialog.onClose = closer(-1);

  auto route = std::make_unique<nav::Route>(
      nav::RouteSettings{}, [dialog] { return dialog.build(); }, /*dialog=*/true);
  entry->route = route.get();
  _activeDialogs()[dialogKey] = entry;
  context->push(std::move(route));

  const int64_t result = co_await entry->result.future();
  MeetingLog::info(kTag, MeetingContext::ui,
                   "showButtonFrontDialogForMac end(result: " + std::to_string(result) +
                       "), content: " + content + ",  dialogKey: " + dialogKey);
  // A later dialog under the same key owns the entry now; leave it be.
  auto& active = _activeDialogs();
  if (auto it = active.find(dialogKey); it != active.end() && it->second == entry) active.erase(it);
  co_return result;
}

bool DesktopDialogUtils::isFrontDialogShowing() {
  if (_activeDialogs().empty()) return false;
  MeetingLog::info(kTag, MeetingContext::ui,
                   "isFrontDialogShowing true: _activeDialogs = " + keysText());
  return true;
}

int64_t DesktopDialogUtils::dismissButtonDailog() {
  if (isFrontDialogShowing()) {
    MeetingLog::info(kTag, MeetingContext::ui,
                     "dismissButtonDailog _activeDialogs = " + keysText());
    auto dialogs = std::move(_activeDialogs());
    _activeDialogs().clear();
    for (auto& [key, entry] : dialogs) entry->close(-1);
  }
  return -1;
}
