// The member map and the three lists of the current conference (joined,
// not-in, group), filled from the member queries and moved one member at a
// time by the notifies; names come from the user directory and the phone
// contacts.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/flows/interviewer_camera_guide_service.h"
#include "app/meeting/flows/meeting_room_service.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Asks the server for the members of a conference and merges each reply into shared member
// objects, which sit in the conference's member map and in its lists. A normal refresh rebuilds
// the joined and not-in lists, then starts the booked and the group query as detached tasks that
// add to the same conference. These fetches collect uids and phone numbers and hand them to
// updateConfMembers, which fills in names later and notifies again. The add and remove methods at
// the end move one member between the lists of currentConf and tell the listeners. The lists
// compare members by pointer, so a known member must keep its object.
constexpr char kMemberTag[] = "ConferenceMembers";

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// Matches by pointer, so another object with the same uid is not found. The result tells whether
// the member was in the list; _removeJoinedMember and _addNotInMember use it to decide whether
// pinning has to be dropped.
bool removeFirst(std::vector<MemberPtr>& list, const MemberPtr& member) {
  auto it = std::find(list.begin(), list.end(), member);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

bool contains(const std::vector<MemberPtr>& list, const MemberPtr& member) {
  return std::find(list.begin(), list.end(), member) != list.end();
}

// roomId stays empty for the queries about a whole conference; updateOfflineMember sets it to ask
// for the people behind one meeting room. retryTag names the calling query, so each caller passes
// its own.
std::shared_ptr<MultimediaGetMemberRequest> getMemberRequest(const Conference& c,
                                                             MultimediaGetMemberType type,
                                                             const std::string& retryTag,
                                                             std::optional<std::string> roomId = {}) {
  auto retry = std::make_shared<CommonRetryInfo>();
  retry->command = "get_member";
  retry->retryTag = retryTag;
  retry->retryCount = 1;
  retry->retryInterval = 0;
  retry->initalRetryCount = 1;
  MultimediaGetMemberOptions options;
  options.scene = c.scene;
  options.roomId = std::move(roomId);
  options.timeoutRetryInfo = retry;
  return std::make_shared<MultimediaGetMemberRequest>(c.cid, c.encrypt, type, c.oppositeId, c.sid,
                                                      options);
}

// Phone members are looked up by number, app users by uid; anonymous, web
// and meeting-room members not at all.
void addLookup(const MemberPtr& m, std::vector<int64_t>& uids, std::vector<std::string>& phones) {
  if (m->isAnonymous || m->isWebIM() || m->roomInfo) return;
  if (m->isPhoneContact()) {
    // A phone contact without a number is left out; it does not fall back to a lookup by uid.
    if (m->phone) phones.push_back(*m->phone);
  } else {
    uids.push_back(m->uid);
  }
}

// For the log: {7, 9} becomes "[7, 9]" and an empty list "[]".
std::string joined(const std::vector<int64_t>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
  return out + "]";
}

std::string joined(const std::vector<std::string>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + values[i];
  return out + "]";
}

}  // namespace

// Cancels a running timer before it starts the new one, so a member that is found waiting again
// starts its ringing time afresh and does not collect timers. When the time is up the not-in list
// is announced, and with leavesGallery set the gallery cache also begins its delayed removal of
// the member.
void ZelkConferenceService::startMemberRinging(const MemberPtr& member, bool leavesGallery) {
  member->cancelRingingTimer();
  // Held weakly, so a pending timer does not keep a dropped member alive; if the member is gone
  // when the timer fires, nothing happens.
  std::weak_ptr<ConferenceMember> weak = member;
  member->startRingingTimer([this, weak, leavesGallery] {
    // The member has just gone from waiting to no response.
    auto m = weak.lock();
    if (!m) return;
    if (leavesGallery && currentConf) {
      currentConf->galleryCache.startDelayRemoveMemberTimer(m, currentConf->videoLayoutMode,
                                                            [this] { notifyNotInMemberChanged(); });
    }
    notifyNotInMemberChanged();
  });
}

