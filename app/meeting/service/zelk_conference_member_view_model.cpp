/*
 * Keeps the member lists of the running conference ready for display and passes user actions on to
 * the conference and management services. Conference callbacks rebuild the affected sections from
 * the current conference, then raise memberListFlag and notify the listeners through dataChanged.
 * The video list is kept apart: _getVideoMembers sorts it and may insert the sharer, and
 * updateVideoMembersLayout reports the visible part to the video service. Searches carry an
 * operation number so that a late answer is dropped. Timers and coroutines that may outlive the
 * model check alive_ before touching it.
 */
#include "app/meeting/service/zelk_conference_member_view_model.h"

#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/flows/add_member_service.h"
#include "app/meeting/flows/search_service.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/reachability.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "MemberViewModel";

// Null when there is no conference service or no current conference. Callers ask again on each
// use, so they don't hold on to a conference that has been replaced.
std::shared_ptr<Conference> conferenceNow() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf : nullptr;
}

// Every management call is skipped when the module centre has no management service.
std::shared_ptr<ZelkMeetingManageService> management() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
}

// False while the conference has no current member.
bool hostOrCoHost(const Conference& conference) {
  const auto& me = conference.currentMember();
  return me && (me->isHost || me->isCohost);
}

// Log text such as "[12, 15]", or "[]" for an empty list.
std::string uidsText(const std::vector<MemberPtr>& members) {
  std::string out = "[";
  for (size_t i = 0; i < members.size(); ++i)
    out += (i ? ", " : "") + std::to_string(members[i]->uid);
  return out + "]";
}

}  // namespace

// Registration hands out a shared pointer to the model, which doesn't exist until construction is
// complete, so it happens here and not in the constructor. The lists are filled last, when the
// model is already listening.
std::shared_ptr<ZelkConferenceMemberViewModel> ZelkConferenceMemberViewModel::create(
    Searcher searcher) {
  auto model = std::make_shared<ZelkConferenceMemberViewModel>(std::move(searcher));
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->registerListener(model);
  if (auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>())
    video->registerListener(model);
  model->_initViewModel();
  return model;
}

ZelkConferenceMemberViewModel::ZelkConferenceMemberViewModel(Searcher searcher)
    : searcher_(std::move(searcher)) {
  if (!searcher_) searcher_ = [](std::string text) { return SearchService::videoSearchMemberImpl(text); };
  // Changes in the search state reach the screen through this model's own listeners.
  _searchMemberState = std::make_unique<SearchMemberState>([this] { notifyListeners(); });
}

// The timers capture a plain this pointer, so they are cancelled here, and callbacks still under
// way find alive_ expired.
ZelkConferenceMemberViewModel::~ZelkConferenceMemberViewModel() {
  *alive_ = false;
  if (flagTimer_) engine::Scheduler::current().cancel(flagTimer_);
  if (searchTimeout_) engine::Scheduler::current().cancel(searchTimeout_);
}

void ZelkConferenceMemberViewModel::dispose() {
  ZelkMeetingBaseViewModel::dispose();
  // Retires the search as well, so that an answer arriving after disposal is ignored.
  cancelRunningSearch();
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->unregisterListener(this);
  if (auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>())
    video->unregisterListener(this);
}

// Created empty on first use, so a caller gets a valid reference even before there is a
// conference. The two getters below do the same.
InCallMemberState& ZelkConferenceMemberViewModel::inCallMemberState() {
  if (!_inCallMemberState) _inCallMemberState.emplace();
  return *_inCallMemberState;
}
NotInCallMemberState& ZelkConferenceMemberViewModel::notInCallMemberState() {
  if (!_notInCallMemberState) _notInCallMemberState.emplace();
  return *_notInCallMemberState;
}
GroupMemberState& ZelkConferenceMemberViewModel::groupMemberState() {
  if (!_groupMemberState) _groupMemberState.emplace();
  return *_groupMemberState;
}

