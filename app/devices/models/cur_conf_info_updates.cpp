// The current-conference model following the device: the bus dispatcher,
// the full meeting information, member notifies, pins, lock, volume,
// recording and the camera buttons.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/employee_logic.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/navigator_utils.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/member_ids.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "CurConfInfoModel";
// These numbers are written into a member's inCallState. The join, add, leave, reject and cancel
// notifies each set one, and the full meeting information can override the reported status with
// kCancelled or kOffline.
constexpr int64_t kInCall = 4;
constexpr int64_t kCalling = 1;
constexpr int64_t kLeft = 6;
constexpr int64_t kDeclined = 3;
constexpr int64_t kOffline = 100;
constexpr int64_t kCancelled = 1000;
constexpr double kBoundaryTolerance = 0.000001;

std::string yesNo(bool value) { return value ? "true" : "false"; }

// An absent set and an empty one count alike, so a handler that has passed this check may
// dereference the set and call front() on it.
bool noMembers(const std::optional<std::vector<MemberEntity>>& set) { return !set || set->empty(); }

// The text is wrapped as a JSON string so that ConvertUtils does the conversion. Absent text stays
// absent, which lets the caller pick its own default with value_or.
std::optional<int64_t> intOfText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return ConvertUtils::asT<int64_t>(nlohmann::ordered_json(*text));
}

std::optional<double> doubleOfText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return ConvertUtils::asT<double>(nlohmann::ordered_json(*text));
}

// Ids are compared exactly as doubles. The pointer leads into the vector, so an emplace_back or an
// erase may invalidate it; callers look it up anew for each entry and drop it before the list is
// moved away. Null means no id or no such member.
ConferenceMember* memberOf(std::vector<ConferenceMember>& members, std::optional<double> id) {
  if (!id) return nullptr;
  auto it = std::find_if(members.begin(), members.end(),
                         [&](const ConferenceMember& c) { return c.imid == *id; });
  return it == members.end() ? nullptr : &*it;
}

bool emptyText(const std::optional<std::string>& text) { return !text || text->empty(); }

// 1 (or absent) the video, 2 the shared screen; anything else is no pin type.
std::optional<int64_t> pinType(const MemberEntity& m) {
  // An absent type gives 1 and a 2 stays 2, while a 3 gives nothing, which makes applyPins skip
  // that entry.
  const int64_t type = m.masterType.value_or(1);
  if (type == 1 || type == 2) return type;
  return std::nullopt;
}

QCoro::Task<void> askForState() { co_await LinkChannel::getInstance().startLinkQeTV(); }

// Every event of the link module's bus is logged before its handler runs.
template <typename E, typename Handle>
void listen(std::vector<EventBus::Subscription>& subscriptions, Handle handle) {
  subscriptions.push_back(EventBusUtil::eventBus().on<E>([handle](const E& event) {
    LogUtils::d(kTag, "CurConfInfoModel::" + event.toString());
    handle(event);
  }));
}

}  // namespace

