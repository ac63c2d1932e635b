/*
 * Takes the user's conference through joining, leaving, rejecting and cancelling, speaking to the
 * server through the protocol processor, to the media SDK through its wrapper and to the pages
 * through notifications. A join goes in order through the key, the audio scene, the server
 * request, the SDK join and the ongoing state, and a failed key, request or SDK join ends the
 * conference and returns. The endings send their request detached, schedule the SDK release
 * kRtcDelayMs later and finish in handleConferenceEndState. They share currentConf, which need not
 * be the conference passed in, so each step must be read for which of the two it uses.
 */
#include "app/meeting/service/zelk_conference_service.h"

#include <QByteArray>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_media_security_manager.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/flows/interviewer_camera_guide_service.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_encrypt_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/tcp_retry_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kJoinTag[] = "JoinConference";

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// A missing media type counts as video, as it does in the requests below. The number is parsed
// from the wire text, and std::stoll throws when that text does not start with a number, so wire
// values have to stay numeric.
int64_t mediaTypeInt(std::optional<MediaType> type) {
  return std::stoll(wireValue(type.value_or(MediaType::video)));
}

int64_t callTypeInt(ConferenceCallType type) { return std::stoll(wireValue(type)); }

// May be null; both users in this file test it and carry on without audio.
std::shared_ptr<ZelkMeetingAudioService> audioService() {
  return ZelkMeetingModuleCenter::shared().audioService();
}

// Runs `fn` after `ms` on the engine's loop.
QCoro::Task<void> later(int64_t ms, std::function<QCoro::Task<void>()> fn) {
  co_await engine::delay(ms);
  // Awaiting here keeps `fn` alive in this coroutine's frame until its body has finished. The
  // lambdas passed in are coroutines whose captures live in the closure, not in their own frames,
  // so running one from a temporary would leave the captures dangling after its first suspension.
  co_await fn();
}

}  // namespace

// currentConf starts as an empty Conference and not as null, so leaveConference and
// cancelConference, which dereference it without a test, have an object even before the first
// join.
ZelkConferenceService::ZelkConferenceService()
    : currentConf(std::make_shared<Conference>()),
      statusSeqInterceptor(std::make_unique<StatusSeqInterceptor>(*this)) {
  VoipConfig::updateAllConfig();
}

ZelkConferenceService::~ZelkConferenceService() = default;

// Turns the weak registrations into a separate vector of strong ones. A caller looping over it
// keeps each listener alive meanwhile, and a change to listeners_ during the loop does not disturb
// it. Expired entries are skipped here but not erased.
std::vector<std::shared_ptr<ZelkConferenceServiceDelegate>> ZelkConferenceService::liveListeners()
    const {
  std::vector<std::shared_ptr<ZelkConferenceServiceDelegate>> live;
  for (const auto& weak : *listeners_)
    if (auto listener = weak.lock()) live.push_back(std::move(listener));
  return live;
}

// The context text handed to the SDK on join, hang-up, reject and release. The delayed SDK calls
// build it before they wait, so it describes the conference as it was when the user acted.
std::string ZelkConferenceService::msgContext(const Conference& conference) {
  return msgContextText({{"uid", std::to_string(selfUid())},
                         {"id", std::to_string(conference.oppositeId)},
                         {"type", wireValue(conference.callType)}});
}