QCoro::Task<void> ZelkConferenceService::refreshMembersOfConference(
    std::shared_ptr<Conference> conference, bool justAfterJoinConf, bool fromNetworkChanged) {
  if (statusSeqInterceptor) statusSeqInterceptor->changeCacheInCallPkgSwitch(conference->cid, true);
  // An error while the request is sent or its reply handled (a reply or a
  // member whose value does not read) ends this refresh with a log line.
  try {
    auto handle = _refreshMembers(conference, justAfterJoinConf, fromNetworkChanged);
    co_await std::move(handle);
  } catch (const std::exception& e) {
    MeetingLog::error(kMemberTag, MeetingContext::normal,
                      std::string("sendGetMemberRequest2 ") + e.what());
  }
}

// Works in three steps: copy the conference-wide values of the reply, rebuild the two lists by
// merging each record into the known member, then start the follow-up queries and notify. No
// reply, or a code other than 200, leaves the conference as it was. The conference comes as a
// shared pointer by value, so it lives across the co_await even if currentConf has moved on by
// then.
QCoro::Task<void> ZelkConferenceService::_refreshMembers(std::shared_ptr<Conference> conference,
                                                         bool justAfterJoinConf,
                                                         bool fromNetworkChanged) {
  auto request = getMemberRequest(*conference, MultimediaGetMemberType::normal, "getNormalMembers");
  auto send = protocolProcessor().sendGetMemberRequest(request);
  std::optional<MultimediaGetMemberResponse> reply = co_await std::move(send);
  if (!reply) {
    MeetingLog::error(kMemberTag, MeetingContext::normal, "sendGetMemberRequest2 response ");
    co_return;
  }
  // A missing code reads as 0 and therefore counts as a failure.
  const int64_t code = reply->code.value_or(0);
  if (code != 200) {
    MeetingLog::error(kMemberTag, MeetingContext::normal,
                      "获取会议成员请求失败 error code = " + std::to_string(code));
    co_return;
  }
  Conference& c = *conference;
  auto& center = ZelkMeetingModuleCenter::shared();
  // Values tested like this one keep their old state when the reply does not carry them.
  // meetingSource, beginTime and aigcStatus are overwritten with whatever the reply holds.
  if (reply->lockConf) c.locked = *reply->lockConf;
  // A member who joins late learns of a running meeting timer only by asking.
  if (auto timers = center.read<ZelkMeetingTimerService>()) {
    engine::detach(timers->opConfTimer(TimerAction::query));
  }
  if (reply->muteLevel) c.muteLevel = *reply->muteLevel;
  c.meetingSource = reply->meetingSource;
  if (reply->watermark) c.isOpenWatermark = *reply->watermark;
  c.beginTime = reply->beginTime;
  // The smart record state has its own copy of the begin time, so the two have to be set together.
  c.smartRecord.conferenceBeginTime = reply->beginTime;
  if (reply->scene) c.scene = *reply->scene;
  c.aigcStatus = reply->aigcStatus;
  if (reply->autoAigc) c.aigcAutoStart = *reply->autoAigc;
  if (reply->meeting) c.isMeeting = *reply->meeting;
  if (reply->businessExtra) c.businessExtra = reply->businessExtra;
  if (auto record = center.read<ZelkMeetingSmartRecordService>()) {
    record->updateSmartRecordStatus(reply->recording, reply->aiRecord, reply->autoAIRecord);
  }
  if (reply->imSession.value_or(false)) {
    if (auto im = center.read<ZelkMeetingIMService>()) engine::detach(im->fetchMsg());
  }
  // After a reconnect the others may hold a stale network and background
  // state of this user: say both again.
  if (const auto& self = c.currentMember(); self && self->networkQuality && self->networkQuality->status) {
    engine::detach(_networkQualityReport(self, *self->networkQuality));
  }
  if (c.backgroundData) _backgroundStatusReport(c.backgroundData->status);
  // A missing statusSeq reads as "0" and fails the test, so only a reply with a positive number
  // reaches the interceptor.
  if (statusSeqInterceptor &&
      BaseWrapperResponse::stringToInt(reply->statusSeq.value_or("0")) > 0) {
    statusSeqInterceptor->processGetMemberResponse(*reply);
  }

  // Only the lists are emptied. The member map stays, so known members keep their objects, timers
  // and local state; a member that the reply no longer names drops out of both lists but remains
  // in the map.
  c.joinedMembers.clear();
  c.notJoinedMembers.clear();
  // The share as it stood, for the content service to tell a change.
  std::optional<ZelkMeetingShareType> oldShareType;
  std::optional<int64_t> oldShareUid;
  std::optional<std::string> oldShareData;
  // Copied by value before the loop, because the sharer may be one of the member objects that the
  // loop updates.
  if (currentConf) {
    oldShareType = currentConf->shareData.shareType;
    if (const auto& sharer = currentConf->shareData.shareMember) {
      oldShareUid = sharer->uid;
      oldShareData = sharer->shareData;
    }
  }
  const int64_t now = engine::now();
  int64_t counter = 0;
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  MemberPtr sharing;
  for (const MemberPtr& record : reply->members) {
    // After a network change the server's record of this user is compared with the local one,
    // provided that this conference is still the current one and ongoing. If the two no longer
    // fit, the conference ends here and the rest of the refresh, its notifies included, is
    // skipped.
    if (fromNetworkChanged && record->uid == selfUid() && currentConf &&
        currentConf->clientStatus() == ConfClientStatus::onGoing && currentConf->cid == c.cid) {
      const auto& local = currentConf->currentMember();
      const auto localPlat = local ? local->plat : std::nullopt;
      MeetingLog::info(kMemberTag, MeetingContext::normal,
                       "离线上线刷新成员信息 isSelf: true, status:" + enumText(record->status()) +
                           ", localPlat: " + localPlat.value_or("null") +
                           ", serverPlat: " + record->plat.value_or("null"));
      // Only two known and different platforms count as a mismatch. Local "mac" against "iphone"
      // from the server ends the conference; a missing value on either side goes on to the status
      // check below.
      if (localPlat && record->plat && *localPlat != *record->plat) {
        auto end = handleConferenceEndState(303, "refreshMembersOfConference");
        co_await std::move(end);
        co_return;
      }
      if (record->status() == ConfMemberStatus::leave) {
        auto end = handleConferenceEndState(1, "refreshMembersOfConference");
        co_await std::move(end);
        co_return;
      }
    }
    // A known member keeps its object and takes over the record's values, so pointers held by the
    // lists, the timers and the pinning stay valid. The record itself becomes the member only when
    // its uid is new.
    MemberPtr member = currentConf ? currentConf->getMemberById(record->uid) : nullptr;
    if (!member) {
      member = record;
      c.addConfAllMember(member);
    } else {
      member->updateWithServerMember(record);
    }
    // Local knowledge overrides the server's status, and offline, tested last, wins over a
    // cancelled invitation. This must come before the status is read below: a record that says
    // waiting, for a member with cancelAdd set, becomes noResponse, so it does not ring and goes
    // to the not-in list.
    if (member->cancelAdd) member->setStatus(ConfMemberStatus::noResponse);
    if (member->offline) member->setStatus(ConfMemberStatus::offline);
    if (member->isHost) c.hostMember = member;
    // For the others the server's device states are taken as they are. The user's own are not
    // copied; the one case acted on is a microphone closed by the admin on the server but still
    // open here, which is then muted locally and reported to the host.
    if (member->uid != selfUid()) {
      member->micState = record->micState;
      member->camState = record->camState;
    } else if (record->micState == DeviceState::closeByAdmin &&
               member->micState == DeviceState::open) {
      member->micState = DeviceState::closeBySelf;
      engine::detach(ZelkTeklSdkWrapper::instance().sdkAudioSetMute(true));
      sendMessageToHost("change_mic_state",
                        Json{{"cid", currentConf ? currentConf->cid : 0}, {"isMute", 1}});
    }
    c.addConfAllMember(member);
    // Each refresh that still finds the member waiting restarts its ringing time. The user's own
    // record does not ring.
    if (member->uid != selfUid() && member->status() == ConfMemberStatus::waiting) {
      startMemberRinging(member, true);
    }
    // The lists were emptied above, so this matters when the same member comes up twice in one
    // reply: its last record then decides the list and the place in it.
    removeFirst(c.joinedMembers, member);
    removeFirst(c.notJoinedMembers, member);
    if (member->status() == ConfMemberStatus::inCall) {
      // Members without a join time get distinct ones in the order of the reply: with now = 5000
      // the first gets 5000 and the next 5001. A time that is already set is kept across
      // refreshes.
      if (!member->joinTimestamp) member->joinTimestamp = now + counter++;
      c.joinedMembers.push_back(member);
    } else {
      c.notJoinedMembers.push_back(member);
    }
    if (!member->isAnonymous && !member->isWebIM()) {
      addLookup(member, uids, phones);
      // A background status of 0 in the record leaves the member's last known status and time
      // untouched.
      if (record->backgroundStatus != 0) {
        member->backgroundStatus = record->backgroundStatus;
        member->backgroundTime = record->backgroundTime;
      }
    }
    // If several members are marked as sharing, the last one in the reply is used.
    if (member->shareType != ZelkMeetingShareType::none) sharing = member;
  }
  // Also called when no member shares, with sharing null, so that the service can notice a share
  // that has ended.
  if (auto content = center.read<ZelkMeetingContentService>()) {
    content->restoreShareState(sharing, justAfterJoinConf, oldShareData, oldShareType,
                               oldShareUid);
  }
  // Runs detached: the lists are announced below without waiting for the names, and
  // updateConfMembers notifies again when it has them.
  engine::detach(updateConfMembers(conference, uids, {}, phones));
  // An anonymous user skips the booked and the group query. A user who is not found in the
  // conference counts as not anonymous.
  const auto& self = currentConf ? currentConf->currentMember() : nullptr;
  if (!self || !self->isAnonymous) {
    if (c.mediaType == MediaType::video && c.isMeeting) {
      engine::detach(_refreshBookingMembersOfConference(conference));
    }
    if (c.businessExtra && c.businessExtra->businessType == BusinessExtraType::group) {
      MeetingLog::info(kMemberTag, MeetingContext::normal, "_getGroupMembersOfConference");
      engine::detach(getGroupMembersOfConference(conference));
    }
  }
  // Set before _startSmartRecordForAuto is called. A handled leave, cancel or reject notify clears
  // it again through _updateSmartRecordForAutoState.
  smartRecordForGetMember = true;
  MeetingLog::info(kMemberTag, MeetingContext::normal, "smartRecordForGetMember : true");
  _startSmartRecordForAuto(conference);
  // From here on the lists are complete. The notifies come last so that listeners do not read
  // lists that are half rebuilt.
  c.handleInterviewOrderTag();
  notifyConferenceInfoDidChanged();
  notifyJoinedMemberChanged();
  notifyNotInMemberChanged();
  notifyConfGetMembersComplete();
  InterviewerCameraGuideService::handleInterviewMember(currentConf);
}