// The handlers capture this, so the subscriptions must not outlive the model. Each call appends a
// full set to subscriptions_ without clearing the earlier ones, so a second call would register
// everything twice.
void CurConfInfoModel::subscribe() {
  auto& subs = subscriptions_;
  listen<AllConfInfoChangeEvent>(subs, [this](const AllConfInfoChangeEvent& e) {
    _updateAllConfInfoFromServer(e.allConfInfo);
  });
  listen<JoinMemberEvent>(subs, [this](const JoinMemberEvent& e) { _processMemberJoin(e.notify); });
  listen<AddMemberEvent>(subs, [this](const AddMemberEvent& e) { processAddMember(e.notify); });
  listen<LeaveMemberEvent>(subs,
                           [this](const LeaveMemberEvent& e) { _processMemberLeave(e.notify); });
  // A rejection and a cancelled invitation share one path and differ in the state they write; only
  // the declined state also stores a reason.
  listen<MemberRejectEvent>(subs, [this](const MemberRejectEvent& e) {
    _changeConfMemberInCallState(e.notify, kDeclined);
  });
  listen<CancelAddMemberEvent>(subs, [this](const CancelAddMemberEvent& e) {
    _changeConfMemberInCallState(e.notify, kCancelled);
  });
  listen<RemoveMemberEvent>(subs,
                            [this](const RemoveMemberEvent& e) { removeConfMember(e.notify); });
  listen<ShareScreenEvent>(
      subs, [this](const ShareScreenEvent& e) { _processShareScreen(e.notify, e.shareStarted); });
  listen<DingEvent>(subs, [this](const DingEvent& e) { _processDing(e.memberSet, e.ding); });
  listen<AllDingEvent>(subs,
                       [this](const AllDingEvent& e) { _processAllDing(e.memberSet, e.allDing); });
  listen<ShowDingEvent>(
      subs, [this](const ShowDingEvent& e) { _processDingIcon(e.memberSet, e.allDing); });
  listen<LockChangeEvent>(subs,
                          [this](const LockChangeEvent& e) { _updateLockStateFromServer(e.mute); });
  listen<MicChangeEvent>(subs, [this](const MicChangeEvent& e) {
    _processMicChangeNotifyFromServer(e.notify, e.microOpen);
  });
  listen<LocalCameraMuteChangeEvent>(subs, [this](const LocalCameraMuteChangeEvent& e) {
    _processLocalCameraChangeNotifyFromServer(e.notify, e.cameraOpen);
  });
  listen<VolumeChangeEvent>(subs,
                            [this](const VolumeChangeEvent& e) { _processVoiceChange(e.size); });
  listen<MuteEvent>(subs,
                    [this](const MuteEvent& e) { _changeConfMemberMuteState(e.notify, e.mute); });
  listen<CameraMuteEvent>(subs, [this](const CameraMuteEvent& e) {
    _changeConfMemberCameraMuteState(e.notify, e.mute);
  });
  listen<TransAdminEvent>(
      subs, [this](const TransAdminEvent& e) { _updateAdminFromServer(e.adminImid); });
  listen<PageSetEvent>(
      subs, [this](const PageSetEvent& e) { _updatePageStateFromServer(e.pageIndex, e.pageNum); });
  // A missing action falls back to the local normal mode, the same default the full meeting
  // information uses for a missing mode.
  listen<ModeChangeEvent>(subs, [this](const ModeChangeEvent& e) {
    _updateCurModeStateFromServer(e.action.value_or(kLocalNormalMode), e.pageIndex, e.pageNum);
  });
  listen<LabEnableChangeEvent>(subs, [this](const LabEnableChangeEvent& e) {
    _processIntelligentLabChange(e.action, e.enable);
  });
  listen<HideInfoBarEvent>(
      subs, [this](const HideInfoBarEvent& e) { _processHideInfoBarNotify(e.enable.value_or(0)); });
  listen<CreateEvent>(subs, [this](const CreateEvent&) { _processCreateNotify(); });
  listen<QeTvDeviceEventResult>(
      subs, [this](const QeTvDeviceEventResult& e) { onGetQeTvDeviceEvent(e.entity); });
  // A cancelled conference touches no model state here; it just quits the link with 2, whereas the
  // linked device's own leave quits with 3.
  listen<ConfCancelEvent>(subs,
                          [](const ConfCancelEvent&) { LinkChannel::getInstance().quitLink(2); });
  // The rest of the bus's events are heard, logged and left alone.
  const auto ignore = [](const auto&) {};
  listen<CastCodeEvent>(subs, ignore);
  listen<EnableSyncCastGuideEventEvent>(subs, ignore);
  listen<MicChangeResponseEvent>(subs, ignore);
  listen<SelfCameraChangeResponseEvent>(subs, ignore);
}

// The sort takes the admin's id from adminState, so a new admin must be stored there before this
// is called. Callers pass an edited copy of the whole list, which then replaces the held one.
void CurConfInfoModel::storeSorted(std::vector<ConferenceMember> members) {
  DeviceLinkageLogic::getSortedConfMembers(members, adminState->imid);
  _updateConfMemberList(std::move(members));
}

