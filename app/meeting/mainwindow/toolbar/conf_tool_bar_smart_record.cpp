// Smart recording as the tool bar follows it: the record button, the privacy
// notice, the host's answer dialogs and their queue, the captions bar, the
// join-mid-way summary, and the smaller events of chat, sharing and panels.
#include <utility>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// The same tag as in the notifier's other source file, so log lines from both can be filtered
// together.
constexpr const char* kTag = ConfToolBarStateChangeNotifier::kTag;
// 300 * 1000 ms is 300,000 ms, five minutes: the span of the timer started when the join-mid-way
// summary reports its finish.
constexpr int64_t kJoinMidWayGuideMs = 300 * 1000;

const char* boolText(bool value) { return value ? "true" : "false"; }

// Calling an empty std::function throws std::bad_function_call, and the installed minutes actions
// may be unset, so an empty one is skipped here.
void run(const std::function<void()>& action) {
  if (action) action();
}

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// The user's display name from the directory, which asks the host for a user
// it does not hold; empty for a user nobody knows.
QCoro::Task<std::string> userName(int64_t uid) {
  // Turns the directory's callback into something that can be awaited: the lambda completes its
  // copy of the completer, and the co_await below resumes with the users.
  engine::Completer<std::vector<User>> asked;
  MeetingUserDirectory::current().userWithUidList(
      {uid}, [asked](std::vector<User> users) { asked.complete(std::move(users)); });
  // The reply is matched by imid instead of taking its first entry. A matching user without a
  // display name gives an empty string, the same as no match.
  for (const User& user : co_await asked.future())
    if (user.imid == uid) co_return user.displayName.value_or("");
  co_return std::string();
}

// Uids 7 and 9 become "7,9", and an empty list gives an empty string. askHostAboutRecording passes
// the result to the refuse action.
std::string joinUids(const std::vector<int64_t>& uids) {
  std::string out;
  for (int64_t uid : uids) {
    if (!out.empty()) out += ",";
    out += std::to_string(uid);
  }
  return out;
}

// True only while the current user is the one sharing and the share is of the lumShare kind.
// shareMember may be null, so it is tested before its uid is read.
bool selfSharesKnowledge(const Conference& conference) {
  const auto& share = conference.shareData;
  return share.shareType == ZelkMeetingShareType::lumShare && share.shareMember &&
         share.shareMember->uid == selfUid();
}

// Makes a new object on each call. setRecordPrivacyState compares pointers, so a state built here
// counts as a change even when its content equals the one already set.
std::shared_ptr<const RecordPrivacyState> privacy(bool show, std::string tip) {
  return std::make_shared<RecordPrivacyState>(RecordPrivacyState{show, std::move(tip)});
}

// A missing key and a value that is not an array both count as 0, so callers need no check of
// their own.
size_t listSize(const Json& item, const char* key) {
  const auto it = item.find(key);
  return it != item.end() && it->is_array() ? it->size() : 0;
}

}  // namespace

// Hosts and cohosts both count as managers. Without a conference or a current member the answer is
// false, which hides the managers' choices.
bool ConfToolBarStateChangeNotifier::selfIsManager() const {
  auto conference = currentConference();
  const MemberPtr member = conference ? conference->currentMember() : nullptr;
  return member && (member->isHost || member->isCohost);
}

// Reads the conference's own flag. recordState() is the bar's copy, which the start and stop
// handlers below update, so the two can differ while a status change is being handled.
bool ConfToolBarStateChangeNotifier::recording() const {
  auto conference = currentConference();
  return conference && conference->smartRecord.isRecording;
}

