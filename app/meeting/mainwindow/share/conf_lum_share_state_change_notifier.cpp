/*
 * Turns the host's knowledge-share commands into state that views listen to, and sends the user's
 * page actions back. toFrontCommand is the way in: button states apply at once, notice window
 * flags after a short wait, and an access notice starts a count query whose result may open the
 * request list. The flags isShowing and disablePrompts, together with the last and current counts,
 * decide whether that list opens. The waiting work runs detached, so it checks for disposal before
 * it touches state again.
 */
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"

#include <QWidget>

#include "app/meeting/channels/http/zelk_lum_share_http_channel.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/json_params.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace {

using Json = nlohmann::ordered_json;

// Every command of the meeting channel passes this log, a join by PIN too.
std::string logged(const Json& json) { return redactedJson(bounded_json::dump(json)); }

}  // namespace

std::shared_ptr<ConfLumShareStateChangeNotifier> ConfLumShareStateChangeNotifier::create() {
  // The channel and the later weak_from_this and shared_from_this calls need a shared owner, which
  // a constructor does not have yet; hence the registration here.
  std::shared_ptr<ConfLumShareStateChangeNotifier> self(new ConfLumShareStateChangeNotifier());
  ZelkMeetingChannel::instance().registerListener(self);
  self->registered_ = true;
  return self;
}

ConfLumShareStateChangeNotifier::~ConfLumShareStateChangeNotifier() = default;

void ConfLumShareStateChangeNotifier::dispose() {
  // The flag is cleared first, so a second dispose skips the unregistering.
  if (registered_) {
    registered_ = false;
    if (ZelkMeetingChannel::exists()) ZelkMeetingChannel::instance().unregisterListener(this);
  }
  ZelkMeetingBaseViewModel::dispose();
}

const ViewKey& ConfLumShareStateChangeNotifier::notifyWindowKey() {
  // One key for the whole process: the view marked with it is the one openAuthDetail looks up.
  static const ViewKey key;
  return key;
}

void ConfLumShareStateChangeNotifier::log(const std::string& message, bool warning) const {
  if (warning) {
    MeetingLog::waring(kTag, MeetingContext::lumShare, message);
  } else {
    MeetingLog::info(kTag, MeetingContext::lumShare, message);
  }
}

void ConfLumShareStateChangeNotifier::setLumShareFollowEnable(bool enable) {
  if (lumShareFollowEnable_ == enable) return;
  lumShareFollowEnable_ = enable;
  notifyListeners();
}

void ConfLumShareStateChangeNotifier::setLumShareBackEnable(bool enable) {
  lumShareBackEnable_ = enable;
  notifyListeners();
}

void ConfLumShareStateChangeNotifier::setNotifyNum(int64_t number) {
  notifyNum_ = number;
  notifyListeners();
}

void ConfLumShareStateChangeNotifier::toFrontCommand(const std::string& command,
                                                     const channels::EncodableValue& params) {
  const Json json = fromEncodable(params);
  // A null button state or notice window state is only logged, while the access notice needs no
  // parameters. A button state that is no map throws, and then the log line at the end is not
  // reached.
  if (command == "updateLumShareButtonStateCallback") {
    log("updateLumShareButtonStateCallback" + logged(json), true);
    if (!json.is_null()) _processButtonState(json);
  } else if (command == "updateAuthoNotifyCallback") {
    engine::detach(_onAuthNoticeChange());
  } else if (command == "updateNotifyWindowStateCallback" && !json.is_null()) {
    updateNotifyWindowState(json);
  }
  log("toFrontCommand command " + command + "== " + logged(json));
}

void ConfLumShareStateChangeNotifier::_processButtonState(const Json& params) {
  if (!params.is_object()) throw MeetingTypeError("lum share button state: not a map");
  auto button = params.find("button");
  // A map without a whole-number "button" is dropped here and leaves both buttons as they were.
  if (button == params.end() || !button->is_number_integer()) return;
  log("process button state " + logged(params));
  const LUMShareButtonState state = LUMShareButtonState::fromJson(params);
  if (state.button == LUMShareButton::lUMShareButtonFollow) {
    setLumShareFollowEnable(state.enable);
    // Following again leaves nothing to go back to.
    if (!state.enable) {
      setLumShareBackEnable(false);
      if (backButtonState) backButtonState->enable = false;
    }
    return;
  }
  // Every button value other than follow is taken as the back button. The record is stored before
  // the setter notifies, so listeners already find the new one.
  backButtonState = state;
  setLumShareBackEnable(state.enable);
  auto& manager = DesktopChannelManager::instance();
  // The menu is a float page of its own and does not see this object's notifications, so it gets
  // the host's parameters as they came, but only if it was the last float page shown.
  if (manager.lastShownFloatPage == "conf_more_share_menu_window") {
    engine::detach(manager.callGlobalFloatPageMethod("event_lum_share_changed", params));
  }
}

void ConfLumShareStateChangeNotifier::updateNotifyWindowState(const Json& params) {
  engine::detach(applyNotifyWindowState(weak_from_this(), params));
}