// Gives no result: callers learn the outcome from the client status, the toasts and the loading
// notification. It can also return with the conference still joining, when the encrypt service has
// taken over to fetch the key.
QCoro::Task<void> ZelkConferenceService::joinConference(std::shared_ptr<Conference> conference,
                                                        bool checkJoining, bool keepAlive) {
  // Compares cids, not objects, so a second Conference object for the same call is turned away
  // too. Whoever resumes a join already marked joining must pass checkJoining as false, or it
  // stops here.
  if (checkJoining && currentConf && currentConf->cid == conference->cid) {
    const auto status = currentConf->clientStatus();
    if (status == ConfClientStatus::joining || status == ConfClientStatus::onGoing ||
        status == ConfClientStatus::ended) {
      MeetingLog::waring(kTag, MeetingContext::join,
                         "The same conference is joining/onGoing/ended, reject join operation: " +
                             conference->toString());
      co_return;
    }
  }
  MeetingLog::info(kTag, MeetingContext::join,
                   "join conference cid: " + std::to_string(conference->cid) +
                       " keepAlive: " + (keepAlive ? "true" : "false"));
  // Has to come before the status is set to joining below, which overwrites the waiting state this
  // test reads.
  if (conference->clientStatus() == ConfClientStatus::waitingMasterJoin) {
    conference->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::normal;
    notifyWaitRoomStateChanged();
  }
  // Both are set before the first co_await, so a checked join for the same cid that arrives while
  // this one is suspended meets the guard above.
  currentConf = conference;
  conference->setClientStatus(ConfClientStatus::joining);

  // A key already on the conference skips this block. Otherwise a newly created isOrderConf
  // conference generates one, and the rest look in the cache by cid first and ask the encrypt
  // service last.
  if (conference->encrypt && !conference->confKey) {
    auto& security = ZelkMediaSecurityManager::instance();
    if (conference->isOrderConf && conference->newCreated) {
      auto generate = security.generateConfKey();
      const auto key = co_await std::move(generate);
      if (!key) {
        MeetingLog::error(kTag, MeetingContext::encrypt, "generateConfKey error");
        ZelkMeetingToastManager::show(S().conf_operation_failed());
        notifyOnCreateOrJoinConfLoading(conference.get());
        // Leaves through leaveConference, so the server is told when the cid is positive. The key
        // failures further down use endLocalConference, which sends no leave request of its own.
        auto leave = leaveConference(conference, 1, true, "joinConference generateConfKey error");
        co_await std::move(leave);
        co_return;
      }
      conference->confKey = *key;
      security.cacheConfKey(*key, conference->cid);
      MeetingLog::info(kTag, MeetingContext::encrypt, "generateConfKey success");
    } else if (auto cached = security.getConfKey(conference->cid)) {
      conference->confKey = *cached;
    } else if (auto encrypt = ZelkMeetingModuleCenter::shared().read<ZelkMeetingEncryptService>()) {
      // The encrypt service resumes the join once the key arrives.
      encrypt->updateCache(conference->cid, {conference, keepAlive});
      auto sync = encrypt->syncKeyForConference(conference);
      // True means the service now owns the join: this coroutine stops without a loading
      // notification or an end state. The conference and keepAlive were stored beforehand, so they
      // are in place whenever the key comes.
      if (co_await std::move(sync)) co_return;
      MeetingLog::error(kTag, MeetingContext::encrypt, "generateConfKey error");
      ZelkMeetingToastManager::show(S().conf_operation_failed());
      notifyOnCreateOrJoinConfLoading(conference.get());
      auto end = endLocalConference("joinConference generateConfKey error");
      co_await std::move(end);
      co_return;
    } else {
      // Without the encrypt service the join cannot go on.
      MeetingLog::error(kTag, MeetingContext::encrypt, "generateConfKey error");
      ZelkMeetingToastManager::show(S().conf_operation_failed());
      notifyOnCreateOrJoinConfLoading(conference.get());
      auto end = endLocalConference("joinConference generateConfKey error");
      co_await std::move(end);
      co_return;
    }
  }

  if (auto audio = audioService()) {
    auto scene = audio->changeAudioScene(ZelkMeetingAudioScene::ongoing);
    co_await std::move(scene);
  }
  if (conference->currentMember()) conference->currentMember()->setStatus(ConfMemberStatus::waitingJoin);
  const int64_t mediaDirection = 15;
  setBeforeJoinReport(*conference);

  std::optional<MultimediaJoinResponse> reply;
  // C++ forbids co_await inside a catch handler, so the handler only sets this flag and the ending
  // is awaited after the block. An exception and an empty reply are then treated alike, except for
  // the context text.
  bool failed = false;
  try {
    const bool anonymous = MeetingUserDirectory::current().currentUser().isAnonymous.value_or(false);
    auto send = protocolProcessor().sendJoinRequest(
        anonymous, conference->cid, 92, conference->oppositeId, keepAlive ? 1 : 0, mediaDirection,
        conference->mediaType.value_or(MediaType::video), conference->isMeeting ? 1 : 0, 0,
        conference->sid, conference->callType);
    reply = co_await std::move(send);
  } catch (const std::exception&) {
    // Handled as a reply that never came; the context below names it.
    failed = true;
  }
  if (!reply) {
    const std::string context =
        failed ? "joinConference timeout" : "joinConference response is null";
    notifyOnCreateOrJoinConfLoading(conference.get());
    ZelkMeetingToastManager::showNetworkErrorToast();
    auto end = handleConferenceEndState(10, context);
    co_await std::move(end);
    MeetingLog::error(kTag, MeetingContext::join, context);
    co_return;
  }

  setJoinCodeReport(*reply);
  // A reply without a code counts as 0 and so as a refusal; only 200 goes on.
  const int64_t code = reply->code.value_or(0);
  if (code != 200) {
    setConfJoinFailCause(currentConf.get(), code);
    switch (code) {
      case 478: ZelkMeetingToastManager::showConfLockJoinFailToast(); break;
      case 477: ZelkMeetingToastManager::show(S().voip_prohibit_remove_join()); break;
      case 476: ZelkMeetingToastManager::show(S().voip_prohibit_to_join()); break;
      default: ZelkMeetingToastManager::showJoinFailedToast(); break;
    }
    // The cause is taken from currentConf, so setConfJoinFailCause has to run before this call.
    auto end = handleConferenceEndState(currentConf->disconnectCause, "joinConference falied");
    co_await std::move(end);
    MeetingLog::error(kTag, MeetingContext::join,
                      "joinConference: multimedia failed response = " + std::to_string(code));
    // Code 465 also reports confRelease to the host. The details are passed explicitly because
    // _updateBlueBarStatus fills gaps only while currentConf still has this cid.
    if (code == 465) {
      BlueBarParams bar;
      bar.mediaType = mediaTypeInt(conference->mediaType);
      bar.confName = conference->confName;
      bar.meeting = conference->isMeeting;
      _updateBlueBarStatus("confRelease", conference->cid, bar);
    }
    co_return;
  }

  ConfInfo info;
  info.msgContext = msgContext(*conference);
  // A missing media type gives 3, the same as video, in line with the default sent in the join
  // request.
  info.mediaFlag = conference->mediaType == MediaType::audio ? 1 : 3;
  if (conference->confKey) {
    // The key is kept as base64 text while the SDK takes raw bytes: 24 characters ending in "=="
    // become 16 bytes. Without a key, aesKey keeps its default.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(*conference->confKey));
    info.aesKey.assign(bytes.begin(), bytes.end());
  }
  auto rtcJoin = ZelkTeklSdkWrapper::instance().sdkJoinConf(conference->cid, info);
  const std::optional<int64_t> ret = co_await std::move(rtcJoin);
  // No result and a negative one are failures; 0 and above go on.
  if (!ret || *ret < 0) {
    const std::string text = ret ? std::to_string(*ret) : "null";
    notifyOnCreateOrJoinConfLoading(conference.get());
    MeetingLog::error(kTag, MeetingContext::join, "joinConference: sdkJoinConf failed ret = " + text);
    setCallSdkErrorReport(ret);
    // The server has already accepted the join by now, so a local end would not be enough:
    // leaveConference also sends the leave request that takes the user out again.
    auto leave = leaveConference(conference, 18, true, "sdkJoinConf failed ret = " + text);
    co_await std::move(leave);
    co_return;
  }
  if (reply->confName) conference->confName = reply->confName;
  conference->meetingSource = reply->meetingSource;
  // A missing cid or a 0 in the reply keeps the one the join was made with. Code after this line
  // uses the possibly new cid.
  conference->cid = reply->cid.value_or(0) != 0 ? *reply->cid : conference->cid;
  // Set before the notifications below, so a page that reacts to them already reads onGoing.
  currentConf->setClientStatus(ConfClientStatus::onGoing);
  notifyPushMainContainerPage();
  // Detached, so neither the loading notification nor the member refresh waits for it.
  engine::detach(enterOngoingState());
  notifyOnCreateOrJoinConfLoading(conference.get());
  const auto& member = currentConf->currentMember();
  // Acts only on an open microphone: a user who joined muted gets neither the mute report nor the
  // toast.
  if (reply->autoMute && member && member->micState == DeviceState::open) {
    // Muted as the user's own report, so the others see the microphone off.
    if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>()) {
      manage->muteAudio(member, false);
    }
    ZelkMeetingToastManager::memberJoinedMutedToast();
  }
  auto refresh = refreshMembersOfConference(conference, true);
  co_await std::move(refresh);
}

