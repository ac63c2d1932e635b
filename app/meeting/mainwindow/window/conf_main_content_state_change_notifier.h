#pragma once
// The state of the main meeting window's content area, in the main meeting
// engine: whom the big area shows (the master member, or shared content
// with its sharer), the watermark, the zoom of a shown shared screen and the
// knowledge-share stream to room hardware. It follows the conference
// service and the RTC engine; the views rebuild on every notification.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/services/event_bus.h"
#include "app/services/listener_list.h"
#include "app/shell/controls/arrow_edge.h"
#include "platform/engine/scheduler.h"

class ConfLumShareStateChangeNotifier;
class ConfTitleBarViewModel;
class ConfToolBarStateChangeNotifier;
class CustomLoadingWidget;
class ConfWindowStateChangeNotifier;
struct AINotePannelEvent;
struct CodingPannelEvent;
struct InterviewSpaceEvent;
struct MeetingSummaryPannelEvent;
class ZelkConferenceMemberViewModel;
class ZelkConferenceService;

MEETING_ENUM(EHRSpaceChangeReason, joindefault, manual, stickevent, shareevent, conflayoutevent,
             memberquitevent, opencodeassetmentevent, openhrspaceevent, autohide);

struct HRSpaceInfo {
  EHRSpaceChangeReason reason = EHRSpaceChangeReason::joindefault;
  bool show = false;
};