void ConfToolBarStateChangeNotifier::onSmartRecordStatusChanged(
    std::optional<int64_t> operatorUid) {
  auto conference = currentConference();
  const bool running = recording();
  // A status change ends the wait for the host's answer, so a later request may open a dialog
  // again.
  smartRecordDialogShowing_ = false;
  const auto& actions = ConfToolBarMinutesActions::installed();
  // Only the client whose user operated the recording switches AI minutes along with it; the
  // others just update their bar. A change without an operator matches nobody and leaves AI
  // minutes alone.
  if (operatorUid && *operatorUid == selfUid()) {
    MeetingLog::info(kTag, MeetingContext::aigc, "onSmartRecordStatusChanged 联动开启AIGC");
    // A recording the meeting started by itself leaves AI minutes alone.
    if (!(conference && conference->smartRecord.autoStarted)) {
      if (running) {
        run(actions.startAigc);
        _clearAigcRequest();
      } else {
        run(actions.stopAigc);
      }
    }
  }
  if (running) {
    _onSmartRecordStatusForStart();
  } else {
    _onSmartRecordStatusForStop(operatorUid);
  }
  // Runs after the start or stop handler, so that the bar's record state is already the new one
  // when the two states are synchronised.
  if (conference) _syncRecordAndAigcState(*conference);
}

void ConfToolBarStateChangeNotifier::_onSmartRecordStatusForStart() {
  MeetingLog::info(kTag, MeetingContext::aigc,
                   std::string("_onSmartRecordStatusForStart 收到开智能记录通知 recordState = ") +
                       boolText(recordState()));
  auto conference = currentConference();
  if (!conference) return;
  const auto& record = conference->smartRecord;
  // The operator comes from the conference, not from the caller, so smartRecord must hold the new
  // operator before this runs.
  const bool bySelf = record.recordOperatorUid == selfUid();
  const bool automatic = record.autoAIRecord != MultimediaAutoAIRecord::unknown;
  // recordState() still holds the value from before this notice, which is why it is read ahead of
  // setRecordState(true): a repeated start does not pass this test again. A recording the user
  // started by hand needs no notice to that user, while an automatic one does.
  if (!recordState() && (!bySelf || automatic)) {
    setRecordPrivacyState(privacy(true, automatic ? S().smart_device_privacy_protocol_auto()
                                                  : S().smart_device_privacy_protocol_admin()));
  }
  setRecordState(true);
  if (bySelf) {
    updateShowCaptionsForUI();
    setRecordEnable(true);
    setRecordTitle(S().smart_record_stop());
    ZelkMeetingToastManager::show(S().conf_smart_record_start_record_aigc());
  } else {
    // Where the interview space can be shown, neither the captions nor the notice is touched here.
    // Elsewhere captions are switched off only if the record bar is not already showing.
    if (!conference->canShowInterviewSpace()) {
      if (!window_->showRecordBar()) {
        if (auto& captions = ConfToolBarMinutesActions::installed().updateASRCaptionsStatus)
          captions(false);
      }
      setRecordPrivacyState(privacy(true, S().smart_device_privacy_protocol_admin()));
    }
    const bool manager = selfIsManager();
    // A manager can stop someone else's recording, so the button stays enabled with the stop
    // title. For other members it becomes a disabled label saying that recording is on.
    setRecordEnable(manager);
    setRecordTitle(manager ? S().smart_record_stop() : S().smart_record_recording());
  }
  if (selfSharesKnowledge(*conference)) window_->startLumShareStream();
}

void ConfToolBarStateChangeNotifier::_onSmartRecordStatusForStop(
    std::optional<int64_t> operatorUid) {
  setRecordState(false);
  auto conference = currentConference();
  // Decided by the conference's recordOperatorUid; the operatorUid argument serves only for the
  // toast in the other branch.
  const bool bySelf = conference && conference->smartRecord.recordOperatorUid == selfUid();
  updateShowCaptionsForUI();
  if (bySelf) {
    setRecordEnable(true);
    setRecordTitle(S().conf_toolbar_record());
    ZelkMeetingToastManager::show(S().conf_smart_record_stop_record_aigc());
  } else {
    setRecordPrivacyState(privacy(false, ""));
    setRecordEnable(true);
    setRecordTitle(S().conf_toolbar_record());
    // Without an operator the recording's end is shown by the button alone, with no toast naming
    // an admin's action.
    if (operatorUid) ZelkMeetingToastManager::show(S().conf_smart_record_admin_stop_record());
  }
  // A room TV of another vendor keeps the knowledge share's stream.
  if (conference && !conference->containCiscoOriTV() && selfSharesKnowledge(*conference))
    window_->stopLumShareStream();
}

