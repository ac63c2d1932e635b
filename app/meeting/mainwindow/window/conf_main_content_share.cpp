// The content area's share flow: the user's own screen, board and
// knowledge shares from request to end, what the window does when another
// member shares, the request's loading and error toasts, the zoom of a
// shared screen and the more-share menu.
#include <QWidget>
#include <functional>
#include <utility>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/share_records.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_peers.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/dynamics_manager.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/custom_loading_widget.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/window_controller.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using Action = MultimediaStatusSelfAction;
constexpr const char* kTag = ConfMainContentStateChangeNotifier::kTag;

void info(const std::string& text) { MeetingLog::info(kTag, MeetingContext::screenShare, text); }

// The lambda captures nothing and takes its data as parameters, which the coroutine's frame owns.
// Captures would belong to the temporary lambda and be gone once the coroutine resumed after a
// suspension.
void sendToHost(std::string event, Json params) {
  engine::detach([](std::string name, Json map) -> QCoro::Task<void> {
    auto send = DesktopChannelManager::instance().sendMessage(std::move(name), std::move(map));
    co_await std::move(send);
  }(std::move(event), std::move(params)));
}

// Can be null when the service is not available; the callers here test it before use.
std::shared_ptr<ZelkMeetingContentService> contentService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>();
}

// Compares uids and not pointers, so two objects for the same member match. A missing member, or a
// conference that does not know its current member yet, counts as not the user.
bool isSelf(const Conference& c, const MemberPtr& member) {
  return member && c.currentMember() && member->uid == c.currentMember()->uid;
}

// Screen and application shares use the same video stream. That is why onShareStartEvent can
// switch between them without a new request to the server.
bool screenLike(ShareInfoType type) {
  return type == ShareInfoType::screen || type == ShareInfoType::application;
}

// Anything that is not a screen comes out as an application, so the answer has a meaning for
// screenLike types alone.
ZKRtcContentType rtcContentType(ShareInfoType type) {
  return type == ShareInfoType::screen ? ZKRtcContentType::screen : ZKRtcContentType::application;
}

ContentParam contentParam(const ShareSelectorInfo& selector) {
  ContentParam param;
  param.screenId = selector.captureId;
  return param;
}

// The desktop bar needs this message when the main part runs in an engine of its own; otherwise
// nothing is sent.
void syncToDeskTopBar(ConfFrontStateType type) {
  if (auto& main = ConfEngineStateUtil::instance().voipMain; main && main->runsInOwnEngine())
    main->syncConfToSubEngine({type}, {ConfFrontEngineType::deskTopBar});
}

// The change of style is detached and may still be running when this returns. Code after a call
// must not expect window->style() to give the new style yet.
void changeStyle(const std::weak_ptr<ConfWindowStateChangeNotifier>& window,
                 ConfMainWndStyle style) {
  if (auto state = window.lock()) engine::detach(state->changeMainWndStyle(style));
}

// The action is installed from elsewhere and may be empty; in that case there is nothing to close.
void closeSubtitleWindow() {
  if (auto& close = ConfToolBarMinutesActions::installed().closeSubtitleWindow) close();
}

void closeAigcWindow() {
  if (auto& close = ConfToolBarMinutesActions::installed().closeAigcWindow) close();
}

// A missing key and a null both mean no value, and the caller picks the default. A value of the
// wrong kind fails the request instead of being converted: "captureId": "7" throws rather than
// reading as 0. The data must be an object, which _parseShareSelectorInfo checks first.
template <typename T>
std::optional<T> typed(const Json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || it->is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) return it->get<bool>();
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (it->is_number_integer()) return it->get<int64_t>();
  } else {
    if (it->is_string()) return it->get<std::string>();
  }
  throw ShareSelectorFormatError(std::string("share selector key ") + key + " is a " +
                                 it->type_name());
}

}  // namespace

void ConfMainContentStateChangeNotifier::registerShareListeners() {
  if (auto content = contentService()) {
    content->registerListener(shared_from_this());
    // Set only when a service took the registration, so that unregisterShareListeners knows
    // whether there is one to undo.
    shareListening_ = true;
  }
  // The share bars' commands that other engines send the main engine.
  std::weak_ptr<ConfMainContentStateChangeNotifier> weak = shared_from_this();
  // Each hook locks a weak pointer when it is called. The hooks outlive this object without
  // keeping it alive, and a command that comes too late does nothing.
  auto bind = [weak](void (ConfMainContentStateChangeNotifier::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) (self.get()->*action)();
    };
  };
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  hooks.sharerEnableAnnotation = bind(&ConfMainContentStateChangeNotifier::sharerEnableAnnotation);
  hooks.unpinLumShareAction = bind(&ConfMainContentStateChangeNotifier::unpinLumShareAction);
  hooks.resetScreenShareScale = bind(&ConfMainContentStateChangeNotifier::resetScreenShareScale);
  hooks.zoomInScreenShare = bind(&ConfMainContentStateChangeNotifier::zoomInScreenShare);
  hooks.zoomOutScreenShare = bind(&ConfMainContentStateChangeNotifier::zoomOutScreenShare);
}

