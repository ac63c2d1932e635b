// Leaving one conference for another: the confirmations, the pending switch
// that runs once the old conference has ended, and the requests of the
// other window engines to join, rejoin, start or end.
#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_tool_bar.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_info.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// For the log lines only: a missing conference prints as "null" instead of being dereferenced.
std::string confText(const Conference* conference) {
  return conference ? conference->toString() : std::string("null");
}

// Tells which window engine a request came from. It is nullopt when the conference carries no
// engine information or formJson yields nothing from it, and callers then treat the request as
// this window's own.
std::optional<ConfFrontEngineType> askingEngine(const Conference& conference) {
  if (!conference.engineJsonInfo) return std::nullopt;
  auto info = ConfEngineInfo::formJson(*conference.engineJsonInfo);
  if (!info) return std::nullopt;
  return info->_engineType;
}

// The sync object that answers for a window engine: prepare or incoming call.
ConfEngineWindowSync* answeringWindow(const Conference& conference) {
  // The pointer is borrowed from the state util and must not be deleted or kept. It can be null in
  // two ways: the engine is neither of the two types (nullopt equals neither), or the type matches
  // but its sync object is not set. Callers cannot tell these apart.
  auto& util = ConfEngineStateUtil::instance();
  const auto type = askingEngine(conference);
  if (type == ConfFrontEngineType::enterPrepare) return util.enterPrepare.get();
  if (type == ConfFrontEngineType::calledWindow) return util.calledWindow.get();
  return nullptr;
}

std::shared_ptr<ZelkBookMeetingService> booking() {
  return ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>();
}

// Returns a reference, so the fallback has to be a static string; a temporary would dangle.
// Otherwise the reference points into the conference and is good only while that record lives and
// its invitationId is not replaced.
const std::string& invitationId(const Conference& conference) {
  static const std::string none;
  return conference.bookingInfo.invitationId ? *conference.bookingInfo.invitationId : none;
}

}  // namespace

// Builds a fresh record from a command's JSON. Parts that are missing or of the wrong type are
// skipped, so params that are no object still give a usable, nearly empty conference and never a
// null pointer.
std::shared_ptr<Conference> ConfWindowStateChangeNotifier::_conference(const Json& params) {
  auto conference = std::make_shared<Conference>();
  conference->updateCurrentMember();
  // The members first: the information finds its inviter and sharer among them.
  if (params.is_object()) {
    if (auto members = params.find("members"); members != params.end() && members->is_array())
      conference->updatePrepareMembersInfo(&*members);
    if (auto info = params.find("conf_info"); info != params.end() && info->is_object())
      conference->updateWithInfo(*info);
  }
  // Only when the JSON has left the record without a current member is one looked up again, and
  // that member starts with microphone and camera closed. A current member found earlier keeps its
  // device states.
  if (!conference->currentMember()) {
    conference->updateCurrentMember();
    if (const MemberPtr& self = conference->currentMember()) {
      self->micState = DeviceState::closeBySelf;
      self->camState = DeviceState::closeBySelf;
    }
  }
  return conference;
}

// Joins without asking anything. An invitation id takes precedence over the cid: with one set, the
// booking service is the only route, and if that service is absent nothing is joined, even with a
// valid cid. Without one, cid 42 goes to the conference service, while cid 0 is only logged.
QCoro::Task<void> ConfWindowStateChangeNotifier::joinGiven(std::shared_ptr<Conference> conference) {
  if (!invitationId(*conference).empty()) {
    if (auto b = booking()) {
      auto join = b->joinMeeting(conference, true);
      co_await std::move(join);
    }
    co_return;
  }
  if (conference->cid < 1) {
    warn(MeetingContext::join,
         "join book meeting invitationId is empty: " + conference->toString());
    co_return;
  }
  if (auto* s = service()) {
    auto join = s->joinConference(conference, true, true);
    co_await std::move(join);
  }
}

QCoro::Task<void> ConfWindowStateChangeNotifier::endLocal() {
  if (auto* s = service()) {
    auto end = s->endLocalConference("");
    co_await std::move(end);
  }
}

