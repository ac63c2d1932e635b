// What the member panel does besides showing members: the context menu's
// actions, renaming oneself, muting, pinning with the knowledge-share pause
// it may need, muting all, locking, inviting and switching the panel.
#include "app/l10n/s.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/mainwindow/members/conf_member_list_manager.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_detail_logic.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_video_service.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

void info(const std::string& text) {
  MeetingLog::info(ConfMemberListViewModel::kTag, MeetingContext::ui, text);
}
void warning(const std::string& text) {
  MeetingLog::waring(ConfMemberListViewModel::kTag, MeetingContext::ui, text);
}

// Looked up afresh for every action, and callers test the result, so without the service an action
// does nothing.
std::shared_ptr<ZelkMeetingManageService> manage() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
}

// The native two-button dialog: 1 for the second button, 0 for the first,
// -1 closed.
QCoro::Task<int64_t> ask(std::string first, std::string second, std::string text) {
  std::vector<std::string> buttons;
  buttons.push_back(std::move(first));
  buttons.push_back(std::move(second));
  co_return co_await DesktopDialogUtils::showButtonNaiveDialog(std::move(buttons), std::move(text),
                                                               S().setting_remind());
}

// Serves both as the highest position accepted from the menu and as the mark of a search-list
// click. An enum value placed after searchList would be rejected until this bound is raised.
constexpr int kSearchSource = static_cast<int>(MemberMenuSource::searchList);

}  // namespace

// The handlers hold only a weak reference, so a subscription does not keep the model alive, and an
// event that arrives after disposal is dropped.
void ConfMemberListViewModel::subscribeEvents() {
  std::weak_ptr<ZelkConferenceMemberViewModel> weak = weak_from_this();
  const auto self = [weak] {
    auto model = std::static_pointer_cast<ConfMemberListViewModel>(weak.lock());
    return model && !model->isDisposed() ? model : nullptr;
  };
  menuClicks_ = Api2FrontImpl::getEventBus().on<ConfMenuItemClickEvent>(
      [self](const ConfMenuItemClickEvent& event) {
        auto model = self();
        // Menu clicks share one event type, so the tag picks out those of the member menu. The
        // work is detached because the handler itself cannot wait.
        if (model && event.tag == kMemberMenuTag) engine::detach(model->_onMenuItemClick(event));
      });
  renames_ = Api2FrontImpl::getEventBus().on<ConfMemberRenameEvent>(
      [self](const ConfMemberRenameEvent& event) {
        if (auto model = self()) model->onMemberRename(event);
      });
}

// Second half of rename(): the page shown there reports the new name through this event. Without a
// current member there is nobody to rename.
void ConfMemberListViewModel::onMemberRename(const ConfMemberRenameEvent& event) {
  const Conference* c = conference();
  auto service = manage();
  if (!service || !c || !c->currentMember()) return;
  // The rename page always names the new name: a map without one is its error.
  service->changeMemberName(event.value.at("newName").get<std::string>());
}