void ConfMainContentStateChangeNotifier::unregisterShareListeners() {
  // A share toast goes with the window; the share button works again.
  updateShareSatus(RequestStatus::normal);
  // The hooks are cleared before the shareListening_ test, because they were set even if no
  // content service was there to register with.
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  hooks.sharerEnableAnnotation = nullptr;
  hooks.unpinLumShareAction = nullptr;
  hooks.resetScreenShareScale = nullptr;
  hooks.zoomInScreenShare = nullptr;
  hooks.zoomOutScreenShare = nullptr;
  if (!shareListening_) return;
  // Cleared before the service is called, so a second call stops at the test above and does not
  // unregister twice.
  shareListening_ = false;
  if (auto content = contentService()) content->unregisterListener(this);
}

// False also when the uid, the conference or the current member is missing. The content callbacks
// below then take the path for another member's share, and udpateShareStatus ignores a missing uid
// there.
bool ConfMainContentStateChangeNotifier::isSelfUid(std::optional<int64_t> uid) const {
  Conference* c = conference();
  return uid && c && c->currentMember() && c->currentMember()->uid == *uid;
}

void ConfMainContentStateChangeNotifier::shareAction(MultimediaStatusSelfAction action) {
  if (!conference()) {
    MeetingLog::waring(kTag, MeetingContext::screenShare, "no conference for " + enumText(action));
    return;
  }
  // The request runs detached. Nothing about its success is known on return; the windows and
  // streams are changed later by the content callbacks.
  engine::detach(handleShareAction(action));
}

// ---- request status and its toasts ----------------------------------------------------

void ConfMainContentStateChangeNotifier::updateShareSatus(RequestStatus status) {
  // loading disables the share button, and failed or normal enables it again. Each loading must
  // therefore be followed by one of the two on every path, or the user cannot share any more. The
  // tool bar is optional, and the toast is handled without it.
  auto toolBar = toolBar_.lock();
  switch (status) {
    case RequestStatus::loading:
      if (toolBar) toolBar->setShareEnable(false);
      showShareLoading();
      break;
    case RequestStatus::failed:
      showShareError();
      if (toolBar) toolBar->setShareEnable(true);
      break;
    case RequestStatus::normal:
      removeShareLoadingToast();
      if (toolBar) toolBar->setShareEnable(true);
      break;
  }
}

namespace {

// Toasts show over the full window only.
bool toastStyle(const std::weak_ptr<ConfWindowStateChangeNotifier>& window) {
  auto state = window.lock();
  // A window state that is gone counts as normal, so it does not suppress the toast.
  const ConfMainWndStyle style = state ? state->style() : ConfMainWndStyle::normal;
  return style == ConfMainWndStyle::normal || style == ConfMainWndStyle::zoomed ||
         style == ConfMainWndStyle::fullscreen;
}

QWidget* rootElement() { return qobject_cast<QWidget*>(navigatorKey().currentState()); }

// The toast centres over the main stage the window state's key carries at the
// moment it shows; while no stage is built it does not show.
std::function<QWidget*()> mainStageOf(std::weak_ptr<ConfWindowStateChangeNotifier> window) {
  // The window is held weakly and asked each time the function is called, so a rebuilt stage is
  // found and a closed window gives null.
  return [window = std::move(window)]() -> QWidget* {
    auto state = window.lock();
    return state ? state->mainContentKey().currentWidget() : nullptr;
  };
}

}  // namespace

void ConfMainContentStateChangeNotifier::showShareLoading() {
  if (!toastStyle(windowState_)) return;
  // The view is made on first use and kept for later requests. Without a root widget it is not
  // made, and the next loading tries again.
  if (!shareLoadingView) {
    if (!rootElement()) return;
    shareLoadingView = std::make_shared<CustomLoadingWidget>(mainStageOf(windowState_));
  }
  shareLoadingView->showLoading();
}

void ConfMainContentStateChangeNotifier::showShareError() {
  // The error replaces a loading toast in the same view. If no view was ever made, for example
  // because the window was small at the first request, no error shows.
  if (!toastStyle(windowState_) || !shareLoadingView) return;
  shareLoadingView->showError();
}

void ConfMainContentStateChangeNotifier::removeShareLoadingToast() {
  // The window style is not tested here on purpose of order: a toast shown in the full window must
  // still go after the window has changed its style.
  if (shareLoadingView) shareLoadingView->removeToast();
}

// ---- the own share's start ----------------------------------------------------------------

