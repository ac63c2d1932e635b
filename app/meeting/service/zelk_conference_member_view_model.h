#pragma once
// The model behind the member panel and the video strip of a meeting window:
// the member sections (in the call, not in the call, declined, group), the
// video members in display order with the range on screen, the member search,
// and the member actions with the checks that decide whether the user may do
// them. The actions themselves are the conference, management and flow
// services'; this model checks, confirms, reports and forwards.
//
// The list version moves at most twice per 200 ms burst of changes, so a
// view that rebuilds its rows only when it moves never compares lists.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/service/member_list_states.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_video_service.h"
#include "platform/engine/scheduler.h"

class Conference;

// The member page, told when the conference ended.
class ConferenceEventListener {
 public:
  virtual ~ConferenceEventListener() = default;
  virtual void onConferenceEnded(Conference&) {}
};

class ZelkConferenceMemberViewModel : public ZelkMeetingBaseViewModel,
                                      public ZelkConferenceServiceDelegate,
                                      public ZelkMeetingVideoServiceDelegate,
                                      public std::enable_shared_from_this<ZelkConferenceMemberViewModel> {
 public:
  static constexpr char kTag[] = "MemberViewModel";
  static constexpr int64_t kNoShareMember = 100000;
  static constexpr int64_t kFlagMergeMs = 200;
  static constexpr int64_t kSearchTimeoutMs = 3500;

  enum class FROM { VIDEO_LIST, MEMBER_LIST };

  // The member search; the meeting flows' search by default.
  using Searcher = std::function<QCoro::Task<std::vector<SearchMemberEntity>>(std::string)>;

  // Registers with the conference and video services and builds every list.
  static std::shared_ptr<ZelkConferenceMemberViewModel> create(Searcher searcher = {});
  explicit ZelkConferenceMemberViewModel(Searcher searcher);
  ~ZelkConferenceMemberViewModel() override;
  void dispose() override;
  std::string runtimeType() const override { return "ZelkConferenceMemberViewModel"; }

  FROM fromType = FROM::VIDEO_LIST;
  int64_t visibleStart = 0;
  int64_t visibleEnd = 0;
  int64_t memberListFlag = 0;
  int64_t pendingFlagUpdates = 0;
  RejectScheduleMemberState rejectScheduleMemberState;
  std::vector<MemberPtr> videoMembers;
  int64_t shareMemberIndex = kNoShareMember;
  bool isAnonymous = false;

  // Each made empty on first read when the initial build has not run.
  InCallMemberState& inCallMemberState();
  NotInCallMemberState& notInCallMemberState();
  GroupMemberState& groupMemberState();
  SearchMemberState& searchMemberState() { return *_searchMemberState; }

  void setConferenceEventListener(const std::shared_ptr<ConferenceEventListener>& listener);

  // Getters.
  bool showManageView() const;
  bool canCallAllMembers() const;
  ZelkMeetingShareType shareType() const;
  MemberPtr shareMember() const;

  // Names as the panel shows them.
  std::string memberName(const ConferenceMember& member) const;
  std::string getShowName(const ConferenceMember& member, bool isShareView) const;

  // Member actions.
  void addMember();
  // addMember without its usage report, for callers that report the tap
  // themselves; true when the member selector was opened.
  bool openMemberSelector();
  QCoro::Task<void> inviteMember(MemberPtr member);
  QCoro::Task<void> callAllMember();
  void cancelCallMember(const MemberPtr& member);
  void cancelInviteMember(const MemberPtr& member);
  void removeMember(const MemberPtr& member);
  void changeCoHost(const MemberPtr& member);
  void transferHostToMember(const MemberPtr& member);
  void forceMasterToAll(const MemberPtr& member);
  void unForceMasterToAll(const MemberPtr& member);
  void changeShareMemberLocalVip(const MemberPtr& member, bool flag);
  QCoro::Task<void> muteVideo(MemberPtr member);
  QCoro::Task<void> unMuteVideo(MemberPtr member);

  // Search.
  void searchMember(const std::string& text);
  void cancelSearchMember();
  bool hasRunningSearch() const { return searchOperation_ != 0; }

  // Video members.
  void updateVisibleMembersList(int64_t first, int64_t last);
  void refreshVideoMembersList();
  void updateVideoMembersLayout();
  void updateMemberListFlag();
  void refreshSearchMembers();
  MemberPtr getConfMemberBySearchInfo(const SearchMemberEntity& entity) const;

  // Conference-service listener.
  void onJoinedMemberChanged() override;
  void onNotInMemberChanged() override;
  void onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                 std::optional<DeviceState> camState,
                                 std::optional<std::string> customName,
                                 std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus> netStatus) override;
  void onConferenceMasterMemberChanged(const MemberPtr& member) override;
  void onConferenceInfoDidChanged() override;
  void onGroupMemberChanged() override;
  void onConferenceAdminChanged(Conference& conference, const MemberPtr& member) override;
  void onConferenceEnded(Conference& conference) override;

  // Video-service listener: the render order moved, so the strip's order
  // and its version move too.
  void videoRenderOrderChanged() override;

  // The list builders, one state object each.
  void _initViewModel();
  void _initInCallMember(Conference& conference);
  void _initNotInCallMember(Conference& conference);
  void _initRejectScheduleMember(Conference& conference);
  void _initGroupMember(Conference& conference);
  std::vector<MemberPtr> _getVideoMembers(Conference& conference);

 private:
  void dataChanged();
  // Retires the running search: its answer and its time-out find it gone.
  void cancelRunningSearch();
  std::vector<MemberPtr> notInAndSuggested(const Conference& conference) const;

  std::optional<InCallMemberState> _inCallMemberState;
  std::optional<NotInCallMemberState> _notInCallMemberState;
  std::optional<GroupMemberState> _groupMemberState;
  std::unique_ptr<SearchMemberState> _searchMemberState;
  std::weak_ptr<ConferenceEventListener> conferenceEventListener_;
  Searcher searcher_;
  // The running search's number, 0 for none; a later search or a cancel
  // retires it, and an answer of a retired number is dropped.
  uint64_t searchOperation_ = 0;
  uint64_t searchCount_ = 0;
  engine::TimerId searchTimeout_ = 0;
  engine::TimerId flagTimer_ = 0;
  // Timers and searches check it, since they may outlive the model.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