namespace {

// The booked and the group fetch read their records alike: take or create
// the member, copy the answer and the co-host flag, and wake a disabled one.
bool takeRecord(Conference& c, const MemberPtr& record, MemberPtr& member) {
  member = c.getMember(record->uid, record);
  member->responseType = record->responseType;
  // The flag is only ever raised here: a record without it leaves an existing co-host as it is.
  if (record->isCohost) member->isCohost = true;
  // The result reports just this change from disabled to waitingJoin. The callers collect it over
  // all records and notify once if it happened to at least one of them.
  if (member->status() != ConfMemberStatus::disabled) return false;
  member->setStatus(ConfMemberStatus::waitingJoin);
  return true;
}

// One member query; none when it failed or no reply came, each logged with
// the query's own words.
QCoro::Task<std::optional<MultimediaGetMemberResponse>> fetchMembers(
    ZelkMultiMediaProtocolProcessor& processor, std::shared_ptr<MultimediaGetMemberRequest> request,
    std::string errorPrefix, std::string noReplyText) {
  // An exception ends here as an empty optional, so the callers need a single test for failure.
  // The two texts are taken by value because they are read after the co_await, when the caller's
  // temporaries may be gone; processor is a reference and must outlive the task.
  try {
    auto send = processor.sendGetMemberRequest(request);
    auto reply = co_await std::move(send);
    if (!reply) MeetingLog::error(kMemberTag, MeetingContext::normal, noReplyText);
    co_return reply;
  } catch (const std::exception& e) {
    MeetingLog::error(kMemberTag, MeetingContext::normal, errorPrefix + e.what());
    co_return std::nullopt;
  }
}

}  // namespace