// The requests and the SDK call use `conference`, while the cause, the sdkReleased flag and the
// interview checks use currentConf. With a cid of 0 or less nothing goes to the server or the SDK,
// and only the local end runs.
QCoro::Task<void> ZelkConferenceService::leaveConference(std::shared_ptr<Conference> conference,
                                                         int64_t reason, bool isFromMySide,
                                                         std::optional<std::string> errorMsg) {
  MeetingLog::info(kTag, MeetingContext::end,
                   "leave conference msgContext: isFromMySide = " +
                       std::string(isFromMySide ? "true" : "false") + " reason = " +
                       std::to_string(reason) + " cid = " + std::to_string(conference->cid) +
                       " errorMsg = " + errorMsg.value_or("null"));
  setConfHangupCause(currentConf.get(), reason);
  hangupReport(reason, -1, errorMsg);
  TCPRetryManager::clear("status_background_change_retry");
  if (conference->cid > 0) {
    // Reason 20 skips only the leave request; the SDK hang-up below still runs when isFromMySide
    // is true.
    if (reason == 20) {
      MeetingLog::info(kTag, MeetingContext::end,
                       "leave conference when current account is kicked out");
    } else {
      auto leave = protocolProcessor().sendLeaveRequest(
          conference->cid, conference->oppositeId, conference->mediaType.value_or(MediaType::video),
          conference->isMeeting ? 1 : 0, reason,
          reason == 501 ? MultimediaScene::transfer : MultimediaScene::normal, conference->sid,
          conference->callType);
      engine::detach(std::move(leave));
    }
    if (isFromMySide) {
      // Set at once although the hang-up comes kRtcDelayMs later, so the flag says that a release
      // is under way, not that it is done.
      currentConf->sdkReleased = true;
      // Copied out so that the delayed call hangs up this cid even if the conference object has
      // changed or gone by then.
      const int64_t cid = conference->cid;
      const std::string context = msgContext(*conference);
      engine::detach(later(kRtcDelayMs, [cid, context]() -> QCoro::Task<void> {
        co_await ZelkTeklSdkWrapper::instance().sdkHangupCall(cid, context);
      }));
    }
  }
  if (currentConf->meetingSource == MeetingSource::interview) {
    InterviewerCameraGuideService::stopInterviewBeginTimer(*currentConf);
    InterviewerCameraGuideService::stopOnlineDurationCheck(*currentConf);
  }
  auto end = handleConferenceEndState(currentConf->disconnectCause, "leaveConference");
  co_await std::move(end);
}