// Order matters here. The media block settles the mute states first, because converting the linked
// device's own member reads them; the conversion sets adminState, which the sort then uses; and
// the recording comparison needs the old smartRecordState. Listeners get a last notification once
// everything is in place.
void CurConfInfoModel::_updateAllConfInfoFromServer(const AllConfInfoEntity& entity) {
  LogUtils::i(kTag, "updateAllConfInfoFromServer");
  if (const auto& media = entity.confMedia) {
    const int64_t minVolume = intOfText(media->minAudioSize).value_or(0);
    minVolumeState = hold<MinVolumeState>(minVolume);
    // Without a reported size the volume starts at the minimum: a minimum of 5 and no audioSize
    // give _volume 5.
    _volume = media->audioSize.value_or(minVolume);
    // While the flag is set, the mute chosen before the conference wins and the reported one is
    // passed over. The flag is cleared further down, when the linked device's own member is
    // converted, so the next report is taken again.
    if (!needSyncPreConfMuteState) {
      const int64_t mute = media->mute.value_or(0);
      // Both 1 and 2 count as muted, while 0 or a missing value counts as open. The model itself
      // writes 2 for muted.
      muteState = hold<MuteState>(mute == 1 || mute == 2);
      LogUtils::w(kTag,
                  "conf_info::update _isMute from conf_media::_isMute=" + yesNo(muteState->isMute));
    }
    if (!needSyncPreConfCameraMuteState) {
      const int64_t mute = media->videoMute.value_or(0);
      cameraMuteState = hold<CameraMuteState>(mute == 1 || mute == 2);
      LogUtils::w(kTag, "conf_info::update _isCameraMute from conf_media::_isCameraMute=" +
                            yesNo(cameraMuteState->isCameraMute));
    }
    localDingState =
        hold<LocalDingState>(doubleOfText(media->localMasterId), intOfText(media->localMasterType));
    // An id of 0.0 stands for nobody, the same value _processDingIcon stores when the icon is
    // taken away.
    showDingState = hold<ShowDingState>(doubleOfText(media->realMasterId).value_or(0.0));
    curModeState = hold<CurModeState>(media->mode.value_or(kLocalNormalMode));
    curPageState = hold<CurPageState>(media->galleryPageIndex.value_or(1));
    maxPageState = hold<MaxPageState>(media->galleryPageNum.value_or(1));
    hideInfoBarState = hold<HideInfoBarState>(media->hideInfoBar == 1);
    autoTraceState = hold<AutoTraceState>(media->autoTrace.value_or(-1));
    autoFocusState = hold<AutoFocusState>(media->autoFocus.value_or(-1));
    changeAutoFocusAndTraceState();
    // Zoom and position must be assigned before _updateCameraPtzState, which derives the button
    // states from them. A missing zoom counts as the maximum, so zooming in is then disabled.
    _curCameraZoomSize = media->cameraZoomSize.value_or(_maxCameraZoomSize);
    _cameraX = media->cameraMoveX.value_or(0);
    _cameraY = media->cameraMoveY.value_or(0);
    _updateCameraPtzState();
    _doubleScreenState = hold<DoubleScreenState>(media->doubleScreen.value_or(-1));
    batchCallEnableFlagState =
        hold<BatchCallEnableFlagState>(media->batchCallEnableFlag.value_or(0));
    batchCallShowTipsThresholdLimit =
        hold<BatchCallShowTipsThresholdLimit>(media->batchCallShowTipsThresholdLimit.value_or(100));
    _disablePtzState = hold<DisablePtzState>(media->disablePtz.value_or(0));
    _showRecordingEntryState = hold<ShowRecordingEntryState>(media->showRecordingEntry.value_or(0));
    _chatPopState = hold<ChatPopState>(media->chatPop.value_or(-1));
    LogUtils::d(
        kTag, "updateAllConfInfoFromServer::_minVolume=" + std::to_string(minVolume) +
                  ",_volume=" + std::to_string(_volume) + ",isMute=" + yesNo(muteState->isMute) +
                  ",isCameraMute=" + yesNo(cameraMuteState->isCameraMute) +
                  ",mode=" + curModeState->mode + ",page=" + std::to_string(curPageState->curPage) +
                  "/" + std::to_string(maxPageState->maxPage) +
                  ",doubleScreen=" + std::to_string(_doubleScreenState->state));
  }

  const auto& info = entity.confInfo;
  // The list is built from scratch and replaces the held one, so members not in this report
  // disappear, and a report without a member set leaves the list empty.
  std::vector<ConferenceMember> members;
  std::vector<int64_t> nameQueries;
  if (info && info->memberSet) {
    members.reserve(info->memberSet->size());
    for (const MemberEntity& m : *info->memberSet) {
      auto member = _transJsonMemberEntity(m);
      if (!member) {
        LogUtils::e(kTag, "imid is null");
        continue;
      }
      // Only ordinary ids without an employee name are looked up. They are gathered first, so the
      // directory gets one query for the whole list instead of one for each member.
      if (!isStrangeNumber(member->imid) && emptyText(member->employeeName))
        nameQueries.push_back(static_cast<int64_t>(member->imid));
      members.push_back(std::move(*member));
    }
  }
  if (!nameQueries.empty()) EmployeeLogic::getInstance().queryEmployees(nameQueries);
  storeSorted(std::move(members));
  LogUtils::i(kTag, "updateAllConfInfoFromServer::hasQueriedMemberList=true");
  hasQueriedMemberList = true;

  // The check of info comes first, so a report without conference information counts as unlocked,
  // and likewise as not encrypted.
  confLockState = hold<ConfLockState>(info && info->lockConf == 1);
  encryptState = hold<EncryptState>(info && info->encrypt == 1);
  confConnectTimeState =
      hold<ConfConnectTimeState>(info ? info->confConnectTimeStamp.value_or(0) : 0);
  confId = info ? intOfText(info->confId).value_or(0) : 0;
  _updateChangeModeFuncEnableState();

  const int64_t recording = info ? info->recording.value_or(0) : 0;
  // This must run before smartRecordState is replaced below, or no change would be seen. With
  // state 0 held and recording 1 reported, listeners hear true, provided the entry is shown. With
  // 0 held and 2 reported, both sides compare as not recording, so nobody is told, though the 2 is
  // still stored.
  if (_showRecordingEntryState->state == 1 && (recording == 1) != (smartRecordState->state == 1)) {
    Global::manageListeners().forEach(
        [&](QeTvManageConfChangeListerner& l) { l.onStartOrStopRecordNotify(recording == 1); });
  }
  smartRecordState = hold<SmartRecordState>(recording);
  mediaType = info ? info->mediaType.value_or(2) : 2;
  LogUtils::i(kTag, "updateAllConfInfoFromServer::_isLock=" + yesNo(confLockState->isLock) +
                        ",confConnectTime=" + std::to_string(confConnectTimeState->timeStamp) +
                        ",recording=" + std::to_string(recording));
  notifyListeners();
}