// Takes the event by value: the coroutine runs on after the event bus has let go of its own, and
// the references to the value map and the tag below point into this copy.
QCoro::Task<void> ConfMemberListViewModel::_onMenuItemClick(ConfMenuItemClickEvent event) {
  const Json& value = event.menuValue;
  info("_onMenuItemClick:" + event.menuTag + ", " + bounded_json::dump(value));
  Conference* c = conference();
  if (!c) {
    info("get conf failed");
    co_return;
  }
  // The value map comes back from the menu window: its "source" indexes the
  // menu sources, and one that does not fails the click.
  const int64_t sourceIndex = integerOf(value.at("source"), "source");
  if (sourceIndex < 0 || sourceIndex > kSearchSource) {
    throw MeetingRangeError("MemberMenuSource: position " + std::to_string(sourceIndex) +
                            " outside 0.." + std::to_string(kSearchSource));
  }
  const int source = static_cast<int>(sourceIndex);
  // A missing uid, or one that is not an integer, is treated like an unknown member and leads to
  // the fallback below.
  const auto uidIt = value.find("memberUid");
  MemberPtr member = uidIt != value.end() && uidIt->is_number_integer()
                         ? c->getMemberById(uidIt->get<int64_t>())
                         : nullptr;
  // Only a click from the search list may bring its own member data, for somebody the conference
  // does not hold. From the other sources an unknown uid ends the click.
  if (!member) {
    const auto infoIt = value.find("memberInfo");
    if (source != kSearchSource || infoIt == value.end() || !infoIt->is_object()) {
      info("get member failed");
      co_return;
    }
    member = ConferenceMember::fromMap(*infoIt);
    if (!member) {
      info("get member failed");
      co_return;
    }
  }
  // Stops every menu action for this kind of conference, before anything is reported.
  if (c->isHRInterVieweeForHRSpace()) co_return;
  // Absent or not a boolean counts as false; only pinToMainScreen uses it.
  const auto shareIt = value.find("isShare");
  const bool isShare = shareIt != value.end() && shareIt->is_boolean() && shareIt->get<bool>();
  const std::string& tag = event.menuTag;
  // Called ahead of the action, so an operation the user then cancels in a dialog has been
  // reported all the same.
  const auto report = [source](int64_t operation) {
    ZelkMeetingCommonReport::reportMemberOperationInfo(operation, source);
  };
  std::weak_ptr<ZelkConferenceMemberViewModel> weak = weak_from_this();
  // The model can be disposed of while a dialog is open. Branches that go on using it after a wait
  // must ask this first.
  const auto alive = [weak] {
    auto model = weak.lock();
    return model && !model->isDisposed();
  };

  if (tag == "reCallAction") {
    report(8);
    co_await inviteMember(member);
  } else if (tag == "showModifyNameWindow") {
    co_await rename();
  } else if (tag == "unMuteAction") {
    report(9);
    unMuteAudio(member);
  } else if (tag == "muteAction") {
    report(1);
    muteAudio(member);
  } else if (tag == "unMuteVideoAction") {
    co_await unMuteVideo(member);
  } else if (tag == "muteVideoAction") {
    report(2);
    co_await muteVideo(member);
  } else if (tag == "cancelAddCallAction") {
    report(7);
    cancelCallMember(member);
  } else if (tag == "unPinToMainScreen") {
    // Lets a knowledge share that is not pinned continue before the member is unpinned.
    checkContinueLumShare();
    unForceMaster(member);
  } else if (tag == "pinToMainScreen") {
    report(3);
    co_await forceMaster(member, isShare);
  } else if (tag == "unPinShareToMainScreen") {
    // Taking the share off the main screen may pause a pinned knowledge share, so the user is
    // asked first and a refusal leaves the pin as it is.
    if (co_await showPuaseLumShareAlertAndContinue()) {
      if (alive()) changeShareMemberLocalVip(member, false);
    } else {
      warning(std::string(kTag) + " showPuaseLumShareAlertAndContinue = false");
    }
  } else if (tag == "pinShareToMainScreen") {
    checkContinueLumShare();
    changeShareMemberLocalVip(member, true);
  } else if (tag == "unPinToAllMainScreen") {
    checkContinueLumShare();
    unForceMasterToAll(member);
  } else if (tag == "pinToAllMainScreen") {
    report(4);
    if (co_await showPuaseLumShareAlertAndContinue()) {
      if (alive()) forceMasterToAll(member);
    } else {
      warning(std::string(kTag) + " showPuaseLumShareAlertAndContinue = false");
    }
  } else if (tag == "transAdmin") {
    report(5);
    // Taken before the wait, so the question and the log line name the member alike even if the
    // name changes meanwhile.
    const std::string name = member->displayName;
    const int64_t answer = co_await ask(S().common_cancel(), S().common_confirm(),
                                        S().determined_to_transfer_host_to(name));
    if (answer != 1 || !alive()) co_return;
    // The member may have left while the question was open, so the status is read after the
    // answer.
    if (member->status() == ConfMemberStatus::inCall)
      transferHostToMember(member);
    else
      warning(std::string(kTag) + " 被转移主持人已不在会,不在转移,name:" + name);
  } else if (tag == "setCoAdminAction" || tag == "removeCoAdminAction") {
    // Both tags end in the same call, and the direction the tag names is not passed along.
    changeCoHost(member);
  } else if (tag == "removeMember") {
    report(6);
    const std::string name = member->displayName;
    // Joined and not joined only: the member map also holds a group call's
    // listed members, who do not keep the call going.
    const bool many = c->isMeeting || c->joinedMembers.size() + c->notJoinedMembers.size() > 2;
    std::string text =
        many ? S().remove_member_sure_tip(name) : S().video_conf_remove_last_person_tips(name);
    const int64_t answer = co_await ask(S().common_cancel(), S().common_confirm(), std::move(text));
    if (answer == 1 && alive()) removeMember(member);
  } else if (tag == "showMeetingRoomAttendee") {
    auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
    // The window is given the service's shared pointer, and only while that is still the
    // conference this click started with.
    if (service && service->currentConf.get() == c)
      co_await ConfMemberListManager::instance().show(service->currentConf);
  } else if (tag == "showContactInfoAction") {
    report(0);
    engine::detach(DesktopChannelManager::instance().sendMessage("show_person_info_window",
                                                                 member->personInfoParams()));
  } else {
    // A tag without a branch is logged and otherwise ignored.
    MeetingLog::error(kTag, MeetingContext::ui,
                      "未知Action: " + tag + "-" + std::to_string(member->uid));
  }
}