void ConfToolBarStateChangeNotifier::onSmartRecordApplyRecordingFromMyself() {
  engine::detach(askRecordingFromMyself());
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::askRecordingFromMyself() {
  // Keeps the bar alive while the dialog is open. The task is detached, so otherwise the last
  // owner could release the bar and `this` would dangle after the await.
  const auto keep = shared_from_this();
  std::vector<std::string> buttons{S().common_cancel(), S().common_confirm()};
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons), S().conf_smart_record_request_open(), S().setting_remind(), std::nullopt,
      true);
  // Only 1, the confirm button, goes on. The bar may have been disposed while the dialog was open,
  // so that is checked after the await, not before it.
  if (answer != 1 || isDisposed()) co_return;
  if (auto conference = currentConference()) conference->smartRecord.isRequesting = true;
  // Blocks a second request while this one is open. onSmartRecordRefusedRecord enables the button
  // again, and a change of the recording's status sets it anew.
  setRecordEnable(false);
  run(ConfToolBarMinutesActions::installed().applySmartRecord);
}

void ConfToolBarStateChangeNotifier::onSmartRecordApplyRecordingFromOthers(int64_t uid,
                                                                           bool /*fromQueue*/) {
  // A request that arrives while recording already runs has nothing left to ask, so it is dropped,
  // not queued.
  if (recording()) return;
  // One dialog at a time: while the AI-minutes question is open the request waits in
  // pendingRequests_, from where _checkSmartRecordRequest replays it.
  if (!aigcAskDialogIdle_) {
    pendingRequests_.push_back({uid, RequestType::smartRecord, ""});
    return;
  }
  auto conference = currentConference();
  if (!conference) return;
  // Added before the dialog check, so a later applicant joins the open question. If 7 asks and
  // then 9 while the dialog is up, the list is 7, 9 and a refusal goes out for "7,9".
  conference->smartRecord.applicantUids.push_back(uid);
  // The open dialog answers for every applicant in the list.
  if (smartRecordDialogShowing_) return;
  smartRecordDialogShowing_ = true;
  engine::detach(askHostAboutRecording(uid));
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::askHostAboutRecording(int64_t uid) {
  const auto keep = shared_from_this();
  // The applicants belong to the conference that was asked about.
  const auto conference = currentConference();
  const std::string asker = co_await userName(uid);
  std::vector<std::string> buttons{S().common_reject(), S().common_agree()};
  // The text names just the first applicant, but the answer is applied to the whole list as it
  // stands when the dialog closes.
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons), S().xxx_conf_smart_record_is_agree_open(asker), S().setting_remind(),
      std::nullopt, true);
  const auto& actions = ConfToolBarMinutesActions::installed();
  // Any answer other than 1 counts as a refusal, and the uids are joined before the list is
  // cleared below.
  if (answer == 1) {
    run(actions.acceptSmartRecordApply);
  } else if (actions.refuseSmartRecordApply) {
    actions.refuseSmartRecordApply(joinUids(conference->smartRecord.applicantUids));
  }
  conference->smartRecord.applicantUids.clear();
  // The list and the flag are reset even if the bar was disposed meanwhile; the early return after
  // this skips only the queued AI-minutes requests.
  smartRecordDialogShowing_ = false;
  if (isDisposed()) co_return;
  // After a "No" the AI-minutes requests that waited get their dialog; a
  // "Yes" starts the host's recording, which starts AI minutes and drops them.
  if (answer == 0) _checkAigcRequest();
}

