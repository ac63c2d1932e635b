/*
 * Invites members into the running conference and asks for the batch call of those not yet in it.
 * addMembersImp sorts the members by uid or telephone number, checks the right to call numbers,
 * has temporary uids allocated where needed and passes the result to _requestAddMembers. That
 * method marks the members as waiting before it sends the request, puts their statuses back if the
 * request fails, and otherwise starts the call through the SDK. callAllMemberImp sends the same
 * kind of request with an empty member list and the batch scene, and only reports the outcome.
 */
#include "app/meeting/flows/add_member_service.h"

#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/flows/flow_members.h"
#include "app/meeting/flows/meeting_room_service.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_data_generator.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/toast_util.h"

namespace {

constexpr const char* kTag = AddMemberService::kTag;

void log(const std::string& text) { MeetingLog::info(kTag, MeetingContext::normal, text); }

// Compares uids and not pointers, so a second member object for the same person also counts as
// joined.
bool joined(const Conference& conference, const MemberPtr& member) {
  return std::any_of(conference.joinedMembers.begin(), conference.joinedMembers.end(),
                     [&](const MemberPtr& m) { return m->uid == member->uid; });
}

std::string listText(const std::vector<MemberPtr>& members) {
  std::string out = "[";
  for (size_t i = 0; i < members.size(); ++i) out += (i ? ", " : "") + members[i]->toString();
  return out + "]";
}

}  // namespace

// One allocator for the whole process, returned by reference so that the caller can assign it. It
// starts empty, which addMembersImp tests before calling it.
AddMemberService::TempUidAllocator& AddMemberService::applyTempUid() {
  static TempUidAllocator allocator;
  return allocator;
}

ZelkBatchCallStatus AddMemberService::batchCallStatus(int64_t code,
                                                      const std::optional<std::string>& sceneInfo) {
  switch (code) {
    case 200:
      if (sceneInfo == "-1") return ZelkBatchCallStatus::none;
      if (sceneInfo == "-2") return ZelkBatchCallStatus::processing;
      // An absent scene_info compares unequal to both strings and so ends here too.
      return ZelkBatchCallStatus::all;
    case 281:
      return ZelkBatchCallStatus::part;
    case 467:
      return ZelkBatchCallStatus::allNo;
    case 402:
      return ZelkBatchCallStatus::overLimit;
    default:
      return ZelkBatchCallStatus::unknown;
  }
}

