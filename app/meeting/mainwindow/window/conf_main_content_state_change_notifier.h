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

class ConfWindowStateChangeNotifier;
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
  // Reads the audio devices at the first conference information of a
  // meeting; the device checks install it.
  static void setInitDevice(std::function<void()> initDevice);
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

  std::weak_ptr<ConfWindowStateChangeNotifier> windowState_;
  bool registered_ = false;
};