// More than a conversion: it also updates the admin and room name states, may clear the
// pre-conference flags and notifies listeners. Those notifications go out while the old member
// list is still held, since the new one is stored after the caller's loop.
std::optional<ConferenceMember> CurConfInfoModel::_transJsonMemberEntity(const MemberEntity& m) {
  // A missing imid becomes id 0.0 and the member is kept. Nothing is returned only when an imid is
  // present but memberId gets no id from it.
  const std::optional<double> id = m.imid ? memberId(m) : std::optional<double>(0.0);
  if (!id) return std::nullopt;
  ConferenceMember member(*id);
  // A status that is no whole number is no known call state.
  member.inCallState = m.status ? tryParseInt(*m.status).value_or(0) : 0;
  member.state = m.state.value_or(0);
  member.version = m.version;
  member.plat = m.plat;
  member.employeeName = m.employeeName;
  member.name = m.name;
  member.displayName = m.displayName;
  member.moniker = m.moniker;
  member.nickName = m.nickName;
  member.lid = m.lid;
  member.roomIdXp = m.roomId;
  member.phoneNumber = m.phone;
  member.mute = m.mute.value_or(0);
  member.cameraMute = m.videoMute.value_or(0);
  member.phoneType = m.phoneType.value_or(-1);
  // The later line wins, so offline beats cancelled and both beat the reported status: status 4
  // with cancelAdd 1 and offline 1 becomes 1000 and then 100.
  if (m.cancelAdd == 1) member.inCallState = kCancelled;
  if (m.offline == 1) member.inCallState = kOffline;
  if (m.shareScreen == 1) member.isSharing = true;
  if (m.cameraAbility == 1) member.hasCameraAbility = true;
  if (m.admin == 1) {
    adminState = hold<AdminState>(*id);
    member.admin = true;
    LogUtils::i(kTag, "admin.imid=" + std::to_string(static_cast<int64_t>(*id)));
    notifyListeners();
  }
  if (m.creator == "1") {
    LogUtils::i(kTag, "creator=" + member.getShowName());
    notifyListeners();
  }
  if (m.rejectReason) member.rejectReason = m.rejectReason;
  if (isLinkedDevice(id)) {
    roomNameState = hold<RoomNameState>(member.getShowName());
    notifyListeners();
    // The linked device's own entry takes the camera choice made before the conference, as 2 for
    // muted or 0 for open. Clearing the flag makes this happen once; later reports bring their own
    // value.
    if (needSyncPreConfCameraMuteState) {
      member.cameraMute = cameraMuteState->isCameraMute ? 2 : 0;
      LogUtils::w(kTag, "conf_info::needSyncPreConfCameraMuteState::conferenceMember.cameraMute=" +
                            std::to_string(member.cameraMute) +
                            ",imid=" + std::to_string(static_cast<int64_t>(*id)));
      needSyncPreConfCameraMuteState = false;
    }
    // The microphone follows the same one-time rule with its own flag, so either choice can be
    // pending without the other.
    if (needSyncPreConfMuteState) {
      member.mute = muteState->isMute ? 2 : 0;
      LogUtils::w(kTag, "conf_info::needSyncPreConfMuteState::conferenceMember.mute=" +
                            std::to_string(member.mute) +
                            ",imid=" + std::to_string(static_cast<int64_t>(*id)));
      needSyncPreConfMuteState = false;
    }
  }
  return member;
}

