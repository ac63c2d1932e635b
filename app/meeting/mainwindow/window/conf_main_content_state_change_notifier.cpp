/*
 * Holds the view state of a meeting's main content (master and sharing member, layout mode,
 * watermark, share zoom) and turns conference events into field updates followed by
 * notifyListeners(). create() connects the object to the conference service, the SDK wrapper, the
 * device listeners and the timer-page hook, and dispose() undoes those connections. Refreshes pull
 * from the service's current conference: updateViewData() copies the base fields, then
 * _onMasterMemberChanged() derives the camera state, pin and layout from them and notifies. The
 * first-information and device flags sit in a static shared by successive content objects, while
 * the flag for a running lumShare stream sits on the conference itself.
 */
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"

#include <stdexcept>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/api2_front_impl.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/device_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// One per engine: the device check runs on the first conference information
// after the main page opened.
struct EngineWide {
  bool firstConfInfoPending = true;
  // Set when initDevice() is launched, not when it finishes, so true does not mean the devices are
  // ready.
  bool deviceInitialized = false;
  // Written only while the first information is pending, and 0 if there was no conference at that
  // moment.
  int64_t lastConferenceId = 0;
};

// Function-local static, built on first use. It outlives any single content object, so a new
// content sees the flags the previous one left until rearmFirstConferenceInfo() resets them.
EngineWide& engineWide() {
  static EngineWide state;
  return state;
}

// The content whose timer-page hook the dispatcher holds.
const void*& timerPageOwner() {
  // Used only for identity comparison and never dereferenced, so a stale address here cannot be
  // read through.
  static const void* owner = nullptr;
  return owner;
}

std::string memberText(const MemberPtr& member) {
  return member ? member->toString() : std::string("null");
}

std::string uidText(const MemberPtr& member) {
  return member ? std::to_string(member->uid) : std::string("null");
}

// Two null members count as the same and a null never matches a real one; otherwise only the uid
// decides, even if the two objects differ.
bool sameUid(const MemberPtr& a, const MemberPtr& b) {
  if (!a || !b) return !a && !b;
  return a->uid == b->uid;
}

void info(MeetingContext context, const std::string& text) {
  MeetingLog::info(ConfMainContentStateChangeNotifier::kTag, context, text);
}

}  // namespace

std::shared_ptr<ConfMainContentStateChangeNotifier> ConfMainContentStateChangeNotifier::create(
    EventBus* bus) {
  // The shared device manager exists before anything asks it.
  DeviceManager::instance();
  // Registration happens here and not in the constructor because the listeners need a shared_ptr,
  // and the handlers a weak_ptr, to an object that is already owned.
  std::shared_ptr<ConfMainContentStateChangeNotifier> self(
      new ConfMainContentStateChangeNotifier());
  if (auto* s = self->service()) s->registerListener(self);
  ZelkTeklSdkWrapper::instance().registerListener(self);
  if (auto minutes = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>())
    minutes->registerListener(self);
  else
    MeetingLog::error(kTag, MeetingContext::normal, "no AI-minutes service: no idle reminder");
  self->registerShareListeners();
  // The device and timer-page callbacks capture only this weak reference, so they do not keep the
  // content alive, and a late call after its destruction does nothing.
  std::weak_ptr<ConfMainContentStateChangeNotifier> weak = self;
  auto handler = [weak](const std::string& name) {
    if (auto content = weak.lock()) content->deviceChangeHandler(name);
  };
  // The listener handles are kept in members because dispose() has to pass the same ones back to
  // unregister them.
  self->inputListener_ = makeListener<void(const std::string&)>(handler);
  self->outputListener_ = makeListener<void(const std::string&)>(handler);
  DeviceChangeEventUtil::inputAudioDeviceChangeListener().add(self->inputListener_);
  DeviceChangeEventUtil::outputAudioDeviceChangeListener().add(self->outputListener_);
  // The timer pages of other engines, through the main engine's dispatcher.
  ConfEngineVoipMain::mainContentHooks().timerPage = [weak](const std::string& command,
                                                            const Json& params) {
    if (auto content = weak.lock()) content->timerPageCommand(command, params);
  };
  // The hook has a single slot, so a later create() replaces it. If content A is created, then B,
  // the owner is B; when A is disposed the comparison fails and B's hook stays in place.
  timerPageOwner() = self.get();
  self->registered_ = true;
  self->updateViewData();
  self->_hookNativeEvent(bus ? *bus : Api2FrontImpl::getEventBus());
  return self;
}