void ZelkConferenceMemberViewModel::setConferenceEventListener(
    const std::shared_ptr<ConferenceEventListener>& listener) {
  // A null argument leaves the earlier listener in place. The listener is not owned here, and
  // onConferenceEnded checks that it still exists.
  if (listener) conferenceEventListener_ = listener;
}

// ---- list building ---------------------------------------------------------

std::vector<MemberPtr> ZelkConferenceMemberViewModel::notInAndSuggested(
    const Conference& conference) const {
  // Works on a copy, so the callers can filter and sort without changing the order in the
  // conference.
  std::vector<MemberPtr> all = conference.notJoinedMembers;
  all.insert(all.end(), conference.suggestMeetingRooms.begin(),
             conference.suggestMeetingRooms.end());
  return all;
}

void ZelkConferenceMemberViewModel::_initInCallMember(Conference& conference) {
  // The section shares the conference's own list, re-sorted in place.
  std::sort(conference.joinedMembers.begin(), conference.joinedMembers.end(), inCallMemberLess);
  _inCallMemberState = InCallMemberState{conference.joinedMembers};
}

// Together with _initRejectScheduleMember this splits one list in two: each member lands in
// exactly one section, depending on whether the response was a rejection. Rebuilding only one of
// them after a response changes could show a member twice or not at all.
void ZelkConferenceMemberViewModel::_initNotInCallMember(Conference& conference) {
  std::vector<MemberPtr> list;
  for (const auto& m : notInAndSuggested(conference))
    if (m->responseType != MemberResponseType::rejection) list.push_back(m);
  std::sort(list.begin(), list.end(), notInCallMemberLess);
  _notInCallMemberState = NotInCallMemberState{std::move(list)};
}

void ZelkConferenceMemberViewModel::_initRejectScheduleMember(Conference& conference) {
  std::vector<MemberPtr> list;
  for (const auto& m : notInAndSuggested(conference))
    if (m->responseType == MemberResponseType::rejection) list.push_back(m);
  std::sort(list.begin(), list.end(), notInCallMemberLess);
  rejectScheduleMemberState = RejectScheduleMemberState{std::move(list)};
}

void ZelkConferenceMemberViewModel::_initGroupMember(Conference& conference) {
  _groupMemberState = GroupMemberState{conference.groupMembers};
}

MemberPtr ZelkConferenceMemberViewModel::shareMember() const {
  auto conference = conferenceNow();
  return conference ? conference->shareData.shareMember : nullptr;
}

// Joined and absent members are sorted into one list, and an active sharer then gets an extra
// entry at index 1. With A, B, C and B sharing, the result is A, B, B, C and shareMemberIndex is
// 1. The index belongs to this very list, so the result must be stored in videoMembers straight
// away.
std::vector<MemberPtr> ZelkConferenceMemberViewModel::_getVideoMembers(Conference& conference) {
  // Reset first, so that each early return below leaves no stale index from an earlier share.
  shareMemberIndex = kNoShareMember;
  std::vector<MemberPtr> list;
  auto take = [&](const std::vector<MemberPtr>& from) {
    for (const auto& m : from) {
      // A room still waiting to join has no video yet.
      if (m->roomInfo && m->status() == ConfMemberStatus::waitingJoin) continue;
      list.push_back(m);
    }
  };
  take(conference.joinedMembers);
  take(conference.notJoinedMembers);
  std::sort(list.begin(), list.end(), videoMemberLess);
  if (list.empty()) return list;
  const MemberPtr sharer = conference.shareData.shareMember;
  // The extra entry is only for a sharer who is in the call and really sharing at this moment.
  if (!sharer || sharer->status() != ConfMemberStatus::inCall || !sharer->sharing) return list;
  // Any other local force type leaves the list without the extra entry.
  const auto force = sharer->localForceMasterType;
  if (force != ZelkMeetingForceMasterType::none && force != ZelkMeetingForceMasterType::speaker &&
      force != ZelkMeetingForceMasterType::all)
    return list;
  const auto type = conference.shareData.shareType;
  // The user's own screen or whiteboard is not shown back to them; other kinds of own share do get
  // the entry.
  if (sharer->isSelf() &&
      (type == ZelkMeetingShareType::screen || type == ZelkMeetingShareType::rezizOdivi))
    return list;
  MeetingLog::info(kTag, MeetingContext::video,
                   "video members:share member uid = " + std::to_string(sharer->uid) +
                       " name = " + sharer->_getShowName() +
                       " localForceMasterType = " + enumName(force) +
                       " shareType = " + enumName(type));
  shareMemberIndex = 1;
  list.insert(list.begin() + std::min<size_t>(1, list.size()), sharer);
  return list;
}