// Adds the booked members to the lists that the normal refresh has built, without clearing them
// first. It runs beside that refresh's other follow-up tasks, so nothing here may rely on their
// results.
QCoro::Task<void> ZelkConferenceService::_refreshBookingMembersOfConference(
    std::shared_ptr<Conference> conference) {
  auto fetch = fetchMembers(
      protocolProcessor(),
      getMemberRequest(*conference, MultimediaGetMemberType::waitingJoin, "GetBookingMembers"),
      "sendGetMemberRequest2 ", "sendGetMemberRequest2 response is null");
  const auto reply = co_await std::move(fetch);
  if (!reply) co_return;
  Conference& c = *conference;
  bool changed = false;
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  for (const MemberPtr& record : reply->members) {
    MemberPtr member;
    changed |= takeRecord(c, record, member);
    // Taken out of both lists before being appended to one, so a member who is already listed is
    // not doubled, and one whose status has changed ends up in the list that fits it.
    removeFirst(c.joinedMembers, member);
    removeFirst(c.notJoinedMembers, member);
    (member->status() == ConfMemberStatus::inCall ? c.joinedMembers : c.notJoinedMembers)
        .push_back(member);
    addLookup(member, uids, phones);
  }
  engine::detach(updateConfMembers(conference, uids, {}, phones));
  // Without a woken member no notify is sent from here. Listeners then hear of the booked members
  // when updateConfMembers has finished its lookup.
  if (changed) {
    notifyConferenceInfoDidChanged();
    notifyNotInMemberChanged();
  }
  // The booked meeting's location names the rooms to suggest.
  engine::detach(ZelkMeetingRoomConferenceService::refreshBookingSmartRoomOfConference(
      conference, reply->confLocation));
}