// Only the countdown is stopped here; the registrations are undone in dispose().
ConfMainContentStateChangeNotifier::~ConfMainContentStateChangeNotifier() { stopIdleTimer(); }

void ConfMainContentStateChangeNotifier::dispose() {
  // Makes the unregistering run once: a second dispose() skips this block and goes straight to
  // stopping the timer and the base class.
  if (registered_) {
    registered_ = false;
    if (auto* s = service()) s->unregisterListener(this);
    ZelkTeklSdkWrapper::instance().unregisterListener(this);
    if (auto minutes = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>())
      minutes->unregisterListener(this);
    unregisterShareListeners();
    DeviceChangeEventUtil::unregisterInputAudioDeviceChangeListener(inputListener_);
    DeviceChangeEventUtil::unregisterOutputAudioDeviceChangeListener(outputListener_);
    inputListener_.reset();
    outputListener_.reset();
    // A newer content may have taken the timer pages over already.
    if (timerPageOwner() == this) {
      ConfEngineVoipMain::mainContentHooks().timerPage = nullptr;
      timerPageOwner() = nullptr;
    }
    nativeEventSubscription_.clear();
  }
  // A countdown must not end the meeting after the window is gone.
  stopIdleTimer();
  ZelkMeetingBaseViewModel::dispose();
}

// Both flags are reset together, because onConferenceInfoDidChanged() starts the devices only when
// the first is true and the second false. The recorded conference id stays until the next
// information arrives.
void ConfMainContentStateChangeNotifier::rearmFirstConferenceInfo() {
  engineWide().firstConfInfoPending = true;
  engineWide().deviceInitialized = false;
}

bool ConfMainContentStateChangeNotifier::firstConfInfoPending() {
  return engineWide().firstConfInfoPending;
}

int64_t ConfMainContentStateChangeNotifier::mainPageConfId() { return engineWide().lastConferenceId; }

bool ConfMainContentStateChangeNotifier::deviceInitialized() {
  return engineWide().deviceInitialized;
}

void ConfMainContentStateChangeNotifier::resetForTest() {
  engineWide() = EngineWide{};
  resetDeviceNames();
}

ZelkConferenceService* ConfMainContentStateChangeNotifier::service() const {
  return ZelkMeetingModuleCenter::shared().conferenceServiceOrNull().get();
}

// Borrowed pointer, null without a service or a current conference. It is looked up anew in each
// handler and must not be stored, since the service may replace currentConf.
Conference* ConfMainContentStateChangeNotifier::conference() const {
  auto* s = service();
  return s ? s->currentConf.get() : nullptr;
}

// Reads the pin from the conference's live master and not from the masterMember field, which may
// still hold an earlier member.
ZelkMeetingForceMasterType ConfMainContentStateChangeNotifier::_getForceMasterType() const {
  Conference* c = conference();
  if (!c) return ZelkMeetingForceMasterType::none;
  const MemberPtr master = c->getMasterMember();
  return master ? master->localForceMasterType : ZelkMeetingForceMasterType::none;
}

// Not a pure query: it also refreshes forceMasterType as a side effect.
bool ConfMainContentStateChangeNotifier::_isShareMode() {
  forceMasterType = _getForceMasterType();
  return forceMasterType == ZelkMeetingForceMasterType::shareScreen ||
         forceMasterType == ZelkMeetingForceMasterType::rezizOdivi ||
         forceMasterType == ZelkMeetingForceMasterType::lumShare;
}

// Only a change of uid is logged, but the pointer is replaced regardless, so a new object for the
// same person still brings its current state.
void ConfMainContentStateChangeNotifier::takeShareMember(const MemberPtr& member) {
  if (!sameUid(member, shareMember))
    info(MeetingContext::screenShare, "当前分享成员变动 " + memberText(member));
  shareMember = member;
}

