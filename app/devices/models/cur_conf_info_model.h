#pragma once
// The device window's picture of the meeting on the linked room device:
// members, the device's own microphone, camera, volume and camera position,
// layout and gallery page, host, pins, lock, encryption, recording and the
// device's switches. One holder per aspect (cur_conf_info_states.h); one
// model per engine, made on first use.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/all_conf_info_entity.h"
#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/global.h"
#include "app/devices/link/linkage_records.h"
#include "app/devices/link/query_booking_meeting_response_data.h"
#include "app/devices/models/base_view_model.h"
#include "app/devices/models/cur_conf_info_states.h"
#include "app/services/event_bus.h"
#include "platform/engine/scheduler.h"

namespace device_link {

// Layout modes, spelt as the device spells them.
inline constexpr char kLocalNormalMode[] = "local_nornal_mode";
inline constexpr char kLocalFullscreenMode[] = "local_fullscreen_mode";
inline constexpr char kLocalGalleryMode[] = "local_gallery_mode";

// One entry of a member's menu; entries are the same when their titles are.
struct ManageMenuItem {
  std::string title;
  bool enabled = true;
  bool operator==(const ManageMenuItem& other) const { return title == other.title; }
};

class CurConfInfoModel : public QueryMemberInfoListener, public BaseViewModel {
 public:
  // How long a reported gallery page must stay before it is shown.
  static constexpr int64_t kPageSettleMs = 300;

  static CurConfInfoModel& instance();
  ~CurConfInfoModel() override;


  // Every field back to its start value except those that outlive a
  // meeting (the volume, the device's switches, the timers). No notify.
  void _resetState();

  // The linked device is host: it has an id and the host has that id.
  bool isSelfAdmin() const;
  // Layout changes are allowed unless the device has two screens, nobody
  // shares and at least three members are in the meeting.
  static bool getChangeModeFuncEnableState(int64_t doubleScreen, bool sharing, int64_t count);

  void _updateConfMemberList(std::vector<ConferenceMember> members);
  void _updateChangeModeFuncEnableState();
  void _updateCurModeStateFromServer(const std::string& mode, int64_t index, int64_t count);
  // A page shows only once the device has kept it for kPageSettleMs.
  void _updatePageStateFromServer(int64_t index, int64_t count);
  void changeAutoFocusAndTraceState();
  void _processHideInfoBarNotify(int64_t enable);
  void _processIntelligentLabChange(const std::optional<std::string>& action,
                                    std::optional<int64_t> enable);
  void _updateAdminFromServer(std::optional<double> adminImid);

  // The guard after leaving or ending: without the device's confirmation in
  // kEndCallGuardMs the meeting is ended here and the link quit.
  static constexpr int64_t kEndCallGuardMs = 5000;
  void _startEndCallTimeoutTimer();
  void _cancelEndCallTimeoutTimer();
  // The meeting on the device ended: listeners told, the feedback page
  // closed, the model reset.
  void processConfCancel(std::optional<int64_t> disconnectCause = std::nullopt);
  // "leave", then the guard.
  void leaveConf();
  // "cancel" when the device is host, else "leave"; then the guard.
  void cancelConf();
  // A value outside 1..page count is ignored; byUser also sends the page.
  void onPageSliderChange(bool byUser, double value);

  // A microphone or camera notify of members: the device's own holder
  // (1 and 2 mean off), each listed member's value (its own, else `code`).
  // Ids that are no number match nobody.
  void _changeConfMemberMuteState(const ConfManageNotifyBean& notify, int64_t code);
  void _changeConfMemberCameraMuteState(const ConfManageNotifyBean& notify, int64_t code);

  // Updates from the device (the bus dispatcher calls them).
  // How long a reported volume must stay before the slider follows.
  static constexpr int64_t kVolumeSettleMs = 1000;
  void _updateAllConfInfoFromServer(const AllConfInfoEntity& entity);
  // A member of the full information; none when its imid is no number.
  std::optional<ConferenceMember> _transJsonMemberEntity(const MemberEntity& m);
  void _processMemberJoin(const ConfManageNotifyBean& notify);
  void processAddMember(const ConfManageNotifyBean& notify);
  void _processMemberLeave(const ConfManageNotifyBean& notify);
  void _changeConfMemberInCallState(const ConfManageNotifyBean& notify, int64_t state);
  void removeConfMember(const ConfManageNotifyBean& notify);
  void _processShareScreen(const ConfManageNotifyBean& notify, bool sharing);
  using MemberSet = std::optional<std::vector<MemberEntity>>;
  void _processDing(const MemberSet& memberSet, bool pinned);
  void _processAllDing(const MemberSet& memberSet, bool pinned);
  void _processDingIcon(const MemberSet& memberSet, bool shown);
  void _updateLockStateFromServer(bool locked);
  void _processMicChangeNotifyFromServer(const ConfManageNotifyBean& notify, bool microOpen);
  void _processLocalCameraChangeNotifyFromServer(const ConfManageNotifyBean& notify,
                                                 bool cameraOpen);
  void _processVoiceChange(const std::optional<std::string>& size);
  void _updateVolumeFromServer(int64_t volume);
  void processStartOrStopRecordNotify(bool started);
  void processAskOrRefusedRecordNotify(const ConfManageNotifyBean& notify, bool asking);
  void processDoubleScreenStateNotify(std::optional<int64_t> enable);
  void processChatPopChangeNotify(std::optional<int64_t> enable);
  // The zoom and the four direction buttons from the camera fields.
  void _updateCameraPtzState();
  // The device created a meeting: its state asked for, the listeners told.
  void _processCreateNotify();
  // A device answer passed on: 29 the meeting's share information, 22 closes
  // the control page.
  void onGetQeTvDeviceEvent(const DeviceEventEntity& entity);
  QCoro::Task<void> _processShareInfo(DeviceEventEntity entity);

