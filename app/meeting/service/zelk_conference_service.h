#pragma once
// The conference service of the main meeting engine: it owns the one
// current conference and drives its state machine — joining, leaving,
// rejecting and cancelling, the member lists, the signalling notifies of
// creation, join, leave, cancel, reject and added members, the RTC call
// state and media callbacks, the video layout and the master member.
//
// The flows built on it (ongoing and end, the join and disconnect reports,
// the listener notifications) live in app/meeting/flows and share its state.
// Everything runs on the engine's single event loop.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/incoming_notify.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/meeting/service/status_seq_interceptor.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/services/host_message_receiver.h"
#include "app/services/reachability.h"
#include "app/services/velacord_state_change_util.h"

// The optional fields of the conference status-bar message.
struct BlueBarParams {
  std::vector<int64_t> addedMembers;
  std::optional<int64_t> aliveNumber;
  std::optional<int64_t> beginTime;
  std::optional<ConferenceCallType> callType;
  std::optional<std::string> confName;
  std::optional<bool> encrypt;
  std::optional<std::string> manageAction;
  Json managedMembers = Json::array();
  std::optional<int64_t> mediaType;  // the media type's wire value as an integer
  std::optional<bool> meeting;
  std::optional<std::string> plat;
  std::optional<int64_t> senderUid;
  std::optional<int64_t> toUid;
  std::optional<int64_t> totalNumber;
};

class ZelkConferenceService : public ZelkMeetingBaseService, public HostMessageReceiver {
 public:
  static constexpr char kTag[] = "ZelkConferenceService";
  static constexpr int64_t kRtcDelayMs = 500;
  static constexpr int64_t kEndRingMs = 2000;
  static constexpr int64_t kConnectedSettleMs = 2000;

  ZelkConferenceService();
  ~ZelkConferenceService() override;

  // ---- state ---------------------------------------------------------------
  // Never null once the service runs: after an end an empty placeholder.
  std::shared_ptr<Conference> currentConf;
  std::shared_ptr<Conference> secondConference;
  std::vector<ServerConference> inCallTopics;
  // Cids whose incoming ring still has to stop.
  std::vector<int64_t> cidNeedStopRing;
  bool smartRecordForGetMember = false;
  bool smartRecordForSDKConnect = false;
  SystemPstnCallState pstnCallState = SystemPstnCallState::none;
  std::unique_ptr<StatusSeqInterceptor> statusSeqInterceptor;
  engine::TimerId incomingTimer = 0;
  engine::TimerId createTimer = 0;
  engine::TimerId offlineJoinWaitTimer = 0;

  // ---- listeners (weak, in order) -------------------------------------------
  void registerListener(const std::shared_ptr<ZelkConferenceServiceDelegate>& listener);
  void unregisterListener(const ZelkConferenceServiceDelegate* listener);
  size_t listenerCount() const { return listeners_->size(); }
  // The live listeners in the order they are notified.
  std::vector<std::shared_ptr<ZelkConferenceServiceDelegate>> liveListeners() const;