// Without a conference the sections stay as they are, but the anonymous flag is still read and the
// listeners are still told.
void ZelkConferenceMemberViewModel::_initViewModel() {
  auto conference = conferenceNow();
  if (conference) {
    _initInCallMember(*conference);
    _initNotInCallMember(*conference);
    _initRejectScheduleMember(*conference);
    videoMembers = _getVideoMembers(*conference);
    _initGroupMember(*conference);
  }
  isAnonymous = MeetingUserDirectory::current().currentUser().isAnonymous.value_or(false);
  updateVideoMembersLayout();
  notifyListeners();
}

// ---- change counter and visible members ----------------------------------------

void ZelkConferenceMemberViewModel::updateMemberListFlag() {
  // Merges bursts of changes. The first call raises the counter at once and starts the timer;
  // later calls within kFlagMergeMs are only counted. If there were any, the timer raises the
  // counter once more and notifies. Three calls in one window take the counter from 0 to 1 and
  // then to 2, while a single call stops at 1.
  if (pendingFlagUpdates++ != 0) return;
  ++memberListFlag;
  std::weak_ptr<bool> alive = alive_;
  flagTimer_ = engine::Scheduler::current().singleShot(kFlagMergeMs, [this, alive] {
    if (alive.expired()) return;
    flagTimer_ = 0;
    if (pendingFlagUpdates > 1) {
      ++memberListFlag;
      notifyListeners();
    }
    pendingFlagUpdates = 0;
  });
}

// The counter goes first, so that listeners woken by the notification already read the new value.
void ZelkConferenceMemberViewModel::dataChanged() {
  updateMemberListFlag();
  notifyListeners();
}

// Both ends are inclusive indexes into videoMembers, and they are kept so that the range can be
// reported again when the list changes.
void ZelkConferenceMemberViewModel::updateVisibleMembersList(int64_t first, int64_t last) {
  visibleStart = first;
  visibleEnd = last;
  updateVideoMembersLayout();
}

// Translates the visible range into members for the video service. It reads videoMembers and
// shareMemberIndex, so both have to be up to date before the call.
void ZelkConferenceMemberViewModel::updateVideoMembersLayout() {
  if (fromType != FROM::VIDEO_LIST) return;
  std::vector<MemberPtr> visible;
  for (int64_t i = visibleStart; i <= visibleEnd; ++i) {
    // The range may reach past the list after members leave, so indexes outside it are skipped.
    // The extra sharer entry is left out too: with shareMemberIndex 1, the range 0 to 2 yields
    // entries 0 and 2.
    if (i == shareMemberIndex || i < 0 || i >= static_cast<int64_t>(videoMembers.size())) continue;
    visible.push_back(videoMembers[static_cast<size_t>(i)]);
  }
  auto conference = conferenceNow();
  // In gallery mode the visible members are not reported from here.
  if (conference && conference->videoLayoutMode == ZelkVideoDisplayMode::gallery) return;
  MeetingLog::info(kTag, MeetingContext::video,
                   "视频列表索引:" + std::to_string(visibleStart) + " - " +
                       std::to_string(visibleEnd) + " 可见成员:" + uidsText(visible));
  if (auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>())
    video->updateVisibleMembers(visible);
}