  // Member management. The menu of a member depends on whether the device
  // is host and on the member's call state.
  std::vector<ManageMenuItem> getManageItemsList(const ConferenceMember& member) const;
  // Sends the entry's request; the request's number, none for a title that
  // sends nothing.
  QCoro::Task<std::optional<int64_t>> handleItemTap(ConferenceMember member, std::string title);
  QCoro::Task<int64_t> mute(ConferenceMember member);
  QCoro::Task<int64_t> unMute(ConferenceMember member);
  QCoro::Task<int64_t> muteVideo(ConferenceMember member);
  QCoro::Task<int64_t> unMuteVideo(ConferenceMember member);
  QCoro::Task<int64_t> ding(ConferenceMember member);
  QCoro::Task<int64_t> unDing(ConferenceMember member);
  QCoro::Task<int64_t> allDing(ConferenceMember member);
  QCoro::Task<int64_t> allUnDing(ConferenceMember member);
  QCoro::Task<int64_t> dingScreen(ConferenceMember member);
  QCoro::Task<int64_t> unDingScreen(ConferenceMember member);
  QCoro::Task<int64_t> remove(ConferenceMember member);
  QCoro::Task<int64_t> cancelCall(ConferenceMember member);
  QCoro::Task<int64_t> reCall(ConferenceMember member);
  QCoro::Task<int64_t> transPresenter(ConferenceMember member);
  QCoro::Task<int64_t> muteDevice();
  QCoro::Task<int64_t> unMuteDevice();
  QCoro::Task<int64_t> closeDeviceCamera();
  QCoro::Task<int64_t> openDeviceCamera();
  // Every member; with none, success at once and nothing sent.
  QCoro::Task<std::optional<int64_t>> muteAll();
  QCoro::Task<std::optional<int64_t>> unMuteAll();
  // The host's add-member page, over the members already in the meeting.
  void startAddMemberPage();
  // The members in the meeting or still ringing, as the host's add-member
  // page takes them; "" with no members.
  std::string getConfMemberIdentityList() const;
  // More members waiting to be called than the device calls at once.
  bool isBatchCallOverLimit() const;
  QCoro::Task<int64_t> batchCall();
  std::optional<ConferenceMember> getMemberByImid(double imid) const;

  // The device's controls. Most change nothing here: the device's notify
  // brings the new state.
  static constexpr int64_t kVolumeStep = 20;
  void toggleMute();
  void toggleCameraMute();
  // Raised to the minimum volume; sent only when more than kVolumeStep
  // away from the last value sent.
  void onVolumeProgressChanged(int64_t value);
  void changeMode(const std::string& mode);
  // One camera step each: "ptz_up", "ptz_down", "ptz_left", "ptz_right",
  // "ptz_zoom_in", "ptz_zoom_out", "ptz_reset".
  void ptzUp() { ptz("ptz_up"); }
  void ptzDown() { ptz("ptz_down"); }
  void ptzLeft() { ptz("ptz_left"); }
  void ptzRight() { ptz("ptz_right"); }
  void ptzZoomIn() { ptz("ptz_zoom_in"); }
  void ptzZoomOut() { ptz("ptz_zoom_out"); }
  void ptzReset() { ptz("ptz_reset"); }
  // The step named by its action, one of the above.
  void ptz(const std::string& action);
  void toggleLock();
  void toggleHideInfoBar();
  void toggleChatPopState();
  void toggleAutoFocusState();
  void toggleAutoTraceState();
  // Host: "start_record"; otherwise "ask_record" (a request to the host);
  // stopping: "stop_record".
  void startOrStopRecord(bool start);
  void refuseRecord(double imid);
  // Function 4: the device starts casting.
  void startWireless();
  // Function 29: the meeting's PIN and share information.
  void queryPin();
  // The meeting's running time since the device's connect time, or since
  // `startMs` (the page's own start) while the device gave none.
  void updateCallDuration(int64_t startMs);
  // Function 34 with the filled survey.
  void submitFeedBack(const std::string& survey, int64_t upload, const std::string& traceId);