// Fills groupMembers with those of the group who are in neither of the other two lists.
// _addJoinedMember and _addNotInMember later take a member out of this list when they place it in
// theirs.
QCoro::Task<void> ZelkConferenceService::getGroupMembersOfConference(
    std::shared_ptr<Conference> conference) {
  auto fetch = fetchMembers(
      protocolProcessor(),
      getMemberRequest(*conference, MultimediaGetMemberType::groupMembers, "getGroupMembers"),
      "sendGetMemberRequest:groupMembers ", "sendGetMemberRequest.groupMembers response is null");
  const auto reply = co_await std::move(fetch);
  if (!reply) co_return;
  Conference& c = *conference;
  // Emptied only after a reply has come, so a failed fetch keeps the former list.
  c.groupMembers.clear();
  bool changed = false;
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  for (const MemberPtr& record : reply->members) {
    MemberPtr member;
    changed |= takeRecord(c, record, member);
    // A group member who is already in the call, or listed as not in, still gets the answer and
    // the co-host flag from takeRecord and a name lookup; only the entry in this list is skipped.
    if (!contains(c.joinedMembers, member) && !contains(c.notJoinedMembers, member))
      c.groupMembers.push_back(member);
    addLookup(member, uids, phones);
  }
  engine::detach(updateConfMembers(conference, uids, {}, phones));
  if (changed) {
    notifyConferenceInfoDidChanged();
    notifyGroupMemberChanged();
  }
}