// Replays the recording requests that waited behind the AI-minutes dialog. AI-minutes requests
// stay in the queue, and while recording runs the queue is left as it is.
void ConfToolBarStateChangeNotifier::_checkSmartRecordRequest() {
  if (recording()) return;
  std::vector<int64_t> uids;
  // The uids are moved out first and replayed afterwards, because the replay may push to
  // pendingRequests_ again, which must not happen while erase_if walks it.
  std::erase_if(pendingRequests_, [&](const RequestBody& request) {
    if (request.type != RequestType::smartRecord) return false;
    uids.push_back(request.uid);
    return true;
  });
  // With three waiting uids and no dialog open, the first opens the dialog and the other two only
  // join its applicant list.
  for (int64_t uid : uids) onSmartRecordApplyRecordingFromOthers(uid, true);
}

void ConfToolBarStateChangeNotifier::onSmartRecordApplyStopRecording() {
  if (selfIsManager()) engine::detach(confirmStopRecording());
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::confirmStopRecording() {
  const auto keep = shared_from_this();
  std::vector<std::string> buttons{S().common_cancel(), S().common_confirm()};
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons), S().conf_smart_record_confirm_stop_record(), S().setting_remind(),
      std::nullopt, true);
  if (answer != 1 || isDisposed()) co_return;
  run(ConfToolBarMinutesActions::installed().stopSmartRecordRecoring);
  // 2 reports a stop, as in _recordClickFromEngine; a start is reported as 1. A cancelled dialog
  // reports nothing.
  SmartRecordReport::smartRecordClickDesktopReport(2);
}

void ConfToolBarStateChangeNotifier::onSmartRecordRefusedRecord(bool /*flag*/, int64_t uid) {
  // A refusal that arrives after recording has begun is out of date and must not change the
  // button.
  if (recording()) return;
  auto conference = currentConference();
  if (conference) conference->smartRecord.isRequesting = false;
  // The button is released before the reply type is looked at, so the requester can ask again even
  // when the reply leads to no toast.
  setRecordEnable(true);
  if (!conference ||
      conference->smartRecord.replyRecordingType != ZelkSmartRecord::ReplyRecordingType::refuse)
    return;
  if (!selfIsManager()) {
    ZelkMeetingToastManager::show(S().conf_record_host_reject());
    return;
  }
  // The uid is a parameter, not a capture: a coroutine copies its parameters into its frame, while
  // captures live in the lambda object, which is gone once this statement ends and the await is
  // still pending.
  engine::detach([](int64_t uid) -> QCoro::Task<void> {
    const std::string refuser = co_await userName(uid);
    ZelkMeetingToastManager::show(S().xxx_has_rejected_record_request(refuser));
  }(uid));
}

// Lets the record bar follow the conference's showCaptions flag. With captions off, the subtitle
// float widget is also told to stop taking hits, and in screen-share style the desktop bar's
// engine gets the conference info again.
void ConfToolBarStateChangeNotifier::updateShowCaptionsForUI() {
  auto conference = currentConference();
  const bool captions = conference && conference->smartRecord.showCaptions;
  window_->setShowRecordBar(captions);
  if (!captions)
    DesktopChannelManager::instance().floatWidgetHitTest("subtitle", false, Json::object());
  if (inScreenShareStyle()) {
    ConfEngineStateUtil::instance().voipMain->syncConfToSubEngine(
        {ConfFrontStateType::confInfo}, {ConfFrontEngineType::deskTopBar});
  }
}

