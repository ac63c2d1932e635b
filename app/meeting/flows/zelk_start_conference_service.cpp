// Starting a call or meeting from the main meeting engine: the microphone
// check, the rules for calling telephone numbers, temporary uids for them,
// making the new conference current, the conflicts with a conference that
// runs here or on the user's other clients, and the create request under the
// caller time-out.
#include <QByteArray>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_media_security_manager.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/toast_util.h"
#include "app/services/user_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kStartTag[] = "StartConf";
constexpr char kAddMemberTag[] = "AddMemberService";

void info(const std::string& text) { MeetingLog::info(kStartTag, MeetingContext::create, text); }
void warn(const std::string& text) { MeetingLog::waring(kStartTag, MeetingContext::create, text); }
void fail(const std::string& text) { MeetingLog::error(kStartTag, MeetingContext::create, text); }

std::shared_ptr<ZelkMeetingAudioService> audioService() {
  return ZelkMeetingModuleCenter::shared().audioService();
}

// An ended conference, or the placeholder left after one, counts as no
// conference in every flow.
bool isOver(const Conference* c) {
  // The cid is not looked at, so a call that is still connecting and has none yet does not count
  // as over.
  return !c || c->isPlaceholderConf || c->clientStatus() == ConfClientStatus::ended;
}

// Stricter than not being over: without a cid the service has not created the conference yet, and
// a new start may replace it.
bool isLive(const Conference* c) { return !isOver(c) && c->cid != 0; }

// Keeps the numbers unique and in order of first appearance. If two members share a number, the
// later one takes the entry, so a single uid is requested for it.
void putNumber(ZelkConferenceService::NumberMap& map, const std::string& number,
               const MemberPtr& member) {
  for (auto& [n, m] : map) {
    if (n == number) {
      m = member;
      return;
    }
  }
  map.emplace_back(number, member);
}

// Temporary uids for the numbers, then the conference; false (after the
// failure toast) when the uids were refused.
QCoro::Task<bool> createWithTempUids(ZelkConferenceService* service,
                                     std::shared_ptr<Conference> conference,
                                     ZelkConferenceService::NumberMap numberMap) {
  // True means the uids were granted, or none were needed. It does not say that the conference
  // came about, since _createNewConference can still refuse it and tells the user itself.
  auto apply = service->applyTempUid(conference, std::move(numberMap));
  if (!co_await std::move(apply)) {
    warn("申请临时uid失败");
    ZelkMeetingToastManager::show(S().voip_record_create_failed());
    co_return false;
  }
  info("申请临时uid成功");
  auto create = service->_createNewConference(conference);
  co_await std::move(create);
  co_return true;
}

}  // namespace

QCoro::Task<void> ZelkConferenceService::startConference(std::shared_ptr<Conference> conference) {
  auto start = startConferenceImplement(std::move(conference));
  co_await std::move(start);
}