// uid must belong to a member with room info, otherwise nothing happens. The attendees of that
// room are added to the member map of the conference; the joined, not-in and group lists are not
// touched.
void ZelkConferenceService::updateOfflineMember(int64_t uid) {
  auto conference = currentConf;
  const MemberPtr room = conference ? conference->getMemberById(uid) : nullptr;
  if (!room || !room->roomInfo) return;
  auto fetch = fetchMembers(
      protocolProcessor(),
      getMemberRequest(*conference, MultimediaGetMemberType::roomAttendees, "updateOfflineMember",
                       room->roomInfo->roomId),
      "updateOfflineMember ", "updateOfflineMember response is null");
  // The service is held weakly across the wait and the conference strongly: if the service is gone
  // when the reply comes, the reply is dropped without a toast or a notify.
  std::weak_ptr<ZelkConferenceService> weak =
      std::static_pointer_cast<ZelkConferenceService>(shared_from_this());
  // Everything goes in as a by-value parameter and nothing is captured. Parameters move into the
  // coroutine's frame, while captures would stay in the lambda object, which is destroyed at the
  // end of this statement.
  engine::detach([](auto weak, auto conference, auto fetch) -> QCoro::Task<void> {
    const auto reply = co_await std::move(fetch);
    auto self = weak.lock();
    if (!self) co_return;
    if (!reply) {
      ToastUtil::show(S().action_failed());
      co_return;
    }
    // getMember keeps a known member as it is.
    for (const MemberPtr& record : reply->members) conference->getMember(record->uid, record);
    self->notifyOfflineMembersChanged();
  }(std::move(weak), std::move(conference), std::move(fetch)));
}

// Looks up app users by uid, waits, then looks up phone contacts by number, and announces the
// joined and not-in lists at the end. members are sorted into the two kinds by addLookup, while
// imidList and phoneList are used as given. The arguments are values because detached calls
// outlive the vectors of their callers.
QCoro::Task<void> ZelkConferenceService::updateConfMembers(std::shared_ptr<Conference> conference,
                                                           std::vector<int64_t> imidList,
                                                           std::vector<MemberPtr> members,
                                                           std::vector<std::string> phoneList) {
  MeetingLog::waring(kMemberTag, MeetingContext::normal,
                     "updateConfMembers start cid:" +
                         std::to_string(conference ? conference->cid : 0) +
                         " imidList:" + joined(imidList) + " phoneList:" + joined(phoneList));
  // With nothing to look up it returns without a notify. A null conference is accepted and logged
  // as cid 0.
  if (!conference || (imidList.empty() && members.empty() && phoneList.empty())) co_return;
  auto uids = imidList;
  auto phones = phoneList;
  for (const auto& m : members) addLookup(m, uids, phones);
  auto& directory = MeetingUserDirectory::current();
  if (directory.currentUser().isAnonymous.value_or(false)) {
    MeetingLog::info(kMemberTag, MeetingContext::normal,
                     "updateConfMembers end cid:" + std::to_string(conference->cid) +
                         " 匿名用户不更新");
    co_return;
  }
  // Turns the directory's callback into something the coroutine can await. The callback gets a
  // copy of the completer, and the phone lookup below starts only after this result has arrived.
  engine::Completer<std::vector<User>> users;
  directory.userWithUidList(uids, [users](std::vector<User> list) { users.complete(std::move(list)); });
  const auto found = co_await users.future();
  for (const User& user : found) {
    // Without an imid a user cannot be matched to a member.
    if (!user.imid) continue;
    conference->getMember(*user.imid)->updateWithUser(&user);
  }
  engine::Completer<std::vector<PhoneContact>> contacts;
  directory.phoneContactWithPhoneList(
      phones, [contacts](std::vector<PhoneContact> list) { contacts.complete(std::move(list)); });
  const auto foundContacts = co_await contacts.future();
  for (const PhoneContact& contact : foundContacts) {
    // An empty number is skipped, because it would match a member whose phone is set but empty. A
    // member with no phone at all matches nothing.
    if (contact.phone.empty()) continue;
    // The whole map is searched and the last match is kept, so of two members with the same number
    // only the later one in map order gets the contact's name.
    MemberPtr last;
    for (const auto& [uid, m] : conference->allMembersMap)
      if (m->phone == contact.phone) last = m;
    if (last) last->updateWithUser(&contact);
  }
  MeetingLog::info(kMemberTag, MeetingContext::normal,
                   "updateConfMembers end cid:" + std::to_string(conference->cid) + " " +
                       joined(uids) + " " + joined(phones));
  notifyJoinedMemberChanged();
  notifyNotInMemberChanged();
}

