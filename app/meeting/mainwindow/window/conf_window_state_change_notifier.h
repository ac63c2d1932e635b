#pragma once
// The state of the main meeting window as a whole, in the main meeting
// engine: the native window's style and size, the member panel's section,
// the waiting-room status the window shows, the conference the main page
// displays, and the switch from one conference to the next. It follows the
// conference service and the booking service, takes the window commands the
// host delivers, and turns them into window requests, dialogs and service
// calls.
//
// Split by concern: the class, its commands and the conference life cycle
// (conf_window_state_change_notifier.cpp), styles, sizes and layout tasks
// (conf_window_layout_change.cpp), showing and closing the main page
// (conf_window_native.cpp), switching conferences (conf_window_switching.cpp),
// the host's window events, the small window and the waiting room's network
// check (conf_window_small_window.cpp).
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/services/event_bus.h"
#include "app/services/velacord_state_change_util.h"
#include "app/shell/view_key.h"
#include "platform/engine/scheduler.h"

class ConfMainContentStateChangeNotifier;
class ConfTitleBarViewModel;
class ConfWindowToolBar;
class SerialQueue;
class WindowControllerImpl;
struct MeetingDetailEntity;
class ZelkConferenceService;

// The host receives the index as "style".
MEETING_ENUM(ConfMainWndStyle, normal, small, fullscreen, screenShare, zoomed);
MEETING_ENUM(ConfSmallWndStyle, normal, minimize, maximum, floatball);
MEETING_ENUM(ConfMemberPanelSel, memberList, videoList);
MEETING_ENUM(ConfShotBtnAnimationType, hidden, normal, show, hover, click, showAndClick, shortcut);

// The AI minutes' part of a screenshot, installed by whoever builds them;
// without `isScreenShotOften` no capture counts as too frequent, without
// `startScreenShot` the image goes nowhere (and is logged).
struct ConfScreenShotMinutesActions {
  std::function<bool()> isScreenShotOften;
  std::function<void(std::string jpegBytes)> startScreenShot;

  static ConfScreenShotMinutesActions& installed();
};

// Where a screenshot comes from: a view of the window at a pixel ratio, or
// the host's capture of a share of the given type ("share_screen",
// "white_board", "lum_share" or "").
struct ConfScreenShotPlan {
  std::optional<ViewKey> key;
  double pixelRatio = 1;
  std::string nativeType;
  // What the choice was made from, for the log.
  ZelkMeetingForceMasterType masterType = ZelkMeetingForceMasterType::none;
  bool selfShare = false;
};

