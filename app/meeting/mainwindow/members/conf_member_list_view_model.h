#pragma once
// The main meeting window's member panel model: the member sections of the
// shared model, plus the window's own reactions to the RTC engine: who is
// speaking, the knowledge share that pauses while another member is pinned
// over it, un-pinning, and whether the panel's buttons react.
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/meeting/service/speaker_active_logic.h"
#include "app/meeting/service/zelk_conference_member_view_model.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/services/event_bus.h"

class ConfMemberListViewModel : public ZelkConferenceMemberViewModel,
                                public ZelkTeklSdkListener,
                                public ZelkMeetingContentServiceDelegate {
 public:
  static constexpr char kTag[] = "ConfMemberList";

  // What the panel needs of the main window's content area, installed by
  // the main window; without them a pin changes no share and the interview
  // space counts as closed.
  struct MainContent {
    std::function<void(MultimediaStatusSelfAction)> handleShareAction;
    std::function<bool()> showInterviewSpace;
    // The missing-microphone notice for a scene, and whether the tool bar
    // shows the microphone missing.
    std::function<void(const std::string&)> notifyNoMicException;
    std::function<bool()> showMicError;
    // Opens the meeting's details: (detail, laid out for passing on, with
    // the anonymous viewer's top tips).
    std::function<void(const MeetingDetailEntity&, bool, bool)> showMeetingDetailWhenShare;
  };

  // Registers with the conference, video and RTC services and builds every
  // list.
  static std::shared_ptr<ConfMemberListViewModel> create(Searcher searcher = {});
  explicit ConfMemberListViewModel(Searcher searcher);
  void dispose() override;
  std::string runtimeType() const override { return "ConfMemberListViewModel"; }

  void setMainContent(MainContent content) { mainContent_ = std::move(content); }
  // The gallery shows the same speaking text; installed by whoever holds it.
  void setGallerySpeakingSink(std::function<void(const std::string&)> sink) {
    gallerySpeaking_ = std::move(sink);
  }

  // ---- fields --------------------------------------------------------------------------
  std::string speakingDesc;
  int64_t mainSpeakerUid = 0;
  bool buttonEnable() const { return buttonEnable_; }
  // Notifies only on a change.
  void setButtonEnable(bool enable);

  // ---- member context menu ---------------------------------------------------------------
  void showMemberMenu(const MemberPtr& member, MemberMenuSource source, bool isShare);
  void showMenuForMember(const MemberPtr& member, MemberMenuSource source, bool isShare);
  std::vector<TempMenuItem> getMenuItems(const MemberPtr& member, bool isShare,
                                         MemberMenuSource source) const;
  void checkAddShareStatusMenuItem(std::vector<TempMenuItem>& list,
                                   const ConferenceMember& member) const;
  bool isCanReInvite(const ConferenceMember& member) const;
  bool isExternalMember(const ConferenceMember& member, MemberMenuSource source) const;
  static bool supportMeetingRoomAttendee(const std::string& roomId);

  // ---- member actions ------------------------------------------------------------------
  // What the panel shows; none until the panel first switches. Distinct from
  // the shared model's source type, which it sets.
  std::optional<FROM> fromType;
  bool inCallExpanded = true;
  bool notInCallExpanded = true;
  bool groupMemberExpanded = false;
  bool rejectScheduleExpanded = false;

  QCoro::Task<void> _onMenuItemClick(ConfMenuItemClickEvent event);
  QCoro::Task<void> rename();
  void muteAudio(const MemberPtr& member);
  void unMuteAudio(const MemberPtr& member);
  void muteAll();
  void unMuteAll();
  void lockConf();
  QCoro::Task<void> forceMaster(MemberPtr member, bool isShare);
  QCoro::Task<bool> showPuaseLumShareAlertAndContinue();
  void checkContinueLumShare();
  void checkContinueLumShareByState();
  void inviterMemberAction();
  // A member's name card, drawn by the host. Nothing while the A/B switch is
  // off or a member context menu is open.
  void showNameCard(int64_t uid, int64_t cardSource, bool show, bool immediateHide = false,
                    std::optional<QRectF> nameRect = std::nullopt,
                    std::optional<QRectF> portraitRect = std::nullopt);
  void changeFromType(std::optional<FROM> from);
  // Content-service listener: a member other than the user stopped sharing
  // a screen while the panel shows the video list.
  void contentScreenShareStateChanged(MultimediaStatusSelfAction action,
                                      std::optional<int64_t> uid) override;
  bool isAdmin() const;
  // The current conference's smart record runs; false without a conference.
  bool isRecording() const;

  // ---- operations ------------------------------------------------------------------------
  void unForceMaster(const MemberPtr& member, bool isAutoForceShare = true,
                     bool isShareMember = false);

  // ---- RTC listener -------------------------------------------------------------------
  void teklSDKVideoMediaForce(int64_t value) override;
  void teklSDKVideoMediaUnForce(int64_t value) override;
  // `speakers`: the uids as decimal texts.
  void teklSpeakerChanged(const std::vector<std::string>& speakers) override;
  void teklMainSpeakerChanged(int64_t uid) override;

 private:
  Conference* conference() const;
  // The user shares knowledge in this conference now.
  bool sharesKnowledge(const Conference& conference) const;
  static bool knowledgeSharePinned(const Conference& conference);
  void shareAction(MultimediaStatusSelfAction action);
  void onSpeakingDesc(const std::string& desc, bool wasSpeaking);
  SpeakerActiveLogic& speakerLogic(const Conference& conference);

  void subscribeEvents();
  // While the user's own microphone is missing, any mute or unmute shows the
  // missing-microphone notice instead and changes nothing.
  bool micMissing();
  void onMemberRename(const ConfMemberRenameEvent& event);

  EventBus::Subscription menuClicks_;
  EventBus::Subscription renames_;
  MainContent mainContent_;
  std::function<void(const std::string&)> gallerySpeaking_;
  bool buttonEnable_ = true;
  bool rtcRegistered_ = false;
  bool contentRegistered_ = false;
  // One per conference: its window of speaker events starts empty with it.
  std::unique_ptr<SpeakerActiveLogic> speakerLogic_;
  int64_t speakerLogicConference_ = 0;
};