void ZelkConferenceMemberViewModel::refreshVideoMembersList() {
  auto conference = conferenceNow();
  if (!conference) return;
  videoMembers = _getVideoMembers(*conference);
  updateMemberListFlag();
}

// The list is rebuilt before the layout is reported, because the same range now covers different
// members.
void ZelkConferenceMemberViewModel::videoRenderOrderChanged() {
  auto conference = conferenceNow();
  if (!conference) return;
  videoMembers = _getVideoMembers(*conference);
  updateVideoMembersLayout();
  dataChanged();
}

// ---- conference listener --------------------------------------------------------

void ZelkConferenceMemberViewModel::onJoinedMemberChanged() {
  auto conference = conferenceNow();
  if (!conference) return;
  _initInCallMember(*conference);
  videoMembers = _getVideoMembers(*conference);
  // Must follow the rebuild, since the visible indexes point into the new list.
  updateVideoMembersLayout();
  refreshSearchMembers();
  dataChanged();
}

void ZelkConferenceMemberViewModel::onNotInMemberChanged() {
  auto conference = conferenceNow();
  if (!conference) return;
  _initNotInCallMember(*conference);
  // A changed response moves a member between the two absent sections, so both are rebuilt.
  _initRejectScheduleMember(*conference);
  videoMembers = _getVideoMembers(*conference);
  refreshSearchMembers();
  dataChanged();
}

// The arguments are not needed: a change in one member can alter its place in the sort order, so
// the lists are rebuilt from the conference as a whole.
void ZelkConferenceMemberViewModel::onConferenceMemberChanged(
    Conference&, const MemberPtr&, std::optional<DeviceState>, std::optional<std::string>,
    std::optional<bool>, std::optional<MemberNetworkStatus>) {
  auto conference = conferenceNow();
  if (!conference) return;
  _initInCallMember(*conference);
  _initGroupMember(*conference);
  videoMembers = _getVideoMembers(*conference);
  dataChanged();
}

void ZelkConferenceMemberViewModel::onConferenceMasterMemberChanged(const MemberPtr& member) {
  MeetingLog::info(kTag, MeetingContext::normal,
                   "[onConferenceMasterMemberChanged] member: " +
                       (member ? member->_getShowName() : std::string("null")));
  onJoinedMemberChanged();
}

// Rebuilds the four sections but not the video list.
void ZelkConferenceMemberViewModel::onConferenceInfoDidChanged() {
  auto conference = conferenceNow();
  if (!conference) return;
  _initNotInCallMember(*conference);
  _initGroupMember(*conference);
  _initRejectScheduleMember(*conference);
  _initInCallMember(*conference);
  dataChanged();
}

void ZelkConferenceMemberViewModel::onGroupMemberChanged() {
  auto conference = conferenceNow();
  if (!conference) return;
  _initGroupMember(*conference);
  dataChanged();
}

// No list is rebuilt; showManageView reads the role from the conference whenever it is asked, so a
// notification is enough.
void ZelkConferenceMemberViewModel::onConferenceAdminChanged(Conference&, const MemberPtr& member) {
  MeetingLog::info(kTag, MeetingContext::normal,
                   "[onConferenceAdminChanged] admin: " +
                       (member ? member->toString() : std::string("null")));
  notifyListeners();
}

void ZelkConferenceMemberViewModel::onConferenceEnded(Conference& conference) {
  MeetingLog::info(kTag, MeetingContext::end,
                   "[onConferenceEnded] conference: " + conference.toString());
  // Nothing is called when the listener has already been destroyed.
  if (auto listener = conferenceEventListener_.lock()) listener->onConferenceEnded(conference);
}

// ---- search -----------------------------------------------------------------------