void ConfToolBarStateChangeNotifier::onJoinMidWayStatusChanged(const Json& status,
                                                               bool finishNotify) {
  if (finishNotify) _startJoinMidWayTimer();
  // value() throws on JSON that is not an object, hence the test. A missing status becomes null,
  // which is unequal to 1 and shows no guide.
  const auto code = status.is_object() ? status.value("status", Json()) : Json();
  MeetingLog::info(kTag, MeetingContext::normal,
                   "中途入会生成前文内容状态变化status= " + bounded_json::dump(code));
  if (code == 1) _showConfJoinMiadWayGuide();
  // Holds the latest status until the next one replaces it or dispose() resets it to an empty
  // object.
  joinMidWayNoteParams_ = status;
  engine::detach(notifyNoteJoinMidWayStatusChange(status));
  run(ConfToolBarMinutesActions::installed().syncDataToAIGCWindow);
}

void ConfToolBarStateChangeNotifier::_startJoinMidWayTimer() {
  // A running timer is cancelled first, so the span restarts: finishes at 0 s and 60 s give one
  // expiry at 360 s.
  _stopJoinMidWayTimer();
  // The timer holds only a weak pointer, so a pending one does not keep a released bar alive for
  // minutes.
  std::weak_ptr<ConfToolBarStateChangeNotifier> weak = weak_from_this();
  joinMidWayTimer_ = engine::Scheduler::current().singleShot(kJoinMidWayGuideMs, [weak] {
    auto bar = weak.lock();
    if (!bar) return;
    bar->joinMidWayTimer_ = 0;  // fired: nothing left to cancel
    bar->_stopJoinMidWayTimer();
  });
}

void ConfToolBarStateChangeNotifier::_stopJoinMidWayTimer() {
  // 0 means that no timer is pending, so stopping twice does nothing.
  if (!joinMidWayTimer_) return;
  engine::Scheduler::current().cancel(joinMidWayTimer_);
  joinMidWayTimer_ = 0;
}