// Works on a copy of the list, marks each reported member as in call, adds the unknown ones and
// stores the sorted result. The steps for the linked device's own join come after that, so its
// listeners already find the new list.
void CurConfInfoModel::_processMemberJoin(const ConfManageNotifyBean& notify) {
  if (noMembers(notify.memberSet)) {
    LogUtils::e(kTag, "processMemberJoin::memberSet == null");
    return;
  }
  std::vector<ConferenceMember> members = confMembersState->members;
  LogUtils::i(kTag, "memberJoin");
  bool selfJoined = false;
  for (const MemberEntity& m : *notify.memberSet) {
    const auto id = memberId(m);
    if (isLinkedDevice(id)) selfJoined = true;
    if (!id) continue;
    ConferenceMember* member = memberOf(members, id);
    const bool added = member == nullptr;
    // emplace_back may move the whole vector, so pointers from earlier rounds are dead; each round
    // looks its member up again. An id given twice finds the entry added the first time, so no
    // duplicate appears.
    if (added) member = &members.emplace_back(*id);
    member->inCallState = kInCall;
    member->version = m.version;
    member->plat = m.plat;
    member->phoneType = m.phoneType.value_or(-1);
    member->phoneNumber = m.phone;
    // A name already known is kept; the notify fills it in just for a new or nameless member.
    // Version, platform, phone and lid are overwritten every time.
    if (added || emptyText(member->name)) member->name = m.name;
    member->lid = m.lid;
    if (m.cameraAbility == 1) member->hasCameraAbility = true;
  }
  storeSorted(std::move(members));
  std::string list;
  for (const ConferenceMember& c : confMembersState->members) list += c.toString();
  LogUtils::w(kTag, "memberJoin::confMembers=" + list);
  if (!selfJoined) return;
  LogUtils::w(kTag, "memberJoin::tvSelfJoin=true");
  Global::confListeners().forEach([](QeTvConfChangeListener& l) { l.onTvSelfJoinNotify(); });
  // The request for the state runs detached, so the join handler goes on without waiting for the
  // answer.
  engine::detach(askForState());
  if (Global::isPadConnect()) queryPin();
}

// Puts invited members into the list as calling. A member already listed is set back to calling,
// even if it was in call, left or had declined.
void CurConfInfoModel::processAddMember(const ConfManageNotifyBean& notify) {
  if (noMembers(notify.memberSet)) {
    LogUtils::e(kTag, "processAddMember::memberSet == null");
    return;
  }
  const auto& set = *notify.memberSet;
  // If the linked device itself is among those added, the notify is handled as a newly created
  // conference and the other entries in the set are not added.
  if (std::any_of(set.begin(), set.end(),
                  [](const MemberEntity& m) { return isLinkedDevice(memberId(m)); })) {
    LogUtils::w(kTag, "processAddMember::add member中包含tv自己");
    _processCreateNotify();
    return;
  }
  std::string text;
  for (const MemberEntity& m : set) text += m.toString();
  LogUtils::i(kTag, "addMember::" + text);
  std::vector<ConferenceMember> members = confMembersState->members;
  for (const MemberEntity& m : set) {
    const auto id = memberId(m);
    if (!id) continue;
    ConferenceMember* member = memberOf(members, id);
    const bool added = member == nullptr;
    if (added) member = &members.emplace_back(*id);
    member->inCallState = kCalling;
    member->state = m.state.value_or(0);
    member->version = m.version;
    member->phoneType = m.phoneType.value_or(-1);
    member->phoneNumber = m.phone;
    member->plat = m.plat;
    if (added || emptyText(member->name)) member->name = m.name;
    // For these members the display name follows the notify each time, even when the stored name
    // is kept.
    if (ConferenceMember::isCiscoMember(m.plat)) member->displayName = m.name;
    // Asks the directory for the name once, while the member is new.
    if (added) member->getShowName();
    if (m.cameraAbility == 1) member->hasCameraAbility = true;
    // A room id that is already known is not replaced; only an empty one is filled in.
    if (emptyText(member->roomIdXp)) member->roomIdXp = m.roomId;
  }
  storeSorted(std::move(members));
}

// The first entry decides. If it is the linked device, the conference ends for this model and the
// link is quit; otherwise the members are marked as left but stay in the list, unlike in
// removeConfMember, which erases them.
void CurConfInfoModel::_processMemberLeave(const ConfManageNotifyBean& notify) {
  if (noMembers(notify.memberSet)) {
    LogUtils::e(kTag, "processMemberLeave:: memberSet is null");
    return;
  }
  if (isLinkedDevice(memberId(notify.memberSet->front()))) {
    processConfCancel();
    LinkChannel::getInstance().quitLink(3);
    return;
  }
  _changeConfMemberInCallState(notify, kLeft);
}

// Changes members already in the list and skips unknown ones. The list is stored without sorting,
// so the members keep their places until a later change sorts them.
void CurConfInfoModel::_changeConfMemberInCallState(const ConfManageNotifyBean& notify,
                                                    int64_t state) {
  if (noMembers(notify.memberSet)) {
    LogUtils::e(kTag, "changeConfMemberInCallState::notify is null");
    return;
  }
  LogUtils::i(kTag, "changeConfMemberInCallState:: inCallState=" + std::to_string(state));
  std::vector<ConferenceMember> members = confMembersState->members;
  for (const MemberEntity& m : *notify.memberSet) {
    ConferenceMember* member = memberOf(members, memberId(m));
    if (!member) continue;
    member->inCallState = state;
    // Someone who has left keeps no mute, camera or sharing flags, so they don't carry over if the
    // same entry joins again.
    if (state == kLeft) {
      member->mute = 0;
      member->cameraMute = 0;
      member->isSharing = false;
    } else if (state == kDeclined) {
      // A missing reason is stored as 0, which also replaces a reason from an earlier rejection.
      member->rejectReason = m.reason.value_or(0);
    }
  }
  _updateConfMemberList(std::move(members));
}