ShareSelectorInfo ConfMainContentStateChangeNotifier::_parseShareSelectorInfo(const Json& data) {
  ShareSelectorInfo selector;
  // Data that is no object gives the default selector and no error; the errors are for objects
  // whose values have the wrong kind.
  if (!data.is_object()) return selector;
  // An index into the share types; one outside them fails the request.
  if (auto type = typed<int64_t>(data, "shareType"))
    selector.type = enumFromPosition<ShareInfoType>(*type);
  // Left out, the audio choice means no audio and the capture id means 0, while docId and url stay
  // without a value so that absent and empty remain distinct.
  selector.shareAudio = typed<bool>(data, "shareAudio").value_or(false);
  selector.captureId = typed<int64_t>(data, "captureId").value_or(0);
  selector.docId = typed<std::string>(data, "docId");
  selector.url = typed<std::string>(data, "url");
  return selector;
}

void ConfMainContentStateChangeNotifier::onShareStartEvent(const Json& data) {
  Conference* c = conference();
  if (!c) {
    MeetingLog::waring(kTag, MeetingContext::screenShare, "share start without a conference");
    return;
  }
  // The presence of the key, not its value, makes the event a pause or continue request. It
  // returns in either case and never reaches the code that starts a share.
  if (data.is_object() && data.contains("sharePause")) {
    // A pause or continue; it never starts a share. A value that is no
    // truth value fails the event.
    const std::optional<bool> pause = data.at("sharePause").get<bool>();
    const bool mine = isSelf(*c, shareMember);
    // The current mode is compared as well as the owner, so a repeated pause, or a continue for a
    // share that is running, sends nothing.
    if (*pause && mine && shareMember->shareMode == MediaMemberShareStatus::sharing) {
      shareAction(Action::pause_share);
    } else if (!*pause && mine && shareMember->shareMode == MediaMemberShareStatus::paused) {
      shareAction(Action::continue_share);
    }
    return;
  }
  // Read first: a request that cannot be read changes nothing.
  ShareSelectorInfo next = _parseShareSelectorInfo(data);
  updateShareSatus(RequestStatus::loading);
  // The audio choice belongs to screen, application and board shares; a knowledge share leaves the
  // conference's last choice as it was.
  if (screenLike(next.type) || next.type == ShareInfoType::rezizodivi) {
    c->shareAudio = next.shareAudio;
    c->shareAudioSelected = next.shareAudio;
  }
  // shareSelectorInfo still holds the previous pick here, and a screenLike type in it is taken to
  // mean that the user's own share is running. The paths that end a share must reset it: left at
  // screen after an end, the next pick would land in this branch and the server would not be asked
  // to start anything.
  if (screenLike(shareSelectorInfo.type) && screenLike(next.type)) {
    // Another screen or window picked while sharing: the running share
    // follows it, the server hears nothing new.
    updateShareSatus(RequestStatus::normal);
    shareSelectorInfo = next;
    // The object and the values go in as parameters, so the coroutine owns them while it waits for
    // the RTC engine.
    engine::detach([](std::shared_ptr<ConfMainContentStateChangeNotifier> self, int64_t cid,
                      ShareSelectorInfo selector) -> QCoro::Task<void> {
      auto change = ZelkTeklSdkWrapper::instance().sdkVideoChangeContent(
          cid, rtcContentType(selector.type), contentParam(selector));
      co_await std::move(change);
      // Looked up again because the conference may have ended during the wait; the old pointer
      // must not be used after it.
      Conference* now = self->conference();
      // A share that was paused when the user picked new content is continued, so the new content
      // does not start out paused.
      if (now && now->shareData.screenShareData &&
          now->shareData.screenShareData->shareState == ZelkShareState::pause)
        self->shareAction(Action::continue_share);
      self->closeCurrentRezizodivi();
      sendToHost("multimedia_success", Json{{"action", "share_screen"}, {"reShare", true}});
    }(shared_from_this(), c->cid, next));
    return;
  }
  // Stored before the request goes out: startOwnScreenContent reads from it what to capture, and
  // contentShareActionFailed compares the failed action with it.
  shareSelectorInfo = next;
  const Action action = next.type == ShareInfoType::lumshare     ? Action::start_lum_share
                        : next.type == ShareInfoType::rezizodivi ? Action::start_rezizodivi
                                                                 : Action::share_screen;
  // Taken before the request, because the conference's share data will describe the new share by
  // the time the callback runs. With a knowledge share of the user's own running and a screen
  // picked, this holds lumShare, and startOwnScreenContent then stops that old stream. Another
  // member's share counts as none.
  lastSelfShareType =
      isSelf(*c, c->shareData.shareMember) ? c->shareData.shareType : ZelkMeetingShareType::none;
  shareAction(action);
  ZelkMeetingCommonReport::reportScreenShareInfo(1,
                                                 next.type == ShareInfoType::application ? 1 : 0);
}

void ConfMainContentStateChangeNotifier::onShareAppCloseEvent() {
  // Remembered until the cancel comes back to contentScreenShareStateChanged, which then clears
  // the flag and tells the user why the share ended.
  shareAppClosed = true;
  shareAction(Action::cancel_share);
}