  // Answers and notifies of the device's controls.
  // The camera moved on the device; a zoom or reset clears the boundaries.
  void updatePtzFromServer(const std::optional<std::string>& action, std::optional<double> zoom,
                           std::optional<double> x, std::optional<double> y);
  // A camera move answered that the camera can go no further that way.
  void onPtzControlReachBoundary(const std::optional<std::string>& action,
                                 std::optional<double> zoom, std::optional<double> x,
                                 std::optional<double> y);
  // Only the answer to the last mute-all (or unmute-all) request counts.
  void processMuteResponse(const DeviceEventEntity& entity);
  void processUnMuteResponse(const DeviceEventEntity& entity);
  void processStartOrStopRecordResponse(const DeviceEventEntity& entity);
  void processAskOrRefuseRecordResponse(const DeviceEventEntity& entity, bool asking);
  // The device started a feedback survey: the host opens its page.
  void launchFeedBackPage(const std::string& traceId);

  int64_t _volume = 0;
  int64_t serverVolume = 0;
  Held<MinVolumeState> minVolumeState;
  int64_t lastSentVolume = 0;
  Held<MuteState> muteState;
  Held<CameraMuteState> cameraMuteState;
  Held<ConfMembersState> confMembersState;
  Held<ConfLockState> confLockState;
  Held<AdminState> adminState;
  Held<AllDingState> allDingState;
  Held<LocalDingState> localDingState;
  Held<ShowDingState> showDingState;
  Held<CurModeState> curModeState;
  Held<CurPageState> curPageState;
  Held<MaxPageState> maxPageState;
  int64_t serverPageIndex = -1;
  Held<AutoFocusState> autoFocusState;
  Held<AutoTraceState> autoTraceState;
  Held<RoomNameState> roomNameState;
  Held<EncryptState> encryptState;
  Held<CallDurationState> callDurationState;
  Held<HideInfoBarState> hideInfoBarState;
  QueryBookingMeetingResponseData shareInfo;
  Held<PinState> pinState;
  Held<ConfConnectTimeState> confConnectTimeState;
  std::optional<engine::TimerId> _endCallTimeoutTimer;
  int64_t muteAllFuncSeq = -1000;
  int64_t unMuteAllFuncSeq = -1000;
  std::optional<engine::TimerId> volumeCheckTimer;
  Held<AutoFocusTraceState> autoFocusTraceState;
  int64_t confId = 0;
  std::string traceId;
  double _curCameraZoomSize = 100;
  double _cameraX = 0;
  double _cameraY = 0;
  Held<ZoomInState> zoomInState;
  double _maxCameraZoomSize = 200;
  Held<ZoomOutState> zoomOutState;
  double _minCameraZoomSize = 100;
  Held<UpEnableState> upEnableState;
  bool isUpReachBoundary = false;
  double _maxCameraUpSize = 0;
  Held<DownEnableState> downEnableState;
  bool isDownReachBoundary = false;
  double _maxCameraDownSize = 0.5;
  Held<LeftEnableState> leftEnableState;
  bool isLeftReachBoundary = false;
  double _maxCameraLeftSize = 0;
  Held<RightEnableState> rightEnableState;
  bool isRightReachBoundary = false;
  double _maxCameraRightSize = 0.5;
  bool needSyncPreConfCameraMuteState = false;
  bool needSyncPreConfMuteState = false;
  bool hasQueriedMemberList = false;
  Held<DoubleScreenState> _doubleScreenState;
  Held<BatchCallEnableFlagState> batchCallEnableFlagState;
  Held<BatchCallShowTipsThresholdLimit> batchCallShowTipsThresholdLimit;
  Held<SharingMemberState> sharingMemberState;
  Held<DisablePtzState> _disablePtzState;
  Held<SmartRecordState> smartRecordState;
  Held<ShowRecordingEntryState> _showRecordingEntryState;
  Held<HasClickedAskRecordState> hasClickedAskRecordState;
  Held<ChatPopState> _chatPopState;
  int64_t mediaType = 2;

 private:
  CurConfInfoModel();
  void subscribe();
  void _createCheckVolumeIndexDelayTask(int64_t volume);
  void storeSorted(std::vector<ConferenceMember> members);
  // The start values of the fields that a reset restores.
  void setMeetingFields();

  std::vector<EventBus::Subscription> subscriptions_;
  void sendVolume(int64_t value);
};

}  // namespace device_link