// The list is taken by value, so it survives the suspensions in this coroutine whatever the caller
// does with its own.
QCoro::Task<bool> AddMemberService::addMembersImp(std::vector<MemberPtr> members) {
  auto conference = ZelkMeetingBaseService::currentConf();
  if (!conference) co_return false;
  std::vector<MemberPtr> uidMembers;
  std::vector<std::string> phones;
  std::vector<std::string> ciscoPhones;
  NumberList numberMap;
  for (const auto& member : members) {
    // Done before uid and phone are read, so that anything it sets on the member counts in the
    // sorting below.
    if (member->roomInfo) ZelkMeetingRoomConferenceService::processNewRoomInfo(*member);
    // The uid decides first: a member with both a uid and a number is treated as a uid member and
    // needs no allocation.
    if (member->uid != 0) {
      if (joined(*conference, member)) {
        log("member has joined uid:" + std::to_string(member->uid));
      } else {
        uidMembers.push_back(member);
      }
    } else if (member->phone && !member->phone->empty()) {
      phones.push_back(*member->phone);
      // A number named twice keeps its first position but takes the later member. For A, B, A the
      // phones list has three entries, while numberMap has A with the third member, then B.
      auto held = std::find_if(numberMap.begin(), numberMap.end(),
                               [&](const auto& entry) { return entry.first == *member->phone; });
      if (held != numberMap.end()) {
        held->second = member;
      } else {
        numberMap.emplace_back(*member->phone, member);
      }
      if (member->plat && *member->plat == "cisco") ciscoPhones.push_back(*member->phone);
    } else {
      log("abnomal member account:" + member->account.value_or(""));
    }
  }
  log("邀请成员中phone:" + std::to_string(phones.size()) +
      "，cisco:" + std::to_string(ciscoPhones.size()));

  // The lambda captures locals by reference and is itself a coroutine, so its task must be awaited
  // before this function returns, as both callers do.
  auto allocateAndRequest = [&]() -> QCoro::Task<bool> {
    // The allocator writes into this copy through a pointer; the list in members keeps its own
    // entries.
    std::vector<MemberPtr> resultList = members;
    const auto& allocate = applyTempUid();
    bool ok = false;
    // No allocator installed and a failed allocation end the same way, with a toast and false,
    // before any request is sent.
    if (allocate) {
      auto task = allocate(conference, numberMap, &resultList);
      ok = co_await std::move(task);
    }
    if (!ok) {
      MeetingLog::waring(kTag, MeetingContext::normal, "申请临时uid失败");
      ZelkMeetingToastManager::show(S().voip_record_create_failed());
      co_return false;
    }
    auto request = _requestAddMembers(resultList);
    co_return co_await std::move(request);
  };

  // True when at least one number is not a cisco one. With three numbers of which one is cisco, 1
  // < 3 asks for the permission; with all three cisco, the check is skipped and the allocation
  // below runs directly.
  if (!phones.empty() && ciscoPhones.size() < phones.size()) {
    const User user = MeetingUserDirectory::current().currentUser();
    const bool corpAuthed = user.corpAuthed.value_or(false);
    const bool landline = UserExtension::hasLandlinePermission(user);
    auto ask = PermissionUtil::requestNetworkPermission("voip_pstn");
    const bool granted = co_await std::move(ask);
    if (granted && corpAuthed && landline) {
      auto task = allocateAndRequest();
      co_return co_await std::move(task);
    }
    // With the permission granted, a missing authorisation or landline right ends the whole
    // invitation, uid members included.
    if (granted && !corpAuthed) {
      ZelkMeetingToastManager::show(S().no_enterprise_authorization_call_failed());
      co_return false;
    }
    if (granted) {
      ZelkMeetingToastManager::show(S().have_no_tel_call_failed());
      co_return false;
    }
    // From here on the permission was refused. The numbers are dropped, and the uid members who
    // have not joined are still invited, if there are any.
    if (uidMembers.empty()) {
      ZelkMeetingToastManager::show(S().not_enterprise_account_call_failed());
      co_return false;
    }
    ZelkMeetingToastManager::show(S().filtered_users_who_cannot_be_recalled());
    auto request = _requestAddMembers(uidMembers);
    co_return co_await std::move(request);
  }
  if (!numberMap.empty()) {
    auto task = allocateAndRequest();
    co_return co_await std::move(task);
  }
  auto request = _requestAddMembers(members);
  co_return co_await std::move(request);
}