MemberPtr ZelkConferenceMemberViewModel::getConfMemberBySearchInfo(
    const SearchMemberEntity& entity) const {
  // Finds the conference member behind a search hit by the key that suits its type: account id,
  // phone number or room. Null means there is no conference, the entry lacks that key or nobody
  // matches.
  auto conference = conferenceNow();
  if (!conference) return nullptr;
  switch (entity.type) {
    case VoipSearchMemberType::user:
      return conference->getMemberById(entity.imid);
    case VoipSearchMemberType::phoneContact:
    case VoipSearchMemberType::dial:
      if (!entity.phoneNum) return nullptr;
      // The number is cleaned before the lookup, as search text may be formatted differently from
      // the stored number.
      return conference->getMemberByPhoneNum(getClearStr(*entity.phoneNum));
    case VoipSearchMemberType::room:
      return entity.roomInfo ? conference->getMemberByRoom(*entity.roomInfo) : nullptr;
  }
  return nullptr;
}

// Brings the hits of a finished search into line with the conference after members join or leave,
// without searching again. Nothing happens while no search is open or the result is empty.
void ZelkConferenceMemberViewModel::refreshSearchMembers() {
  auto& state = *_searchMemberState;
  if (!state.isSearching || !state.searchResult || state.searchResult->list.empty()) return;
  // Edits a copy and hands it over in one step, so the state changes once and not entry by entry.
  auto list = state.searchResult->list;
  for (auto& entity : list) {
    const MemberPtr member = getConfMemberBySearchInfo(entity);
    // Being a member is not enough: someone who is listed but still being called has isInCall
    // false.
    entity.isInCall = member && member->status() == ConfMemberStatus::inCall;
    if (member) entity.matchedMember = member;
  }
  state.refreshData(std::move(list));
}

void ZelkConferenceMemberViewModel::cancelSearchMember() {
  if (!searchOperation_) return;
  MeetingLog::info(kTag, MeetingContext::normal, "cancel last search");
  cancelRunningSearch();
}

void ZelkConferenceMemberViewModel::cancelRunningSearch() {
  if (!searchOperation_) return;
  MeetingLog::info(kTag, MeetingContext::normal, " cancel last search future");
  // 0 stands for no running search. The task itself is not stopped; its answer no longer matches
  // the number and is dropped.
  searchOperation_ = 0;
  if (searchTimeout_) engine::Scheduler::current().cancel(searchTimeout_);
  searchTimeout_ = 0;
}

// Starts a search and retires the one before it. The result reaches the search state through
// finish, whichever comes first of answer, failure and time-out, and nullopt stands for a failure
// or time-out.
void ZelkConferenceMemberViewModel::searchMember(const std::string& text) {
  cancelRunningSearch();
  _searchMemberState->setLoadingState();
  // The counter only goes up, so an old answer can't pass for a new one. If search 4 answers after
  // search 5 has begun, 4 differs from searchOperation_ and the answer is ignored.
  const uint64_t operation = ++searchCount_;
  searchOperation_ = operation;
  std::weak_ptr<bool> alive = alive_;
  // The first of answer and time-out ends the operation; the other finds it retired.
  auto finish = [this, alive, operation](std::optional<std::vector<SearchMemberEntity>> data) {
    if (alive.expired() || searchOperation_ != operation) return;
    searchOperation_ = 0;
    if (searchTimeout_) engine::Scheduler::current().cancel(searchTimeout_);
    searchTimeout_ = 0;
    _searchMemberState->setData(std::move(data));
  };
  searchTimeout_ = engine::Scheduler::current().singleShot(kSearchTimeoutMs, [this, alive, finish] {
    if (alive.expired()) return;
    // Cleared before finish runs, so that finish doesn't try to cancel the timer that has just
    // fired.
    searchTimeout_ = 0;
    MeetingLog::info(kTag, MeetingContext::normal, "search error, time out");
    finish(std::nullopt);
  });
  QCoro::Task<std::vector<SearchMemberEntity>> task;
  // The searcher may throw before it returns a task. That failure ends the operation here, which
  // also cancels the timer.
  try {
    task = searcher_(text);
  } catch (const std::exception& e) {
    MeetingLog::info(kTag, MeetingContext::normal, std::string("searchMember error, ") + e.what());
    finish(std::nullopt);
    return;
  }
  // The lambda has no captures and takes all it needs as parameters. Parameters are kept in the
  // coroutine frame, while captures would be gone with the temporary lambda once the coroutine
  // suspends.
  engine::detach([](QCoro::Task<std::vector<SearchMemberEntity>> search,
                    decltype(finish) done) -> QCoro::Task<void> {
    // Stays empty if the search throws, which keeps a failure apart from a search that found
    // nobody.
    std::optional<std::vector<SearchMemberEntity>> data;
    try {
      data = co_await std::move(search);
    } catch (const std::exception& e) {
      MeetingLog::info(kTag, MeetingContext::normal, std::string("search error, ") + e.what());
    }
    done(std::move(data));
  }(std::move(task), finish));
}

