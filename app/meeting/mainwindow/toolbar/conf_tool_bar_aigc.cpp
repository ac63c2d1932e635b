// AI minutes as the tool bar drives them: the entry, the start, stop and
// request dialogs, the host's answer dialog and its queue, the status the
// service reports, and the AI insight over the AI-notes button.
#include <utility>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ConfToolBarStateChangeNotifier::kTag;
// Full-width colon between a guide's label and its text.
constexpr char kColon[] = "\xEF\xBC\x9A";

// Calling an empty std::function throws, so an action that was not installed is skipped here.
void run(const std::function<void()>& action) {
  if (action) action();
}

std::string memberName(const MemberPtr& member) { return member ? member->displayName : ""; }

// A missing key and a value that is not a string both read as empty text, so callers need no type
// check of their own.
std::string textOf(const Json& item, const char* key) {
  const auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON `true` counts; a number 1 or the text "true" reads as false.
bool flagOf(const Json& item, const char* key) {
  const auto it = item.find(key);
  return it != item.end() && it->is_boolean() && it->get<bool>();
}

std::shared_ptr<ZelkMeetingAigcService> minutesService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
}

}  // namespace

// The checks run in order of precedence: encryption blocks everything, running minutes only toggle
// the panel, and otherwise the user's role decides between starting the minutes and asking for
// them.
QCoro::Task<void> ConfToolBarStateChangeNotifier::processAIGCEntryClick() {
  // Keeps the bar alive until the coroutine ends, because the dialogs awaited further down can
  // stay open after other owners have let go.
  const auto keep = shared_from_this();
  ZelkAIGCReport::aigcEntryClickReport("1");
  auto conference = currentConference();
  if (conference && conference->encrypt) {
    ZelkMeetingToastManager::show(S().conf_aigc_encrypt());
    co_return;
  }
  if (aigcState() == AIGCButtonState::on) {
    setShowAigcBar(!showAigcBar());
    co_return;
  }
  if (!conference || !conference->currentMember()) co_return;
  if (selfIsManager()) {
    co_await startAigcSilently(false);
  } else {
    co_await askAigcSilently();
  }
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::askAigcSilently() {
  const auto keep = shared_from_this();
  std::vector<std::string> buttons{S().common_cancel(), S().conf_aigc_confirm()};
  // The answer is compared with the button's position in the list: 0 is cancel, 1 is confirm.
  // Reordering the buttons would swap their meaning.
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons), S().conf_aigc_ask_host_to_start_aigc(), S().conf_aigc_prompt());
  // `keep` stops the bar from being freed but not from being disposed during the wait, so that is
  // checked separately.
  if (answer != 1 || isDisposed()) co_return;
  run(ConfToolBarMinutesActions::installed().askAigc);
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::stopAigcSilently() {
  const auto keep = shared_from_this();
  std::vector<std::string> buttons{S().common_cancel(), S().common_close()};
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons), S().conf_aigc_close_tip(), S().conf_aigc_enable_close());
  if (answer != 1 || isDisposed()) co_return;
  // The bar switches to off at once and does not wait for the service to report the new status. If
  // onAigcStatusChanged later brings the same values, these setters stay silent.
  setAigcState(AIGCButtonState::off);
  setShowAigcBar(false);
  run(ConfToolBarMinutesActions::installed().stopAigc);
  ZelkAIGCReport::aigcEntryClickReport("2");
}

// Outside screen sharing the panel is a field of the bar. During sharing it is a separate window,
// opened and closed through the installed actions, and the desktop bar's engine is told its state
// by message.
void ConfToolBarStateChangeNotifier::switchAigc(bool show) {
  if (!inScreenShareStyle()) {
    setShowAigcBar(show);
    return;
  }
  const auto& actions = ConfToolBarMinutesActions::installed();
  if (show) {
    run(actions.showAigcWindow);
    // This path goes around setShowAigcBar, which would otherwise send the panel report, so it is
    // sent here.
    ZelkAIGCReport::aigcPannelShowReport();
  } else {
    run(actions.closeAigcWindow);
  }
  aigcWindowShown_ = show;
  ConfEngineStateUtil::callMeetingMethod(Json{{"show", show}}, {ConfFrontEngineType::deskTopBar},
                                         "aigc_bar_state_sync");
}

void ConfToolBarStateChangeNotifier::replyAigc(bool agree) {
  if (auto& reply = ConfToolBarMinutesActions::installed().replyAigc) reply(agree);
}