// Returns the member at once, possibly still without a name; the lookup runs detached and notifies
// when it is done. Call it only while there is a current conference.
QCoro::Task<MemberPtr> ZelkConferenceService::getConferenceMember(int64_t uid) {
  auto conference = currentConf;
  MemberPtr member = conference->getMember(uid);
  // The uid is passed on directly and so bypasses addLookup, which is why room members have to be
  // kept out here.
  if (!member->roomInfo) engine::detach(updateConfMembers(conference, {uid}, {}, {}));
  co_return member;
}

// A member who is already joined changes nothing, so a repeated join sends no second round of
// notifies. Otherwise the member leaves the other two lists before it is appended, which keeps it
// in one list at a time.
void ZelkConferenceService::_addJoinedMember(const MemberPtr& member) {
  if (!currentConf || contains(currentConf->joinedMembers, member)) return;
  removeFirst(currentConf->notJoinedMembers, member);
  removeFirst(currentConf->groupMembers, member);
  currentConf->joinedMembers.push_back(member);
  currentConf->handleInterviewOrderTag();
  notifyJoinedMemberChanged();
  notifyNotInMemberChanged();
  notifyGroupMemberChanged();
  InterviewerCameraGuideService::handleInterviewMember(currentConf);
}

namespace {

// A member that leaves the joined list takes its pinning with it, also the
// one it had for everybody.
void dropPinning(ZelkConferenceService& service, Conference& c, const MemberPtr& member) {
  // Tested before the local type is reset to none below, since that reset would hide that the
  // pinning was for everybody.
  if (member->localForceMasterType == ZelkMeetingForceMasterType::all) {
    if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>())
      manage->unForceMasterToAll(member);
  }
  if (c.forceMasterMember == member) {
    service.updateMemberLocalForceMasterType(member, ZelkMeetingForceMasterType::none,
                                             "_removeJoinedMember");
    // Both master pointers are dropped, so the conference does not go on pointing at a member who
    // has left the joined list.
    c.forceMasterMember = nullptr;
  }
  if (c.autoMasterMember == member) c.autoMasterMember = nullptr;
}

}  // namespace

// Takes the member out without placing it in another list; onLeaveNotify uses it for anonymous and
// web members, whom it also erases from the map. For a member who is not joined it does nothing
// and sends no notify.
void ZelkConferenceService::_removeJoinedMember(const MemberPtr& member) {
  if (!currentConf || !removeFirst(currentConf->joinedMembers, member)) return;
  dropPinning(*this, *currentConf, member);
  currentConf->handleInterviewOrderTag();
  notifyJoinedMemberChanged();
  InterviewerCameraGuideService::handleInterviewMember(currentConf);
}

// The counterpart of _addJoinedMember: a member already in the not-in list changes nothing.
// Pinning is dropped only if the member really came out of the joined list, which removeFirst
// reports.
void ZelkConferenceService::_addNotInMember(const MemberPtr& member) {
  if (!currentConf || contains(currentConf->notJoinedMembers, member)) return;
  if (removeFirst(currentConf->joinedMembers, member)) dropPinning(*this, *currentConf, member);
  removeFirst(currentConf->groupMembers, member);
  currentConf->notJoinedMembers.push_back(member);
  notifyNotInMemberChanged();
  notifyJoinedMemberChanged();
  notifyGroupMemberChanged();
  InterviewerCameraGuideService::handleInterviewMember(currentConf);
}