class ConfMainContentStateChangeNotifier
    : public ZelkMeetingBaseViewModel,
      public ZelkConferenceServiceDelegate,
      public ZelkTeklSdkListener,
      public ZelkMeetingAigcServiceDelegate,
      public ZelkMeetingContentServiceDelegate,
      public std::enable_shared_from_this<ConfMainContentStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "MainContent";

  // Made and registered with the conference service, the RTC engine, the
  // AI-minutes service, the audio-device change lists, the meeting channel
  // and the engine's event bus; fills its fields from the current
  // conference. `bus` is the engine's own when none is given.
  static std::shared_ptr<ConfMainContentStateChangeNotifier> create(EventBus* bus = nullptr);
  ~ConfMainContentStateChangeNotifier() override;
  void dispose() override;
  std::string runtimeType() const override { return "ConfMainContentStateChangeNotifier"; }

  void setWindowState(std::weak_ptr<ConfWindowStateChangeNotifier> window) {
    windowState_ = std::move(window);
  }
  void setToolBar(std::weak_ptr<ConfToolBarStateChangeNotifier> toolBar) {
    toolBar_ = std::move(toolBar);
  }
  // The member panel whose own row a device notice refreshes.
  void setMemberPanel(std::weak_ptr<ZelkConferenceMemberViewModel> panel) {
    memberPanel_ = std::move(panel);
  }
  // The next conference information is the first of a meeting again: the
  // main page has closed.
  static void rearmFirstConferenceInfo();
  static bool firstConfInfoPending();
  // The conference id (0 without one) seen at the first conference
  // information since the capture was armed.
  static int64_t mainPageConfId();
  static void resetForTest();

  // ---- fields ------------------------------------------------------------------------
  MemberPtr masterMember;
  std::optional<std::string> masterHead;
  int64_t joinedMemberCount = 0;
  MemberPtr shareMember;
  std::string shareMemberName;
  ZelkVideoDisplayMode displayMode = ZelkVideoDisplayMode::speaker;
  ZelkMeetingForceMasterType forceMasterType = ZelkMeetingForceMasterType::none;
  DeviceState masterVideoState = DeviceState::closeBySelf;
  ZelkShareState screenShareState = ZelkShareState::none;
  ZelkMeetingShareType shareType = ZelkMeetingShareType::none;
  double screenShareScale = 1.0;
  bool canZoomIn = true;
  bool canZoomOut = true;
  bool canResetScale = false;
  bool showWatermark = false;
  ShareSelectorInfo shareSelectorInfo;
  bool lumShareHardwareCompatible = false;
  HRSpaceInfo interviewSpaceInfo;
  HRSpaceInfo codeAssessmentInfo;

  // Whether the interview space or the code assessment is shown.
  bool showInterviewSpace() const { return interviewSpaceInfo.show || codeAssessmentInfo.show; }

  // ---- operations ------------------------------------------------------------------------
  void updateViewData();
  void _onMasterMemberChanged();
  bool _isShareMode();
  ZelkMeetingForceMasterType _getForceMasterType() const;
  // Needs a conference: without one a programming error of the caller.
  QCoro::Task<void> handleShareAction(MultimediaStatusSelfAction action);
  void screenShareScaleChanged(bool zoomIn, bool zoomOut, bool resetScale, double scale);
  void startSDKLumShareStream();
  void stopSDKLumShareStream();
  // The gallery layout, chosen for a reason ("initialdefault" when an audio
  // window takes its default size).
  void changeGalleryModel(const std::string& reason);

  // ---- interview space and code assessment (conf_main_content_hr_space.cpp) ----
  // The entry checks need a conference: without one a programming error.
  bool isShowCodeAssetmentEntry() const;
  bool isShowInterviewSpaceEntry() const;
  bool canAutoOpenCodeAssetment() const;
  bool canAutoOpenInterviewSpace() const;
  bool canAutoOpenVideoListForInterviewer() const;
  // Through the tool bar, which mirrors the panel in its button and calls
  // the matching update…Status back.
  void refreshCodeAssetment(bool show, EHRSpaceChangeReason reason);
  void refreshInterviewSpace(bool show, EHRSpaceChangeReason reason);
  void updateCodeAssetmentStatus(bool show, EHRSpaceChangeReason reason);
  void updateInterviewSpaceStatus(bool show, EHRSpaceChangeReason reason);
  // The host panels and the tool bar pass the reason as its position; one no
  // reason has is logged and dropped.
  void updateCodeAssetmentStatus(bool show, int64_t reason);
  void updateInterviewSpaceStatus(bool show, int64_t reason);
  void refreshInterviewSpaceWhenJoinConf();
  void refreshCodeAssetmentByStickEvent(ZelkMeetingForceMasterType type);
  void refreshInterviewSpaceByStickEvent(ZelkMeetingForceMasterType type);
  void refreshCodeAssetmentWhenConfLayoutChanged();
  void refreshInterviewSpaceWhenConfLayoutChanged();

  // ---- gallery layout and audio devices (conf_main_content_devices.cpp) ----
  // `reason` is "manual", "initialdefault" or "auto".
  void changeConfLayoutMode(ZelkVideoDisplayMode mode, const std::string& reason);
  void changeConfLayoutModeWhenInterviewSpaceOpen();
  void changeConfLayoutModeWhenCodeAssetmentOpen();
  void onConferenceVideoDisplayModeChanged() override;
  void confLayoutModeChanged();
  void closeMemberPannelWhenGallery();
  // Reads both devices from the host, then the start-of-meeting toast.
  QCoro::Task<void> initDevice();
  void firstInConfDeviceToast();
  void checkForfirstInConfDevice();
  void setCurrentMicrophoneName(const std::optional<std::string>& name,
                                const std::string& scene = "");
  void setCurrentSpeakerName(const std::optional<std::string>& name, const std::string& scene = "");
  void checkMicDevice(const std::optional<std::string>& name, const std::string& scene);
  void checkSpeakerDevice(const std::optional<std::string>& name, const std::string& scene);
  // True when the host was told the device is missing.
  bool notifyNoMicException(const std::string& scene, bool isForce = true);
  bool notifyNoSpeakerException(const std::string& scene);
  void notifyNoMicRecoved();
  void notifyNoSpeakerRecoved();
  // The engine's device names: unset until first read, "" when none.
  static const std::optional<std::string>& currentMicrophoneName();
  static const std::optional<std::string>& currentSpeakerName();

  // ---- conference-service listener --------------------------------------------------------
  void onConferenceInfoDidChanged() override;
  void onJoinedMemberChanged() override;
  void onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                 std::optional<DeviceState> camState,
                                 std::optional<std::string> customName,
                                 std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus> netStatus) override;
  void onConferenceAdminChanged(Conference& conference, const MemberPtr& host) override;
  void onConferenceMasterMemberChanged(const MemberPtr& member) override;
  void onConferenceWaterMarkChanged(Conference& conference, bool on) override;
  void onConferenceCustomTip(const std::string& text) override;
  void onSelfRemovedFromConference() override;

  // ---- RTC listener -------------------------------------------------------------------
  void teklSDKRezizodiviStartEvent(int64_t cid, const std::string& ccInfo) override;
  void teklSDKRezizodiviStopEvent(int64_t cid, const std::string& ccInfo) override;

  // ---- lifecycle and host events (conf_main_content_lifecycle.cpp; the idle
  // countdown in conf_main_content_idle.cpp) ----
  // The title bar that starts a custom timer for the timer page.
  void setTitleBar(std::weak_ptr<ConfTitleBarViewModel> title) { titleBar_ = std::move(title); }
  // The idle hang-up reminder: the texts the hang-up toast shows, and
  // whether it is up (the bars take no clicks meanwhile).
  std::string idleActionWaitTime;
  std::string idleMinutes;
  int64_t idleStartSeconds = 0;
  std::string idleRemainSeconds = "120";
  bool idleShouldCancel() const { return idleShouldCancel_; }
  // Logs and notifies on a change only.
  void setIdleShouldCancel(bool value);
  // The AI-minutes service found the meeting idle: both texts are whole
  // seconds. An event whose wait is no whole number is logged and ignored;
  // an unreadable idle time leaves the minutes text empty.
  void onIdleShouldCancel(const std::string& actionWaitTime,
                          const std::string& meetingIdleTime) override;
  void showIdleToast(const std::string& actionWaitTime, const std::string& meetingIdleTime);
  void startIdleTimer();
  void stopIdleTimer();
  void _updateDurationTime();
  // The countdown runs on this clock (ms), never on the wall clock, so a
  // step of the system time neither ends nor stretches it; the default is
  // the steady clock.
  static void setIdleClock(std::function<int64_t()> clock);

  // The meeting timer's pages in other engines, through the main engine.
  void timerStatusPageAction(const nlohmann::ordered_json& params);
  void showSetupTimerFloatPage();
  QCoro::Task<void> showTimerStatusFloatPage(nlohmann::ordered_json params);
  // "timer_status_page_action", "show_setup_timer_page" or
  // "show_timer_status_page" as the main engine's dispatcher hands them on.
  void timerPageCommand(const std::string& command, const nlohmann::ordered_json& params);

  // Host events of the side panels; bad fields are logged and ignored.
  void parseAINoteEventInfo(const AINotePannelEvent& event);
  void parseMeetingSummaryEventInfo(const MeetingSummaryPannelEvent& event);
  void parseScreenShotEvent();
  void parseInvterviewSpaceEventInfo(const InterviewSpaceEvent& event);
  void parseCodeAssetmentEventInfo(const CodingPannelEvent& event);
  // No share is left: the HR panels may come back.
  void exitSharingMode();
  void refreshInterviewSpaceWhenShareStopped();
  void refreshCodeAssetmentWhenShareStopped();
  // Registered with both audio-device change lists; the last change's type
  // tells which device it names.
  void deviceChangeHandler(const std::string& deviceName);
  // ---- share flow (conf_main_content_share.cpp) ---------------------------------------------
  // Its back-button state goes into the more-share menu.
  void setLumShareState(std::weak_ptr<ConfLumShareStateChangeNotifier> lumShare) {
    lumShareState_ = std::move(lumShare);
  }
  // Runs when no share is left (the interview panels may come back).
  std::function<void()> exitSharingModeHook = [this] { exitSharingMode(); };
  ZelkMeetingShareType lastSelfShareType = ZelkMeetingShareType::none;
  bool shareAppClosed = false;
  // The own share request's loading or error toast, made on first use.
  std::shared_ptr<CustomLoadingWidget> shareLoadingView;
  // The host's "conf_start_share_action_sync" data and
  // "conf_share_application_close".
  void onShareStartEvent(const nlohmann::ordered_json& data);
  void onShareAppCloseEvent();
  static ShareSelectorInfo _parseShareSelectorInfo(const nlohmann::ordered_json& data);
  void updateShareSatus(RequestStatus status);
  void showShareLoading();
  void showShareError();
  void removeShareLoadingToast();
  void closeCurrentRezizodivi();
  void contentScreenShareStateChanged(MultimediaStatusSelfAction action,
                                      std::optional<int64_t> uid) override;
  void contentRezizodiviStateChanged(MultimediaStatusSelfAction action,
                                     std::optional<int64_t> uid) override;
  void contentLumShareStateChanged(MultimediaStatusSelfAction action,
                                   std::optional<int64_t> uid) override;
  void contentShareTypeStateChanged() override;
  void contentShareActionFailed(MultimediaStatusSelfAction action, int64_t code) override;
  void unpinLumShareAction();
  void startLumshareByGuide();
  // The zoom container of the shared screen view, while it exists.
  class ScaleContainer {
   public:
    virtual ~ScaleContainer() = default;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void resetScale() = 0;
  };
  void registerScreenShareWidget(std::weak_ptr<ScaleContainer> container) {
    scaleContainer_ = std::move(container);
  }
  // Resets the scale state; the registration is cleared only when it is
  // `container` (or any, when null): a container that replaced it may
  // have registered before the old one went.
  void unregisterScreenShareWidget(const ScaleContainer* container = nullptr);
  void zoomInScreenShare();
  void zoomOutScreenShare();
  void resetScreenShareScale();
  // `buttonRect` in window coordinates; without a type the menu's
  // parameters carry none.
  void showConfShareMoreMenuWindow(QRectF buttonRect,
                                   std::optional<ZelkMeetingForceMasterType> forceMasterType);
  static constexpr int64_t kShareAppCloseDialogDelayMs = 200;

  // ---- annotation requests (conf_main_content_annotation.cpp) ------------------------------
  // The viewer's mark button.
  void askEnableAnnotation();
  // The sharer's "conf_start_annotation".
  void sharerEnableAnnotation();
  // False after exactly one toast (or, without a sharer, a log line).
  bool _checkAskAnnotationAbility();
  bool _checkNotSupportForMobileSharing() const;
  bool _checkShareMemberPlatSupportAsk() const;
  bool _checkShareMemberVersionSupportAsk() const;
  // One toast per joined member who cannot view an annotation.
  void _checkAllSupportViewAbility();
  bool _checkMemberSupportView(const MemberPtr& member) const;

 private:
  ConfMainContentStateChangeNotifier() = default;
  ZelkConferenceService* service() const;
  Conference* conference() const;
  void takeShareMember(const MemberPtr& member);
  void refreshShareFields(const Conference& conference);
  void codeAssetmentStatusChanged(EHRSpaceChangeReason reason);
  void interviewSpaceStatusChanged(bool show, EHRSpaceChangeReason reason);
  // Unpins the master member before a panel opens by hand.
  void unpinMasterForPanel();
  void refreshOwnMemberRow();
  bool windowWide() const;
  static bool deviceInitialized();
  static void resetDeviceNames();

  std::weak_ptr<ConfWindowStateChangeNotifier> windowState_;
  std::weak_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  std::weak_ptr<ZelkConferenceMemberViewModel> memberPanel_;
  ListenerRef<void(const std::string&)> inputListener_;
  ListenerRef<void(const std::string&)> outputListener_;
  bool registered_ = false;

  // lifecycle and host events
  void _hookNativeEvent(EventBus& bus);
  std::weak_ptr<ConfTitleBarViewModel> titleBar_;
  std::vector<EventBus::Subscription> nativeEventSubscription_;
  engine::TimerId idleTimer_ = 0;
  // When the countdown started and its length, on the idle clock.
  int64_t idleStartMs_ = 0;
  int64_t idleWaitSeconds_ = 0;
  bool idleShouldCancel_ = false;
  // share flow
  void registerShareListeners();
  void unregisterShareListeners();
  // Where the share state copy comes from; a board keeps it.
  enum class ShareStateFrom { keep, screen, lumShare };
  void refreshShareCopies(ShareStateFrom from);
  void otherMemberShareAction(MultimediaStatusSelfAction action, MultimediaStatusSelfAction start,
                              std::optional<int64_t> uid);
  void udpateShareStatus(MultimediaStatusSelfAction action, std::optional<int64_t> uid);
  bool isSelfUid(std::optional<int64_t> uid) const;
  // Another member's share replaced the user's own one.
  void stopReplacedOwnStream(const Conference& conference);
  QCoro::Task<void> startOwnScreenContent();
  QCoro::Task<void> startOwnRezizodivi();
  QCoro::Task<void> cancelOwnScreenShare();
  QCoro::Task<void> checkStreamForLumShare();
  QCoro::Task<void> showShareAppCloseDialog();
  QCoro::Task<void> showMoreMenu(QRectF buttonRect,
                                 std::optional<ZelkMeetingForceMasterType> forceMasterType);
  void shareAction(MultimediaStatusSelfAction action);
  std::weak_ptr<ConfLumShareStateChangeNotifier> lumShareState_;
  std::weak_ptr<ScaleContainer> scaleContainer_;
  bool shareListening_ = false;
};