void ConfMainContentStateChangeNotifier::closeCurrentRezizodivi() {
  Conference* c = conference();
  if (!c || !c->shareData.rezizOdiviData ||
      c->shareData.rezizOdiviData->type == ZelkRezizOdiviType::none)
    return;
  const auto& board = *c->shareData.rezizOdiviData;
  // The member who started the board stops it at the RTC engine; others just have the host close
  // it. sponsorId is a text, so the uid is turned into one for the comparison.
  if (c->currentMember() && board.sponsorId == std::to_string(c->currentMember()->uid))
    engine::detach(ZelkTeklSdkWrapper::instance().stopRezizodivi(c->cid, board.rezizOdiviId));
  sendToHost("multimedia_success", Json{{"action", "cancel_rezizodivi"}});
}

// ---- the content service's callbacks ------------------------------------------------------

void ConfMainContentStateChangeNotifier::refreshShareCopies(ShareStateFrom from) {
  // The content callbacks call this early, so that their later tests of shareMember and shareType
  // see the new share and not the previous one.
  Conference* c = conference();
  takeShareMember(c ? c->shareData.shareMember : nullptr);
  shareType = c ? c->shareData.shareType : ZelkMeetingShareType::none;
  // screenShareState serves both screen and knowledge shares, and the source of the callback tells
  // which state to copy. With keep neither branch applies, so a board on top of a screen share
  // leaves that share's state alone.
  if (from == ShareStateFrom::screen) {
    screenShareState = c && c->shareData.screenShareData ? c->shareData.screenShareData->shareState
                                                         : ZelkShareState::none;
  } else if (from == ShareStateFrom::lumShare) {
    screenShareState = c && c->shareData.lumShareData ? c->shareData.lumShareData->shareState
                                                      : ZelkShareState::none;
  }
  if (auto title = titleBar_.lock()) title->refreshShareState();
}

void ConfMainContentStateChangeNotifier::udpateShareStatus(MultimediaStatusSelfAction action,
                                                           std::optional<int64_t> uid) {
  // The host hears here about other members' shares. The user's own are announced by the
  // multimedia_success messages, so sending them here too would tell the host twice.
  if (!uid || *uid < 1 || isSelfUid(uid)) return;
  Conference* c = conference();
  if (!c) return;
  const auto& share = c->shareData;
  Json map{{"action", wireValue(action)}};
  // The descriptor is a text even when empty; only a share without
  // knowledge-share data has none to send.
  if (share.lumShareData) map["base64ShareData"] = share.lumShareData->whiteBase64;
  map["newCreate"] = shareSelectorInfo.newCreate;
  map["shareType"] = enumPosition(share.shareType);
  // 0 stands for no sharer.
  map["shareUid"] = share.shareMember ? share.shareMember->uid : int64_t{0};
  if (share.shareMember && share.shareMember->customName)
    map["shareMemberCustomName"] = *share.shareMember->customName;
  sendToHost("update_share_status", std::move(map));
}

void ConfMainContentStateChangeNotifier::otherMemberShareAction(MultimediaStatusSelfAction action,
                                                                MultimediaStatusSelfAction start,
                                                                std::optional<int64_t> uid) {
  udpateShareStatus(action, uid);
  // Pausing, cancelling and the like go no further than the message to the host; a start is what
  // brings the window back and ends the user's own share.
  if (action == start) {
    auto window = windowState_.lock();
    if (window && window->smallStyle() == ConfSmallWndStyle::floatball)
      engine::detach(WindowControllerImpl(multiWindowChannel(), -1).show());
    if (window && window->style() == ConfMainWndStyle::screenShare) {
      // The user's own share is over: kept, its request would make the next
      // own share a mere re-targeting that the server never hears of.
      if (Conference* c = conference()) stopReplacedOwnStream(*c);
      // Reset after stopReplacedOwnStream, which reads the old type to choose the stream to stop.
      shareSelectorInfo = ShareSelectorInfo{};
      changeStyle(windowState_, ConfMainWndStyle::normal);
      updateShareSatus(RequestStatus::normal);
    }
  }
  // Whatever the user shared before has no stream left to stop, so the next own start must not try
  // to stop one.
  lastSelfShareType = ZelkMeetingShareType::none;
}

