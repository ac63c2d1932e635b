#pragma once
// The state of the main meeting window's tool bar, in the main meeting engine
// only, one per meeting window: which buttons are shown, enabled and
// selected, which right-hand panel is open, what a click does, how the user
// leaves the meeting, and how the bar follows the running conference.
//
// The button model and clicks are in this file's source, the hang-up choices
// in conf_tool_bar_hangup.cpp, the reactions to conference events in
// conf_tool_bar_conference_events.cpp, the AI-notes and meeting-template
// panels in conf_tool_bar_panels.cpp, the guides in conf_tool_bar_guides.cpp.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/mainwindow/toolbar/conf_base_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/toolbar/conf_join_mid_way_guide.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_peers.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_requests.h"
#include "app/meeting/model/data/member_network_quality.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/state/conf_front_engine_type.h"
#include "app/services/listener_list.h"
#include "platform/engine/scheduler.h"

class Conference;

// The open right panel; the host gets the code.
enum class ConfRightPanelSel { none = 0, member = 1, summary = 2, note = 3 };

// "ConfButton." followed by the button's name; menus use it as a tag.
std::string confButtonText(ConfButton button);
// The button at an index, none for a reserved or unknown index.
std::optional<ConfButton> confButtonAt(int64_t index);

// What a hang-up did: whether it set about ending the own participation or
// the meeting. A refused, dismissed or invalid hang-up ends nothing.
enum class ConfHangupResult { endedNothing, ended };