// The rejected conference may differ from the current one. With call 7 ongoing and an invitation
// to 9 rejected, the request and the blue bar update go out for 9 and its ring is dropped, but
// call 7 gets no end state.
QCoro::Task<void> ZelkConferenceService::rejectConference(std::shared_ptr<Conference> conference,
                                                          int64_t reason) {
  setConfRejectCause(conference.get(), reason);
  rejectReport(reason);
  MeetingLog::info(kTag, MeetingContext::incoming,
                   "reject conference msgContext: reason = " + std::to_string(reason) +
                       " cid = " + std::to_string(conference->cid));
  if (conference->cid > 0) {
    auto reject = protocolProcessor().sendRejectRequest(
        conference->cid, conference->oppositeId, conference->mediaType.value_or(MediaType::video),
        reason, conference->sid, conference->callType);
    engine::detach(std::move(reject));
    conference->sdkReleased = true;
    const int64_t cid = conference->cid;
    const std::string context = msgContext(*conference);
    engine::detach(later(kRtcDelayMs, [this, cid, context]() -> QCoro::Task<void> {
      // Checked after the delay, not before it: the user may have joined the same cid in the
      // meantime, and an SDK reject would then hit the call just entered.
      const auto status = currentConf ? currentConf->clientStatus() : std::nullopt;
      if (currentConf && currentConf->cid == cid &&
          (status == ConfClientStatus::onGoing || status == ConfClientStatus::joining)) {
        MeetingLog::info(kTag, MeetingContext::incoming,
                         "forbid reject sdk msgContext: for The same conference is "
                         "joining/onGoing cid: " +
                             std::to_string(cid));
        co_return;
      }
      co_await ZelkTeklSdkWrapper::instance().sdkRejectCall(cid, context);
    }));
  }
  BlueBarParams bar;
  bar.senderUid = selfUid();
  bar.callType = conference->callType;
  bar.meeting = conference->isMeeting;
  bar.mediaType = mediaTypeInt(conference->mediaType);
  _updateBlueBarStatus("reject", conference->cid, bar);
  // Only a rejected conference that is also the current one is ended here.
  if (currentConf && currentConf->cid == conference->cid) {
    auto end = handleConferenceEndState(conference->disconnectCause, "rejectConference");
    co_await std::move(end);
  }
  if (currentConf && currentConf->clientStatus() == ConfClientStatus::onGoing) {
    _checkAndDoRingStop(conference->cid);
  }
  const auto& inviter = conference->inviter;
  // The main window hears of the rejection only when the inviter has a display name and
  // calledPosition is set; otherwise the gap is just logged.
  if (inviter && !inviter->displayName.empty()) {
    Json event = {{"inviterName", inviter->displayName}, {"inviterUid", inviter->uid}};
    if (conference->calledPosition) {
      event["calledPosition"] = *conference->calledPosition;
      notifyPushEventToMainWindowPage(event);
    } else {
      MeetingLog::info(kTag, MeetingContext::incoming, "Invalid Called Param: position");
    }
  } else {
    MeetingLog::info(kTag, MeetingContext::incoming,
                     "Invalid Called Param: uid: " + std::to_string(inviter ? inviter->uid : 0) +
                         ", displayName: " + (inviter ? inviter->displayName : ""));
  }
}

