/*
 * Asks the user a question with up to two buttons and suspends the caller until a button index or
 * -1 comes back. The request goes either to the host's native dialog or to a dialog route on the
 * navigator. Open routes are kept in one process-wide map: the in-app path empties it before
 * opening, files its own entry, waits for the route's result and then removes that entry. The map
 * has no lock, so the functions that use it must run on one thread.
 */
#include "app/shell/controls/desktop_dialog_utils.h"

#include "app/meeting/model/report/meeting_log.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/custom_modal_dialog.h"
#include "app/shell/controls/dialog_route.h"
#include "platform/navigator/navigator.h"

// Held through a shared pointer whose address serves as identity: a coroutine can tell its own
// entry from a newer one under the same key.
struct DesktopDialogUtils::ActiveDialog {
  std::shared_ptr<DialogRoute<int64_t>> route;
};

namespace {

constexpr char kTag[] = "DesktopDialogUtils";
// Grey at 60 % opacity; a click on it does not close the dialog.
const QColor kBarrierGrey = QColor::fromRgba(0x999E9E9E);

// Gives the log a form such as `[OK, Cancel]`, or `[]` for an empty list.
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

}  // namespace

std::map<std::string, std::shared_ptr<DesktopDialogUtils::ActiveDialog>>&
DesktopDialogUtils::_activeDialogs() {
  // Created at the first call and handed out by reference, so callers change the one shared map.
  static std::map<std::string, std::shared_ptr<ActiveDialog>> dialogs;
  return dialogs;
}

QCoro::Task<int64_t> DesktopDialogUtils::showButtonDialog(std::vector<std::string> buttons,
                                                          std::string content, std::string title,
                                                          bool useFrontDialog, bool cancelAble) {
  // The navigator of the engine's page tree, where the app put its key.
  const auto& key = AppRuntime::instance().navigatorKey;
  nav::Navigator* navigator = key ? nav::Navigator::of(*key) : nullptr;
  // Without a navigator there is nowhere to open a route, so the native dialog is used even when
  // the in-app one was asked for.
  if (!useFrontDialog || !navigator) {
    co_return co_await showButtonNaiveDialog(std::move(buttons), std::move(content),
                                             std::move(title), std::string(), cancelAble);
  }
  co_return co_await showButtonFrontDialogForMac(std::move(buttons), cancelAble, std::move(content),
                                                 navigator, "", std::move(title));
}

QCoro::Task<int64_t> DesktopDialogUtils::showButtonNaiveDialog(std::vector<std::string> buttons,
                                                               std::string content,
                                                               std::string title,
                                                               std::optional<std::string> dialogKey,
                                                               bool cancelAble) {
  co_return co_await DialogUtils::showButtonNaiveDialog(
      std::move(buttons), std::move(content), std::move(title), std::move(dialogKey), cancelAble);
}

QCoro::Task<int64_t> DesktopDialogUtils::dismissNativeDailog() {
  co_return co_await DialogUtils::dismissNativeDailog();
}

QCoro::Task<int64_t> DesktopDialogUtils::showButtonFrontDialogForMac(
    std::vector<std::string> buttons, bool cancelAble, std::string content, nav::Navigator* context,
    std::string dialogKey, std::string title) {
  MeetingLog::info(kTag, MeetingContext::ui,
                   "showButtonFrontDialogForMac begin, content: " + content +
                       ", buttons: " + joined(buttons) + ", dialogKey: " + dialogKey +
                       ", cancelAble: " + (cancelAble ? "true" : "false"));
  // With the content as key, two dialogs with the same text share a key; the pointer comparison at
  // the end allows for that.
  if (dialogKey.empty()) dialogKey = content;
  // Earlier in-app dialogs end with -1 before the new one opens, so they do not pile up.
  if (isFrontDialogShowing()) dismissButtonDailog();

  CustomModalDialog dialog;
  dialog.title = QString::fromStdString(title);
  dialog.content = QString::fromStdString(content);
  // Missing labels become null strings, and labels after the second are ignored.
  dialog.firstButtonText = buttons.empty() ? QString() : QString::fromStdString(buttons[0]);
  dialog.secondButtonText = buttons.size() < 2 ? QString() : QString::fromStdString(buttons[1]);
  // Two buttons, or none, leave the first one without the default role.
  dialog.firstIsDefault = buttons.size() == 1;
  dialog.cancelAble = cancelAble;

  auto entry = std::make_shared<ActiveDialog>();
  entry->route = DialogRoute<int64_t>::open(
      context,
      [dialog](DialogRoute<int64_t>::Close close) {
        // The captured `dialog` is const inside this lambda, and `close` is only known once the
        // route calls it, so the callbacks are attached to a fresh copy.
        CustomModalDialog shown = dialog;
        shown.onFirstButton = [close] { close(0); };
        shown.onSecondButton = [close] { close(1); };
        shown.onClose = [close] { close(-1); };
        return shown.build();
      },
      kBarrierGrey);
  // Filed before the coroutine suspends, so that `dismissButtonDailog` can find the route while
  // the dialog is open.
  _activeDialogs()[dialogKey] = entry;

  // A route that closes without a value counts as -1, like the close button. The local `entry`
  // keeps the route alive during the wait even after the map has let go of it.
  const int64_t result = (co_await entry->route->result()).value_or(-1);
  MeetingLog::info(kTag, MeetingContext::ui,
                   "showButtonFrontDialogForMac end(result: " + std::to_string(result) +
                       "), content: " + content + ",  dialogKey: " + dialogKey);
  // A later dialog under the same key owns the entry now; leave it be.
  auto& active = _activeDialogs();
  // The key may also be gone altogether, because `dismissButtonDailog` takes the entries out
  // before it closes their routes.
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
    // The entries move to a local map first: closing a route can resume a coroutine that erases
    // from the shared map, which must not be the one this loop walks.
    auto dialogs = std::move(_activeDialogs());
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    _activeDialogs().clear();
    for (auto& [key, entry] : dialogs) entry->route->close(-1);
  }
  // The answer is -1 whether or not a dialog was open, so it does not tell the caller if anything
  // was closed.
  return -1;
}