// Takes a weak pointer, so a pending update does not keep the notifier alive, and the parameters
// by value, because the caller's reference may be gone when the wait ends.
QCoro::Task<void> ConfLumShareStateChangeNotifier::applyNotifyWindowState(
    std::weak_ptr<ConfLumShareStateChangeNotifier> weak, Json params) {
  co_await engine::delay(kNotifyWindowStateDelayMs);
  auto self = weak.lock();
  if (!self || self->isDisposed()) co_return;
  // Both are read as the host wrote them: a missing or other value fails
  // the update, and the engine's report gets it.
  if (!params.is_object()) throw MeetingTypeError("notice window state: not a map");
  auto flag = [&](const char* key) {
    auto it = params.find(key);
    if (it == params.end() || !it->is_boolean())
      throw MeetingTypeError(std::string("notice window state: \"") + key + "\" is no bool");
    return it->get<bool>();
  };
  self->isShowing = flag("isShowing");
  self->disablePrompts = flag("disablePrompts");
}

QCoro::Task<void> ConfLumShareStateChangeNotifier::_onAuthNoticeChange() {
  // Holds the object through the query; it can still be disposed meanwhile, hence the check after
  // the wait.
  auto self = shared_from_this();
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  // Without a conference or share data the token is empty: the query is skipped and the old count
  // stands.
  const std::string token = conference && conference->shareData.lumShareData
                                ? conference->shareData.lumShareData->token
                                : std::string();
  log("_onAuthNoticeChange " + token);
  if (!token.empty()) {
    const int64_t total = co_await ZelkLumShareHttpChannel::queryLumShareChatRecordList(token);
    if (isDisposed()) co_return;
    setNotifyNum(total);
  }
  const MemberPtr sharer = shareMemberSource_ ? shareMemberSource_() : nullptr;
  const bool selfShares = sharer && sharer->uid == MeetingUserDirectory::current().currentUid();
  // Only a risen count opens the list. With 2 seen before and 3 now, it opens for the sharer and 3
  // is remembered; another notice with 3 opens nothing.
  if (lastNotifyNum < notifyNum_ && !isShowing && selfShares) {
    engine::detach(openAuthDetail(false));
  }
  // Remembered even when the list stayed shut, so requests that arrived while it was showing do
  // not open it later. A fallen count is taken over too, and the next rise is measured from there.
  lastNotifyNum = notifyNum_;
  notifyListeners();
}

QCoro::Task<void> ConfLumShareStateChangeNotifier::openAuthDetail(bool fromUser) {
  auto self = shared_from_this();
  // disablePrompts holds back only the openings nobody clicked for. The isShowing test is for
  // clicks, since _onAuthNoticeChange makes its own before it calls.
  if ((disablePrompts && !fromUser) || (isShowing && fromUser)) co_return;
  if (DesktopDialogUtils::isFrontDialogShowing()) {
    log("openAuthDetail neglect, for is alering");
    co_return;
  }
  log(std::string("openAuthDetail ") + (fromUser ? "true" : "false"));
  const std::optional<QRectF> anchor = getNotifyWindowRect(notifyWindowKey());
  // The list opens beside the notice button, which must be on screen.
  if (!anchor) throw MeetingStateError("openAuthDetail: no view carries the notice window key");
  const QRectF frame = co_await DesktopChannelManager::instance().getViewFrameOnScreen();
  if (isDisposed()) co_return;
  Json place = Json::object();
  // The anchor is relative to the window, so the view's frame on screen is added. With the frame
  // at (100, 50) and a button at (400, 20) that is 24 high, left is 100 + 400 + 3 = 503 and top is
  // 50 + 44 = 94, the button's lower edge.
  place["left"] = frame.left() + anchor->left() + 3;
  place["top"] = frame.top() + anchor->bottom();
  place["disablePrompts"] = disablePrompts;
  auto sent = ZelkMeetingChannel::toHostCommand("openAuthNoticeDetail", toEncodable(place));
  co_await std::move(sent);
}

std::optional<QRectF> ConfLumShareStateChangeNotifier::getNotifyWindowRect(const ViewKey& key) {
  QWidget* view = key.currentWidget();
  if (!view) return std::nullopt;
  const QPoint topLeft = view->mapTo(view->window(), QPoint(0, 0));
  return QRectF(topLeft, QSizeF(view->size()));
}

// The three page actions send the same host command and differ only in the action they carry. None
// changes a field here; new button states arrive through toFrontCommand.
void ConfLumShareStateChangeNotifier::backAction(const std::string& contextFrom) {
  log(contextFrom + " backAction");
  ZelkMeetingChannel::sendToHostCommand("lumShareAction",
                                        toEncodable(lumShareActionJson(LumShareAction::backActon)));
}

void ConfLumShareStateChangeNotifier::followShareAction() {
  log("followShareAction");
  ZelkMeetingChannel::sendToHostCommand(
      "lumShareAction", toEncodable(lumShareActionJson(LumShareAction::followAction)));
}

void ConfLumShareStateChangeNotifier::refreshPage(const std::string& contextFrom) {
  log(contextFrom + " refreshPage");
  ZelkMeetingChannel::sendToHostCommand(
      "lumShareAction", toEncodable(lumShareActionJson(LumShareAction::refreshPage)));
}