void ConfMainContentStateChangeNotifier::refreshShareFields(const Conference& c) {
  screenShareState =
      c.shareData.screenShareData ? c.shareData.screenShareData->shareState : ZelkShareState::none;
  takeShareMember(c.shareData.shareMember);
  shareType = c.shareData.shareType;
  showWatermark = c.isOpenWatermark;
}

void ConfMainContentStateChangeNotifier::updateViewData() {
  Conference* c = conference();
  // An ended conference leaves the last shown values untouched, whereas a missing one resets them
  // to the defaults below.
  if (c && c->clientStatus() == ConfClientStatus::ended) return;
  masterMember = c ? c->getMasterMember() : nullptr;
  if (c) {
    takeShareMember(c->shareData.shareMember);
    displayMode = c->videoLayoutMode;
    refreshShareFields(*c);
  } else {
    takeShareMember(nullptr);
    displayMode = ZelkVideoDisplayMode::speaker;
    screenShareState = ZelkShareState::none;
    shareType = ZelkMeetingShareType::none;
    showWatermark = false;
  }
  // Must come last, since it derives its values from the masterMember and shareMember set above.
  // It also notifies the listeners.
  _onMasterMemberChanged();
}

// Expects the caller to have updated masterMember already, as the camera state is taken from it;
// without a master the camera counts as closed.
void ConfMainContentStateChangeNotifier::_onMasterMemberChanged() {
  masterVideoState = masterMember ? masterMember->camState : DeviceState::closeBySelf;
  forceMasterType = _getForceMasterType();
  Conference* c = conference();
  displayMode = c ? c->videoLayoutMode : ZelkVideoDisplayMode::speaker;
  // Covers a master pinned to a share view before the sharer is known here. With a shareScreen pin
  // and a null shareMember the share fields are read again and the window goes back to its
  // standard size; with a sharer already set, the block is skipped.
  if (_isShareMode() && !shareMember && c) {
    refreshShareFields(*c);
    if (auto window = windowState_.lock())
      engine::detach(window->changeNormalStyleToStandardSize());
    info(MeetingContext::screenShare, "_onMasterMemberChanged shareMember:" + uidText(shareMember));
  }
  info(MeetingContext::normal, "_onMasterMemberChanged masterMember:" + memberText(masterMember) +
                                   " forceType:" + enumText(forceMasterType));
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::onConferenceInfoDidChanged() {
  EngineWide& wide = engineWide();
  // Runs once per arming. If the first information comes with cid 42, 42 is recorded and later
  // ones leave it alone; if there is no conference, 0 is recorded and the pending flag is still
  // cleared.
  if (wide.firstConfInfoPending) {
    if (!wide.deviceInitialized) {
      // The flags are set before the devices answer.
      wide.deviceInitialized = true;
      engine::detach(initDevice());
    }
    wide.firstConfInfoPending = false;
    Conference* c = conference();
    wide.lastConferenceId = c ? c->cid : 0;
  }
  updateViewData();
  info(MeetingContext::screenShare,
       "onConferenceInfoDidChanged shareMember:" + uidText(shareMember));
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::onJoinedMemberChanged() {
  updateViewData();
  Conference* c = conference();
  joinedMemberCount = c ? static_cast<int64_t>(c->joinedMembers.size()) : 0;
  shareMemberName = shareMember ? shareMember->_getShowName() : "";
  masterHead = masterMember ? masterMember->head : std::nullopt;
  // updateViewData() has already notified, but before the count, name and head above were set, so
  // they need this second call.
  notifyListeners();
  if (!c) return;
  const MemberPtr& self = c->currentMember();
  const MemberPtr& sharer = c->shareData.shareMember;
  // From here on only the client that is itself sharing acts; other participants must not switch
  // the stream.
  if (!self || !sharer || sharer->uid != self->uid) return;
  if (c->shareData.shareType != ZelkMeetingShareType::lumShare) return;
  const bool roomTerminal = c->containCiscoOriTV();
  // With a room terminal and compatible hardware the stream starts; with no terminal and no
  // recording it stops. The other two cases change nothing: a terminal with incompatible hardware,
  // and no terminal while a recording is running, which keeps a started stream alive.
  if (roomTerminal && lumShareHardwareCompatible) {
    startSDKLumShareStream();
  } else if (!roomTerminal && !c->smartRecord.isRecording) {
    stopSDKLumShareStream();
  }
}

// The unnamed arguments are ignored, as the values are read from the members. If the same person,
// say uid 7, is both master and sharer, both branches run.
void ConfMainContentStateChangeNotifier::onConferenceMemberChanged(
    Conference& c, const MemberPtr& member, std::optional<DeviceState>, std::optional<std::string>,
    std::optional<bool>, std::optional<MemberNetworkStatus>) {
  if (!member) return;
  if (masterMember && member->uid == masterMember->uid) {
    masterMember = c.getMasterMember();
    masterHead = masterMember ? masterMember->head : std::nullopt;
    _onMasterMemberChanged();
  }
  if (!shareMember || member->uid != shareMember->uid) return;
  // Logged before the assignment below, which would otherwise lose the previous member.
  info(MeetingContext::screenShare,
       "当前分享成员变动: last=" + memberText(shareMember) + ", new=" + memberText(member));
  shareMember = member;
  _onMasterMemberChanged();
  shareMemberName = shareMember->_getShowName();
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::onConferenceAdminChanged(Conference& c, const MemberPtr&) {
  masterMember = c.getMasterMember();
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::onConferenceMasterMemberChanged(const MemberPtr& member) {
  // The event's member only serves to detect a change; the new master is read from the conference.
  // The steps below run even for an unchanged uid, because the pin can change while the master
  // stays the same.
  if (!sameUid(member, masterMember)) {
    Conference* c = conference();
    masterMember = c ? c->getMasterMember() : nullptr;
  }
  _onMasterMemberChanged();
  const ZelkMeetingForceMasterType pin =
      masterMember ? masterMember->localForceMasterType : ZelkMeetingForceMasterType::none;
  refreshCodeAssetmentByStickEvent(pin);
  refreshInterviewSpaceByStickEvent(pin);
}

void ConfMainContentStateChangeNotifier::onConferenceWaterMarkChanged(Conference& given, bool on) {
  Conference* c = conference();
  if (!c || c->cid != given.cid) return;
  // The value comes from the current conference; the on argument is only logged.
  showWatermark = c->isOpenWatermark;
  info(MeetingContext::normal,
       std::string("onConferenceWaterMarkChanged ") + (on ? "true" : "false"));
  notifyListeners();
  // The settings window shows the switch.
  if (ConfEngineStateUtil::instance().voipMain->runsInOwnEngine())
    ConfEngineStateUtil::syncConfToSubEngine({ConfFrontStateType::confInfo},
                                             {ConfFrontEngineType::videoSetting});
}

void ConfMainContentStateChangeNotifier::onConferenceCustomTip(const std::string& text) {
  auto window = windowState_.lock();
  // The toast depends on the conference the window displays, not on the service's current one, and
  // is dropped if the window is gone or that conference is not ongoing.
  const auto& shown = window ? window->displayedConference() : nullptr;
  if (!shown || shown->clientStatus() != ConfClientStatus::onGoing) return;
  ToastUtil::showNativeToast(text, false, -1);
}

void ConfMainContentStateChangeNotifier::onSelfRemovedFromConference() { stopSDKLumShareStream(); }

void ConfMainContentStateChangeNotifier::startSDKLumShareStream() {
  Conference* c = conference();
  // The flag on the conference keeps repeated member events from sending the message again. It is
  // set once the send has been launched, without waiting for a reply.
  if (c && c->lumShareStreamStarted) {
    info(MeetingContext::lumShare, "lumShareStream start already");
    return;
  }
  // The lambda captures nothing and takes the JSON by value, so the parameters live in the
  // coroutine frame and stay valid after this function returns.
  engine::detach([](Json params) -> QCoro::Task<void> {
    auto send = DesktopChannelManager::instance().sendMessage("conf_enable_lumshare_stream",
                                                              std::move(params));
    co_await std::move(send);
  }(Json{{"enable", true}}));
  if (c) c->lumShareStreamStarted = true;
}

void ConfMainContentStateChangeNotifier::stopSDKLumShareStream() {
  Conference* c = conference();
  // Only a conference that has no started stream skips the message. With no conference at all the
  // disable message is still sent, which matters when the user was removed and the conference is
  // already gone.
  if (c && !c->lumShareStreamStarted) {
    info(MeetingContext::lumShare, "lumShareStream stop already");
    return;
  }
  engine::detach([](Json params) -> QCoro::Task<void> {
    auto send = DesktopChannelManager::instance().sendMessage("conf_enable_lumshare_stream",
                                                              std::move(params));
    co_await std::move(send);
  }(Json{{"enable", false}}));
  if (c) c->lumShareStreamStarted = false;
}

void ConfMainContentStateChangeNotifier::teklSDKRezizodiviStartEvent(int64_t cid,
                                                                     const std::string& ccInfo) {
  Conference* c = conference();
  // Events for a conference other than the current one are dropped.
  if (!c || c->cid != cid) return;
  engine::detach(DesktopChannelManager::instance().sendMessage(
      "white_board_event_callback", Json{{"action", "start_rezizodivi"}, {"ccInfo", ccInfo}}));
}

void ConfMainContentStateChangeNotifier::teklSDKRezizodiviStopEvent(int64_t cid,
                                                                    const std::string& ccInfo) {
  Conference* c = conference();
  if (!c || c->cid != cid) return;
  info(MeetingContext::rezizodivi, "teklSDKRezizodiviStopEvent");
  engine::detach(DesktopChannelManager::instance().sendMessage(
      "white_board_event_callback", Json{{"action", "cancel_rezizodivi"}, {"ccInfo", ccInfo}}));
}

QCoro::Task<void> ConfMainContentStateChangeNotifier::handleShareAction(
    MultimediaStatusSelfAction action) {
  // Keeps this object alive while the coroutine is suspended. The raw conference pointer has no
  // such protection and is therefore used only before the co_await.
  auto keep = shared_from_this();
  Conference* c = conference();
  // Thrown inside the coroutine, so the exception reaches whoever awaits the task.
  if (!c) throw std::logic_error("handleShareAction needs a conference");
  const std::string line =
      "handleShareAction: " + enumText(action) + ", cid: " + std::to_string(c->cid);
  info(MeetingContext::ui, line);
  // For starting or updating a lumShare with a positive cid, the conference is handed to the main
  // engine before the action is sent below, so keep this order.
  if ((action == MultimediaStatusSelfAction::start_lum_share ||
       action == MultimediaStatusSelfAction::update_lum_share) &&
      c->cid > 0) {
    if (auto& main = ConfEngineStateUtil::instance().voipMain; main && main->runsInOwnEngine())
      main->updateConference(*c, true);
    info(MeetingContext::ui, line);
  }
  if (auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>()) {
    auto send = content->sendShareAction(wireValue(action), shareSelectorInfo);
    co_await std::move(send);
  }
}

void ConfMainContentStateChangeNotifier::screenShareScaleChanged(bool zoomIn, bool zoomOut,
                                                                 bool resetScale, double scale) {
  canZoomIn = zoomIn;
  canZoomOut = zoomOut;
  canResetScale = resetScale;
  screenShareScale = scale;
  auto& manager = DesktopChannelManager::instance();
  // The buttons' state is forwarded only when the share menu was the last float page shown. The
  // scale itself is not sent; it stays in screenShareScale for the listeners.
  if (manager.lastShownFloatPage == "conf_more_share_menu_window") {
    engine::detach(manager.callGlobalFloatPageMethod(
        "screen_share_scale_changed",
        Json{{"canZoomIn", zoomIn}, {"canZoomOut", zoomOut}, {"canResetScale", resetScale}}));
  }
  notifyListeners();
}

// displayMode is not written here; the refreshes take it from the conference's videoLayoutMode.
// Without a service the request is dropped.
void ConfMainContentStateChangeNotifier::changeGalleryModel(const std::string& reason) {
  if (auto* s = service()) s->changeDisplayMode(ZelkVideoDisplayMode::gallery, reason);
}