  // ---- listener notifications -------------------------------------------------
  void notifyConferenceStateChanged();
  void notifyConferencePreEnded(Conference& conference);
  void notifyConferenceEnded(Conference& conference);
  void notifyConferenceInfoDidChanged();
  void notifyConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                     std::optional<DeviceState> camState = std::nullopt,
                                     std::optional<std::string> customName = std::nullopt,
                                     std::optional<bool> isCoHost = std::nullopt,
                                     std::optional<MemberNetworkStatus> netStatus = std::nullopt);
  void notifyJoinedMemberChanged();
  void notifyNotInMemberChanged();
  void notifyGroupMemberChanged();
  void notifyOfflineMembersChanged();
  void notifyConfGetMembersComplete();
  void notifyMasterMemberChanged(const MemberPtr& member);
  void notifyConferenceAdminChanged(Conference& conference, const MemberPtr& host);
  void notifyConferenceVideoDispModeChanged();
  void notifyConferenceWaterMarkChanged(Conference& conference, bool on);
  void notifyConferenceMuteLevelChanged();
  void notifyConferenceLockConfChanged();
  void notifyConferenceMeetingChanged();
  void notifyConferenceShowCustomToast(const std::string& text);
  void notifyDisMissAlertDialog();
  void notifySelfRemoveFromConference();
  void notifyBackgroundChange();
  void notifyEnterConfRoom(int64_t cid);
  void notifyLeaveConfRoom(int64_t cid);
  void notifyWaitRoomStateChanged();
  void notifyPushMainContainerPage();
  void notifyCloseMainContainerPage();
  void notifyPushEventToMainWindowPage(const Json& event);
  // Always passes false: creating or joining has stopped loading.
  void notifyOnCreateOrJoinConfLoading(Conference* conference);
  void notifyConfCreateSuccessed();
  void notifyConfirmSwitchToConference(Conference& conference);
  void notifyConfirmSwitchRemoteConferenceToLocal(Conference& conference);
  void notifyConfirmCreateNewConference(Conference& conference);
  void notifyConfirmHangUpRemoteAndJoin(Conference& conference, const ServerConference& remote);
  void notifyJoinSecondConference();
  void notifyIncomingAnotherCallCancelled(Conference* conference);
  void notifySDKCallStateChanged(Conference& conference);
  void notifySdkAudioDeviceError();
  void notifySdkAudioMediaStateChanged();
  void notifySdkNoStateCallbackLongTime();
  void notifyQueryOfflineConfListFinished();
  void notifyQueryOfflineOnGoingConfFinished();
  // Tells the host in any case; the listeners only for a non-empty list.
  void notifyQueryOfflineAliveConfFinished(const std::vector<ServerConference>& conferences);

  // ---- joining and leaving --------------------------------------------------
  QCoro::Task<void> joinConference(std::shared_ptr<Conference> conference, bool checkJoining = true,
                                   bool keepAlive = false);
  QCoro::Task<void> leaveConference(std::shared_ptr<Conference> conference, int64_t reason = 1,
                                    bool isFromMySide = true,
                                    std::optional<std::string> errorMsg = std::nullopt);
  QCoro::Task<void> rejectConference(std::shared_ptr<Conference> conference, int64_t reason = 1);
  QCoro::Task<void> cancelConference(std::shared_ptr<Conference> conference, int64_t reason = 1);
  QCoro::Task<void> endLocalConference(std::string context);
  QCoro::Task<std::optional<QueryUsrConfResponse>> queryUserConf();
  void _checkAndDoRingStop(int64_t cid, int64_t uid = 0);
  bool isTopicInCall(int64_t topicId) const;
  void removeInCallTopic(int64_t topicId);
  void _updateBlueBarStatus(const std::string& action, std::optional<int64_t> cid,
                            BlueBarParams params = {});
  // "{uid: U, id: I, type: T}", the RTC message context of a conference.
  static std::string msgContext(const Conference& conference);

  // ---- starting a call or meeting and the create reply -------------------------
  // The invitee list of a conference here is its not-joined list. A number
  // map keeps the numbers in the order they were added.
  using NumberMap = std::vector<std::pair<std::string, MemberPtr>>;
  QCoro::Task<void> startConference(std::shared_ptr<Conference> conference);
  QCoro::Task<void> startConferenceImplement(std::shared_ptr<Conference> conference);
  QCoro::Task<void> createConferenceImplement(std::shared_ptr<Conference> conference);
  // True when every number got a uid or there was none. `resultList`, when
  // given, swaps a new member for the one that already holds its uid.
  QCoro::Task<bool> applyTempUid(std::shared_ptr<Conference> conference, NumberMap numberMap,
                                 std::shared_ptr<std::vector<MemberPtr>> resultList = nullptr);
  QCoro::Task<void> _createNewConference(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _checkRemoteOngoingConferences();
  QCoro::Task<void> _requestCreateConference();
  // (Re)starts the caller's wait: `_callerTimeout` seconds unless others are
  // given (a forward to the callee's phone waits the phone's time).
  void _runCreateTimeoutTimer(std::optional<int64_t> seconds = std::nullopt);
  // Seconds, as configured: a 0 gives up at once.
  int64_t _callerTimeout() const;
  void _processCreateError();
  void _startPlayCallingRing();
  QCoro::Task<void> _onCreateConferenceResponse(CreateConferenceResponse reply);
  // The RTC engine's answer; none on failure, negative is a failure too.
  QCoro::Task<std::optional<int64_t>> _sdkMakeCall(int64_t cid, std::vector<MemberPtr> members);
  // The permission asks, replaceable by tests.
  std::function<QCoro::Task<bool>()> microphonePermission;
  std::function<QCoro::Task<bool>()> cameraPermission;

  // ---- incoming calls -------------------------------------------------------------
  void handleCreateNotify(const MultimediaCreateNotify& notify);
  void handleAddMemberNotify(const MultimediaAddMemberNotify& notify);
  std::shared_ptr<Conference> _conferenceWithCreateNotify(const MultimediaCreateNotify& notify);
  void _handleIncomingConference(std::shared_ptr<Conference> conference);
  void startIncomingTimerImpl();
  void _syncIncomingCallToSDK(std::shared_ptr<Conference> conference);
  void _notifyNativeConferenceIncoming(const Conference& conference);
  static constexpr int64_t kSdkIncomingWaitMs = 1000;

  // ---- join conflicts, calls that came in natively, small operations ------------
  QCoro::Task<void> joinConferenceAndHandleConflict(std::shared_ptr<Conference> conference);
  QCoro::Task<void> tryToJoinConference(std::shared_ptr<Conference> conference,
                                        bool keepAlive = false);
  QCoro::Task<void> updateOfflineConference(std::shared_ptr<Conference> conference);
  void updateCurrentConference(std::shared_ptr<Conference> conference);
  // Only when no incoming-call timer runs.
  void startIncomingTimer();
  void selectMember();
  // The waiting room's sign-in; true when the conference waits there.
  QCoro::Task<bool> joinWaitingRoom(std::shared_ptr<Conference> conference, std::string pin,
                                    std::string invitationId);
  // The add-member flow with the list as given; true when the service took it.
  QCoro::Task<bool> addMembers(std::vector<MemberPtr> members);
  QCoro::Task<void> sendDTMF(std::string digits);
  void reportScreenshot(const Conference* conference);

  // ---- host events -----------------------------------------------------------------
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  void handleHostMessage(const std::string& command, const Json& params);
  QCoro::Task<void> sendBackgroundStatus(BackgroundStatus status);
  QCoro::Task<void> startLeaveTemporary();
  QCoro::Task<void> stopLeaveTemporary();
  void _updateBackgroundStatus(int64_t value);
  void _checkBackgroundState();
  void _systemPstnCallStateEvent(const Json& params);
  void _nativeIncoming(const Json& params);
  // The members the host's picker returned, as records of this conference.
  void _addMemberReply(const Json& params);
  // The AI minutes' whole data map; none while no minutes service runs.
  std::optional<Json> getAllAigcData() const;
  // Posts a live broadcast's link to the chats the host names.
  QCoro::Task<void> _startLiveShare(Json params);
  engine::TimerId backgroundReportTimer = 0;

  // ---- member lists ------------------------------------------------------------
  QCoro::Task<void> refreshMembersOfConference(std::shared_ptr<Conference> conference,
                                               bool justAfterJoinConf,
                                               bool fromNetworkChanged = false);
  // The normal fetch and its handling, whose errors the refresh logs.
  QCoro::Task<void> _refreshMembers(std::shared_ptr<Conference> conference,
                                    bool justAfterJoinConf, bool fromNetworkChanged);
  QCoro::Task<void> _refreshBookingMembersOfConference(std::shared_ptr<Conference> conference);
  QCoro::Task<void> getGroupMembersOfConference(std::shared_ptr<Conference> conference);
  // Asks again for the attendees of a meeting-room member of the current
  // conference and adds those not yet known; other members are ignored. The
  // reply is handled later; no reply shows "Action failed".
  void updateOfflineMember(int64_t uid);
  QCoro::Task<void> updateConfMembers(std::shared_ptr<Conference> conference,
                                      std::vector<int64_t> imidList, std::vector<MemberPtr> members,
                                      std::vector<std::string> phoneList);
  QCoro::Task<MemberPtr> getConferenceMember(int64_t uid);
  void _addJoinedMember(const MemberPtr& member);
  void _addNotInMember(const MemberPtr& member);
  void _removeJoinedMember(const MemberPtr& member);
  void _removeNotInMember(const MemberPtr& member);
  void _removeGroupMember(const MemberPtr& member);

  // ---- notifies ------------------------------------------------------------------
  void onCreateNotify(const MultimediaCreateNotify& notify) override;
  void onJoinNotify(const MultimediaJoinNotify& notify) override;
  void onLeaveNotify(const MultimediaLeaveNotify& notify) override;
  void onCancelNotify(const MultimediaCancelNotify& notify) override;
  void onRejectNotify(const MultimediaRejectNotify& notify) override;
  void onAddMemberNotify(const MultimediaAddMemberNotify& notify) override;
  void onStatusNotify(const MultimediaStatusNotify& notify) override;
  void onManageNotify(const MultimediaManageNotify& notify) override;
  // The members of a management notify whose change is still current.
  std::vector<int64_t> currentManagedMembers(const MultimediaManageNotify& notify);
  bool _supportConf(std::optional<MultimediaScene> scene, MediaType mediaType, int64_t cid) const;
  enum class NotifyTipKind { join, reject, leave };
  // A join of a keep-alive client shows no tip.
  void _showNotifyTip(const MemberPtr& member, NotifyTipKind kind, bool keepAlive = false);
  void resetAnotherIncomingCall(bool isCreateAIO = false);
  void _updateSmartRecordForAutoState();

  // ---- RTC call state, audio, network, layout -----------------------------------------
  void teklSDKCallStateChanged(int64_t roomId, ZelkTeklCallStateType state,
                               ZelkTeklCallStateReasonType reason) override;
  void teklSDKAudioMediaStateChanged(int64_t eventType, int64_t value) override;
  void teklSDKMediaStatisticsInfoChanged(const ZKRtcAudioStatistics& statistics) override;
  void teklSDKVideoStateReport(const std::string& text, ZelkTeklSDKTraceType type) override;
  void teklSDKUDPProbeFailed() override;
  void teklVideoFrameStart(const RenderViewRef& view) override;
  void proceesWithSDKDisconnectReason(ZelkTeklCallStateReasonType reason);
  void refreshAudioMediaStatus(int64_t value, int64_t type);
  bool _isAudioExceptioned() const;
  void notifyAudioDeviceException(const std::string& scene, const std::string& reason,
                                  const std::string& tipMsg = "");
  void notifyAudioDeviceRecoverd(const std::string& reason = "CAP_NO_DATA");
  void checkAudioDeviceType();
  QCoro::Task<void> audioSetEnhaceDenoise();
  // Using mobile data to improve voice quality is a phone's choice: on the
  // desktop there is no mobile data, so the request changes nothing.
  void switchUseMobileDataImproveVoiceQuality(const Json& params);
  void updateAIState();
  void _startSmartRecordForAuto(const std::shared_ptr<Conference>& conference);
  QCoro::Task<void> _networkQualityReport(MemberPtr member, MemberNetworkQuality quality);
  // Only while the current conference is on going.
  void _backgroundStatusReport(BackgroundStatus status);
  void changeDisplayMode(ZelkVideoDisplayMode mode, const std::string& reason);
  void autoSwitchToSpeakerMode();
  void autoSwitchToGridMode();
  void updateForceMember(const MemberPtr& member);
  void updateAutoMember(const MemberPtr& member);
  void updateMemberLocalForceMasterType(const MemberPtr& member, ZelkMeetingForceMasterType type,
                                        const std::string& source);

  // ---- ongoing and end ------------------------------------------------------------
  QCoro::Task<void> enterOngoingState();
  void cancelTimeoutTimer();
  QCoro::Task<void> handleConferenceEndState(std::optional<int64_t> cause, std::string context,
                                             bool fromOtherClient = false,
                                             std::optional<int64_t> keepAlive = std::nullopt);
  QCoro::Task<void> _processEndRing(bool fromOtherClient);
  void endAudioRecorder();
  std::string renderMultiDisconnectedText() const;
  std::string stringsRemoteCancel(bool all) const;
  // The end text of a disconnect cause; empty for one without text.
  static std::string endText(std::optional<int64_t> cause,
                             std::optional<ConfClientStatus> statusBeforeEnd,
                             const Conference* conference);

  // ---- disconnect causes and the trace report -----------------------------------------
  void setConfHangupCause(Conference* conference, std::optional<int64_t> reason);
  void setConfRejectCause(Conference* conference, std::optional<int64_t> reason);
  void setConfCancelCause(Conference& conference, int64_t reason);
  void setConfJoinFailCause(Conference* conference, int64_t code);
  void setConfCancelNotifyCause(Conference* conference, const MultimediaCancelNotify& notify);
  void setConfRejectNotifyMultiCause(Conference* conference, const MultimediaRejectNotify& notify);
  void setConfRejectNotifyDoubleCause(Conference& conference, const MultimediaRejectNotify& notify);
  void setConfRejectCauseFromMyOtherClient(Conference* conference);
  void setConfManageNotifyCancelCallMeCause(Conference* conference);
  void setConfManageNotifyRemoveMeCause(Conference* conference);
  void setConfCallStateErrorCause(Conference* conference, ZelkTeklCallStateReasonType reason);
  static bool isPstnError(const std::optional<std::string>& plat, std::optional<int64_t> code);
  void hangupReport(int64_t reason, int64_t sdkReason, std::optional<std::string> text);
  void rejectReport(int64_t type);
  void setCallSdkErrorReport(std::optional<int64_t> code);
  void setJoinCodeReport(const BaseWrapperResponse& reply);
  void setBeforeJoinReport(Conference& conference);
  void setLeaveNotifyReport();
  // A key sync the service refused because it no longer knows the conference.
  void setSyncKeyDisconnectStateImp(int64_t state);
  void setCancelCntReport();
  void setRejectReport(const MultimediaRejectNotify& notify);
  // These four upload the trace report once written.
  void setOtherClientJoinNotify(const std::shared_ptr<Conference>& conference);
  void setLeaveAllMemberReport(const std::shared_ptr<Conference>& conference);
  void setRejectSelfOthterReport(const std::shared_ptr<Conference>& conference);
  void setLeaveDoubleReport(const std::shared_ptr<Conference>& conference);
  void setKickOutSelfReport(Conference& conference);
  // Type 3 ends the meeting for all; 1 and 6 are a caller's cancel.
  void setCancelNotify(Conference& conference, int64_t type);
  void setCancelNotifyReport(Conference& conference);
  void setRejectDoubleNotifyReport(Conference& conference);
  void setConfCreateNotifyCause(Conference* conference, const IncomingNotify& notify);
  // Goes out each time it is asked for, once the create or join was answered:
  // the last upload carries the end that was recorded last.
  QCoro::Task<void> uploadCallReport(std::shared_ptr<Conference> conference);
  void setBeforeCreateReport(Conference* conference);
  void setCreateSuccessReport(const CreateConferenceResponse& reply);
  void setCreateFailedReport(const CreateConferenceResponse& reply);
  void setSdkMakeCallFailedReport(std::optional<int64_t> code);
  void setCreateNotifyCalleeReport(Conference& conference);
  void setAddMemberNotifyReport(Conference& conference);
  void createTimeOut();
  void remoteNoJoinTimeout();

  // ---- waiting room -------------------------------------------------------------------
  // True when the service took the sign-in and the conference waits in the
  // waiting room as the current conference.
  QCoro::Task<bool> processJoinWaitingRoom(std::shared_ptr<Conference> conference, std::string pin,
                                           std::string invitationId);
  void processQuitWaitingRoom(std::shared_ptr<Conference> conference);
  void processCheckNotify(const MultimediaCheckNotify& notify);
  void processCreateNotifyInWaitingRoom(const MultimediaCreateNotify& notify);
  void processJoinNotifyInWaitingRoom(const MultimediaJoinNotify& notify);
  void _quitWaitingRoomByKictout(int64_t uid, const std::optional<std::string>& plat);
  void onCheckNotify(const MultimediaCheckNotify& notify) override { processCheckNotify(notify); }
  engine::TimerId waitingRoomJoinTimer = 0;

  // ---- the offline conference query ---------------------------------------------------
  // What happened while the client was away, and which conferences of the
  // user still run; with no current conference, the one to go back to.
  QCoro::Task<void> queryOfflineConfList24hImpl(bool isLogin);
  QCoro::Task<void> offlineCreateOfflineMeeting(std::vector<ServerConference> list);
  void _processOneOfflineConference(const ServerConference& conference);
  void _processMultiOffline(const ServerConference& conference);
  void _processDoubleOffline(const ServerConference& conference);
  bool _processMultiOfflineData(const ServerConference& conference) const;
  bool _processDoubleOfflineData(const ServerConference& conference) const;
  void offlineJoinExistedMultiConfWithConfirm();
  void offlineJoinExistedDoubleConfWithConfirm() { offlineJoinExistedMultiConfWithConfirm(); }
  static std::vector<ServerConference>& offlineCheckOfflineLiveInfo(
      std::vector<ServerConference>& list);
  void offlineOnCreateConferenceNotify(const IncomingNotify& notify);
  // The two-party table for a two-party call, the multi table otherwise.
  void offlineCallState(const ServerConference& conference);
  // Bringing the current conference into line with the service's record of
  // it, by the client's and the service's status.
  void offlineMultiCallState(const ServerConference& conference);
  void processMultiOfflineCallerCancel(const ServerConference& conference);
  void offlineDoubleCallState(const ServerConference& conference);
  QCoro::Task<void> offlineCancel();
  void offlineCancelNotify(ConferenceCallType callType, int64_t type, int64_t topic);
  void offlineLeaveAllMember(int64_t topic, int64_t cid, int64_t reason);
  void offlineKickoutSelfClient(int64_t cid);
  void offlineManageKickout();
  void offlineRejectSelfOtherClient(int64_t cid);
  void offlineSelfOtherClientJoinNotify(int64_t cid);
  QCoro::Task<void> joinMultiNotify(MemberPtr member, MultimediaScene scene);
  void joinDoubleNotify();
  void offlineLeaveDoubleNotify(bool fromIncoming);
  void offlineRejectDoubleNotify();
  void offlineSdkHangupCall(int64_t cid, const std::string& context);
  void offlineSdkRejectCall(int64_t cid, const std::string& context);
  // The end handling for a conference an offline action ended or took away.
  void _finishOfflineEnd(const std::shared_ptr<Conference>& conference, const std::string& context,
                         bool fromOtherClient = false);
  static constexpr int64_t kOfflineKickoutHangupMs = 2000;
  // The conference whose waiting members an offline join already fetched.
  int64_t waitingMembersFetchedCid = 0;
  static constexpr int64_t kSdkNoStateMs = 5000;

  // ---- user, login and network state ------------------------------------------------
  void onUserInfoDidChanged(const User& user);
  void userStateChanged(ZelkUserState state);
  QCoro::Task<void> restoreCurrentConferenceStatus();
  void networkStatusDidChanged(QEIMSNetworkState state);
  // Registers the three listeners above; the module centre does it once.
  void watchUserAndNetworkState();

  // Host events arrive here once the module centre installs the service.
  void onReceiveMsg(const NA2FrontMessage& message) override;

 private:
  using ListenerList = std::vector<std::weak_ptr<ZelkConferenceServiceDelegate>>;
  template <typename Fn>
  void notifyAll(Fn&& fn);
  // With `leavesGallery` an unanswered member also leaves the gallery.
  void startMemberRinging(const MemberPtr& member, bool leavesGallery = false);

  std::shared_ptr<ListenerList> listeners_ = std::make_shared<ListenerList>();
  std::vector<std::shared_ptr<const void>> stateWatches_;
};