void CurConfInfoModel::removeConfMember(const ConfManageNotifyBean& notify) {
  if (noMembers(notify.memberSet)) {
    LogUtils::e(kTag, "removeConfMember::notify is null");
    return;
  }
  std::vector<ConferenceMember> members = confMembersState->members;
  // The ids are collected first and erased in one pass afterwards, because erasing inside the loop
  // would shift the entries being searched. Ids that match no member are left out.
  std::vector<double> removed;
  std::string text;
  for (const MemberEntity& m : *notify.memberSet) {
    if (const ConferenceMember* member = memberOf(members, memberId(m))) {
      removed.push_back(member->imid);
      text += member->toString();
    }
  }
  LogUtils::i(kTag, "removeConfMember::" + text);
  std::erase_if(members, [&](const ConferenceMember& c) {
    return std::find(removed.begin(), removed.end(), c.imid) != removed.end();
  });
  storeSorted(std::move(members));
}

void CurConfInfoModel::_processShareScreen(const ConfManageNotifyBean& notify, bool sharing) {
  if (noMembers(notify.memberSet)) {
    LogUtils::e(kTag, "processShareScreen::memberSet is null");
    return;
  }
  std::vector<ConferenceMember> members = confMembersState->members;
  // Holds a copy of the last matching member, taken after its flag was changed. When sharing
  // stops, the state thus holds that member with isSharing false; it is empty only if no entry
  // matched.
  std::optional<ConferenceMember> last;
  for (const MemberEntity& m : *notify.memberSet) {
    if (ConferenceMember* member = memberOf(members, memberId(m))) {
      member->isSharing = sharing;
      last = *member;
    }
  }
  sharingMemberState = hold<SharingMemberState>(std::move(last));
  _updateConfMemberList(std::move(members));
}

namespace {

// A pin holder after one member's pin or unpin: pinned takes the member's
// id and type; unpinned clears only the holder's own pin of that type.
template <typename Ding>
Held<Ding> applyPin(const Held<Ding>& current, double id, int64_t type, bool pinned) {
  if (pinned) return hold<Ding>(id, type);
  // Id and type must both match. With the holder at id 7 and type 2, unpinning 7 with type 1
  // changes nothing, while unpinning 7 with type 2 resets it to id 0.0 and type 1.
  if (current->imid == id && current->masterType == type) return hold<Ding>(0.0, 1);
  return current;
}

template <typename Ding>
void applyPins(Held<Ding>& holder, const std::vector<MemberEntity>& set, bool pinned) {
  // The holder has room for one pin, so the entries are applied in order and the last one wins:
  // pinning 5 and then 9 leaves 9.
  for (const MemberEntity& m : set) {
    const auto type = pinType(m);
    const auto id = memberId(m);
    if (!type || !id) continue;
    holder = applyPin(holder, *id, *type, pinned);
  }
}

}  // namespace

void CurConfInfoModel::_processDing(const MemberSet& memberSet, bool pinned) {
  if (noMembers(memberSet)) {
    LogUtils::e(kTag, "processDing::notify is null");
    return;
  }
  applyPins(localDingState, *memberSet, pinned);
  notifyListeners();
}

// The same steps as for the local pin, applied to allDingState, so the two pins change
// independently of each other.
void CurConfInfoModel::_processAllDing(const MemberSet& memberSet, bool pinned) {
  if (noMembers(memberSet)) {
    LogUtils::e(kTag, "processAllDing::notify is null");
    return;
  }
  LogUtils::w(kTag, "processAllDing," + yesNo(pinned));
  applyPins(allDingState, *memberSet, pinned);
  notifyListeners();
}

void CurConfInfoModel::_processDingIcon(const MemberSet& memberSet, bool shown) {
  if (noMembers(memberSet)) {
    LogUtils::e(kTag, "processDingIcon::notify is null");
    return;
  }
  for (const MemberEntity& m : *memberSet) {
    // An entry without a usable id counts as 0.0, so showing it sets the icon to nobody. Hiding
    // clears the icon only if it still belongs to that id; a late hide for 5 leaves an icon
    // already moved to 9.
    const double id = memberId(m).value_or(0.0);
    if (shown) {
      showDingState = hold<ShowDingState>(id);
    } else if (showDingState->imid == id) {
      showDingState = hold<ShowDingState>(0.0);
    }
  }
  notifyListeners();
}

void CurConfInfoModel::_updateLockStateFromServer(bool locked) {
  LogUtils::i(kTag, "updateLockStateFromServer::" + yesNo(locked));
  // The state is replaced before the listeners are called, so a listener that reads the model sees
  // the new lock.
  confLockState = hold<ConfLockState>(locked);
  notifyListeners();
  Global::confListeners().forEach(
      [locked](QeTvConfChangeListener& l) { l.onLockStateChange(locked); });
}

