#pragma once
// The state of the main meeting window's content area, in the main meeting
// engine: whom the big area shows (the master member, or shared content
// with its sharer), the watermark, the zoom of a shown shared screen and the
// knowledge-share stream to room hardware. It follows the conference
// service and the RTC engine; the views rebuild on every notification.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/services/listener_list.h"

class ConfToolBarStateChangeNotifier;
class ConfWindowStateChangeNotifier;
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
      public std::enable_shared_from_this<ConfMainContentStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "MainContent";

  // Made and registered with the conference service and the RTC engine;
  // fills its fields from the current conference.
  static std::shared_ptr<ConfMainContentStateChangeNotifier> create();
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
};