QCoro::Task<void> ConfWindowStateChangeNotifier::hangupForSwitch(std::function<void()> action) {
  // Holds this object until the coroutine ends, because pendingSwitch_ is read again after the
  // await and the last outside owner may let go meanwhile.
  auto keep = shared_from_this();
  // Armed before the hang-up starts, so that an end arriving while hangupAction is still awaited
  // finds the action in place. A second switch replaces an action still waiting.
  pendingSwitch_ = std::move(action);
  auto bar = toolBar();
  bool endedSomething = false;
  if (bar) {
    // As the hang-up button: the window stays open for the next conference,
    // so the question about closing it is not asked.
    auto hangup = bar->hangupAction(false);
    endedSomething = co_await std::move(hangup);
  }
  // A host who dismisses the end question keeps the meeting: the switch
  // must not start when that meeting ends some time later.
  if (!endedSomething && pendingSwitch_) {
    // Also reached without a tool bar, since endedSomething then stays false: no hang-up was
    // tried, so the action is dropped. When something did end, the action is left alone here,
    // because it belongs to the end of the old conference.
    warn(MeetingContext::join, "switch dropped: the hang-up ended nothing");
    pendingSwitch_ = nullptr;
  }
}

// The confirmations receive a plain reference but act only after the user has answered, so they
// need an owning pointer that outlasts the caller's.
std::shared_ptr<Conference> ConfWindowStateChangeNotifier::heldConference(Conference& conference) {
  // The record itself, with its prepared members and the user's devices.
  if (auto held = conference.weak_from_this().lock()) return held;
  // This JSON has no "members" entry, so _conference adds no prepared members to the copy; if it
  // also ends up without a current member, the one it looks up gets closed devices.
  return _conference(
      Json{{"conf_info", conference.toJson()},
           {"engineJsonInfo", conference.engineJsonInfo ? *conference.engineJsonInfo : Json()}});
}

QCoro::Task<void> ConfWindowStateChangeNotifier::askSwitch(
    std::string text, std::optional<std::string> logName,
    std::function<QCoro::Task<void>()> onConfirm) {
  // The onConfirm callbacks capture a bare `this`. They are valid after the dialog only because
  // this reference lasts until the confirmed task has been awaited to its end.
  auto keep = shared_from_this();
  std::vector<std::string> buttons{S().common_cancel(), S().common_confirm()};
  auto dialog = DesktopDialogUtils::showButtonNaiveDialog(std::move(buttons), std::move(text));
  // The answer is the button's index in the list above, so the order of the labels matters: 0 is
  // Cancel, 1 is Confirm.
  const int64_t answer = co_await std::move(dialog);
  if (logName)
    log(MeetingContext::join, *logName + " showButtonNaiveDialog ret: " + std::to_string(answer));
  // No answer (−1) changes nothing.
  if (answer == 1) {
    // onConfirm is a parameter and so lives in this coroutine's frame. A callback that is itself a
    // coroutine, as in confirmCreateNewConference, reads its captures after suspending, so the
    // function object must stay alive until its task is done.
    auto confirmed = onConfirm();
    co_await std::move(confirmed);
  } else if (answer == 0) {
    co_await endLocal();
  }
}

void ConfWindowStateChangeNotifier::confirmHangUpRemoteAndJoin(Conference& conference,
                                                               const ServerConference& server) {
  log(MeetingContext::join, "confirmHangUpRemoteAndJoin 确认是否挂断并且本端发起新的通话 conf: " +
                                conference.toString() + ", serverConf:" + server.toString());
  // A request from the prepare or incoming-call window is passed on under another name, as
  // notifyAcceptWithConfirm, and no question is asked here. If that window's sync object is not
  // set, the code goes on to its own dialog.
  if (auto* window = answeringWindow(conference)) {
    window->notifyAcceptWithConfirm(conference, server);
    return;
  }
  auto target = heldConference(conference);
  spawn(askSwitch(S().warning_other_client_incall_join(), "confirmHangUpRemoteAndJoin",
                  [this, target] { return joinGiven(target); }));
}

void ConfWindowStateChangeNotifier::confirmSwitchRemoteConferenceToLocal(Conference& conference) {
  log(MeetingContext::join, "confirmSwitchRemoteConferenceToLocal 确认是否切到本端继续通话 conf: " +
                                conference.toString());
  // Same routing as in confirmHangUpRemoteAndJoin, but the window is called by the same name and
  // gets no server record.
  if (auto* window = answeringWindow(conference)) {
    window->confirmSwitchRemoteConferenceToLocal(conference);
    return;
  }
  auto target = heldConference(conference);
  spawn(askSwitch(S().warning_trans_current_client(), "confirmSwitchRemoteConferenceToLocal",
                  [this, target] { return joinGiven(target); }));
}