// Only a host or co-host, with a positive cid, sends the cancel request and releases the
// conference in the SDK. For anyone else this comes down to the topic clean-up, the interview
// timers and the local end state.
QCoro::Task<void> ZelkConferenceService::cancelConference(std::shared_ptr<Conference> conference,
                                                          int64_t reason) {
  MeetingLog::info(kTag, MeetingContext::end,
                   "cancel conference msgContext: reason = " + std::to_string(reason) +
                       " cid = " + std::to_string(conference->cid));
  setConfCancelCause(*conference, reason);
  if (conference->isMultiCall() && isTopicInCall(conference->oppositeId)) {
    removeInCallTopic(conference->oppositeId);
  }
  const auto& member = currentConf->currentMember();
  if (member && (member->isHost || member->isCohost) && conference->cid > 0) {
    auto cancel = protocolProcessor().sendCancelRequest(
        conference->cid, conference->oppositeId, conference->mediaType.value_or(MediaType::video),
        reason, conference->sid, conference->callType);
    engine::detach(std::move(cancel));
    currentConf->sdkReleased = true;
    const int64_t cid = conference->cid;
    const std::string context = msgContext(*conference);
    engine::detach(later(kRtcDelayMs, [cid, context]() -> QCoro::Task<void> {
      co_await ZelkTeklSdkWrapper::instance().sdkReleaseConf(cid, context);
    }));
  }
  if (currentConf->meetingSource == MeetingSource::interview) {
    InterviewerCameraGuideService::stopInterviewBeginTimer(*currentConf);
    InterviewerCameraGuideService::stopOnlineDurationCheck(*currentConf);
  }
  auto end = handleConferenceEndState(currentConf->disconnectCause, "cancelConference");
  co_await std::move(end);
}

QCoro::Task<void> ZelkConferenceService::endLocalConference(std::string context) {
  auto end = handleConferenceEndState(1, std::move(context));
  co_await std::move(end);
}

QCoro::Task<std::optional<QueryUsrConfResponse>> ZelkConferenceService::queryUserConf() {
  auto query = protocolProcessor().queryUserConf();
  co_return co_await std::move(query);
}