// Sorts the callees into users with a uid and telephone numbers, then checks whether the numbers
// may be called. Each path that hands the conference on returns at once; whatever falls through
// has been refused and reaches the page closing at the end.
QCoro::Task<void> ZelkConferenceService::startConferenceImplement(
    std::shared_ptr<Conference> conference) {
  auto self = this;
  const bool microphone = microphonePermission
                              ? co_await microphonePermission()
                              : co_await PermissionUtil::requestRecordPermissionWithTips();
  if (!microphone) {
    fail("申请麦克风权限失败");
  } else {
    info("发起会议开始");
    std::vector<MemberPtr> uidMembers;
    NumberMap numberMap;
    std::vector<std::string> numbers;
    std::vector<std::string> ciscoNumbers;
    for (const auto& member : conference->notJoinedMembers) {
      if (member->uid != 0) {
        // Only members with a uid start as waiting here. Those with a phone number keep uid 0
        // until applyTempUid fills it in.
        member->setStatus(ConfMemberStatus::waiting);
        uidMembers.push_back(member);
      } else if (member->phone && !member->phone->empty()) {
        // This list keeps duplicates while the map does not. The comparison below is made between
        // two lists that both count them, so a repeated number does not distort it.
        numbers.push_back(*member->phone);
        putNumber(numberMap, *member->phone, member);
        if (member->plat == "cisco") ciscoNumbers.push_back(*member->phone);
      } else {
        warn("异常成员 uid为0, phone为空, displayName:" + member->_getShowName());
      }
    }
    // The permission rules apply as soon as one number is not a "cisco" one. With three numbers of
    // which one is cisco, 1 < 3 and they are checked; with two out of two they are skipped.
    if (!numbers.empty() && ciscoNumbers.size() < numbers.size()) {
      const User me = MeetingUserDirectory::current().currentUser();
      const bool corpAuthed = me.corpAuthed.value_or(false);
      const bool landline = UserExtension::hasLandlinePermission(me);
      auto ask = PermissionUtil::requestNetworkPermission("voip_pstn");
      const bool network = co_await std::move(ask);
      if (corpAuthed && landline && network) {
        auto create = createWithTempUids(self, conference, numberMap);
        if (co_await std::move(create)) co_return;
      } else if (!uidMembers.empty()) {
        // The numbers may not be called but there are ordinary users too, so the call goes on with
        // them alone after a notice.
        ZelkMeetingToastManager::show(S().filtered_users_who_cannot_be_recalled());
        // Both collections are rebuilt together, otherwise a dropped number would remain in one of
        // them. The user goes back into the map but not among those not yet joined.
        conference->allMembersMap = OrderedMemberMap();
        conference->notJoinedMembers.clear();
        for (const auto& m : uidMembers) {
          conference->allMembersMap.put(m->uid, m);
          conference->notJoinedMembers.push_back(m);
        }
        if (const auto& me = conference->currentMember())
          conference->allMembersMap.put(me->uid, me);
        auto create = self->_createNewConference(conference);
        co_await std::move(create);
        co_return;
      } else if (!network) {
        // If several conditions fail, one message is shown: network permission first, then the
        // company's authorisation, then the landline.
        info("非企业员工，无法拨打普通号码");
        ZelkMeetingToastManager::show(S().not_enterprise_account_call_failed());
      } else if (!corpAuthed) {
        info("未经过企业认证，无法拨打普通号码");
        ZelkMeetingToastManager::show(S().no_enterprise_authorization_call_failed());
      } else {
        info("企业员工已认证 但未绑定座机号");
        ZelkMeetingToastManager::show(S().have_no_tel_call_failed());
      }
    } else {
      // Also the path for a call without any number: the map is empty, applyTempUid returns true
      // without a request and the conference is created directly.
      auto create = createWithTempUids(self, conference, numberMap);
      if (co_await std::move(create)) co_return;
    }
  }
  // Reached when the microphone, the rules for numbers or the temporary uids stopped the start.
  self->notifyCloseMainContainerPage();
  self->notifyOnCreateOrJoinConfLoading(conference.get());
}