// Opens the rename page with the present names, empty when there is no current member. After the
// first wait only local values and the channel manager are used, so the model may go away
// meanwhile.
QCoro::Task<void> ConfMemberListViewModel::rename() {
  const Conference* c = conference();
  if (!c) co_return;
  const MemberPtr self = c->currentMember();
  Json params = Json::object();
  params["realName"] = self ? self->displayName : "";
  params["customName"] = self ? self->customName.value_or("") : "";
  const QRectF frame = co_await DesktopChannelManager::instance().getViewFrameOnScreen();
  // Centres a page of 360 by 140 on the view. For a frame at 100, 50 sized 1000 by 600, left is
  // 100 + 500 - 180 = 420 and top is 50 + 300 - 70 = 280.
  const QRectF rect(frame.left() + frame.width() / 2 - 180, frame.top() + frame.height() / 2 - 70,
                    360, 140);
  FloatPageOptions options;
  options.modal = true;
  options.keyWindow = true;
  co_await DesktopChannelManager::instance().showGlobalFloatPage("conf_member_rename", params, rect,
                                                                 options);
}

// Answers whether the action must stop, and tells the window about it on the way. Without a
// showMicError callback the microphone counts as present.
bool ConfMemberListViewModel::micMissing() {
  if (!mainContent_.showMicError || !mainContent_.showMicError()) return false;
  if (mainContent_.notifyNoMicException) mainContent_.notifyNoMicException("ClickeMic");
  return true;
}

// The microphone check applies whoever the member is, as it does in unMuteAudio.
void ConfMemberListViewModel::muteAudio(const MemberPtr& member) {
  if (micMissing()) return;
  if (auto service = manage()) service->muteAudio(member);
}

void ConfMemberListViewModel::unMuteAudio(const MemberPtr& member) {
  if (micMissing()) return;
  if (auto service = manage()) service->unmuteAudio(member);
}

void ConfMemberListViewModel::muteAll() {
  if (auto service = manage()) service->muteAllMembers();
}

void ConfMemberListViewModel::unMuteAll() {
  if (auto service = manage()) service->unMuteAllMembers();
}