// Works on the current conference, read afresh here because the caller may have suspended since it
// read its own.
QCoro::Task<bool> AddMemberService::_requestAddMembers(std::vector<MemberPtr> members) {
  auto conference = ZelkMeetingBaseService::currentConf();
  if (!conference) co_return false;
  auto& service = ZelkMeetingModuleCenter::shared().conferenceService();
  log("requestAddMembers 发起加人请求 " + listText(members));
  std::vector<MemberPtr> request;
  // What the members were before, so that a failed request leaves them so.
  std::vector<std::pair<MemberPtr, ConfMemberStatus>> before;
  for (const auto& member : members) {
    if (joined(*conference, member)) {
      log("member has joined uid:" + std::to_string(member->uid));
      continue;
    }
    request.push_back(member);
    // The status has to be noted before setStatus overwrites it, as restore relies on it.
    before.emplace_back(member, member->status());
    member->inviter = conference->currentMember();
    member->setStatus(ConfMemberStatus::waiting);
    if (!conference->allMembersMap.get(member->uid)) {
      conference->allMembersMap.put(member->uid, member);
      conference->removeSuggestMeetingRoom(member);
    }
    auto& invited = conference->notJoinedMembers;
    // The search goes by member pointer, whereas the map above is keyed by uid, so the two
    // additions are decided separately.
    if (std::find(invited.begin(), invited.end(), member) == invited.end()) {
      invited.push_back(member);
      conference->removeSuggestMeetingRoom(member);
    }
    auto& group = conference->groupMembers;
    if (auto it = std::find(group.begin(), group.end(), member); it != group.end()) {
      group.erase(it);
      service.notifyGroupMemberChanged();
    }
  }
  auto send = service.protocolProcessor().sendAddMemberRequest(
      conference->cid, conference->mediaType.value_or(MediaType::video), conference->callType,
      conference->entryMediaType(), conference->oppositeId, conference->sid,
      conference->isMeeting ? 1 : 0, conference->encrypt, MultimediaScene::normal, request);
  const auto reply = co_await std::move(send);
  // Only members still waiting are set back: a status that changed while the reply was awaited is
  // newer and stays. The member lists are not touched here.
  auto restore = [&] {
    for (const auto& [member, status] : before)
      if (member->status() == ConfMemberStatus::waiting) member->setStatus(status);
    service.notifyNotInMemberChanged();
  };
  if (!reply) {
    MeetingLog::error(kTag, MeetingContext::normal, "_requestAddMembers add member fail");
    ZelkMeetingToastManager::show(S().action_failed());
    restore();
    co_return false;
  }
  // A reply without a code counts as 0 and takes the failure path.
  const int64_t code = reply->code.value_or(0);
  if (code != 200 && code != 281) {
    ZelkMeetingToastManager::showInviteMemberFailedToast();
    restore();
    co_return false;
  }
  // A reply that does not read fails the invitation here.
  const MultimediaAddMemberResponse answer(*reply);
  if (answer.scene == MultimediaScene::batchCall) co_return true;
  std::vector<MemberPtr> callList;
  std::vector<int64_t> receiptUids;
  for (const auto& entry : answer.waitingMembers) {
    auto get = service.getConferenceMember(entry->uid);
    MemberPtr member = co_await std::move(get);
    if (!member) continue;
    // Phone type and number are stored before keepCallable and awaitsRingingReceipt are given the
    // member, so both can see the values of this reply.
    member->phoneType = entry->phoneType;
    member->calledPhone = entry->phone;
    if (!flows::keepCallable(*member, entry->mediaState)) continue;
    callList.push_back(member);
    if (flows::awaitsRingingReceipt(*member)) receiptUids.push_back(member->uid);
  }
  if (!receiptUids.empty()) {
    if (auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>())
      receipts->startMemberRingingReceiptTimer(receiptUids);
  }
  std::vector<UserInfoType> callees;
  std::vector<CallStrategyInfo> strategies;
  // Callees and strategies are filled in one loop and must stay parallel, one strategy for each
  // callee. The flag is false for voip and true for any other phone type.
  for (const auto& member : callList) {
    callees.push_back(ZelkMeetingDataGenerator::sdkUserInfoType(*member));
    strategies.push_back(
        ZelkMeetingDataGenerator::sdkCallStrategyInfo(member->phoneType != MediaPhoneType::voip));
  }
  // An unset media type counts as video, matching the default sent in the request.
  const bool audio = conference->mediaType == MediaType::audio;
  auto call = ZelkTeklSdkWrapper::instance().sdkAddMembers(
      callees, conference->cid, audio ? ZelkTeklSdkMediaFlag::audio : ZelkTeklSdkMediaFlag::video,
      ZelkMeetingDataGenerator::sdkMsgContext(conference.get(), callList), strategies);
  const auto result = co_await std::move(call);
  // An SDK error is only logged; the result stays true because the service had already accepted
  // the invitation.
  if (result && *result < 0) MeetingLog::error(kTag, MeetingContext::normal, "add member fail");
  co_return true;
}

QCoro::Task<void> AddMemberService::callAllMemberImp() {
  auto conference = ZelkMeetingBaseService::currentConf();
  if (!conference) co_return;
  // Reported before the request goes out, so the count does not depend on its outcome.
  ZelkMeetingCommonReport::reportBatchCall();
  auto& service = ZelkMeetingModuleCenter::shared().conferenceService();
  auto send = service.protocolProcessor().sendAddMemberRequest(
      conference->cid, conference->mediaType.value_or(MediaType::video), conference->callType,
      conference->entryMediaType(), conference->oppositeId, conference->sid,
      conference->isMeeting ? 1 : 0, conference->encrypt, MultimediaScene::batchCall, {});
  const auto reply = co_await std::move(send);
  if (!reply) {
    ZelkMeetingToastManager::show(S().action_failed());
    MeetingLog::error(kTag, MeetingContext::normal, "callAllMemberImp failed");
    co_return;
  }
  std::optional<std::string> sceneInfo;
  std::optional<std::string> scene;
  if (reply->responseHead) {
    if (const auto* v = reply->responseHead->find("scene")) scene = *v;
    if (const auto* v = reply->responseHead->find("scene_info")) sceneInfo = *v;
  }
  // A reply whose head lacks the scene, or names another one, ends without a toast.
  if (scene != wireValue(MultimediaScene::batchCall)) co_return;
  const auto status = batchCallStatus(reply->code.value_or(0), sceneInfo);
  log("callAllMemberImp " + enumText(status));
  ZelkMeetingToastManager::showBatchAddMemberToast(status);
}