// Unlike the neighbouring confirmations, this one does not look at the asking engine, so the
// question is put in this window whatever engine information the conference carries.
void ConfWindowStateChangeNotifier::confirmCreateNewConference(Conference& conference) {
  log(MeetingContext::create,
      "confirmCreateNewConference 确认是否发起新通话 conf: " + conference.toString());
  auto target = heldConference(conference);
  spawn(askSwitch(S().warning_other_client_incall_create(), std::nullopt,
                  [this, target]() -> QCoro::Task<void> {
                    // The service is looked up after the answer, not before the dialog, so no
                    // pointer to it is held while the user decides.
                    if (auto* s = service()) {
                      auto create = s->createConferenceImplement(target);
                      co_await std::move(create);
                    }
                  }));
}

void ConfWindowStateChangeNotifier::confirmSwitchToConference(Conference& conference) {
  log(MeetingContext::create, "confirmSwitchToConference conf: " + conference.toString());
  if (const auto asking = askingEngine(conference)) {
    // Only the prepare window answers for itself; any other window's
    // request is answered by nothing.
    if (*asking == ConfFrontEngineType::enterPrepare) {
      if (auto& prepare = ConfEngineStateUtil::instance().enterPrepare)
        prepare->confirmSwitchToConference(conference);
    }
    return;
  }
  auto target = heldConference(conference);
  // Confirm does not start the conference directly: _switchToStartNewConference first hangs up the
  // present one, and the start waits for its end.
  spawn(askSwitch(S().warning_call_ongoing(), std::nullopt,
                  [this, target] { return _switchToStartNewConference(target); }));
}