// ---- getters and names ----------------------------------------------------------------

bool ZelkConferenceMemberViewModel::showManageView() const {
  auto conference = conferenceNow();
  return conference && hostOrCoHost(*conference);
}

// Needs at least one absent member who is not a room; a list of rooms alone gives false. Rejected
// members are in another section and don't count.
bool ZelkConferenceMemberViewModel::canCallAllMembers() const {
  if (isAnonymous || !VoipConfig::batchCallEnableFlag) return false;
  if (!_notInCallMemberState) return false;
  return std::any_of(_notInCallMemberState->members.begin(), _notInCallMemberState->members.end(),
                     [](const MemberPtr& m) { return !m->roomInfo; });
}

ZelkMeetingShareType ZelkConferenceMemberViewModel::shareType() const {
  auto conference = conferenceNow();
  return conference ? conference->shareData.shareType : ZelkMeetingShareType::none;
}

// Builds the name in layers. The current user gets the custom or plain name with the "me" suffix
// and nothing else. For others an interviewer label can replace the name, a custom name overrides
// both, and the suffixes for temporary users and voice calls are then added and may appear
// together.
std::string ZelkConferenceMemberViewModel::memberName(const ConferenceMember& member) const {
  std::string name = member._getShowName();
  const bool hasCustom = member.customName && !member.customName->empty();
  if (member.isSelf()) {
    if (hasCustom) name = *member.customName;
    return name + "(" + S().live_cast_me() + ")";
  }
  auto conference = conferenceNow();
  if (conference && conference->isHRInterVieweeForHRSpace() &&
      conference->isInterviewerForConfMember(member)) {
    name = S().video_Interviewer();
    // The number is added only when there are several interviewers to tell apart, so orderTag 2
    // puts a 2 after the label.
    if (conference->interviewerCount > 1) name += std::to_string(member.orderTag);
  }
  // Comes after the interviewer label on purpose of precedence: a custom name replaces that label
  // and its number.
  if (hasCustom) name = *member.customName;
  if (member.isAnonymous || member.isWebIM()) name += "(" + S().common_temporary_user() + ")";
  if (member.isAudioCall() && member.status() == ConfMemberStatus::inCall)
    name += "(" + S().smart_device_member_voice_call() + ")";
  return name;
}

// For the share view the name is wrapped in a text for the kind of share; a kind without such a
// text leaves the plain name.
std::string ZelkConferenceMemberViewModel::getShowName(const ConferenceMember& member,
                                                       bool isShareView) const {
  const std::string name = memberName(member);
  if (!isShareView) return name;
  switch (shareType()) {
    case ZelkMeetingShareType::lumShare:
      return S().lum_share_of_x(name);
    case ZelkMeetingShareType::rezizOdivi:
      return S().white_board_of_x(name);
    case ZelkMeetingShareType::screen:
      return S().voip_xxx_screen(name);
    default:
      return name;
  }
}

// ---- actions ------------------------------------------------------------------------------