// Handles both a member's and the user's own screen share. For the user's own, the stream starts
// from here, after the state change has arrived and not when the button was clicked; a cancel
// stops the stream, tells the host and puts the window back to normal.
void ConfMainContentStateChangeNotifier::contentScreenShareStateChanged(
    MultimediaStatusSelfAction action, std::optional<int64_t> uid) {
  syncToDeskTopBar(ConfFrontStateType::shareData);
  refreshShareCopies(ShareStateFrom::screen);
  if (!isSelfUid(uid)) {
    otherMemberShareAction(action, Action::share_screen, uid);
    updateShareSatus(RequestStatus::normal);
    notifyListeners();
    return;
  }
  Conference* c = conference();
  if (action == Action::share_screen) {
    engine::detach(startOwnScreenContent());
  } else if (action == Action::cancel_share && c) {
    lastSelfShareType = ZelkMeetingShareType::none;
    // A knowledge share picked while the screen was shared is already stored in the selector when
    // the screen's cancel arrives. Clearing it then would lose the new request, so that type is
    // kept.
    if (shareSelectorInfo.type != ShareInfoType::lumshare) shareSelectorInfo = ShareSelectorInfo{};
    engine::detach(ZelkTeklSdkWrapper::instance().sdkVideoStopContent(c->cid, false));
    sendToHost("multimedia_success", Json{{"action", "cancel_share"}});
    changeStyle(windowState_, ConfMainWndStyle::normal);
    updateShareSatus(RequestStatus::normal);
    if (shareAppClosed) {
      // Cleared before the dialog starts, so one closed application gives one dialog.
      shareAppClosed = false;
      engine::detach(showShareAppCloseDialog());
    }
    closeSubtitleWindow();
  }
  syncToDeskTopBar(ConfFrontStateType::confInfo);
  notifyListeners();
}

// Runs after the share was accepted and brings up the stream for it. The window changes to the
// share style and the host is told once the RTC engine reports 0; any other outcome takes the
// share back.
QCoro::Task<void> ConfMainContentStateChangeNotifier::startOwnScreenContent() {
  auto keep = shared_from_this();
  updateShareSatus(RequestStatus::normal);
  Conference* c = conference();
  if (!c) co_return;
  const int64_t cid = c->cid;
  auto& rtc = ZelkTeklSdkWrapper::instance();
  // The second argument tells the streams apart in this file: true for the knowledge share's
  // stream, false for the screen's. The old one is stopped before the new one is started.
  if (lastSelfShareType == ZelkMeetingShareType::lumShare)
    engine::detach(rtc.sdkVideoStopContent(cid, true));
  stopSDKLumShareStream();
  auto start = rtc.sdkVideoStartContent(cid, rtcContentType(shareSelectorInfo.type),
                                        contentParam(shareSelectorInfo));
  const std::optional<int64_t> result = co_await std::move(start);
  rtc.teklSDKUDPProbeFailed(result);
  // No answer arrives as an empty optional, which is not equal to 0, so it is handled as a failure
  // together with the error codes.
  if (result == 0) {
    // The conference is read again after the wait and may be null by now; the host then gets 0 as
    // the sharer.
    c = conference();
    const MemberPtr sharer = c ? c->shareData.shareMember : nullptr;
    sendToHost("multimedia_success",
               Json{{"action", "share_screen"}, {"shareUid", sharer ? sharer->uid : int64_t{0}}});
    if (auto timers = ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>())
      engine::detach(timers->initQueryTimerList());
    // This style marks the user's own share for the rest of the class: otherMemberShareAction uses
    // it to detect a share that was replaced, and windowWide hides the interview entries under it.
    changeStyle(windowState_, ConfMainWndStyle::screenShare);
    closeSubtitleWindow();
    co_return;
  }
  MeetingLog::error(
      kTag, MeetingContext::screenShare,
      "sdkVideoStartContent failed: " + (result ? std::to_string(*result) : std::string("null")));
  // The state already says that the user is sharing, but there is no stream. Resetting the
  // selector makes the next pick a fresh start, and the cancel sent below withdraws the share.
  shareSelectorInfo = ShareSelectorInfo{};
  if (auto content = contentService())
    engine::detach(content->uploadShareScreenState(Action::cancel_share));
}

QCoro::Task<void> ConfMainContentStateChangeNotifier::showShareAppCloseDialog() {
  auto keep = shared_from_this();
  co_await engine::delay(kShareAppCloseDialogDelayMs);
  std::vector<std::string> buttons;
  buttons.push_back(S().common_confirm());
  auto dialog =
      DialogUtils::showButtonNaiveDialog(std::move(buttons), S().conf_share_app_close(), "");
  co_await std::move(dialog);
}

void ConfMainContentStateChangeNotifier::contentRezizodiviStateChanged(
    MultimediaStatusSelfAction action, std::optional<int64_t> uid) {
  // keep, because a board can lie over a running screen share, whose state must survive.
  refreshShareCopies(ShareStateFrom::keep);
  updateShareSatus(RequestStatus::normal);
  if (!isSelfUid(uid)) {
    otherMemberShareAction(action, Action::start_rezizodivi, uid);
    notifyListeners();
    return;
  }
  Conference* c = conference();
  if (action == Action::start_rezizodivi) {
    // Notifies when the board's start is settled.
    engine::detach(startOwnRezizodivi());
    return;
  }
  if (action == Action::cancel_rezizodivi && c) {
    // An absent board gives an empty id, so the stop is still sent.
    const std::string id =
        c->shareData.rezizOdiviData ? c->shareData.rezizOdiviData->rezizOdiviId : std::string();
    engine::detach(ZelkTeklSdkWrapper::instance().stopRezizodivi(c->cid, id));
    sendToHost("multimedia_success", Json{{"action", "cancel_rezizodivi"}});
    // If the user is still the sharer, the board lay over a screen share that goes on, and the
    // window must stay in its share style. shareMember was refreshed at the top, so it already
    // reflects the end of the board.
    if (!isSelf(*c, shareMember)) {
      changeStyle(windowState_, ConfMainWndStyle::normal);
      updateShareSatus(RequestStatus::normal);
    }
  }
  notifyListeners();
}