// Requests a uid for each number and writes it into the member. When resultList is given, it is
// corrected for numbers that turn out to belong to a member the conference already has.
QCoro::Task<bool> ZelkConferenceService::applyTempUid(
    std::shared_ptr<Conference> conference, NumberMap numberMap,
    std::shared_ptr<std::vector<MemberPtr>> resultList) {
  if (numberMap.empty()) {
    MeetingLog::waring(kAddMemberTag, MeetingContext::normal, "无电话联系人无需申请");
    co_return true;
  }
  std::vector<std::string> numbers;
  for (const auto& [number, member] : numberMap) numbers.push_back(number);
  // The processor turns a failed request into no reply itself.
  auto request = BaseWrapperCommand::create<MultimediaIdAllocRequest>(
      conference->cid, conference->callType, std::move(numbers));
  auto send = protocolProcessor().sendIdAllocRequest(std::move(request));
  const std::optional<MultimediaIdAllocResponse> reply = co_await std::move(send);
  if (!reply || reply->code.value_or(0) != kSignallingSuccess) {
    MeetingLog::waring(kAddMemberTag, MeetingContext::normal, "申请临时uid失败");
    ZelkMeetingToastManager::show(S().voip_record_create_failed());
    co_return false;
  }
  for (const auto& item : reply->items) {
    auto it = std::find_if(numberMap.begin(), numberMap.end(),
                           [&](const auto& entry) { return entry.first == item.value; });
    // Items are matched by number, not by position, and one that matches no requested number is
    // ignored.
    if (it == numberMap.end()) continue;
    const MemberPtr& member = it->second;
    // The member is shared with the list it came from, so the new uid shows up in notJoinedMembers
    // as well when the call is started from there.
    member->uid = item.id;
    // A platform already set, such as "cisco", is kept.
    if (!member->plat) member->plat = "pstn";
    if (item.name && !item.name->empty()) member->displayName = *item.name;
    if (MemberPtr held = conference->allMembersMap.get(item.id)) {
      // The number already belongs to a member of the conference.
      if (resultList && held != member) {
        auto& list = *resultList;
        list.erase(std::remove(list.begin(), list.end(), member), list.end());
        list.push_back(held);
      }
    } else {
      conference->allMembersMap.put(item.id, member);
    }
  }
  co_return true;
}

// Makes the user inviter and host, then makes the conference current unless another one is
// running. The page, the ring and the remote conflict check follow only after that local check has
// passed.
QCoro::Task<void> ZelkConferenceService::_createNewConference(
    std::shared_ptr<Conference> conference) {
  auto self = this;
  const MemberPtr& me = conference->currentMember();
  conference->inviter = me;
  conference->hostMember = me;
  conference->ringType = ConferenceRingType::local;
  if (me) me->isHost = true;
  conference->setClientStatus(ConfClientStatus::connecting);
  // Set for every start, so even a call to a single person goes out as a multi call.
  conference->callType = ConferenceCallType::multi;
  // A current conference without a cid is not live and is simply replaced below.
  if (isLive(currentConf.get())) {
    // The running conference stays as it is; the new one never becomes current.
    if (currentConf->meetingSource == MeetingSource::live) {
      fail("无法发起会议，当前正在直播");
      ZelkMeetingToastManager::show(S().cant_create_in_live_tip());
      co_return;
    }
    fail("本地会议冲突，提示用户切会议 confirm switch conf, currentConf cid = " +
         std::to_string(currentConf->cid));
    // The user is asked whether to switch, and this attempt ends here. currentConf still points to
    // the running conference.
    notifyConfirmSwitchToConference(*conference);
    co_return;
  }
  currentConf = conference;
  notifyConferenceStateChanged();
  // The scene change is waited for, so that the ring below starts after it is finished.
  if (auto audio = audioService()) {
    auto scene = audio->changeAudioScene(ZelkMeetingAudioScene::ongoing);
    co_await std::move(scene);
  }
  self->notifyPushMainContainerPage();
  self->notifyOnCreateOrJoinConfLoading(conference.get());
  // Meetings start silently; only calls play the caller's ring.
  if (!conference->isMeeting) self->_startPlayCallingRing();
  // Asked alongside the start and not waited for, since a call works without the camera. A refusal
  // is logged and changes nothing else.
  engine::detach([](ZelkConferenceService* s) -> QCoro::Task<void> {
    const bool granted = s->cameraPermission
                             ? co_await s->cameraPermission()
                             : co_await PermissionUtil::requestCapturePermissionWithTips();
    if (!granted) warn("申请摄像头权限失败");
  }(self));
  // Detached, so the page is already up while the service is asked. This check is what finally
  // sends the create request, or joins, asks or cancels instead.
  engine::detach(self->_checkRemoteOngoingConferences());
}