void ConfMemberListViewModel::lockConf() {
  const Conference* c = conference();
  auto service = manage();
  // The argument is the lock state as it stands now, not its negation.
  if (c && service) service->changeLockState(c->locked);
}

// Pins only a member who is in the call. The two share steps exclude each other: an unpinned
// knowledge share is told to continue and raises no question, while a pinned one skips the first
// step and brings up the dialog.
QCoro::Task<void> ConfMemberListViewModel::forceMaster(MemberPtr member, bool isShare) {
  if (!member || member->status() != ConfMemberStatus::inCall) co_return;
  checkContinueLumShare();
  // The weak reference must be taken before the wait; afterwards it is the only way to find out
  // whether the model still exists.
  std::weak_ptr<ZelkConferenceMemberViewModel> weak = weak_from_this();
  const bool go = co_await showPuaseLumShareAlertAndContinue();
  auto model = weak.lock();
  if (!go || !model || model->isDisposed()) co_return;
  if (auto service = manage()) service->updateVipState(member, isShare, true);
}

// True means the caller may go on, which it does at once when no knowledge share is pinned.
// Agreeing sends the pause before returning.
QCoro::Task<bool> ConfMemberListViewModel::showPuaseLumShareAlertAndContinue() {
  const Conference* c = conference();
  if (!c || !sharesKnowledge(*c) || !knowledgeSharePinned(*c)) co_return true;
  std::weak_ptr<ZelkConferenceMemberViewModel> weak = weak_from_this();
  const int64_t answer =
      co_await ask(S().common_cancel(), S().common_ok(), S().conf_lumshare_pause_tips2());
  // Cancel keeps everything; a dialog closed without a button lets the pin
  // go on with the share as it is.
  if (answer == 0) co_return false;
  // This path does not check whether the model is still there, so callers make that check
  // themselves after a true result.
  if (answer != 1) co_return true;
  auto model = std::static_pointer_cast<ConfMemberListViewModel>(weak.lock());
  if (!model || model->isDisposed()) co_return false;
  model->shareAction(MultimediaStatusSelfAction::pause_lum_share);
  co_return true;
}

// Counterpart of the pause question: it acts only on a knowledge share that is not pinned and does
// nothing without one.
void ConfMemberListViewModel::checkContinueLumShare() {
  const Conference* c = conference();
  if (c && sharesKnowledge(*c) && !knowledgeSharePinned(*c))
    shareAction(MultimediaStatusSelfAction::continue_lum_share);
}

// Goes by the recorded share state rather than the pin, so a share that is not paused, or has no
// data, is left alone.
void ConfMemberListViewModel::checkContinueLumShareByState() {
  const Conference* c = conference();
  if (!c || !sharesKnowledge(*c)) return;
  const auto& data = c->shareData.lumShareData;
  if (data && data->shareState == ZelkShareState::pause)
    shareAction(MultimediaStatusSelfAction::continue_lum_share);
}

// An anonymous user gets the meeting details to pass on, others the member selector. A disabled
// button does nothing and reports nothing.
void ConfMemberListViewModel::inviterMemberAction() {
  if (!buttonEnable_) return;
  if (isAnonymous) {
    ZelkMeetingCommonReport::reportConfOperationInfo(2);
    std::weak_ptr<ZelkConferenceMemberViewModel> weak = weak_from_this();
    // The weak reference is a parameter so that it lives in the coroutine's frame; the model may
    // be gone by the time the details arrive, and then no page is shown.
    engine::detach([](std::weak_ptr<ZelkConferenceMemberViewModel> weak) -> QCoro::Task<void> {
      auto detail = co_await ZelkMeetingDetailLogic::getMeetingDetailEntity();
      auto model = std::static_pointer_cast<ConfMemberListViewModel>(weak.lock());
      if (!detail || !model || model->isDisposed()) co_return;
      // The details page for passing on belongs to the window's state.
      if (model->mainContent_.showMeetingDetailWhenShare)
        model->mainContent_.showMeetingDetailWhenShare(*detail, true, true);
    }(std::move(weak)));
    return;
  }
  // The button reports its own tap, once, whatever the selector's checks find.
  openMemberSelector();
  ZelkMeetingCommonReport::reportConfOperationInfo(3);
}