// Starts the board at the RTC engine and then shows it. The object is held by keep across the
// wait, while the conference is fetched again after it.
QCoro::Task<void> ConfMainContentStateChangeNotifier::startOwnRezizodivi() {
  auto keep = shared_from_this();
  updateShareSatus(RequestStatus::normal);
  Conference* c = conference();
  if (!c) co_return;
  const int64_t cid = c->cid;
  auto& rtc = ZelkTeklSdkWrapper::instance();
  // What the user shared before is stopped according to its kind. Other kinds, none included, have
  // no stream to stop here.
  if (lastSelfShareType == ZelkMeetingShareType::screen) {
    engine::detach(rtc.sdkVideoStopContent(cid, false));
  } else if (lastSelfShareType == ZelkMeetingShareType::lumShare) {
    engine::detach(rtc.sdkVideoStopContent(cid, true));
  }
  const std::string id =
      c->shareData.rezizOdiviData ? c->shareData.rezizOdiviData->rezizOdiviId : std::string();
  auto start = rtc.startRezizodivi(cid, id);
  const std::optional<int64_t> result = co_await std::move(start);
  rtc.teklSDKUDPProbeFailed(result);
  c = conference();
  if (!c) co_return;
  // Read after the wait: the board's data may have arrived or changed while the engine was
  // starting it.
  const auto board = c->shareData.rezizOdiviData;
  if (result != 0) {
    // A time-out or no answer leaves the board as unstarted as a refusal.
    MeetingLog::error(
        kTag, MeetingContext::rezizodivi,
        "startRezizodivi failed: " + (result ? std::to_string(*result) : std::string("null")));
    if (auto content = contentService())
      engine::detach(content->uploadRezizodiviState(Action::cancel_rezizodivi,
                                                    board ? board->base64Str() : std::string()));
    notifyListeners();
    co_return;
  }
  // An annotation board drawn over a shared screen needs the check of who can view it; a plain
  // board does not.
  if (shareType == ZelkMeetingShareType::screen && board &&
      board->type == ZelkRezizOdiviType::annotate)
    _checkAllSupportViewAbility();
  const std::string data = board ? board->base64Str() : std::string();
  if (data.empty()) {
    MeetingLog::error(kTag, MeetingContext::rezizodivi, "start_rezizodivi without board data");
    co_return;
  }
  // Stopped before the host opens the board, so the knowledge share's stream does not run beside
  // it.
  stopSDKLumShareStream();
  const MemberPtr sharer = c->shareData.shareMember;
  sendToHost("multimedia_success", Json{{"action", "start_rezizodivi"},
                                        {"base64ShareData", data},
                                        {"shareUid", sharer ? sharer->uid : int64_t{0}}});
  changeStyle(windowState_, ConfMainWndStyle::screenShare);
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::contentLumShareStateChanged(
    MultimediaStatusSelfAction action, std::optional<int64_t> uid) {
  refreshShareCopies(ShareStateFrom::lumShare);
  updateShareSatus(RequestStatus::normal);
  if (!isSelfUid(uid)) {
    otherMemberShareAction(action, Action::start_lum_share, uid);
    notifyListeners();
    return;
  }
  Conference* c = conference();
  if (action == Action::start_lum_share) {
    updateShareSatus(RequestStatus::normal);
    if (c && c->shareData.lumShareData) {
      // Built anew from the conference, so nothing of an earlier pick remains and the token,
      // document and address are those of the share that really started. The message to the host
      // below is made from this selector.
      ShareSelectorInfo lum;
      lum.type = ShareInfoType::lumshare;
      lum.token = c->shareData.lumShareData->token;
      lum.docId = c->shareData.lumShareData->docId;
      lum.url = c->shareData.lumShareData->url;
      shareSelectorInfo = std::move(lum);
    }
    // The old screen stream is stopped once the knowledge share has started, so a refused request
    // leaves the screen share untouched.
    if (lastSelfShareType == ZelkMeetingShareType::screen && c)
      engine::detach(ZelkTeklSdkWrapper::instance().sdkVideoStopContent(c->cid, false));
    auto window = windowState_.lock();
    // A knowledge share is shown inside the normal window, so a window still in the share style
    // from a screen or board share is brought back.
    if (window && window->style() == ConfMainWndStyle::screenShare) {
      changeStyle(windowState_, ConfMainWndStyle::normal);
      updateShareSatus(RequestStatus::normal);
    }
    if (auto toolBar = toolBar_.lock()) toolBar->syncRightPanelStateToNative();
    if (c) {
      sendToHost("multimedia_success", shareSelectorInfo.toNativeLumShareJson(c->shareData));
    } else {
      MeetingLog::waring(kTag, MeetingContext::lumShare, "notifyNativeShowLumShareWebView no conf");
    }
    engine::detach(checkStreamForLumShare());
    closeAigcWindow();
  } else if (action == Action::cancel_lum_share) {
    sendToHost("multimedia_success", Json{{"action", "cancel_lum_share"}});
    lastSelfShareType = ZelkMeetingShareType::none;
    // checkStreamForLumShare may have started a stream for this share; it ends with it.
    stopSDKLumShareStream();
  }
  notifyListeners();
}

QCoro::Task<void> ConfMainContentStateChangeNotifier::checkStreamForLumShare() {
  auto keep = shared_from_this();
  Conference* c = conference();
  // The share may have passed to somebody else or changed its kind already; a stream is wanted for
  // the user's own knowledge share alone.
  if (!c || !isSelf(*c, c->shareData.shareMember) ||
      c->shareData.shareType != ZelkMeetingShareType::lumShare)
    co_return;
  auto read = dynamics_manager::getStringConfig("voip_lum_share/hardware_compatibility");
  // Only the exact text "1" switches this on; an empty or different value leaves it off.
  lumShareHardwareCompatible = (co_await std::move(read)) == "1";
  c = conference();
  if (!c) co_return;
  // A recording needs the stream whatever the configuration says. Without a recording it takes
  // both the switch and a device that containCiscoOriTV reports.
  if (c->smartRecord.isRecording || (lumShareHardwareCompatible && c->containCiscoOriTV()))
    startSDKLumShareStream();
}

// Picks the stream by the selector and not by the conference, because the conference's share data
// already describes the member who took over. Call it before the selector is reset.
void ConfMainContentStateChangeNotifier::stopReplacedOwnStream(const Conference& c) {
  // An application window's stream is left to the RTC engine.
  if (shareSelectorInfo.type == ShareInfoType::lumshare) {
    engine::detach(ZelkTeklSdkWrapper::instance().sdkVideoStopContent(c.cid, true));
  } else if (shareSelectorInfo.type == ShareInfoType::screen) {
    engine::detach(ZelkTeklSdkWrapper::instance().sdkVideoStopContent(c.cid, false));
  }
}

void ConfMainContentStateChangeNotifier::contentShareTypeStateChanged() {
  Conference* c = conference();
  if (!c) return;
  const auto& share = c->shareData;
  // A sharer and a type together mean that a share is running. If either is missing the share is
  // over, and the code below cleans up after it.
  if (share.shareMember && share.shareType != ZelkMeetingShareType::none) {
    if (!isSelf(*c, share.shareMember)) stopReplacedOwnStream(*c);
    if (auto title = titleBar_.lock()) title->refreshGalleryEnable();
    return;
  }
  // The hook may be empty, in which case nothing outside this method reacts to the end of the
  // share.
  if (exitSharingModeHook) exitSharingModeHook();
  closeAigcWindow();
  auto& manager = DesktopChannelManager::instance();
  // Just the two menus that belong to a share are closed; another float page the user has open
  // stays.
  if (manager.lastShownFloatPage == "conf_annotate_menu" ||
      manager.lastShownFloatPage == "conf_more_share_menu_window")
    engine::detach(manager.closeGlobalFloatPage());
  if (auto title = titleBar_.lock()) title->refreshGalleryEnable();
}

void ConfMainContentStateChangeNotifier::contentShareActionFailed(MultimediaStatusSelfAction action,
                                                                  int64_t code) {
  MeetingLog::error(kTag, MeetingContext::screenShare,
                    "contentShareActionFailed " + enumText(action) + " code:" +
                        std::to_string(code) + " selector:" + enumText(shareSelectorInfo.type));
  const ShareInfoType type = shareSelectorInfo.type;
  // The failed action must match what the selector holds. If a knowledge share fails after the
  // user has already picked a screen, the selector says screen, the failure is logged, and the
  // newer request keeps its loading toast. Failures of a pause or cancel end the same way.
  const bool ownRequest = (action == Action::share_screen && screenLike(type)) ||
                          (action == Action::start_lum_share && type == ShareInfoType::lumshare) ||
                          (action == Action::start_rezizodivi && type == ShareInfoType::rezizodivi);
  if (!ownRequest) return;
  // Cleared so that a retry is sent as a new share and not taken for a change of content in a
  // running one.
  shareSelectorInfo = ShareSelectorInfo{};
  updateShareSatus(RequestStatus::failed);
}

// ---- knowledge share controls ----------------------------------------------------------------

void ConfMainContentStateChangeNotifier::unpinLumShareAction() {
  // The coroutine takes the object as a parameter and so keeps it alive while the question is
  // open.
  engine::detach([](std::shared_ptr<ConfMainContentStateChangeNotifier> self) -> QCoro::Task<void> {
    auto panel = std::dynamic_pointer_cast<ConfMemberListViewModel>(self->memberPanel_.lock());
    if (!panel) {
      MeetingLog::waring(kTag, MeetingContext::lumShare, "unpinLumShareAction without member list");
      co_return;
    }
    auto ask = panel->showPuaseLumShareAlertAndContinue();
    // shareMember is tested after the answer, since the share can end while the alert is showing.
    if (!co_await std::move(ask) || !self->shareMember) co_return;
    panel->changeShareMemberLocalVip(self->shareMember, false);
  }(shared_from_this()));
}

void ConfMainContentStateChangeNotifier::startLumshareByGuide() {
  Conference* c = conference();
  if (!c) return;
  // The type must be set before the request, because contentShareActionFailed recognises a failed
  // knowledge share by it. Without businessExtra the address and document id are cleared, so those
  // of an earlier pick are not shared by accident.
  shareSelectorInfo.type = ShareInfoType::lumshare;
  shareSelectorInfo.url =
      c->businessExtra ? std::optional<std::string>(c->businessExtra->url) : std::nullopt;
  shareSelectorInfo.docId =
      c->businessExtra ? std::optional<std::string>(c->businessExtra->docId) : std::nullopt;
  shareAction(Action::start_lum_share);
}

// ---- zoom of the shared screen ---------------------------------------------------------------

void ConfMainContentStateChangeNotifier::zoomInScreenShare() {
  // The click is reported even when no zoom container is registered; the zoom itself then does
  // nothing.
  ZelkScreenScaleReport::reportScreenZoomIn();
  if (auto container = scaleContainer_.lock()) container->zoomIn();
}

void ConfMainContentStateChangeNotifier::zoomOutScreenShare() {
  ZelkScreenScaleReport::reportScreenZoomOut();
  if (auto container = scaleContainer_.lock()) container->zoomOut();
}

void ConfMainContentStateChangeNotifier::resetScreenShareScale() {
  ZelkScreenScaleReport::reportScreenAdapt();
  if (auto container = scaleContainer_.lock()) container->resetScale();
}

void ConfMainContentStateChangeNotifier::unregisterScreenShareWidget(
    const ScaleContainer* container) {
  // During a rebuild a new container can register before the old one leaves. Comparing the
  // pointers keeps the new registration in place when the old container signs off. Null removes
  // whichever is registered.
  if (!container || scaleContainer_.lock().get() == container) scaleContainer_.reset();
  screenShareScale = 1.0;
  // These are the values for an unzoomed share: zooming is possible both ways and there is nothing
  // to reset. showMoreMenu passes them to the menu.
  canZoomIn = true;
  canZoomOut = true;
  canResetScale = false;
  // The container goes while the views rebuild: listeners hear it next turn.
  std::weak_ptr<ConfMainContentStateChangeNotifier> weak = shared_from_this();
  engine::post([weak] {
    if (auto self = weak.lock()) self->notifyListeners();
  });
}

// ---- the more-share menu ------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::showConfShareMoreMenuWindow(
    QRectF buttonRect, std::optional<ZelkMeetingForceMasterType> forceMasterType) {
  engine::detach(showMoreMenu(buttonRect, forceMasterType));
}