// Decides between create, join and ask from two findings: a conference the user is in on another
// client, and one that matches the new one. Neither gives a create, a match alone gives a join,
// and another conference alone gives a question to the user.
QCoro::Task<void> ZelkConferenceService::_checkRemoteOngoingConferences() {
  auto self = this;
  auto query = queryUserConf();
  std::optional<QueryUsrConfResponse> reply = co_await std::move(query);
  info("check remote ongoing conferences: resopnese = " +
       (reply ? reply->toString() : std::string("null")));
  auto current = self->currentConf;
  // No reply at all ends the call with cause 5, while a reply that reports failure shows the error
  // toast and cancels it.
  if (!reply) {
    auto end = self->handleConferenceEndState(5, "queryUserConf faild");
    co_await std::move(end);
    co_return;
  }
  if (!reply->isQuerySuccess) {
    warn("查询远程失败释放会议");
    self->_processCreateError();
    auto cancel = self->cancelConference(current);
    co_await std::move(cancel);
    co_return;
  }
  // A broadcast on another client blocks the start outright; no switch is offered.
  if (reply->getOtherLiveConfigOngoing()) {
    warn("无法发起会议，当前正在直播");
    ZelkMeetingToastManager::show(S().cant_create_in_live_tip());
    auto cancel = self->cancelConference(current);
    co_await std::move(cancel);
    co_return;
  }
  const ServerConference* other = reply->getOtherClientConfOngoing();
  const ServerConference* same = reply->currentConfOngoing(current->allMembersList());
  // The match must also agree in media type and in being a meeting or not. An unset media type
  // counts as video, so a voice conference with the same people is not the same one.
  if (same && same->mediaType == current->mediaType.value_or(MediaType::video) &&
      (same->meeting != 0) == current->isMeeting) {
    if (!other) {
      // The new conference takes over the identity of the existing one before joining, so the
      // people already there are joined instead of being called again.
      current->cid = same->cid;
      current->confName = same->confName;
      current->setEntryMediaType(same->confEntryType);
      current->encrypt = same->encrypt;
      auto join = self->joinConference(current, true, true);
      co_await std::move(join);
      co_return;
    }
    current->cid = other->cid;
    current->confName = other->confName;
    current->setEntryMediaType(other->confEntryType);
    // The user is listed in the matching conference on this kind of client, so it is rejoined
    // without a question. Otherwise it would have to be moved over, which the user must confirm.
    if (same->selfMember && same->selfMember->plat == "mac") {
      auto join = self->joinConference(current, true, true);
      co_await std::move(join);
    } else {
      warn("弹窗提示会议切端:同一个会议");
      self->notifyConfirmSwitchRemoteConferenceToLocal(*current);
    }
    co_return;
  }
  if (!other) {
    info("请求创建新会议");
    auto request = self->_requestCreateConference();
    co_await std::move(request);
  } else {
    warn("无法发起会议，弹窗让用户确认切端：不是同一个会议");
    self->notifyConfirmCreateNewConference(*current);
  }
}

void ZelkConferenceService::_processCreateError() {
  // Without a current conference, or with one that is not video, the voice wording is used.
  if (!currentConf || currentConf->mediaType != MediaType::video) {
    ZelkMeetingToastManager::show(S().error_create_voice_conf_fail());
  } else {
    ZelkMeetingToastManager::show(S().error_create_voice_conf_fail_video());
  }
}

// Goes straight to the create request, without the microphone, number and conflict checks of
// startConference. It replaces the current conference unconditionally, so the caller must have
// settled any conflict before.
QCoro::Task<void> ZelkConferenceService::createConferenceImplement(
    std::shared_ptr<Conference> conference) {
  currentConf = std::move(conference);
  auto request = _requestCreateConference();
  co_await std::move(request);
}