void ZelkConferenceMemberViewModel::addMember() {
  // Reported only if the selector was really opened, not when a locked meeting or a missing
  // conference stopped it.
  if (openMemberSelector()) ZelkMeetingCommonReport::reportConfOperationInfo(3);
}

bool ZelkConferenceMemberViewModel::openMemberSelector() {
  auto conference = conferenceNow();
  if (!conference || !conference->currentMember()) return false;
  // A locked meeting still lets the host and co-hosts add people.
  if (conference->locked && !hostOrCoHost(*conference)) {
    ZelkMeetingToastManager::show(S().meeting_is_locked());
    return false;
  }
  MeetingLog::info(kTag, MeetingContext::manage, "selectMember");
  ZelkMeetingModuleCenter::shared().conferenceService().selectMember();
  return true;
}

// Shows the member as waiting before the answer is known and undoes that if the invitation fails.
// The member is taken by value, so the coroutine keeps its own reference while suspended.
QCoro::Task<void> ZelkConferenceMemberViewModel::inviteMember(MemberPtr member) {
  if (!member) co_return;
  MeetingLog::info(kTag, MeetingContext::manage, "invite member " + std::to_string(member->uid));
  auto conference = conferenceNow();
  if (!conference || !conference->currentMember()) co_return;
  if (conference->locked && !hostOrCoHost(*conference)) {
    ZelkMeetingToastManager::show(S().video_meeting_locked_cannot_add_member());
    co_return;
  }
  // Phone members pass three more checks in turn: the meeting must not be encrypted, the user's
  // company must be verified and the user must have the landline permission. The first that fails
  // shows its own message, and the status is not touched.
  if (member->plat && *member->plat == "pstn") {
    if (conference->encrypt) {
      ZelkMeetingToastManager::show(S().call_phone_encrypt_reject());
      co_return;
    }
    const User user = MeetingUserDirectory::current().currentUser();
    if (!user.corpAuthed.value_or(false)) {
      ZelkMeetingToastManager::show(S().no_enterprise_authorization_call_failed());
      co_return;
    }
    if (!UserExtension::hasLandlinePermission(user)) {
      ZelkMeetingToastManager::show(S().have_no_tel_call_failed());
      co_return;
    }
  }
  // Kept so that a failed invitation can restore exactly this status.
  const ConfMemberStatus before = member->status();
  member->setStatus(ConfMemberStatus::waiting);
  notifyListeners();
  // The model may be destroyed during the wait. After it only the member is used freely, and the
  // listeners are notified only if the model still exists.
  std::weak_ptr<bool> alive = alive_;
  std::vector<MemberPtr> invitees(1, member);
  auto add = ZelkMeetingModuleCenter::shared().conferenceService().addMembers(std::move(invitees));
  const bool invited = co_await std::move(add);
  // A refused or failed invitation leaves the member as it was, not ringing.
  if (!invited && member->status() == ConfMemberStatus::waiting) {
    member->setStatus(before);
    if (!alive.expired()) notifyListeners();
  }
}

// Checks the network, asks for confirmation and then calls everyone. No field of the model is used
// after a wait, so it doesn't need the alive_ check.
QCoro::Task<void> ZelkConferenceMemberViewModel::callAllMember() {
  MeetingLog::info(kTag, MeetingContext::manage, "Call all member");
  auto network = Reachability::isNetworkOn();
  if (!co_await std::move(network)) {
    ZelkMeetingToastManager::show(S().network_error());
    co_return;
  }
  MeetingLog::waring(kTag, MeetingContext::ui, "桌面端一键呼叫提示");
  auto conference = conferenceNow();
  // Counts as 0 without a conference, which selects the ordinary title. The batch title needs a
  // count above the limit; one equal to it keeps the ordinary title.
  const int64_t waiting = conference ? conference->batchCallCount() : 0;
  const std::string title = waiting > VoipConfig::batchCallShowTipsThresholdLimit
                                ? S().over_maximum_automatically_call_in_batches()
                                : S().call_all_members_tip();
  std::vector<std::string> buttons{S().common_cancel(), S().continue_calling()};
  auto dialog = DialogUtils::showButtonNaiveDialog(std::move(buttons), "", title);
  const int64_t answer = co_await std::move(dialog);
  // 1 is the position of the continue button in the list above. Any other answer calls nobody.
  if (answer == 1) {
    auto call = AddMemberService::callAllMemberImp();
    co_await std::move(call);
  }
}