// A request that arrives while the smart-record dialog is showing waits in the queue.
// _checkAigcRequest later takes it out and passes it through this method again.
void ConfToolBarStateChangeNotifier::onShowAskAigcDialog(const std::string& askerName) {
  if (smartRecordDialogShowing_) {
    pendingRequests_.push_back({0, RequestType::aigc, askerName});
    return;
  }
  if (selfIsManager() && aigcAskDialogIdle_) {
    // Cleared before the coroutine starts, so a second request arriving while the dialog is open
    // does not open another one.
    aigcAskDialogIdle_ = false;
    engine::detach(showAskAigcDialog(askerName));
    return;
  }
  // Another asker's dialog is open: its answer serves this request too.
  _checkSmartRecordRequest();
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::showAskAigcDialog(std::string askerName) {
  const auto keep = shared_from_this();
  std::vector<std::string> buttons{S().common_reject(), S().common_agree()};
  const int64_t answer = co_await DesktopDialogUtils::showButtonNaiveDialog(
      std::move(buttons),
      S().conf_aigc_xxx_ask_start_aigc(askerName) + "\n" + S().conf_aigc_ask_agree(),
      S().setting_remind(), std::nullopt, true);
  // Closing the dialog answers no.
  replyAigc(answer == 1);
  // Set back before the queue is checked, because onShowAskAigcDialog opens nothing while this is
  // false. It also comes before the disposal check, so the mark is restored on both paths.
  aigcAskDialogIdle_ = true;
  if (isDisposed()) co_return;
  _checkSmartRecordRequest();
}

// Replays the queued minutes requests. While minutes are on it returns before touching the queue,
// so the requests stay there.
void ConfToolBarStateChangeNotifier::_checkAigcRequest() {
  if (aigcState() == AIGCButtonState::on) return;
  // The names are collected first and replayed after the erase, because onShowAskAigcDialog may
  // push a request back into the same vector, which must not happen while erase_if walks it.
  std::vector<std::string> askers;
  std::erase_if(pendingRequests_, [&](const RequestBody& request) {
    if (request.type != RequestType::aigc) return false;
    askers.push_back(request.askerName);
    return true;
  });
  // The first opens the dialog; the others find it open and its answer serves them.
  for (const auto& asker : askers) onShowAskAigcDialog(asker);
}

void ConfToolBarStateChangeNotifier::_clearAigcRequest() {
  std::erase_if(pendingRequests_,
                [](const RequestBody& request) { return request.type == RequestType::aigc; });
}

void ConfToolBarStateChangeNotifier::onAdminAgreeAigc(const MemberPtr& operatorMember) {
  setAigcState(AIGCButtonState::on);
  setShowAigcBar(true);
  if (currentConference())
    ZelkMeetingToastManager::show(
        S().conf_aigc_host_xxx_agree_your_apply(memberName(operatorMember)));
}

// Only the user whose request is pending sees the refusal; for everyone else the stored uid is
// empty or differs from their own.
void ConfToolBarStateChangeNotifier::onAdminRefuseAigc(const MemberPtr& member) {
  auto conference = currentConference();
  if (!conference || !conference->aigcAskUid ||
      *conference->aigcAskUid != MeetingUserDirectory::current().currentUid())
    return;
  // Clearing the uid ends the request, so a repeated refusal shows no second toast unless the uid
  // has been set again.
  conference->aigcAskUid.reset();
  ZelkMeetingToastManager::show(S().conf_aigc_host_xxx_reject_your_apply(memberName(member)));
}

// Brings the bar in line with the conference's minutes status. The host and, during sharing, the
// desktop bar get the new conference data first; then the bar's own fields change, and the toast
// comes last. Without a connected or ongoing conference nothing happens beyond a log line.
void ConfToolBarStateChangeNotifier::onAigcStatusChanged(bool bySelf, int64_t uid) {
  auto conference = currentConference();
  const auto status = conference ? conference->clientStatus() : std::nullopt;
  if (!conference ||
      (status != ConfClientStatus::onGoing && status != ConfClientStatus::connected)) {
    MeetingLog::waring(kTag, MeetingContext::aigc, "onAigcStatusChanged currentConf is null");
    return;
  }
  MeetingLog::info(
      kTag, MeetingContext::normal,
      "aigc_status_changed: " + std::to_string(static_cast<int>(conference->aigcStatus)));
  _syncRecordAndAigcState(*conference);
  const bool screenShare = inScreenShareStyle();
  if (screenShare) {
    ConfEngineStateUtil::instance().voipMain->syncConfToSubEngine(
        {ConfFrontStateType::confInfo}, {ConfFrontEngineType::deskTopBar});
  }
  const bool opened = conference->aigcStatus == ConferenceAigcStatus::opened;
  setShowAigcBar(opened);
  if (opened) {
    // The setter ignores an equal value, so the animation can only be announced again after
    // clearAIGCAnimation or a stop has changed the field in between.
    setAigcAnimation(AIGCAnimation::start);
    setAigcState(AIGCButtonState::on);
    setShowAigcGuide(false);
  } else {
    setAigcAnimation(screenShare ? AIGCAnimation::none : AIGCAnimation::stop);
    setAigcState(AIGCButtonState::off);
    // Outside screen sharing this repeats the setShowAigcBar(false) above and changes nothing.
    // During sharing it is the call that closes the separate window.
    switchAigc(false);
  }
  if (bySelf) {
    ZelkMeetingToastManager::show(opened ? S().conf_aigc_enabled() : S().conf_aigc_exited());
    return;
  }
  const MemberPtr operatorMember = conference->getMemberById(uid);
  // An operator who is not found among the members costs only the toast; the state has already
  // been updated.
  if (!operatorMember) return;
  ZelkMeetingToastManager::show(opened ? S().conf_aigc_start_toast(operatorMember->displayName)
                                       : S().conf_aigc_stop_toast(operatorMember->displayName));
}

void ConfToolBarStateChangeNotifier::_syncRecordAndAigcState(const Conference& conference) {
  ZelkMeetingBaseService::sendMessageToHost("aigc_status_changed",
                                            Json{{"conf_info", conference.toJson()}});
}

// An empty list touches neither the guide nor the notes, but the minutes window is still synced so
// that it can follow the list down to nothing.
void ConfToolBarStateChangeNotifier::onAigcListChanged(const std::vector<Json>& list,
                                                       bool joinAction, bool notifyNoteAigcAdd) {
  if (joinAction && !list.empty()) updateInsightGuideWithItemList(notifyNoteAigcAdd, joinAction);
  if (notifyNoteAigcAdd && !list.empty()) {
    engine::detach(_notifyNoteAigcAdd(std::nullopt));
    updateInsightGuideWithItemList(notifyNoteAigcAdd, joinAction);
  }
  run(ConfToolBarMinutesActions::installed().syncDataToAIGCWindow);
  if (!list.empty() && !aigcContentReported_) {
    // Set with the first list that has content, so later lists do not send the report again.
    aigcContentReported_ = true;
    ZelkAIGCReport::aigcExistContentReport();
  }
}

void ConfToolBarStateChangeNotifier::updateInsightGuideWithItemList(bool notifyNoteAigcAdd,
                                                                    bool joinAction) {
  if ((!notifyNoteAigcAdd && !joinAction) || inScreenShareStyle()) return;
  ConfAIInsightGuide guide;
  // Once the user has closed the guide, only the mini form is set, without text or item, and the
  // content is not searched.
  if (insightGuideClosed_) {
    guide.type = ConfSubtitleType::confAIGCInsightMini;
  } else {
    auto minutes = minutesService();
    if (!minutes) return;
    auto conference = currentConference();
    const Json* match = nullptr;
    // Declared outside the loop because `match` points at it and is read after the loop. The loop
    // stops at the first match, so the item is not overwritten.
    Json item;
    const auto& items = minutes->aigcContentList;
    for (auto it = items.rbegin(); it != items.rend() && !match; ++it) {
      item = (*it)->toJson();
      if (!item.is_object() || flagOf(item, "deleted")) continue;
      const std::string type = textOf(item, "type");
      if (type == "todo") {
        guide.type = ConfSubtitleType::confAIGCInsightTODO;
        guide.text = S().type_at_me() + kColon + textOf(item, "content");
        match = &item;
      } else if (type == "point" && (flagOf(item, "is_boss") || flagOf(item, "is_follower"))) {
        // An author who carries both flags is shown as boss.
        guide.type = flagOf(item, "is_boss") ? ConfSubtitleType::confAIGCInsightBoss
                                             : ConfSubtitleType::confAIGCInsightFollower;
        const auto uid = item.find("uid");
        // Without an integer uid or a known member the name is empty, and the text begins with the
        // colon.
        const MemberPtr member = conference && uid != item.end() && uid->is_number_integer()
                                     ? conference->getMemberById(uid->get<int64_t>())
                                     : nullptr;
        guide.text = memberName(member) + kColon + textOf(item, "content");
        match = &item;
      }
    }
    // When nothing qualifies, the previous guide stays as it is.
    if (!match) return;
    guide.item = std::make_shared<const Json>(*match);
  }
  // Pending before the bar hears of it, so open notes keep the new guide.
  noteGuidePending_ = true;
  setConfAIInsightGuide(std::move(guide));
}

void ConfToolBarStateChangeNotifier::setConfAIInsightGuide(ConfAIInsightGuide guide) {
  // Compared before the move below replaces the old guide. The item is not part of the comparison:
  // a new item with the same type and text is stored, but listeners are not notified.
  const bool changed =
      guide.type != confAIInsightGuide_.type || guide.text != confAIInsightGuide_.text;
  confAIInsightGuide_ = std::move(guide);
  if (changed) notifyListeners();
}

// Only a single new shot taken by a screenshot operation opens the notes. A full list, an empty
// one or a last entry that is not an object at most sends the notes the plain message.
void ConfToolBarStateChangeNotifier::onScreenShotListChanged(bool fullList,
                                                             const std::vector<Json>& list,
                                                             bool notifyNoteAigcAdd,
                                                             bool shotOperation) {
  if (fullList || !shotOperation || list.empty() || !list.back().is_object()) {
    if (notifyNoteAigcAdd) engine::detach(_notifyNoteAigcAdd(std::nullopt));
  } else {
    const Json& shot = list.back();
    // The uploaded file's URL sits in the record's nested file.
    const auto file = shot.find("file");
    // A missing or malformed file gives a null here, which the payload turns into an empty string.
    // The screenshot number gets the same treatment.
    Json fileUrl = file != shot.end() && file->is_object() ? file->value("fileUrl", Json()) : Json();
    Json number = shot.value("aigcScreenshotNo", Json());
    Json payload{{"screenshotTime", shot.value("screenshotTime", Json())},
                 {"fileUrl", fileUrl.is_string() ? std::move(fileUrl) : Json("")},
                 {"aigcScreenshotNo", number.is_string() ? std::move(number) : Json("")}};
    // The normal, zoomed and full-screen windows have room for the right panel.
    const bool openWindow = inScreenShareStyle() || window_->styleIsSmall();
    auto minutes = minutesService();
    std::optional<Json> last;
    // Taken now, before the awaits, so the notes are positioned at the item that was last when the
    // shot arrived, even if more content comes in while they open.
    if (minutes && !minutes->aigcContentList.empty())
      last = minutes->aigcContentList.back()->toJson();
    const auto keep = shared_from_this();
    // The lambda captures nothing and takes its state as parameters. Parameters are copied into
    // the coroutine frame, while captures would live in the temporary lambda, which is gone once
    // this statement ends.
    engine::detach([](std::shared_ptr<ConfToolBarStateChangeNotifier> bar, bool openWindow,
                      Json payload, std::optional<Json> last) -> QCoro::Task<void> {
      // The order matters: the notes are opened first, then receive the shot, and only then are
      // moved to the item.
      co_await bar->openAINote(true, openWindow);
      co_await bar->_notifyNoteAigcAdd(std::move(payload));
      co_await bar->openNoteAndLocate(std::move(last), openWindow);
      ZelkMeetingCommonReport::reportAINote(3);
    }(keep, openWindow, std::move(payload), std::move(last)));
  }
  run(ConfToolBarMinutesActions::installed().syncDataToAIGCWindow);
}

void ConfToolBarStateChangeNotifier::onTagListChanged() {
  run(ConfToolBarMinutesActions::installed().syncDataToAIGCWindow);
}

void ConfToolBarStateChangeNotifier::onUpdateFEData(const Json& data) {
  engine::detach(DesktopChannelManager::instance().sendMessage("updateFEData", data));
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::_notifyNoteAigcAdd(std::optional<Json> payload) {
  // Built outside the await: GCC 12 cannot keep such temporaries across it.
  std::string name = "notifyNoteAigcAdd";
  std::string event = "conf_notify_note_aigc_add";
  co_await notifyNoteWhenDocumentReady(std::move(name), std::move(event), std::move(payload));
}

// Sends an event to the notes once their document information is available. Name, event and
// parameters are taken by value, because detached callers do not wait and references could dangle
// across the await.
QCoro::Task<void> ConfToolBarStateChangeNotifier::notifyNoteWhenDocumentReady(
    std::string name, std::string event, std::optional<Json> params) {
  const auto keep = shared_from_this();
  if (!currentConference()) {
    MeetingLog::error(kTag, MeetingContext::aigc, name + " currentConf is null");
    co_return;
  }
  const bool available = co_await queryMeetingOrNoteDocInfo();
  if (!available) {
    MeetingLog::error(kTag, MeetingContext::aigc, name + " queryResult== false");
    co_return;
  }
  // The document query may take a while, so a bar disposed in the meantime sends nothing.
  if (isDisposed()) co_return;
  MeetingLog::waring(kTag, MeetingContext::aigc, name + "e");
  // Without parameters the message carries none, not a null.
  auto& channel = DesktopChannelManager::instance();
  // Detached, so callers that await this method continue without waiting for the message to be
  // answered.
  engine::detach(params ? channel.sendMessage(std::move(event), std::move(*params))
                        : channel.sendMessage(std::move(event)));
}