// Places the menu by the button's rectangle, which is relative to the view, and so needs the
// view's frame on the screen first. The rectangle is taken by value to outlast the wait.
QCoro::Task<void> ConfMainContentStateChangeNotifier::showMoreMenu(
    QRectF buttonRect, std::optional<ZelkMeetingForceMasterType> forceMasterType) {
  auto keep = shared_from_this();
  auto& manager = DesktopChannelManager::instance();
  auto frameTask = manager.getViewFrameOnScreen();
  const QRectF frame = co_await std::move(frameTask);
  ConfMoreShareParams params;
  // With the frame's left at 100 and the button's right at 300, originX is 100 + 300 - 12 = 388.
  // With the frame's top at 50 and the button's bottom at 40, originY is 90, the button's lower
  // edge on the screen.
  params.originX = frame.left() + buttonRect.right() - 12;
  params.originY = frame.top() + buttonRect.bottom();
  params.arrowEdge = ArrowEdge::top;
  params.forceMasterType = forceMasterType;
  // A copy taken after the wait, when the menu is requested; a later zoom does not change what
  // this request carries.
  params.shareScreenScaleState = ShareScreenScaleState{canZoomIn, canZoomOut, canResetScale};
  // Left out when no knowledge share state is alive.
  if (auto lumShare = lumShareState_.lock()) params.lumShareButtonState = lumShare->backButtonState;
  FloatPageOptions options;
  options.show = false;
  auto show = manager.showGlobalFloatPage(
      "conf_more_share_menu_window", params.toJson(),
      QRectF(params.originX, frame.top() + buttonRect.top(), 200, 1), std::move(options));
  co_await std::move(show);
}