// Builds the guide from the minutes service's content list, not from the status message that
// triggered it, so the list must already hold the summary.
void ConfToolBarStateChangeNotifier::_showConfJoinMiadWayGuide() {
  auto minutes = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  if (!minutes) return;
  for (const auto& content : minutes->aigcContentList) {
    const Json item = content->toJson();
    if (!item.is_object() || item.value("type", Json()) != "midwaySummary") continue;
    // A summary whose status is not 1, or which is marked as not the latest, ends the search. A
    // missing isLatest is null, which is not equal to false, so it passes.
    if (item.value("status", Json()) != 1 || item.value("isLatest", Json()) == false) break;
    ConfJoinMidWayGuide guide;
    // A topic entry is a map whose topic is a text or none, a related user a
    // map with a text name; anything else fails the guide.
    const auto current = item.find("currentTopics");
    if (current != item.end() && current->is_array() && !current->empty())
      guide.topic =
          model_json::optString(model_json::asMap(current->back(), "currentTopics"), "topic");
    // Exactly one recent topic has its own wording. Three give the text with the count 3, and a
    // missing list uses that text too, with 0.
    const size_t recent = listSize(item, "recentTopics");
    guide.recentText = recent == 1
                          ? S().conf_aigc_join_mid_guide_one_recent()
                          : S().conf_aigc_join_mid_guide_recent_count(static_cast<int64_t>(recent));
    // The same list item keeps its guide's identity.
    guide.item =
        confJoinMidWayGuide_ && confJoinMidWayGuide_->item && *confJoinMidWayGuide_->item == item
            ? confJoinMidWayGuide_->item
            : std::make_shared<const Json>(item);
    const auto related = item.find("relatedUserList");
    if (related == item.end() || !related->is_array() || related->empty()) {
      // Pending before the bar hears of it, so open notes keep the new guide.
      noteGuidePending_ = true;
      setConfJoinMidWayGuide(std::move(guide));
      return;
    }
    std::string names;
    for (const auto& user : *related)
      names += model_json::asString(
                   model_json::asMap(user, "relatedUserList").value("name", Json()), "name") +
               "、";
    // Each name was added with a separator behind it, so "A、B、" loses its last one and becomes
    // "A、B". The list is not empty here, so there is a separator to cut.
    names.erase(names.size() - std::string("、").size());
    guide.userNames = std::move(names);
    noteGuidePending_ = true;
    setConfJoinMidWayGuide(std::move(guide));
  }
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::notifyNoteJoinMidWayStatusChange(Json status) {
  // Built outside the await: GCC 12 cannot keep such temporaries across it.
  std::string name = "notifyNoteJoinMidWayStatusChange";
  std::string event = "conf_notify_note_joinmidway_change";
  co_await notifyNoteWhenDocumentReady(std::move(name), std::move(event), std::move(status));
}

void ConfToolBarStateChangeNotifier::onUnreadMsgCountChanged(int64_t count) {
  // While the chat window is open the count is ignored. Otherwise 0 clears the dot and a positive
  // count sets it.
  if (window_->chatWindowShown()) return;
  MeetingLog::info(kTag, MeetingContext::confIM, "onUnreadMsgCountChanged");
  setShowChatRedDot(count > 0);
}

void ConfToolBarStateChangeNotifier::contentScreenShareStateChanged(MultimediaStatusSelfAction,
                                                                    std::optional<int64_t>) {
  auto conference = currentConference();
  // The member comes from the conference's share data, not from the event's arguments, so that
  // data must be updated before the event is sent.
  setShareMember(conference ? conference->shareData.shareMember : nullptr);
}

void ConfToolBarStateChangeNotifier::contentLumShareStateChanged(MultimediaStatusSelfAction,
                                                                 std::optional<int64_t>) {
  auto conference = currentConference();
  setShareMember(conference ? conference->shareData.shareMember : nullptr);
}

void ConfToolBarStateChangeNotifier::changeRightPanelSeletedIndex() {
  // Directly: the small window's content redraws by itself.
  selectSummary_ = false;
  selectNote_ = false;
  selectMember_ = true;
  MeetingLog::info(kTag, MeetingContext::ui,
                   "[MEETING_SUMMARY] changeRightPanelSeletedIndex, _selectMember: true, "
                   "_selectNote: false, _selectSummary: false");
  // Sent after all three flags are set, because the message is worked out from them.
  syncRightPanelStateToNative();
}

QCoro::Task<bool> ConfToolBarStateChangeNotifier::getCodeReviewGuideNeedShow() {
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  // A flag that was never stored reads as true, so the guide is offered until
  // updateCodeReviewGuideNeedShow stores false.
  co_return (co_await store->getBool(kCodeReviewGuideNeedShow)).value_or(true);
}

void ConfToolBarStateChangeNotifier::setRecordPrivacyState(
    std::shared_ptr<const RecordPrivacyState> state) {
  // Null is replaced by a hidden notice, so readers of recordPrivacyState_ never get a null from
  // this setter.
  if (!state) state = privacy(false, "");
  MeetingLog::info(kTag, MeetingContext::smartRecord,
                   std::string("recordPrivacyState1 : ") + boolText(state->show));
  if (state == recordPrivacyState_) return;
  MeetingLog::info(kTag, MeetingContext::smartRecord,
                   std::string("recordPrivacyState2 : ") + boolText(state->show));
  recordPrivacyState_ = std::move(state);
  notifyListeners();
}

void ConfToolBarStateChangeNotifier::setShowedHrSpacePrivacy(bool /*value*/) {
  // Works one way: the first call sets the flag and notifies, and later calls change nothing,
  // whatever value they pass.
  if (showedHrSpacePrivacy_) return;
  showedHrSpacePrivacy_ = true;
  notifyListeners();
}

// Has no check for an unchanged value, so listeners are notified on every share event, also when
// the member is the same.
void ConfToolBarStateChangeNotifier::setShareMember(MemberPtr member) {
  shareMember_ = std::move(member);
  notifyListeners();
}

void ConfToolBarStateChangeNotifier::setShowHowlingToast(bool value) {
  if (showHowlingToast_ == value) return;
  showHowlingToast_ = value;
  notifyListeners();
}
