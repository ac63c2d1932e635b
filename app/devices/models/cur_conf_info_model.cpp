/*
 * Builds and resets the state of the current meeting and applies the device's reports on members,
 * host, layout, gallery page and switches to it. State sits in immutable holders, so an update
 * makes a new holder and then calls notifyListeners. Member changes go through
 * _updateConfMemberList, which publishes the list and then checks again whether the layout may
 * change. Gallery pages take a slower path: a reported page waits for a timer and is dropped if
 * another page has been reported by then. The constructor and _resetState share setMeetingFields,
 * which must run before a holder is read because holders start out null.
 */
#include "app/devices/models/cur_conf_info_model.h"

#include <algorithm>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/navigator_utils.h"
#include "app/services/log_utils.h"

namespace device_link {
namespace {

constexpr char kTag[] = "CurConfInfoModel";

std::string yesNo(bool value) { return value ? "true" : "false"; }

}  // namespace

// Returns copies in list order, so the result stays valid after the holder is replaced; with no
// such member it is empty.
std::vector<ConferenceMember> ConfMembersState::getInCallMemberList() const {
  std::vector<ConferenceMember> inCall;
  std::copy_if(members.begin(), members.end(), std::back_inserter(inCall),
               [](const ConferenceMember& m) { return m.inCallState == 4; });
  return inCall;
}

CurConfInfoModel& CurConfInfoModel::instance() {
  // The model is held by pointer, so no destructor runs for it at program exit. The initialisation
  // of a local static happens once, even when several threads make the first call.
  static CurConfInfoModel* model = new CurConfInfoModel();
  return *model;
}

CurConfInfoModel::CurConfInfoModel() {
  // The holders set here, before setMeetingFields, outlive a meeting: _resetState leaves them
  // alone. A new field belongs here or in setMeetingFields, depending on whether the next meeting
  // should start afresh.
  minVolumeState = hold<MinVolumeState>(0);
  hideInfoBarState = hold<HideInfoBarState>(false);
  _doubleScreenState = hold<DoubleScreenState>(-1);
  batchCallEnableFlagState = hold<BatchCallEnableFlagState>(0);
  batchCallShowTipsThresholdLimit = hold<BatchCallShowTipsThresholdLimit>(100);
  _disablePtzState = hold<DisablePtzState>(0);
  _chatPopState = hold<ChatPopState>(1);
  setMeetingFields();
  LogUtils::d(kTag, "CurConfInfoModel::构造函数");
  // Subscribing and registering as a listener come last, so that a handler finds filled holders
  // rather than null pointers.
  subscribe();
  Global::queryMemberInfoListener().add(this);
}

CurConfInfoModel::~CurConfInfoModel() { Global::queryMemberInfoListener().remove(this); }

void CurConfInfoModel::setMeetingFields() {
  muteState = hold<MuteState>(false);
  cameraMuteState = hold<CameraMuteState>(false);
  confMembersState = hold<ConfMembersState>();
  confLockState = hold<ConfLockState>(false);
  adminState = hold<AdminState>(0.0);
  allDingState = hold<AllDingState>(0.0, 1);
  localDingState = hold<LocalDingState>(0.0, 1);
  showDingState = hold<ShowDingState>(0.0);
  curModeState = hold<CurModeState>(kLocalNormalMode);
  curPageState = hold<CurPageState>(1);
  maxPageState = hold<MaxPageState>(1);
  // This also disarms page timers that are still pending: a timer waiting for page 3 finds -1 here
  // and gives up, so a page of the old meeting does not show up in the next.
  serverPageIndex = -1;
  autoFocusState = hold<AutoFocusState>(-1);
  autoTraceState = hold<AutoTraceState>(-1);
  roomNameState = hold<RoomNameState>("会议室");
  encryptState = hold<EncryptState>(false);
  callDurationState = hold<CallDurationState>("");
  pinState = hold<PinState>("");
  confConnectTimeState = hold<ConfConnectTimeState>(0);
  autoFocusTraceState = hold<AutoFocusTraceState>(-1, -1);
  confId = 0;
  traceId.clear();
  _curCameraZoomSize = 100;
  _cameraX = 0;
  _cameraY = 0;
  // The zoom starts at its minimum of 100 with a maximum of 200, so zooming in is offered and
  // zooming out is not.
  zoomInState = hold<ZoomInState>(true);
  _maxCameraZoomSize = 200;
  zoomOutState = hold<ZoomOutState>(false);
  _minCameraZoomSize = 100;
  upEnableState = hold<UpEnableState>(false);
  isUpReachBoundary = false;
  _maxCameraUpSize = 0;
  downEnableState = hold<DownEnableState>(false);
  isDownReachBoundary = false;
  _maxCameraDownSize = 0.5;
  leftEnableState = hold<LeftEnableState>(false);
  isLeftReachBoundary = false;
  _maxCameraLeftSize = 0;
  rightEnableState = hold<RightEnableState>(false);
  isRightReachBoundary = false;
  _maxCameraRightSize = 0.5;
  sharingMemberState = hold<SharingMemberState>();
  smartRecordState = hold<SmartRecordState>(0);
  _showRecordingEntryState = hold<ShowRecordingEntryState>(0);
  hasClickedAskRecordState = hold<HasClickedAskRecordState>(false);
}

// Replaces the meeting's holders without telling the listeners, so a caller that wants the views
// to follow has to notify them itself.
void CurConfInfoModel::_resetState() {
  LogUtils::w(kTag, "_resetState");
  setMeetingFields();
  LogUtils::w(kTag,
              "reset::needSyncPreConfMuteState=false,needSyncPreConfCameraMuteState=false,"
              "hasQueriedMemberList = false");
  needSyncPreConfCameraMuteState = false;
  needSyncPreConfMuteState = false;
  // From here until the list is queried again, microphone and camera notifies for the linked
  // device can set the two sync flags once more.
  hasQueriedMemberList = false;
}

bool CurConfInfoModel::isSelfAdmin() const {
  // The host id starts at 0, so without the first test a device that has no id yet (0) would count
  // as host.
  return Global::deviceUid > 0 && Global::deviceUid == adminState->imid;
}

bool CurConfInfoModel::getChangeModeFuncEnableState(int64_t doubleScreen, bool sharing,
                                                    int64_t count) {
  // With two screens and nobody sharing, 3 members give false and 2 give true. A state of -1 (not
  // reported) is not 1, so it allows the change.
  const bool enable = doubleScreen != 1 || sharing || count < 3;
  LogUtils::d(kTag, "getChangeModeFuncEnableState::doubleScreenState=" +
                        std::to_string(doubleScreen) + ",isSharing=" + yesNo(sharing) +
                        ",memberSize=" + std::to_string(count) + "=>enable=" + yesNo(enable));
  return enable;
}

void CurConfInfoModel::_updateConfMemberList(std::vector<ConferenceMember> members) {
  // The new list must be in place before the two calls below: listeners read it, and
  // _updateChangeModeFuncEnableState counts its members. Listeners are notified twice per update,
  // here and in that method.
  confMembersState = hold<ConfMembersState>(std::move(members));
  notifyListeners();
  _updateChangeModeFuncEnableState();
}

void CurConfInfoModel::_updateChangeModeFuncEnableState() {
  // This reference points into the current holder. A listener may replace that holder during the
  // notify below, so the members are read before it and not after.
  const auto& members = confMembersState->members;
  const bool sharing = std::any_of(members.begin(), members.end(), [](const ConferenceMember& m) {
    return m.isSharing.value_or(false);
  });
  const auto inMeeting = static_cast<int64_t>(
      std::count_if(members.begin(), members.end(),
                    [](const ConferenceMember& m) { return m.inCallState == 4; }));
  // Only acted on, not kept: a layout that may not change closes its page.
  const bool enable = getChangeModeFuncEnableState(_doubleScreenState->state, sharing, inMeeting);
  notifyListeners();
  if (!enable) NavigatorUtils::remove("/ChangeModePage");
}

// Mode, page and page count are replaced together before one notify, so listeners do not see a new
// mode with an old page. The page shows at once, without the delay of _updatePageStateFromServer.
void CurConfInfoModel::_updateCurModeStateFromServer(const std::string& mode, int64_t index,
                                                     int64_t count) {
  LogUtils::d(kTag, "updateCurModeStateFromServer::mode=" + mode +
                        ",index=" + std::to_string(index) + ",count=" + std::to_string(count));
  curModeState = hold<CurModeState>(mode);
  curPageState = hold<CurPageState>(index);
  maxPageState = hold<MaxPageState>(count);
  notifyListeners();
}

void CurConfInfoModel::_updatePageStateFromServer(int64_t index, int64_t count) {
  LogUtils::d(kTag, "updatePageStateFromServer::" + std::to_string(count) + ", " +
                        std::to_string(index));
  // A new page count is shown at once; the settle delay applies to the page alone.
  if (count != maxPageState->maxPage) {
    maxPageState = hold<MaxPageState>(count);
    notifyListeners();
  }
  // Recorded before the early return, so that going back to the shown page cancels a pending
  // change. With page 1 shown, a report of 2 and then 1 within 300 ms leaves 1 here; the timer for
  // 2 sees the mismatch and page 1 stays.
  serverPageIndex = index;
  if (index == curPageState->curPage) {
    LogUtils::d(kTag, "updatePageStateFromServer::serverIndex == curPageState.curPage");
    return;
  }
  // The device reports every page it passes while the user drags; only the
  // page it stays on is shown.
  engine::Scheduler::current().singleShot(kPageSettleMs, [this, index] {
    if (serverPageIndex != index) {
      LogUtils::w(kTag, "checkPageDelayTask::执行延时任务tempOldIndex=" + std::to_string(index) +
                            ",此时tempNewIndex=" + std::to_string(serverPageIndex) + ",取消执行");
      return;
    }
    LogUtils::w(kTag, "checkPageDelayTask::执行更新tempOldIndex=" + std::to_string(index) +
                          ",此时localIndex=" + std::to_string(curPageState->curPage));
    curPageState = hold<CurPageState>(index);
    notifyListeners();
  });
}

// Joins the two switch states into one holder for controls that watch both. It has to be called
// after either state is replaced, or the pair goes stale, and it leaves the notify to the caller.
void CurConfInfoModel::changeAutoFocusAndTraceState() {
  // The intelligent-lab area is offered as soon as either switch is reported.
  autoFocusTraceState = hold<AutoFocusTraceState>(autoFocusState->state, autoTraceState->state);
}

void CurConfInfoModel::_processHideInfoBarNotify(int64_t enable) {
  // 1 hides the bar; any other number shows it.
  hideInfoBarState = hold<HideInfoBarState>(enable == 1);
  notifyListeners();
}

void CurConfInfoModel::_processIntelligentLabChange(const std::optional<std::string>& action,
                                                    std::optional<int64_t> enable) {
  if (!action || !enable) {
    LogUtils::e(kTag, "processIntelligentLabChange:: action or enable is null");
    return;
  }
  // Any action other than "auto_trace" is taken as the auto focus switch. The joined holder is
  // renewed before the notify, so listeners find it in step with the single ones.
  if (*action == "auto_trace") {
    autoTraceState = hold<AutoTraceState>(*enable);
  } else {
    autoFocusState = hold<AutoFocusState>(*enable);
  }
  changeAutoFocusAndTraceState();
  notifyListeners();
}

void CurConfInfoModel::_updateAdminFromServer(std::optional<double> adminImid) {
  if (!adminImid) {
    LogUtils::e(kTag, "updateAdminFromServer::adminImid is null");
    return;
  }
  // The host is replaced before the first notify, so isSelfAdmin already answers for the new host.
  // Without an id the method has returned above and the old host stays.
  adminState = hold<AdminState>(*adminImid);
  notifyListeners();
  std::vector<ConferenceMember> members = confMembersState->members;
  // The flags of earlier hosts stay: the views tell the host by the admin
  // state, and the device's next member list renews every flag.
  auto host = std::find_if(members.begin(), members.end(),
                           [&](const ConferenceMember& m) { return m.imid == *adminImid; });
  if (host != members.end()) host->admin = true;
  // The copy is handed over for sorting with the new host's id before it is published. This
  // happens even when the host is not in the list, in which case no flag was set.
  DeviceLinkageLogic::getSortedConfMembers(members, *adminImid);
  _updateConfMemberList(std::move(members));
}

}  // namespace device_link