class ConfWindowStateChangeNotifier
    : public ZelkMeetingBaseViewModel,
      public ZelkConferenceServiceDelegate,
      public ZelkBookMeetingServiceDelegate,
      public ZelkMeetingAigcServiceDelegate,
      public ZelkMeetingChannelListener,
      public ZelkMeetingIMServiceDelegate,
      public ZelkMeetingTimerServiceDelegate,
      public std::enable_shared_from_this<ConfWindowStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "ConfWindowState";
  static constexpr char kLayoutTag[] = "LayoutChange";

  // Made and registered with the meeting services, the meeting channel and
  // the login state, and listening to the host's window events on the
  // engine's bus; `dispose` undoes it.
  static std::shared_ptr<ConfWindowStateChangeNotifier> create();
  ~ConfWindowStateChangeNotifier() override;
  void dispose() override;
  std::string runtimeType() const override { return "ConfWindowStateChangeNotifier"; }

  // ---- collaborators ------------------------------------------------------------
  void setToolBar(std::weak_ptr<ConfWindowToolBar> toolBar) { toolBar_ = std::move(toolBar); }
  void setTitleBar(std::weak_ptr<ConfTitleBarViewModel> title) { titleBar_ = std::move(title); }
  void setMainContent(std::weak_ptr<ConfMainContentStateChangeNotifier> content) {
    mainContent_ = std::move(content);
  }
  // Called when the small style is entered; installed by the main window page.
  std::function<void(ConfMainWndStyle)> styleChangeCallback;
  // Run after the conference ended and the state was reset: the main window
  // disposes its state holders and makes them anew.
  static void setResetHook(std::function<void()> hook);

  // ---- state ----------------------------------------------------------------------
  ConfMainWndStyle style() const { return style_; }
  void setStyle(ConfMainWndStyle style);
  ConfSmallWndStyle smallStyle() const { return smallStyle_; }
  void setSmallStyle(ConfSmallWndStyle style);
  ConfMemberPanelSel memberPanelSel() const { return memberPanelSel_; }
  void setMemberPanelSel(ConfMemberPanelSel sel);
  ConfShotBtnAnimationType animationType() const { return animationType_; }
  void setAnimationType(ConfShotBtnAnimationType type);
  ZelkMeetingWaitingRoomStatus waitingRoomStatus() const { return waitingRoomStatus_; }
  bool showToolBar() const { return showToolBar_; }
  // In the screen-share style the small window first grows or shrinks by the
  // tool bar's 20 points, keeping its bottom edge; then the flag is stored.
  QCoro::Task<void> setShowToolBar(bool show);
  // On once the switch to the screen-share style has sized the window; off
  // again at any other style change.
  bool shareModeReady() const { return shareModeReady_; }
  bool showRecordBar() const { return showRecordBar_; }
  // Stays false unless the conference may show the captions entry.
  void setShowRecordBar(bool show);
  bool memberArrowShown() const { return memberArrow_; }
  bool screenshotSupported() const { return screenshot_; }
  const std::shared_ptr<Conference>& displayedConference() const { return displayed_; }
  bool hasPendingSwitch() const { return static_cast<bool>(pendingSwitch_); }
  // The screen area being shared, as the host reported it.
  QRectF shareScreenRect;

  // ---- host commands ----------------------------------------------------------------
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  QCoro::Task<void> mainWindowShouldCloseEvent();
  QCoro::Task<void> mainWindowMiniEvent();
  QCoro::Task<void> _mainWindowChangeStyleEvent(const nlohmann::ordered_json& params);
  // The host's "conf_window_state_sync": an integer "style" sets the style
  // (the host knows it already); an index no style has is logged, ignored.
  void syncNativeData(const nlohmann::ordered_json& map);
  // The host's "conf_start_share_action_sync": follows its "shareRect".
  void onMainContentStart(const nlohmann::ordered_json& map);

  // ---- small window, zoom and size check (conf_window_small_window.cpp) ------------
  QCoro::Task<void> changeSmallWndStyle(ConfSmallWndStyle style);
  // Resize for the tool bar shown (`toolBar`) or hidden, keeping left and
  // bottom edges.
  QCoro::Task<void> changeSmallWndStyleNormal(bool toolBar);
  QCoro::Task<void> changeSmallWndStyleMax(bool toolBar);
  QCoro::Task<void> changeSmallWndStyleMin(bool toolBar);
  QCoro::Task<void> updateFullScreenShow();
  // A double click on the title or share bar.
  QCoro::Task<void> toggleZoomStyle();
  QCoro::Task<QSizeF> defaultWindowSize();
  QCoro::Task<void> showLumshareWebView(bool show);
  // The share bar 30 from the right and 50 below the top of the share rect.
  QCoro::Task<void> updateShareScreenRect();
  // The host's size report: a zoomed window that no longer fills the visible
  // screen is normal again.
  QCoro::Task<void> checkWindowSizeChange(QSizeF size);
  void screenShotBtnHoverReport();
  void onUnreadMsgCountChanged(int64_t count) override;

  // ---- waiting room's network check ----------------------------------------------
  QCoro::Task<void> waitingRoomNetCheck(ZelkUserState state);
  bool waitingRoomNetDialogShown() const { return netDialogShown_; }

  // ---- side windows not built in this engine yet ------------------------------------
  // Whether the meeting chat window exists and is shown (none: it does not).
  static void setChatWindowShownSource(std::function<bool()> source);
  static bool chatWindowShown();
  // Closes the subtitle window when it is open (none: nothing to close).
  static void setSubtitleWindowCloser(std::function<void()> closer);

  // ---- member panel -------------------------------------------------------------------
  void openMemberList();
  void openVideoList();

  // ---- conference life cycle -------------------------------------------------------
  void onConfCreateSuccessed() override;
  void onConfGetMembersComplete() override;
  void onConferenceStateChanged() override;
  void onConferenceInfoDidChanged() override;
  void onWaitRoomStateChanged(Conference& conference) override;
  void onConferencePreEnded(Conference& conference) override;
  void onConferenceEnded(Conference& conference) override;
  void resetDefalutState();
  void resetConfInfo();
  void onBookingInfoDidChanged() override;
  void checkOpenMeetingSummaryAndShowGuide();
  // ---- meeting detail (conf_window_meeting_detail.cpp) --------------------------------
  // The host's float page that serves as the meeting-detail dialog.
  static constexpr char kMeetingDetailPage[] = "conf_share_detail";
  // Opens the dialog over the window for the booked meeting's `detail`,
  // laid out for passing it on when `anonymousShare`, with the anonymous
  // viewer's tips on top when `showAnonymousTopTips`; an open one gives way
  // to it. Nothing once the window state is disposed.
  void showMeetingDetailWhenShare(const MeetingDetailEntity& detail, bool anonymousShare,
                                  bool showAnonymousTopTips = false);
  // Closes the dialog while it is still the open float page.
  void dismissMeetingDetail();
  // The open dialog's parameters; none once the host closed it or another
  // float page took its place.
  std::optional<Json> meetingDetailDialog();
  bool meetingSummaryChecked() const { return meetingSummary_; }
  void reportMeetingDevice(ZelkAudioDeviceReportSource source, int64_t cid);

  // ---- styles, sizes and layout tasks --------------------------------------------------
  QCoro::Task<void> changeMainWndStyle(ConfMainWndStyle style);
  QCoro::Task<void> syncMainWndStyleToNative();
  QCoro::Task<void> changeNormalStyleToStandardSize();
  QCoro::Task<void> refreshMaxMinSize();
  QCoro::Task<void> changeToDefalutSize();
  bool isVideoWindow() const;
  bool showRightPannel() const;
  bool showInterviewSpace() const;
  // By the screen frame's width and the panels shown.
  static QSizeF maxSizeFor(double screenWidth);
  static QSizeF minSizeFor(double screenWidth, bool rightPanel, bool interviewSpace);
  QSizeF defaultSizeFor(double screenWidth) const;
  // The minimum size with the panels shown now.
  QSizeF minSizeNow(double screenWidth) const;

  // ---- main page and notices ---------------------------------------------------------
  void onPushMainContainerPage() override;
  void onCloseMainContainerPage() override;
  void onConferenceServiceCreateOrJoinConfLoading(bool loading, Conference* conference) override;
  void onPushEventToMainWindowPage(const Json& event) override;
  void updateConference();
  QCoro::Task<void> showMainPage();
  QCoro::Task<void> closeMainPage();
  void closeSubPage();
  void _broadCastConfRequestStatus(Conference& conference, bool isRequesting) override;
  QCoro::Task<void> _initCalledReplyWindow(Json event);
  // The reply window's route: "?data=" and the percent-encoded Base64 of the
  // event's JSON.
  static std::string calledReplyRoute(const Json& event);

  // ---- screenshot button (conf_window_screenshot.cpp) ----------------------------------
  static constexpr int64_t kShotBtnShownMs = 3000;
  static constexpr int64_t kShotBtnShownAfterGuideMs = 5000;
  static constexpr int64_t kShotGuideDelayMs = 80000;
  static constexpr int64_t kShotGuideShownMs = 5000;
  // The views a capture renders; the main window's views carry them.
  const ViewKey& mainContentKey() const { return mainContentKey_; }
  const ViewKey& screenShareViewKey() const { return screenShareViewKey_; }
  const ViewKey& rezizodiviViewKey() const { return rezizodiviViewKey_; }
  const ViewKey& galleryKey() const { return galleryKey_; }
  void _updateScreenShotBtn();
  void onAigcStatusChanged(bool bySelf, int64_t uid) override;
  void startShotBtnDisappearTimer();
  void stopShotBtnDisappearTimer();
  bool showScreenShotGuide() const { return showScreenShotGuide_; }
  void setShowScreenShotGuide(bool show);
  bool showScreenShotHoverTip() const { return showScreenShotHoverTip_; }
  void setShowScreenShotHoverTip(bool show);
  bool screenShotGuideShown() const { return guideShown_; }
  void _startScreenShotGuideTimer();
  void _stopScreenShotGuideTimer();
  QCoro::Task<void> _initHasShowScreenShotGuide();
  // The button (`shortcut` false) or the keyboard shortcut.
  QCoro::Task<void> aigcScreenShotAciton(bool shortcut = false);
  QCoro::Task<void> _screenShotShortcut() { return aigcScreenShotAciton(true); }
  ConfScreenShotPlan _screenShotPlan() const;
  // The JPEG bytes of the planned capture; none when it yields no image.
  QCoro::Task<std::optional<std::string>> _getScreenShotData();
  static QCoro::Task<std::optional<std::string>> _getScreenShotFromNative(std::string type);
  // The picture in the host's answer: its "image" text decoded as standard
  // Base64; none without one, or for text that is no Base64.
  static std::optional<std::string> screenShotImageOf(const channels::EncodableValue& answer);

  // ---- switching ------------------------------------------------------------------------
  void confirmHangUpRemoteAndJoin(Conference& conference, const ServerConference& server) override;
  void confirmSwitchRemoteConferenceToLocal(Conference& conference) override;
  void confirmCreateNewConference(Conference& conference) override;
  void confirmSwitchToConference(Conference& conference) override;
  void notifyAcceptWithConfirm(Conference& conference, const ServerConference& server) override;
  QCoro::Task<void> _switchToJoinConference(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _switchToStartNewConference(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _switchRemoteToLocalConference(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _syncRejoinConfEvent(nlohmann::ordered_json params);
  QCoro::Task<void> _endCurrentCall(nlohmann::ordered_json params);
  static std::shared_ptr<Conference> _conference(const nlohmann::ordered_json& params);

 private:
  ConfWindowStateChangeNotifier();
  ZelkConferenceService* service() const;
  Conference* currentConf() const;
  std::shared_ptr<ConfWindowToolBar> toolBar() const { return toolBar_.lock(); }
  std::shared_ptr<ConfMainContentStateChangeNotifier> mainContent() const {
    return mainContent_.lock();
  }
  void log(MeetingContext context, const std::string& text) const;
  void warn(MeetingContext context, const std::string& text) const;
  // Runs a task of this object unawaited; a failure reaches the engine's
  // uncaught-error report.
  void spawn(QCoro::Task<void> task);

  QCoro::Task<void> _hangupAction();
  // Hangs up through the tool bar with the switch armed; disarms it when
  // the hang-up ended nothing.
  QCoro::Task<void> hangupForSwitch(std::function<void()> action);
  QCoro::Task<void> joinGiven(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _checkConflictBeforeJoin(std::shared_ptr<Conference> conference);
  QCoro::Task<void> endLocal();
  // The conference a confirmation acts on: the record the service holds, so
  // the switch starts it with its prepared members and device choice; a
  // record nobody holds is copied from its information.
  std::shared_ptr<Conference> heldConference(Conference& conference);
  // The native question of the switch confirmations (no title, Cancel and
  // Confirm): 1 runs `onConfirm`, 0 ends the local conference.
  QCoro::Task<void> askSwitch(std::string text, std::optional<std::string> logName,
                              std::function<QCoro::Task<void>()> onConfirm);
  void openPanelSection(ConfMemberPanelSel sel);

  // A style switch raises the style generation; layout tasks stop after an
  // await that finds it changed.
  QCoro::Task<void> _changeToNormalStyle();
  QCoro::Task<void> _changeToSmallStyle();
  QCoro::Task<void> _changeToShareScreenStyle();
  QCoro::Task<void> _changeToFullScreenStyle();
  QCoro::Task<void> _changeToZoomStyle();
  QCoro::Task<void> _changeNormalStyleToStandardSize(uint64_t generation);
  QCoro::Task<void> _refreshMaxMinSize(uint64_t generation);
  QCoro::Task<void> _changeToDefalutSize(uint64_t generation);
  QCoro::Task<void> queued(std::function<QCoro::Task<void>(uint64_t)> task);
  bool stillIn(uint64_t generation) const { return generation == styleGeneration_; }

  QCoro::Task<void> _saveScreenShotGuideCid();
  void cancelTimer(engine::TimerId& timer);
  void listenToNativeEvents();
  // The window `width` wide and `height` high, its left and bottom edges
  // kept while the tool bar appears (`toolBar`) or goes.
  QCoro::Task<void> resizeForToolBar(double width, double height, bool toolBar);

  std::unique_ptr<WindowControllerImpl> windowController_;
  std::unique_ptr<SerialQueue> layoutQueue_;
  std::function<void()> pendingSwitch_;
  std::shared_ptr<Conference> displayed_;
  bool membersCompleteHandled_ = false;
  bool meetingSummary_ = false;
  bool screenshot_ = true;
  ConfMainWndStyle style_ = ConfMainWndStyle::normal;
  ZelkMeetingWaitingRoomStatus waitingRoomStatus_ = ZelkMeetingWaitingRoomStatus::normal;
  ConfSmallWndStyle smallStyle_ = ConfSmallWndStyle::normal;
  ConfMemberPanelSel memberPanelSel_ = ConfMemberPanelSel::memberList;
  ConfShotBtnAnimationType animationType_ = ConfShotBtnAnimationType::hidden;
  bool showToolBar_ = false;
  bool shareModeReady_ = false;
  bool showRecordBar_ = false;
  bool netDialogShown_ = false;
  // Counts the network dialogs opened, so a late answer leaves a newer one's mark.
  uint64_t netDialogSeq_ = 0;
  bool memberArrow_ = false;
  QCoro::Task<void> openMeetingDetail(Json params, uint64_t seq);
  // The parameters of the dialog this state opened; cleared when it is
  // found closed.
  std::optional<Json> meetingDetail_;
  // Counts opens and dismissals, so that an open still waiting for the
  // window's frame gives way to a later one.
  uint64_t meetingDetailSeq_ = 0;
  ViewKey mainContentKey_;
  ViewKey screenShareViewKey_;
  ViewKey rezizodiviViewKey_;
  ViewKey galleryKey_;
  engine::TimerId disappearTimer_ = 0;
  engine::TimerId guideTimer_ = 0;
  engine::TimerId guideHideTimer_ = 0;
  bool guideShown_ = false;
  bool showScreenShotGuide_ = false;
  bool showScreenShotHoverTip_ = false;
  // Raised by every style change; a layout task that sees it changed after
  // an await stops.
  uint64_t styleGeneration_ = 0;
  std::weak_ptr<ConfWindowToolBar> toolBar_;
  std::weak_ptr<ConfTitleBarViewModel> titleBar_;
  std::weak_ptr<ConfMainContentStateChangeNotifier> mainContent_;
  bool registered_ = false;
  std::vector<EventBus::Subscription> nativeEvents_;
  ListenerRef<void(ZelkUserState)> loginStateHandler_;
};