// Setting the same value again returns early, so the layout is not redone. An empty value is
// stored here but leaves the base class's fromType as it was.
void ConfMemberListViewModel::changeFromType(std::optional<FROM> from) {
  if (from == fromType) return;
  fromType = from;
  if (from == FROM::VIDEO_LIST) {
    // Set before the layout update, so that the update already runs with the new value.
    ZelkConferenceMemberViewModel::fromType = FROM::VIDEO_LIST;
    updateVideoMembersLayout();
    return;
  }
  if (from == FROM::MEMBER_LIST) ZelkConferenceMemberViewModel::fromType = FROM::MEMBER_LIST;
  // In gallery view the gallery's page is what is visible (the video list
  // leaves it alone too): the panel that changes beside it must not take its
  // members' video away.
  const Conference* c = conference();
  if (c && c->videoLayoutMode == ZelkVideoDisplayMode::gallery) return;
  if (auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>())
    video->updateVisibleMembers({});
}

void ConfMemberListViewModel::contentScreenShareStateChanged(MultimediaStatusSelfAction action,
                                                             std::optional<int64_t> uid) {
  const Conference* c = conference();
  const MemberPtr self = c ? c->currentMember() : nullptr;
  if (isDisposed()) return;
  // Refreshes when a share other than the user's own ends. An unknown uid or current member counts
  // as somebody else: with own uid 5, a cancel from 8 or without a uid refreshes, one from 5 does
  // not.
  if (fromType == FROM::VIDEO_LIST && action == MultimediaStatusSelfAction::cancel_share &&
      (!self || !uid || self->uid != *uid))
    refreshVideoMembersList();
}

// Host and co-host both count; without a conference or a current member the answer is false.
bool ConfMemberListViewModel::isAdmin() const {
  const Conference* c = conference();
  const MemberPtr self = c ? c->currentMember() : nullptr;
  return self && (self->isHost || self->isCohost);
}

bool ConfMemberListViewModel::isRecording() const {
  const Conference* c = conference();
  return c && c->smartRecord.isRecording;
}

// Sends the host a request to show or hide a member's name card, with positions where the caller
// knows them.
void ConfMemberListViewModel::showNameCard(int64_t uid, int64_t cardSource, bool show,
                                           bool immediateHide, std::optional<QRectF> nameRect,
                                           std::optional<QRectF> portraitRect) {
  if (!VoipABTestConfig::can_show_name_card()) return;
  const auto& desktop = DesktopChannelManager::instance();
  // While the member menu is the float page last shown, the whole request is dropped, a hide as
  // well as a show.
  if (desktop.lastShownFloatPage == "common_conf_menu" && desktop.floatPageTag == kMemberMenuTag)
    return;
  // Hiding a card is not reported.
  if (show) ZelkMeetingCommonReport::reportShowNameCard(uid, cardSource);
  const auto rect = [](const QRectF& r) {
    return Json{{"left", r.left()}, {"top", r.top()}, {"width", r.width()}, {"height", r.height()}};
  };
  Json card = Json::object();
  card["show"] = show;
  card["uid"] = uid;
  card["cardSource"] = cardSource;
  card["immediateHide"] = immediateHide;
  // An unknown rectangle is left out of the map instead of being sent as null or zeros.
  if (nameRect) card["nameRect"] = rect(*nameRect);
  if (portraitRect) card["portraitRect"] = rect(*portraitRect);
  info("showNameCard uid:" + std::to_string(uid) + ", source:" + std::to_string(cardSource) +
       ", bShow:" + (show ? "true" : "false"));
  engine::detach(ZelkMeetingChannel::toHostCommand("show_name_card", toEncodable(card)));
}