void CurConfInfoModel::_processMicChangeNotifyFromServer(const ConfManageNotifyBean& notify,
                                                         bool microOpen) {
  LogUtils::i(kTag, "_processMicChangeNotifyFromServer::microOpen=" + yesNo(microOpen));
  // The event says open while the member stores muted, so the sense is turned round: open gives 0
  // and closed gives 2.
  _changeConfMemberMuteState(notify, microOpen ? 0 : 2);
}

void CurConfInfoModel::_processLocalCameraChangeNotifyFromServer(const ConfManageNotifyBean& notify,
                                                                 bool cameraOpen) {
  LogUtils::i(kTag, "_processLocalCameraChangeNotifyFromServer::cameraOpen=" + yesNo(cameraOpen));
  _changeConfMemberCameraMuteState(notify, cameraOpen ? 0 : 2);
}

void CurConfInfoModel::_processVoiceChange(const std::optional<std::string>& size) {
  if (!size) {
    LogUtils::e(kTag, "processVoiceChange::size is null");
    return;
  }
  const auto value = tryParseDouble(*size);
  // Converting an infinite, NaN or too large double to int64_t is undefined, so such values are
  // dropped before the cast. The cast cuts off the fraction: 35.7 becomes 35.
  if (!value || !std::isfinite(*value) || std::abs(*value) > 1e15) {
    LogUtils::e(kTag, "processVoiceChange::sizeValue is null");
    return;
  }
  _updateVolumeFromServer(static_cast<int64_t>(*value));
}

void CurConfInfoModel::_updateVolumeFromServer(int64_t volume) {
  LogUtils::i(kTag, "updateVolumeFromServer::" + std::to_string(volume));
  // Recorded even when it equals the shown volume, because a pending check compares against it.
  // With 20 shown, a report of 30 starts a check; if 20 is reported before it fires, no new check
  // starts, but the old one finds 20 instead of 30 and gives up.
  serverVolume = volume;
  if (volume != _volume) _createCheckVolumeIndexDelayTask(volume);
}

void CurConfInfoModel::_createCheckVolumeIndexDelayTask(int64_t volume) {
  // Only the newest report may move the slider: a pending check is dropped.
  if (volumeCheckTimer) engine::Scheduler::current().cancel(*volumeCheckTimer);
  volumeCheckTimer = engine::Scheduler::current().singleShot(kVolumeSettleMs, [this, volume] {
    // Reset first, since the timer has fired and its handle must not be cancelled by the next
    // report.
    volumeCheckTimer.reset();
    const std::string values =
        "tempOldVolume=" + std::to_string(volume) + ",_volume=" + std::to_string(_volume);
    if (serverVolume != volume) {
      LogUtils::w(kTag, "_createCheckVolumeIndexDelayTask::执行延时任务" + values + ",取消执行");
      return;
    }
    LogUtils::w(kTag, "_createCheckVolumeIndexDelayTask::执行更新" + values);
    _volume = volume;
    notifyListeners();
  });
}

// Tells the listeners on every notify, whereas the full meeting information does so only on a
// change and while the recording entry is shown. An open request to record is settled either way,
// so its flag is cleared.
void CurConfInfoModel::processStartOrStopRecordNotify(bool started) {
  LogUtils::i(kTag, "processStartOrStopRecordNotify::startRecord=" + yesNo(started));
  smartRecordState = hold<SmartRecordState>(started ? 1 : 0);
  hasClickedAskRecordState = hold<HasClickedAskRecordState>(false);
  notifyListeners();
  Global::manageListeners().forEach(
      [started](QeTvManageConfChangeListerner& l) { l.onStartOrStopRecordNotify(started); });
}

void CurConfInfoModel::processAskOrRefusedRecordNotify(const ConfManageNotifyBean& notify,
                                                       bool asking) {
  const auto id = noMembers(notify.memberSet) ? std::nullopt : memberId(notify.memberSet->front());
  if (!id) {
    LogUtils::e(kTag, "processAskOrRefusedRecordNotify::imid is null");
    return;
  }
  LogUtils::i(kTag, "processAskRecordNotify::isAsk=" + yesNo(asking) +
                        ",imid=" + std::to_string(static_cast<int64_t>(*id)));
  Global::manageListeners().forEach(
      [&](QeTvManageConfChangeListerner& l) { l.onAskOrRefuseRecordNotify(asking, *id); });
  // Only a refusal clears the flag; while someone is still asking it stays as it was.
  if (!asking) {
    hasClickedAskRecordState = hold<HasClickedAskRecordState>(false);
    notifyListeners();
  }
}

void CurConfInfoModel::processDoubleScreenStateNotify(std::optional<int64_t> enable) {
  _doubleScreenState = hold<DoubleScreenState>(enable.value_or(-1));
  notifyListeners();
  // Recomputed after the new double screen state is in place.
  _updateChangeModeFuncEnableState();
}