void ConfWindowStateChangeNotifier::notifyAcceptWithConfirm(Conference& conference,
                                                            const ServerConference& server) {
  log(MeetingContext::join, "notifyAcceptWithConfirm 确认是否挂断旧通话接听新的通: currentConf=" +
                                conference.toString() + ", serverConf=" + server.toString());
  // Here a missing window ends the matter with a log line. There is no fallback dialog, so a
  // conference without engine information, or from an engine other than those two, gets no answer.
  auto* window = answeringWindow(conference);
  if (!window) {
    log(MeetingContext::join,
        "notifyAcceptWithConfirm非预期的加入会议请求: " + conference.toString());
    return;
  }
  log(MeetingContext::join, "notifyAcceptWithConfirm: " + conference.toString());
  window->notifyAcceptWithConfirm(conference, server);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_switchToStartNewConference(
    std::shared_ptr<Conference> conference) {
  log(MeetingContext::join, "_switchToStartNewConference 用户选择了\"确认\"，故直接发起新的会议: " +
                                conference->toString());
  // The action is stored in this object's own pendingSwitch_; a strong pointer in it would form a
  // cycle and keep the object alive for as long as the switch is pending.
  std::weak_ptr<ConfWindowStateChangeNotifier> weak = weak_from_this();
  auto hangup = hangupForSwitch([weak, conference] {
    auto self = weak.lock();
    if (!self) return;
    // The action is a plain void function and cannot await, so the start is detached. The captured
    // shared pointer keeps the target conference alive until then.
    if (auto* s = self->service()) engine::detach(s->startConference(conference));
  });
  co_await std::move(hangup);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_switchToJoinConference(
    std::shared_ptr<Conference> conference) {
  Conference* current = currentConf();
  log(MeetingContext::join, "_switchToJoinConference 用户选择了\"确认\"，故直接加入到当前会议: " +
                                conference->toString() + ", currentConf=" + confText(current));
  // A hang-up is needed only when a different, real conference is running. With current cid 5 and
  // target 7, the join waits for 5 to end; with target 5, or a current cid of 0, it starts at
  // once.
  if (current && current->cid > 0 && current->cid != conference->cid) {
    std::weak_ptr<ConfWindowStateChangeNotifier> weak = weak_from_this();
    auto hangup = hangupForSwitch([weak, conference] {
      if (auto self = weak.lock()) engine::detach(self->joinGiven(conference));
    });
    co_await std::move(hangup);
    co_return;
  }
  warn(MeetingContext::join, "join meeting for remote: " + conference->toString());
  auto join = joinGiven(conference);
  co_await std::move(join);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_switchRemoteToLocalConference(
    std::shared_ptr<Conference> conference) {
  log(MeetingContext::join,
      "_switchRemoteToLocalConference 用户选择了\"确认\"，故直接切换到当前会议 " +
          conference->toString());
  // Joins at once without a hang-up or a pending switch, whatever conference is current here.
  auto join = joinGiven(conference);
  co_await std::move(join);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_checkConflictBeforeJoin(
    std::shared_ptr<Conference> conference) {
  auto b = booking();
  // The order decides when several identifiers are set: an invitation id wins over a pin, and a
  // pin over the plain conference join. Both of the first two need the booking service; without it
  // even an invited conference goes to the conference service.
  if (b && !invitationId(*conference).empty()) {
    auto join = b->joinMeetingWithQueryUsrConf(conference);
    co_await std::move(join);
  } else if (b && conference->pin && !conference->pin->empty()) {
    auto join = b->joinMeetingByPin(conference);
    co_await std::move(join);
  } else if (auto* s = service()) {
    auto join = s->joinConferenceAndHandleConflict(conference);
    co_await std::move(join);
  }
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_syncRejoinConfEvent(Json params) {
  auto keep = shared_from_this();
  std::string action;
  if (params.is_object()) {
    if (auto it = params.find("action"); it != params.end() && it->is_string())
      action = it->get<std::string>();
  }
  std::shared_ptr<Conference> conference = _conference(params);
  log(MeetingContext::join,
      "rejoin conference params: action=" + action + ", conference=" + conference->toString());
  auto* s = service();
  if (action == "join") {
    // With a current conference whose cid is not 0, "join" goes straight to the conflict handling
    // and ignores invitation id and pin. Otherwise, or without a service, it takes the same route
    // as an unknown or missing action.
    auto join = s && s->currentConf && s->currentConf->cid != 0
                    ? s->joinConferenceAndHandleConflict(conference)
                    : _checkConflictBeforeJoin(conference);
    co_await std::move(join);
  } else if (action == "direct_join") {
    if (s) {
      auto join = s->joinConference(conference, true, true);
      co_await std::move(join);
    }
  } else if (action == "create") {
    // Without engine information askingEngine gives nullopt, so if this start leads to
    // confirmSwitchToConference, this window asks the question itself instead of handing it to the
    // prepare window or returning without one.
    conference->engineJsonInfo.reset();
    if (s) {
      auto start = s->startConference(conference);
      co_await std::move(start);
    }
  } else {
    auto join = _checkConflictBeforeJoin(conference);
    co_await std::move(join);
  }
  _broadCastConfRequestStatus(*conference, true);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_endCurrentCall(Json params) {
  auto keep = shared_from_this();
  // An owning copy, so the record outlives the awaits below even if the service replaces or clears
  // its current conference meanwhile.
  std::shared_ptr<Conference> current = service() ? service()->currentConf : nullptr;
  log(MeetingContext::end, "_endCurrentCall: uiCur=" + confText(displayed_.get()) +
                               ", modelCur=" + confText(current.get()));
  // Only a JSON true counts; 1 or "true" reads as false. The contains check must come first,
  // because operator[] on this non-const object would insert a missing key.
  const bool hangupSdk = params.is_object() && params.contains("hangup_sdk") &&
                         params["hangup_sdk"].is_boolean() && params["hangup_sdk"].get<bool>();
  // This comes in addition to the handling below, not in place of it: after the SDK hang-up the
  // code goes on to the client status, read only then, so a change made during the await is seen.
  if (hangupSdk && current) {
    const std::string context = ZelkConferenceService::msgContext(*current);
    log(MeetingContext::end, "_hangUpSDK: leave conference msgContext: " + context +
                                 " cid: " + std::to_string(current->cid));
    auto hangup = ZelkTeklSdkWrapper::instance().sdkHangupCall(current->cid, context);
    co_await std::move(hangup);
  }
  if (!current) co_return;
  // In the waiting room nothing is awaited: the service is told to quit it, then the window's own
  // status returns to normal and listeners are notified, even when there is no service.
  if (current->clientStatus() == ConfClientStatus::waitingMasterJoin) {
    if (auto* s = service()) s->processQuitWaitingRoom(current);
    waitingRoomStatus_ = ZelkMeetingWaitingRoomStatus::normal;
    notifyListeners();
    co_return;
  }
  // An ongoing conference is left through the tool bar; without one nothing further happens, and
  // the cancel or reject below is not tried.
  if (current->clientStatus() == ConfClientStatus::onGoing) {
    if (auto bar = toolBar()) {
      auto leave = bar->leaveConference();
      co_await std::move(leave);
    }
    co_return;
  }
  auto* s = service();
  if (!s) co_return;
  // Reached when the conference is neither in the waiting room nor ongoing. The caller or host
  // cancels it for good, while anyone else rejects it; being either one of the two is enough to
  // cancel.
  auto end = current->selfIsCaller() || current->selfIsHost() ? s->cancelConference(current)
                                                              : s->rejectConference(current);
  co_await std::move(end);
}