class ConfToolBarStateChangeNotifier
    : public ZelkMeetingBaseViewModel,
      public ConfBaseBarStateChangeNotifier,
      public ZelkConferenceServiceDelegate,
      public ZelkMeetingIMServiceDelegate,
      public ZelkMeetingSmartRecordServiceDelegate,
      public ZelkMeetingAigcServiceDelegate,
      public ZelkMeetingContentServiceDelegate,
      public ZelkTeklSdkListener,
      public ZelkMeetingChannelListener,
      public std::enable_shared_from_this<ConfToolBarStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "ConfToolBar";
  // The automatic AI-minutes start waits this long for the conference to settle.
  static constexpr int64_t kAutoAigcDelayMs = 1200;
  // The client's preference that the code-review guide is still wanted.
  static constexpr char kCodeReviewGuideNeedShow[] = "codeReviewGuideNeedShow";

  // Registers with the meeting services (those that are registered), the
  // RTC wrapper, the meeting channel and the system microphone-mute key.
  // `window` is the main window's other state; without it the bar acts as in
  // a normal window that is not idle.
  static std::shared_ptr<ConfToolBarStateChangeNotifier> create(
      std::shared_ptr<ConfToolBarWindowPeer> window = nullptr);
  ~ConfToolBarStateChangeNotifier() override;
  void dispose() override;
  std::string runtimeType() const override { return "ConfToolBarStateChangeNotifier"; }

  // ---- buttons and clicks ------------------------------------------------------
  // True when the click was taken (or swallowed while the window is idle),
  // false when the views handle the button themselves.
  bool onButtonClick(ConfButton button);
  // micState and cameraState from the own member; tells the host to mute or
  // unmute the microphone; always notifies.
  void refreshMicAndCameraState();
  void refershButtonShowState();
  QCoro::Task<void> updateButtonState();
  bool canShowSummaryEntry() const;
  bool showRightPanel() const { return _getRightPanelSel() != ConfRightPanelSel::none; }
  ConfRightPanelSel _getRightPanelSel() const;
  void syncRightPanelStateToNative();
  void updateButtonSelectStatus(ConfButton button, bool selected);
  void updateArrowSelectStatus(ConfButton button, bool selected);
  void resetAllSelectStatusAsFloatPageClosed();
  // `reason` is the main content's change reason (kHRSpaceReasonManual for
  // clicks).
  void refreshInterviewSpace(bool show, int64_t reason);
  void refreshCodeAssetment(bool show, int64_t reason);
  void updateInterviewSpaceBtnStatus();
  void updateCodeAssetmentBtnStatus();
  // The system microphone-mute key.
  void muteEventHandler(bool muted);
  // Stores the preference "codeReviewGuideNeedShow" as false.
  static QCoro::Task<void> updateCodeReviewGuideNeedShow();

  bool selectMember() const { return selectMember_; }
  bool selectSummary() const { return selectSummary_; }
  bool selectNote() const { return selectNote_; }
  bool selectChat() const { return selectChat_; }
  bool selectFace() const { return selectFace_; }
  bool selectMore() const { return selectMore_; }
  bool selectCoding() const { return selectCoding_; }
  bool showCodingBtn() const { return showCodingBtn_; }
  bool startLumshareGuide() const { return startLumshareGuide_; }
  bool codeAssetmentClicked() const { return codeAssetmentClicked_; }
  bool noteGuidePending() const { return noteGuidePending_; }
  const MemberNetworkQuality& selfNetworkQuality() const { return selfNetworkQuality_; }
  void setSelectMember(bool value);
  void setSelectSummary(bool value);
  void setSelectNote(bool value);
  void setSelectChat(bool value);
  void setSelectFace(bool value);
  void setSelectMore(bool value);
  void setSelectCoding(bool value);
  void setShowCodingBtn(bool value);
  void setStartLumshareGuide(bool value);
  void setNoteGuidePending(bool value) { noteGuidePending_ = value; }

  // ---- AI-notes and meeting-template panels ------------------------------------------
  // True when the conference's booked meeting has its document, creating
  // it through the booking service when needed; false (after the
  // service-exception toast) when that failed.
  QCoro::Task<bool> queryMeetingOrNoteDocInfo();
  // Opens or closes the AI notes; `openWindow` opens them in their own window
  // and leaves the panel selection alone.
  QCoro::Task<void> openAINote(bool show, bool openWindow = false);
  // Opens the meeting template as the right panel (when its button is shown).
  QCoro::Task<void> openMeetingTemplate();
  QCoro::Task<void> _openMeetingTemplate(bool show, bool openWindow = false);
  // Opens the AI notes at an AI-minutes item (its JSON form); the host is
  // given its locate descriptor. A missing item is logged and the notes open
  // without a place.
  QCoro::Task<void> openNoteAndLocate(std::optional<Json> item, bool openWindow = false);
  // Whether the template was edited: marks the summary button and opens the
  // template when it was.
  QCoro::Task<void> queryConfFileAndSummaryInfo();
  // After 500 ms tells the host the template's timer state.
  QCoro::Task<void> _notifyTimerChanged();
  // The join-mid-way notice the AI notes are given when they open.
  const Json& joinMidWayNoteParams() const { return joinMidWayNoteParams_; }
  void setJoinMidWayNoteParams(Json params) { joinMidWayNoteParams_ = std::move(params); }
  // The join-mid-way guide's timer, 0 while none runs.
  engine::TimerId joinMidWayTimer() const { return joinMidWayTimer_; }
  void setJoinMidWayTimer(engine::TimerId timer) { joinMidWayTimer_ = timer; }

  // ---- guides -------------------------------------------------------------------------
  // The noise-reduction guide is due now (by the A/B test's rule and what is
  // stored for the user).
  QCoro::Task<bool> getNRGuideNeedShow();
  // The user never chose a noise reduction and advanced mode is not the default.
  static QCoro::Task<bool> isDefaultNormalReduction();
  // The guide shown once per user was shown.
  void markRedutionGuideShowedForA();
  // The guide offered by the time rule was shown: it waits 12 hours again.
  QCoro::Task<void> updateNRShowedTimestamp();
  bool nrGuidePending() const { return nrGuidePending_; }
  // Offers the start-knowledge-share guide when the meeting names a document.
  void refreshStartLumShareGuide();
  const std::optional<ConfJoinMidWayGuide>& confJoinMidWayGuide() const {
    return confJoinMidWayGuide_;
  }
  // Notifies unless the guide equals the current one.
  void setConfJoinMidWayGuide(std::optional<ConfJoinMidWayGuide> guide);
  // Clears the guide without notifying: its bubble closed.
  void resetConfJoinMidWayGuide() { confJoinMidWayGuide_.reset(); }
  // Filled by the tool bar while it is shown: closes all its guides and
  // forgets the insight guide's type. The main window calls it when it
  // switches to its small or screen-share style.
  std::function<void()> closeAllGuides;

  // ---- hang-up and leave -----------------------------------------------------------
  // Every way out of the meeting from the main window: the tool bar
  // ("mainWindow"), the screen-share bar ("desktopBar"), closing the window
  // (showTips). Asks where the choice matters; acts only on the conference
  // that was current when it was asked for.
  QCoro::Task<ConfHangupResult> hangupAction(bool showTips = false,
                                             std::string source = "mainWindow");
  // Ends the own participation by the client status, without asking.
  ConfHangupResult hangup();
  void leaveConference();
  // Ends the meeting for everybody.
  void hangupAll();
  ConfHangupResult hangupOf(const std::shared_ptr<Conference>& conference);
  void hangupAllOf(const std::shared_ptr<Conference>& conference);
  bool checkShowFrontDialog() const;

  // ---- conference events -----------------------------------------------------------
  void onConferenceStateChanged() override;
  // Relayed by the window state when the conference information changed.
  void notifyConfInfoDidChanged();
  void onConfCreateSuccessed() override;
  void onConfGetMembersComplete() override;
  void onJoinedMemberChanged() override;
  void onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                 std::optional<DeviceState> camState,
                                 std::optional<std::string> customName,
                                 std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus> netStatus) override;
  void onConferenceAdminChanged(Conference& conference, const MemberPtr& member) override;
  void onSDKStateCallStateChanged(Conference& conference) override;
  void initMediaDeviceStateForWaitingRoom();
  void refreshToolbarAsBookInfoChanged();
  void refreshSmartRecordEnableState();
  void howlingReport();
  // Tries the automatic AI-minutes start 1200 ms from now; every call waits
  // its own delay and checks the conference as it is then.
  void startAIGCForAuto();
  QCoro::Task<void> startAigcSilently(bool direct);
  void requestAigcData();
  bool autoAigcPending() const { return !autoAigcTimers_.empty(); }

  // ---- AI minutes: entry, requests, status, insight guide ------------------------
  // The AI-minutes entry: the panel while on, else the start (host or
  // co-host) or the request to the host; nothing in an encrypted meeting.
  QCoro::Task<void> processAIGCEntryClick();
  QCoro::Task<void> askAigcSilently();
  QCoro::Task<void> stopAigcSilently();
  // The panel, or in the screen-share style the separate window.
  void switchAigc(bool show);
  void replyAigc(bool agree);
  void onShowAskAigcDialog(const std::string& askerName) override;
  void onAdminAgreeAigc(const MemberPtr& operatorMember) override;
  void onAdminRefuseAigc(const MemberPtr& member) override;
  void onAigcStatusChanged(bool bySelf, int64_t uid) override;
  void onAigcListChanged(const std::vector<Json>& list, bool joinAction,
                         bool notifyNoteAigcAdd) override;
  void onScreenShotListChanged(bool fullList, const std::vector<Json>& list, bool notifyNoteAigcAdd,
                               bool shotOperation) override;
  void onTagListChanged() override;
  void onUpdateFEData(const Json& data) override;
  // The newest undeleted to-do or point of the minutes over the notes button.
  void updateInsightGuideWithItemList(bool notifyNoteAigcAdd, bool joinAction);
  // Shows the first waiting AI-minutes request unless AI minutes are on.
  void _checkAigcRequest();
  void _clearAigcRequest();
  void _syncRecordAndAigcState(const Conference& conference);
  // Tells the AI notes an item was added (none: the list changed).
  QCoro::Task<void> _notifyNoteAigcAdd(std::optional<Json> payload);

  // AI notes and the meeting template in their own windows, opened by other
  // windows' commands; `params` is the AI-minutes item to scroll to.
  void openAInoteWindow();
  QCoro::Task<void> openNoteWindowAndLocate(channels::EncodableValue params);
  QCoro::Task<void> openMeetingTemplateWindow();
  QCoro::Task<void> openMeetingTemplateWindowAndLocate(channels::EncodableValue params);
  // `item`: the AI-minutes item's JSON form; the host is given its locate descriptor.
  QCoro::Task<void> openMeetingTemplateAndLocate(Json item, bool openWindow = false);
  // Command parameters with their map keys as texts (nested maps one level
  // deep); none when they are no map or cannot be read.
  static std::optional<Json> textKeyedParams(const channels::EncodableValue& params);

  bool aigcWindowShown() const { return aigcWindowShown_; }
  bool smartRecordDialogShowing() const { return smartRecordDialogShowing_; }
  bool aigcAskDialogIdle() const { return aigcAskDialogIdle_; }
  const std::vector<RequestBody>& pendingRequests() const { return pendingRequests_; }
  bool insightGuideClosed() const { return insightGuideClosed_; }
  void setInsightGuideClosed() { insightGuideClosed_ = true; }
  // The user closed the code-test guide; it stays so for the holder's life.
  bool codeReviewGuideClosed() const { return codeReviewGuideClosed_; }
  void setCodeReviewGuideClosed() { codeReviewGuideClosed_ = true; }
  // The interview camera guide came once: not again in this meeting.
  bool interviewCameraGuideShown() const { return interviewCameraGuideShown_; }
  void setInterviewCameraGuideShown() { interviewCameraGuideShown_ = true; }
  const ConfAIInsightGuide& confAIInsightGuide() const { return confAIInsightGuide_; }
  // Notifies when the type or the text differs.
  void setConfAIInsightGuide(ConfAIInsightGuide guide);
  // No insight pending any more, without notifying: its guides have closed.
  void resetConfAIInsightGuideType() {
    confAIInsightGuide_.type = ConfSubtitleType::confSubtitleTypeOther;
  }
  bool aigcContentReported() const { return aigcContentReported_; }

  // ---- smart recording, captions, join mid-way, small events ------------------------
  void onSmartRecordStatusChanged(std::optional<int64_t> operatorUid) override;
  void onSmartRecordApplyRecordingFromMyself() override;
  void onSmartRecordApplyRecordingFromOthers(int64_t uid, bool fromQueue) override;
  void onSmartRecordApplyStopRecording() override;
  void onSmartRecordRefusedRecord(bool flag, int64_t uid) override;
  void onSmartRecordAsrCaptionsChanged() override { updateShowCaptionsForUI(); }
  void onJoinMidWayStatusChanged(const Json& status, bool finishNotify) override;
  void onUnreadMsgCountChanged(int64_t count) override;
  void contentScreenShareStateChanged(MultimediaStatusSelfAction action,
                                      std::optional<int64_t> uid) override;
  void contentLumShareStateChanged(MultimediaStatusSelfAction action,
                                   std::optional<int64_t> uid) override;
  // Shows the waiting recording requests unless a recording runs.
  void _checkSmartRecordRequest();
  void updateShowCaptionsForUI();
  QCoro::Task<void> notifyNoteJoinMidWayStatusChange(Json status);
  void _showConfJoinMiadWayGuide();
  void _startJoinMidWayTimer();
  void _stopJoinMidWayTimer();
  // The small window's content shows the member list.
  void changeRightPanelSeletedIndex();
  // The preference "codeReviewGuideNeedShow", true when absent.
  static QCoro::Task<bool> getCodeReviewGuideNeedShow();

  const std::shared_ptr<const RecordPrivacyState>& recordPrivacyState() const {
    return recordPrivacyState_;
  }
  void setRecordPrivacyState(std::shared_ptr<const RecordPrivacyState> state);
  bool showedHrSpacePrivacy() const { return showedHrSpacePrivacy_; }
  // Whatever the value: the notice was acknowledged.
  void setShowedHrSpacePrivacy(bool value);
  const MemberPtr& shareMember() const { return shareMember_; }
  // Notifies even when unchanged.
  void setShareMember(MemberPtr member);
  bool showHowlingToast() const { return showHowlingToast_; }
  void setShowHowlingToast(bool value);

  // ---- the engine-sync commands of the other windows ----------------------------------
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  std::string listenerText() const override { return "ConfToolBarStateChangeNotifier"; }
  // {"button": index, "isSelect": bool} of a selection command; none when a
  // key is missing, of the wrong type, or names no button.
  static std::optional<std::pair<ConfButton, bool>> parseButtonSelection(
      const channels::EncodableValue& params);

 public:
  // The main content asks that nothing be opened or acted on now.
  bool idleShouldCancel() const;

 protected:
  void notifyBar() override { notifyListeners(); }
  void syncAIGCPanelStateToNative() override;

 private:
  ConfToolBarStateChangeNotifier() = default;
  void registerWithServices();
  std::shared_ptr<Conference> currentConference() const;
  void resizeWindowSize();
  bool inScreenShareStyle() const;
  void _microphoneAction();
  // Asks the manage service and sets the member's microphone state.
  void _setMicrophone(const MemberPtr& member, bool mute);
  void _cameraAction();
  void _recordAction();
  // "record_click" of another window: start when nothing records, else stop.
  void _recordClickFromEngine();
  void _memberAction();
  void _interviewAction();
  void _codeAssetmentAction();
  QCoro::Task<void> _summaryAction();
  QCoro::Task<void> _noteAction();
  // Both booking ids are known: the document exists.
  bool _checkRightBeforeOpenMeetingTemplateOrNote() const;
  // {"show", "openWindow", "id", "masterId", "recurringId", "eventId"}.
  Json documentParams(bool show, bool openWindow) const;
  QCoro::Task<void> runAutoAigc();
  void pushConference(bool syncDeskBar = false);

  // Once the meeting's document exists, tells the AI notes `event` (with no
  // parameters when `params` is none); logs under `name` when there is no
  // conference or no document.
  QCoro::Task<void> notifyNoteWhenDocumentReady(std::string name, std::string event,
                                                std::optional<Json> params);
  QCoro::Task<void> showAskAigcDialog(std::string askerName);
  QCoro::Task<void> askRecordingFromMyself();
  QCoro::Task<void> askHostAboutRecording(int64_t uid);
  QCoro::Task<void> confirmStopRecording();
  void _onSmartRecordStatusForStart();
  void _onSmartRecordStatusForStop(std::optional<int64_t> operatorUid);
  bool selfIsManager() const;
  bool recording() const;

  std::shared_ptr<ConfToolBarWindowPeer> window_;
  bool aigcWindowShown_ = false;
  bool smartRecordDialogShowing_ = false;
  bool aigcAskDialogIdle_ = true;
  std::vector<RequestBody> pendingRequests_;
  bool insightGuideClosed_ = false;
  bool codeReviewGuideClosed_ = false;
  bool interviewCameraGuideShown_ = false;
  ConfAIInsightGuide confAIInsightGuide_;
  bool aigcContentReported_ = false;
  std::shared_ptr<const RecordPrivacyState> recordPrivacyState_ =
      std::make_shared<RecordPrivacyState>();
  bool showedHrSpacePrivacy_ = false;
  MemberPtr shareMember_;
  bool showHowlingToast_ = false;
  bool selectMember_ = false;
  bool selectSummary_ = false;
  bool selectNote_ = false;
  bool selectChat_ = false;
  bool selectFace_ = false;
  bool selectMore_ = false;
  bool selectCoding_ = false;
  bool showCodingBtn_ = false;
  bool startLumshareGuide_ = false;
  bool codeAssetmentClicked_ = false;
  bool noteGuidePending_ = false;
  bool nrGuidePending_ = false;
  std::optional<ConfJoinMidWayGuide> confJoinMidWayGuide_;
  Json joinMidWayNoteParams_ = Json::object();
  engine::TimerId joinMidWayTimer_ = 0;
  MemberNetworkQuality selfNetworkQuality_;
  // The automatic starts still waiting; cancelled when the bar goes.
  std::vector<engine::TimerId> autoAigcTimers_;
  ListenerRef<void(bool)> muteListener_;
  bool registered_ = false;
};