void CurConfInfoModel::processChatPopChangeNotify(std::optional<int64_t> enable) {
  _chatPopState = hold<ChatPopState>(enable.value_or(-1));
  notifyListeners();
}

// Derives the six camera button states from zoom, position and the reached flags. It does not
// notify, so the caller has to, as the full update does at its end.
void CurConfInfoModel::_updateCameraPtzState() {
  LogUtils::i(
      kTag, "_updateCameraPtzState;_curCameraZoomSize=" + std::to_string(_curCameraZoomSize) +
                ",_maxCameraZoomSize=" + std::to_string(_maxCameraZoomSize) +
                ",_minCameraZoomSize=" + std::to_string(_minCameraZoomSize) +
                ",_cameraX=" + std::to_string(_cameraX) + ",_cameraY=" + std::to_string(_cameraY) +
                ",up=" + yesNo(isUpReachBoundary) + ",down=" + yesNo(isDownReachBoundary) +
                ",left=" + yesNo(isLeftReachBoundary) + ",right=" + yesNo(isRightReachBoundary));
  const double z = _curCameraZoomSize;
  zoomInState = hold<ZoomInState>(z < _maxCameraZoomSize);
  zoomOutState = hold<ZoomOutState>(z > _minCameraZoomSize);
  const bool zoomed = z != _minCameraZoomSize;
  auto open = [zoomed](bool reached, double position, double boundary) {
    // At minimum zoom all four directions are off. Otherwise one is off only if its flag is set
    // and the position still lies at the recorded boundary: with the up flag set and a boundary of
    // 0.5, a position of 0.5 disables up, but 0.4 leaves it on.
    return zoomed && !(reached && std::abs(position - boundary) < kBoundaryTolerance);
  };
  upEnableState = hold<UpEnableState>(open(isUpReachBoundary, _cameraY, _maxCameraUpSize));
  downEnableState = hold<DownEnableState>(open(isDownReachBoundary, _cameraY, _maxCameraDownSize));
  leftEnableState = hold<LeftEnableState>(open(isLeftReachBoundary, _cameraX, _maxCameraLeftSize));
  rightEnableState =
      hold<RightEnableState>(open(isRightReachBoundary, _cameraX, _maxCameraRightSize));
}

void CurConfInfoModel::_processCreateNotify() {
  // With no conference listener registered, the state is not requested either.
  if (Global::confListeners().empty()) {
    LogUtils::w(kTag, "processCreateNotify:: listeners is null");
    return;
  }
  engine::detach(askForState());
  Global::confListeners().forEach([](QeTvConfChangeListener& l) { l.onCreateConfNotify(); });
}

void CurConfInfoModel::onGetQeTvDeviceEvent(const DeviceEventEntity& entity) {
  LogUtils::d(kTag, "onGetQeTvDeviceEvent::获取到电视的回包");
  if (entity.funcId == 29) {
    // Runs detached, so an error thrown inside it does not come back through this call.
    engine::detach(_processShareInfo(entity));
  } else if (entity.funcId == 22 && Global::isClientConnect()) {
    NavigatorUtils::remove("/QeTvControlPage");
  }
}

// The entity is taken by value because the coroutine goes on after a suspension, when the event
// that carried it may be gone.
QCoro::Task<void> CurConfInfoModel::_processShareInfo(DeviceEventEntity entity) {
  // A missing result code also differs from 200, so it ends here as an error.
  if (entity.resCode != 200) {
    LogUtils::e(kTag, "_processShareInfo::error::resCode=" +
                          (entity.resCode ? std::to_string(*entity.resCode) : "null"));
    co_return;
  }
  const std::string data = co_await LinkChannel::decryptData(entity.data.value_or(""));
  // The decrypted data holds the meeting's PIN, so the log gets a redacted form here and a masked
  // PIN below.
  LogUtils::d(kTag, "_processShareInfo data:" + redactedJson(data));
  // Data that is no JSON object fails the answer's handling here, before anything changes.
  auto map = bounded_json::parse<nlohmann::ordered_json>(data);
  if (!map.is_object())
    throw DeviceEventFormatError("_processShareInfo: the data is no JSON object");
  shareInfo = QueryBookingMeetingResponseData::fromJson(map);
  LogUtils::d(kTag,
              "_processShareInfo pin=" + (shareInfo.pin ? maskedSecret(*shareInfo.pin) : "null"));
  // A meeting without a PIN differs from any PIN shown, the empty one too.
  if (shareInfo.pin != pinState->pin) {
    pinState = hold<PinState>(shareInfo.pin.value_or(""));
    notifyListeners();
  }
  // Sent even when the PIN is unchanged, because other fields of shareInfo may have changed. A new
  // PIN therefore notifies twice.
  notifyListeners();
  LinkChannel::getInstance().shareConfInfo(map);
}

}  // namespace device_link