void ZelkConferenceMemberViewModel::cancelCallMember(const MemberPtr& member) {
  auto conference = conferenceNow();
  if (!conference || !member) return;
  const auto& me = conference->currentMember();
  // A participant without a host role may withdraw only an invitation of their own. The uids are
  // compared, and a missing inviter or current member counts as no match.
  const bool inviterIsMe = member->inviter && me && member->inviter->uid == me->uid;
  if (!hostOrCoHost(*conference) && !inviterIsMe) {
    ZelkMeetingToastManager::show(S().only_host_and_inviter_can_cancel_invitations());
    return;
  }
  if (auto manage = management()) manage->cancelCall(member);
}

void ZelkConferenceMemberViewModel::cancelInviteMember(const MemberPtr& member) {
  if (auto manage = management()) manage->cancelCall(member);
}

void ZelkConferenceMemberViewModel::removeMember(const MemberPtr& member) {
  if (auto manage = management()) manage->removeMember(member);
}

void ZelkConferenceMemberViewModel::changeCoHost(const MemberPtr& member) {
  if (!member) return;
  // Reports the role about to be set, so it reads the flag before the change: a member who is not
  // a co-host yet is reported as true.
  ZelkMeetingCommonReport::reportSetOrCancelCoAdmin(!member->isCohost);
  if (auto manage = management()) manage->changeCoHost(member);
}

void ZelkConferenceMemberViewModel::transferHostToMember(const MemberPtr& member) {
  if (auto manage = management()) manage->transferHost(member);
}

void ZelkConferenceMemberViewModel::forceMasterToAll(const MemberPtr& member) {
  if (!member) return;
  MeetingLog::info(kTag, MeetingContext::manage,
                   "force member " + std::to_string(member->uid) + " to all");
  if (auto manage = management()) manage->forceMasterToAll(member);
}

void ZelkConferenceMemberViewModel::unForceMasterToAll(const MemberPtr& member) {
  if (!member) return;
  MeetingLog::info(kTag, MeetingContext::manage,
                   "unforce member " + std::to_string(member->uid) + " to all");
  if (auto manage = management()) manage->unForceMasterToAll(member);
}

void ZelkConferenceMemberViewModel::changeShareMemberLocalVip(const MemberPtr& member, bool flag) {
  if (auto manage = management()) manage->changeShareMemberLocalVip(member, flag);
}

// The member is taken by value so that it stays alive while the permission request is pending.
QCoro::Task<void> ZelkConferenceMemberViewModel::muteVideo(MemberPtr member) {
  if (!member) co_return;
  if (member->isSelf()) {
    auto ask = PermissionUtil::requestCapturePermissionWithTips();
    if (!co_await std::move(ask)) {
      MeetingLog::error(kTag, MeetingContext::video, "requestCapturePermission failed");
      co_return;
    }
  }
  if (auto manage = management()) manage->muteVideo(member);
}

// The user's own camera needs the capture permission first, and a refusal ends here without
// reaching the management service. For other members the request is passed on without asking, as
// no local camera is involved.
QCoro::Task<void> ZelkConferenceMemberViewModel::unMuteVideo(MemberPtr member) {
  if (!member) co_return;
  if (member->isSelf()) {
    auto ask = PermissionUtil::requestCapturePermissionWithTips();
    if (!co_await std::move(ask)) {
      MeetingLog::error(kTag, MeetingContext::video, "requestCapturePermission failed");
      co_return;
    }
  }
  if (auto manage = management()) manage->unmuteVideo(member);
}