QCoro::Task<void> ZelkConferenceService::_requestCreateConference() {
  auto self = this;
  // A call hung up while its conflicts were checked is no conference to
  // create: its callees must not ring.
  if (isOver(currentConf.get())) co_return;
  // Started before the key is generated, so the caller's time limit covers that wait as well as
  // the request.
  _runCreateTimeoutTimer();
  auto conference = currentConf;
  if (conference->encrypt) {
    const std::optional<std::string> key =
        co_await ZelkMediaSecurityManager::instance().generateConfKey();
    if (!key) {
      fail("generateConfKey fail.");
      ZelkMeetingToastManager::show(S().conf_operation_failed());
      // The timer must be stopped before the conference is ended here, or it could fire later and
      // act on whatever is current by then.
      if (self->createTimer) engine::Scheduler::current().cancel(self->createTimer);
      self->createTimer = 0;
      auto end = self->handleConferenceEndState(21, "create conference generateConfKey fail");
      co_await std::move(end);
      co_return;
    }
    // Kept on the conference; the request below carries just the flag that it is encrypted.
    conference->confKey = *key;
  }
  const int64_t direction = ConferenceUtil::getMediaDirection();
  self->setBeforeCreateReport(conference.get());
  std::optional<CreateConferenceResponse> reply;
  // Both the sending and the reading of the reply are covered. An exception is logged and leaves
  // the reply empty, which is then handled like no reply.
  try {
    // Unset values get a default here: a missing media type and an unknown entry type both go out
    // as video.
    auto send = self->protocolProcessor().sendCreateRequest(
        conference->mediaType.value_or(MediaType::video),
        conference->entryMediaType() == ConfEntryMediaType::unknown ? ConfEntryMediaType::video
                                                                    : conference->entryMediaType(),
        direction, 92, conference->callType, conference->oppositeId,
        conference->confName.value_or(""), conference->isMeeting ? 1 : 0,
        wireInt(conference->ringType), conference->encrypt, conference->smartRecord.isRecording,
        conference->isOrderConf, conference->hostMember ? conference->hostMember->uid : 0,
        conference->notJoinedMembers, conference->businessExtra);
    std::optional<BaseWrapperResponse> raw = co_await std::move(send);
    if (raw) reply.emplace(readCreateResponse(*raw));
  } catch (const std::exception& e) {
    fail(std::string("create conference: ") + e.what());
  }
  // Handled after the catch block because C++ does not allow co_await inside a handler.
  if (!reply) {
    self->createTimeOut();
    auto end = self->handleConferenceEndState(7, "create conference timeout");
    co_await std::move(end);
    co_return;
  }
  co_await self->_onCreateConferenceResponse(std::move(*reply));
}

// Limits how long an unanswered call goes on. Starting it again replaces the running timer, so one
// is pending at most. The delay is given in seconds and multiplied by 1000, so 60 becomes 60000.
void ZelkConferenceService::_runCreateTimeoutTimer(std::optional<int64_t> seconds) {
  auto& scheduler = engine::Scheduler::current();
  if (createTimer) scheduler.cancel(createTimer);
  createTimer = scheduler.singleShot(seconds.value_or(_callerTimeout()) * 1000, [this] {
    // Cleared as soon as the timer fires, so later code does not try to cancel one that is spent.
    createTimer = 0;
    auto conference = currentConf;
    // The conference is read when the timer fires, not when it was set. One that has become
    // ongoing was answered in time and is left alone.
    if (!conference || conference->clientStatus() == ConfClientStatus::onGoing) return;
    // The no-join record goes in before the cancel: the cancel's end handling
    // uploads the call report at once, and a later record would never leave.
    remoteNoJoinTimeout();
    engine::detach(cancelConference(conference, 2));
    conference->disconnectCause = 8;
  });
}

// In seconds. A caller gets the multi or dual outgoing limit depending on the style of the
// conference, and anyone else the incoming one. Without a conference it is 0, which would make a
// timer fire at once.
int64_t ZelkConferenceService::_callerTimeout() const {
  if (!currentConf) return 0;
  int64_t seconds = 0;
  if (currentConf->selfIsCaller()) {
    seconds = currentConf->isMultiPersonStyle() ? VoipConfig::multiVoipOutcomingTimeout
                                                : VoipConfig::dualVoipOutcomingTimeout;
  } else {
    seconds = VoipConfig::dualVoipIncomingTimeout;
  }
  return seconds;
}

// Without an audio service the call simply goes on without a ring. Playback is detached, so it
// does not hold up the start.
void ZelkConferenceService::_startPlayCallingRing() {
  if (auto audio = audioService())
    engine::detach(audio->playVoipRing(ZelkMeetingRingType::callerCalling));
}