// Drops one cid from those still ringing and stops the ring once none is left. With [7, 9],
// dropping 7 keeps the ring going for 9, and dropping 9 then stops it.
void ZelkConferenceService::_checkAndDoRingStop(int64_t cid, int64_t uid) {
  const int64_t self = selfUid();
  // With a uid given and the inviter known, goes on only if this user is the inviter or the uid is
  // their own. For user 5 invited by 3, an event about 8 changes nothing. A uid of 0 skips the
  // test.
  if (uid != 0 && currentConf && currentConf->inviter) {
    if (currentConf->inviter->uid != self && uid != self) return;
  }
  std::string list;
  for (size_t i = 0; i < cidNeedStopRing.size(); ++i)
    list += (i ? ", " : "") + std::to_string(cidNeedStopRing[i]);
  MeetingLog::info(kTag, MeetingContext::ring,
                   "checkAndDoRingStop, remove cid:" + std::to_string(cid) +
                       ", cidNeedStopRing = [" + list + "]");
  auto it = std::find(cidNeedStopRing.begin(), cidNeedStopRing.end(), cid);
  const bool found = it != cidNeedStopRing.end();
  // Removes the first match only, so a cid listed twice needs two calls before it stops holding
  // the ring.
  if (found) cidNeedStopRing.erase(it);
  // Also true when the list was empty from the start, so an unknown cid can still stop the ring.
  if (cidNeedStopRing.empty()) {
    if (auto audio = audioService()) engine::detach(audio->stopVoipRing());
  } else if (!found) {
    MeetingLog::info(kTag, MeetingContext::ring,
                     "cidNeedStopRing, not found cid = " + std::to_string(cid));
  }
}

bool ZelkConferenceService::isTopicInCall(int64_t topicId) const {
  return std::any_of(inCallTopics.begin(), inCallTopics.end(),
                     [&](const ServerConference& c) { return c.id == topicId; });
}

// Does nothing for an unknown topic and removes only the first match.
void ZelkConferenceService::removeInCallTopic(int64_t topicId) {
  auto it = std::find_if(inCallTopics.begin(), inCallTopics.end(),
                         [&](const ServerConference& c) { return c.id == topicId; });
  if (it != inCallTopics.end()) inCallTopics.erase(it);
}

// Takes the parameters by value and fills the gaps in its own copy. Values still missing go to the
// host as 0, false or empty text.
void ZelkConferenceService::_updateBlueBarStatus(const std::string& action,
                                                 std::optional<int64_t> cid, BlueBarParams p) {
  Conference* current = currentConf.get();
  // Gaps are filled only when the update is about the current conference, so another call never
  // borrows its name, type or begin time.
  if (current && cid && *cid == current->cid) {
    if (!p.callType) p.callType = current->callType;
    // Tests current->mediaType first because mediaTypeInt would turn a missing one into video;
    // this way it stays unset and media_type is left out of the message.
    if (!p.mediaType && current->mediaType) p.mediaType = mediaTypeInt(current->mediaType);
    if (!p.encrypt) p.encrypt = current->encrypt;
    if (!p.meeting) p.meeting = current->isMeeting;
    if (!p.confName) p.confName = current->confName;
    // The begin time flows both ways: one passed in is stored on the current conference, and a
    // later update without one sends the stored value. After an update with 1000, the next one
    // lacking it also carries 1000.
    if (p.beginTime) {
      current->beginTime = *p.beginTime;
    } else {
      p.beginTime = current->beginTime;
    }
  }
  Json param = {
      {"action", action},
      {"cid", cid.value_or(0)},
      {"totalNumber", p.totalNumber.value_or(0)},
      {"aliveNumber", p.aliveNumber.value_or(0)},
      {"senderUid", p.senderUid.value_or(0)},
      {"begin_time", p.beginTime.value_or(0)},
      {"meeting_type", p.callType ? callTypeInt(*p.callType) : 0},
      {"encrypt", p.encrypt.value_or(false)},
      {"is_meeting", p.meeting.value_or(false)},
      {"conf_name", p.confName.value_or("")},
      {"client_status",
       current && current->clientStatus() ? wireInt(*current->clientStatus()) : 0},
      {"to_uid", p.toUid.value_or(0)},
      {"manage_action", p.manageAction.value_or("")},
      {"addedMembers", p.addedMembers},
      {"managedMembers", p.managedMembers},
      {"plat", p.plat.value_or("")},
  };
  if (p.mediaType) param["media_type"] = *p.mediaType;
  // The member list goes along only when this user leaves the current call and it is not a
  // meeting. A missing senderUid or cid compares unequal, so it leaves the list out.
  if (current && p.senderUid == selfUid() && cid == current->cid && !current->isMeeting &&
      action == "leave") {
    Json members = Json::array();
    for (const auto& m : current->allMembersList()) members.push_back(m->toJson());
    param["members"] = members;
  }
  sendMessageToHost("update_conf_bluebar_status", param);
}
