// The offline query's reconciliation of the current conference: while the
// client was away the call may have been cancelled, rejected, left by all,
// answered or taken over by the user's other client, or the user removed.
// The service's record of the conference decides, by the client's status,
// which of the notifies the client missed is played back here.
#include <algorithm>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_data_generator.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kOfflineTag = "OfflineQueryService";

void info(const std::string& text) { MeetingLog::info(kOfflineTag, MeetingContext::normal, text); }

// A missing member, or one with no platform recorded, counts as not being on this kind of client.
// The double call table relies on that when the service returns no self member.
bool isMac(const MemberPtr& m) { return m && m->plat == "mac"; }

// An ended or placeholder conference is no conference to bring in line.
bool isLive(const std::shared_ptr<Conference>& c) {
  // Only the cid and the placeholder flag are tested, not the client status. A handler that must
  // leave an ended conference alone has to check the status itself, as offlineLeaveAllMember and
  // offlineManageKickout do.
  return c && c->cid > 0 && !c->isPlaceholderConf;
}

// The handlers read currentConf again instead of being handed it, so this check keeps a server
// record for one cid from being applied to a different conference.
bool hasCid(const std::shared_ptr<Conference>& c, int64_t cid) {
  return isLive(c) && c->cid == cid;
}

std::string contextOf(const Conference& c) { return ZelkMeetingDataGenerator::sdkMsgContext2(&c); }

// The rows both multi tables share: the conference ended for all, or the
// user was removed from it. Nothing for any other status.
void endedOrRemoved(ZelkConferenceService& service, const ServerConference& server,
                    int64_t topic) {
  // Shared default branch of offlineMultiCallState (client ongoing) and
  // processMultiOfflineCallerCancel (client ringing).
  switch (server.confSta) {
    case ConfServerStatus::allMemberLeave:
    case ConfServerStatus::ended:
      service.offlineLeaveAllMember(topic, server.cid, 1);
      break;
    case ConfServerStatus::selfRemoved:
      // Reason 15 makes offlineLeaveAllMember hang up and mark the call released, but stop before
      // ending the conference. The kick-out on the next line does the telling and ending, and
      // because the call is already marked released it does not hang up again.
      service.offlineLeaveAllMember(topic, server.cid, 15);
      service.offlineManageKickout();
      break;
    default:
      break;
  }
}

}  // namespace

// The client status picks the row and the server status the action within it. A client status
// without a row, such as connecting or ended, plays nothing back.
void ZelkConferenceService::offlineMultiCallState(const ServerConference& server) {
  if (!isLive(currentConf)) return;
  using CS = ConfClientStatus;
  using SS = ConfServerStatus;
  // Client status and topic are read once, before a handler runs, because the handlers change the
  // conference they act on.
  const auto client = currentConf->clientStatus();
  const SS status = server.confSta;
  const int64_t topic = currentConf->oppositeId;
  if (client == CS::incoming) {
    processMultiOfflineCallerCancel(server);
  } else if (client == CS::connected) {
    if (status == SS::allCalleeReject) {
      // offlineCancel is a coroutine and this method is not, so it is detached and nothing here
      // waits for its end.
      engine::detach(offlineCancel());
    } else if (status == SS::onGoing) {
      // One member in the call is enough to move the conference to ongoing, so the search stops at
      // the first. Null entries are skipped, and with nobody in the call the client keeps waiting.
      const auto joined = std::find_if(
          server.currentMembers.begin(), server.currentMembers.end(),
          [](const MemberPtr& m) { return m && m->status() == ConfMemberStatus::inCall; });
      if (joined != server.currentMembers.end())
        engine::detach(joinMultiNotify(*joined, (*joined)->scene));
    } else if (status == SS::allMemberLeave) {
      offlineLeaveAllMember(topic, server.cid, 1);
    }
  } else if (client == CS::onGoing) {
    const MemberPtr& own = server.selfMember;
    switch (status) {
      case SS::callerCancel:
        // Type 3 gives disconnect cause 14 and leaves the topic marked as in call. The ringing row
        // passes 1, which gives cause 6 and clears the mark.
        offlineCancelNotify(ConferenceCallType::multi, 3, topic);
        break;
      case SS::allCalleeReject:
        engine::detach(offlineCancel());
        break;
      case SS::onGoing:
        // The service has the user in the meeting on another client, or
        // no longer in it at all.
        if (own && ((own->status() == ConfMemberStatus::inCall && !isMac(own)) ||
                    own->status() == ConfMemberStatus::leave ||
                    own->status() == ConfMemberStatus::reject)) {
          // With no self member nothing happens, and neither does it for a user in the call on
          // "mac", which is taken as this client. A user in the call on another platform, or one
          // who left or rejected, is kicked out here.
          offlineKickoutSelfClient(server.cid);
        }
        break;
      default:
        endedOrRemoved(*this, server, topic);
        break;
    }
  }
}

// Despite its name this handles every server status for a multi call that is still ringing here,
// not just the caller's cancel.
void ZelkConferenceService::processMultiOfflineCallerCancel(const ServerConference& server) {
  using SS = ConfServerStatus;
  const int64_t topic = isLive(currentConf) ? currentConf->oppositeId : 0;
  switch (server.confSta) {
    case SS::callerCancel:
      offlineCancelNotify(ConferenceCallType::multi, 1, topic);
      break;
    case SS::allCalleeReject:
      engine::detach(offlineCancel());
      break;
    case SS::onGoing: {
      // A missing self member is read as disabled, which matches none of the branches below, so
      // the call rings on.
      const auto own = server.selfMember ? server.selfMember->status() : ConfMemberStatus::disabled;
      if (own == ConfMemberStatus::inCall) {
        // The three self statuses map to three endings: answered elsewhere gives cause 302, left
        // gives the delayed kick-out with cause 303, and rejected ends the ring as a rejection
        // made on another client.
        offlineSelfOtherClientJoinNotify(server.cid);
      } else if (own == ConfMemberStatus::leave) {
        offlineKickoutSelfClient(server.cid);
      } else if (own == ConfMemberStatus::reject) {
        offlineRejectSelfOtherClient(server.cid);
      }
      break;
    }
    default:
      endedOrRemoved(*this, server, topic);
      break;
  }
}

// Same scheme as the multi table, but for two people. Both statuses are copied first, so a handler
// that sets the conference to ended or ongoing cannot make a later test in the same row match too.
void ZelkConferenceService::offlineDoubleCallState(const ServerConference& server) {
  if (!isLive(currentConf)) return;
  using CS = ConfClientStatus;
  using SS = ConfServerStatus;
  const auto client = currentConf->clientStatus();
  const SS status = server.confSta;
  if (client == CS::connected) {
    if (status == SS::allCalleeReject) offlineRejectDoubleNotify();
    if (status == SS::onGoing) joinDoubleNotify();
    // False leaves the ending to leaveConference. The two other rows pass true, which ends the
    // conference through _finishOfflineEnd instead.
    if (status == SS::allMemberLeave) offlineLeaveDoubleNotify(false);
  } else if (client == CS::incoming) {
    // Type 6 gives cause 6, and for a double call the topic mark is not touched.
    if (status == SS::callerCancel)
      offlineCancelNotify(ConferenceCallType::double_, 6, currentConf->oppositeId);
    if (status == SS::allCalleeReject) offlineRejectSelfOtherClient(server.cid);
    if (status == SS::onGoing) offlineSelfOtherClientJoinNotify(server.cid);
    if (status == SS::allMemberLeave) offlineLeaveDoubleNotify(true);
  } else if (client == CS::onGoing) {
    if (status == SS::allMemberLeave) offlineLeaveDoubleNotify(true);
    // A missing self member also passes this test, unlike in the multi table: a double call that
    // the service reports as ongoing without the user in it is taken as moved away from this
    // client.
    if (status == SS::onGoing && !isMac(server.selfMember)) offlineKickoutSelfClient(server.cid);
  }
}

// Ends the current conference as cancelled. An outgoing one (connected or connecting) always
// qualifies. In any other status a double call that is not a meeting is refused, and everything
// else needs the user to be its manager. An ongoing multi call therefore ends here for its manager
// and is left alone for an ordinary member.
QCoro::Task<void> ZelkConferenceService::offlineCancel() {
  info("cancel");
  std::shared_ptr<Conference> conf = currentConf;
  if (!isLive(conf)) {
    MeetingLog::waring(kOfflineTag, MeetingContext::normal, "cancel:: call is null.");
    co_return;
  }
  const auto client = conf->clientStatus();
  if (client != ConfClientStatus::connected && client != ConfClientStatus::connecting) {
    if (conf->isDoubleCall() && !conf->isMeeting) {
      info("cancel:: double call is not Outgoing");
      co_return;
    }
    if (!conf->selfIsManager()) {
      info("cancel:: multi call is not Outgoing");
      co_return;
    }
  }
  const int64_t cid = conf->cid;
  const std::string context = contextOf(*conf);
  // The engine's own state decides between cancel and hang-up. An unset state differs from
  // connected as well, so a call the engine never reported on is cancelled.
  if (conf->sdkCallState != ZelkTeklCallStateType::connected) {
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    engine::detach([](int64_t cid, std::string context) -> QCoro::Task<void> {
      auto cancel = ZelkTeklSdkWrapper::instance().sdkCancelCall(cid, context);
      const auto result = co_await std::move(cancel);
      info("cancel:: sdkCancelCall result " + (result ? std::to_string(*result) : "null"));
    }(cid, context));
  } else {
    offlineSdkHangupCall(cid, context);
  }
  // _finishOfflineEnd reads this mark and then skips its own hang-up, so the engine is not asked
  // to release the same call twice from there.
  conf->sdkReleased = true;
  engine::detach(cancelConference(conf, 14));
  if (conf->isMultiCall() && isTopicInCall(conf->oppositeId)) removeInCallTopic(conf->oppositeId);
  setConfHangupCause(conf.get(), 14);
  conf->disconnectReason = 14;
  notifyConferenceStateChanged();
  setCancelNotifyReport(*conf);
}

// Ends the conference after a cancel by the other side. The type alone picks the cause: 3 gives
// 14, while 1 and 6 both give 6.
void ZelkConferenceService::offlineCancelNotify(ConferenceCallType callType, int64_t type,
                                                int64_t topic) {
  // The mark is cleared before the conference is looked at, so the topic stops showing a call even
  // when there is no conference left to end.
  if (callType == ConferenceCallType::multi && type != 3 && isTopicInCall(topic))
    removeInCallTopic(topic);
  std::shared_ptr<Conference> conf = currentConf;
  if (!isLive(conf)) return;
  // Status and cause are set before the notification, so whoever reacts to it already reads the
  // ended state.
  conf->setClientStatus(ConfClientStatus::ended);
  conf->disconnectCause = type == 3 ? 14 : 6;
  setCancelNotify(*conf, type);
  notifyConferenceStateChanged();
  _finishOfflineEnd(conf, "offlineCancelNotify");
}

// Common last step of the offline endings. The caller must have stored disconnectCause by now,
// because that value is what the end handling receives.
void ZelkConferenceService::_finishOfflineEnd(const std::shared_ptr<Conference>& conf,
                                              const std::string& context, bool fromOtherClient) {
  // The notify that would have ended the conference here was missed; the
  // end handling still stops the ring, releases the call and clears the
  // conference (an ended one only has its ring stopped).
  if (conf != currentConf) return;
  if (!conf->sdkReleased && conf->cid > 0) {
    conf->sdkReleased = true;
    offlineSdkHangupCall(conf->cid, contextOf(*conf));
  }
  engine::detach(handleConferenceEndState(conf->disconnectCause, context, fromOtherClient));
}

// Releases the call when everybody has left, or as the first half of a removal. The topic mark
// goes first, whether or not the cid still matches the current conference.
void ZelkConferenceService::offlineLeaveAllMember(int64_t topic, int64_t cid, int64_t reason) {
  if (isTopicInCall(topic)) removeInCallTopic(topic);
  std::shared_ptr<Conference> conf = currentConf;
  if (!hasCid(conf, cid)) return;
  offlineSdkHangupCall(cid, contextOf(*conf));
  conf->sdkReleased = true;
  // A removal is told by the manage kick-out that follows.
  if (reason == 15) return;
  const auto client = conf->clientStatus();
  // A conference already ended is not announced or reported a second time.
  if (client == ConfClientStatus::incoming || client == ConfClientStatus::ended) return;
  conf->setClientStatus(ConfClientStatus::ended);
  notifyConferenceEnded(*conf);
  setLeaveAllMemberReport(conf);
}

// Ends the call here because the user is in it elsewhere or no longer in it. Cause 303 is stored
// now and read by _finishOfflineEnd when the timer fires.
void ZelkConferenceService::offlineKickoutSelfClient(int64_t cid) {
  std::shared_ptr<Conference> conf = currentConf;
  if (!hasCid(conf, cid)) return;
  // The state change is announced first; the call goes down a little later.
  const std::string context = contextOf(*conf);
  // A weak pointer keeps the timer from prolonging the conference's life. The cid and context are
  // copied, so the hang-up still goes out if the conference is gone by then.
  std::weak_ptr<Conference> weak = conf;
  engine::Scheduler::current().singleShot(kOfflineKickoutHangupMs, [this, cid, context, weak] {
    offlineSdkHangupCall(cid, context);
    if (auto held = weak.lock()) _finishOfflineEnd(held, "offlineKickoutSelfClient", true);
  });
  // Set at once although the hang-up comes later: the timer hangs up itself, and _finishOfflineEnd
  // right after it must not do so again.
  conf->sdkReleased = true;
  conf->disconnectCause = 303;
  notifyConferenceStateChanged();
  setKickOutSelfReport(*conf);
}

// Second half of a removal, run after offlineLeaveAllMember has released the call. The state
// change is announced even for an ended conference; the rest happens once, guarded by isRemovedMe.
void ZelkConferenceService::offlineManageKickout() {
  std::shared_ptr<Conference> conf = currentConf;
  if (!isLive(conf)) return;
  notifyConferenceStateChanged();
  // As a removal announced while online: the user is told, the conference
  // ends here.
  if (conf->clientStatus() == ConfClientStatus::ended || conf->isRemovedMe) return;
  notifySelfRemoveFromConference();
  conf->isRemovedMe = true;
  conf->disconnectCause = 1;
  _finishOfflineEnd(conf, "offlineManageKickout");
}

// Acts just while the call still rings here. A call already answered or ended on this client is
// not touched by a rejection made on another one.
void ZelkConferenceService::offlineRejectSelfOtherClient(int64_t cid) {
  info("rejectSelfOtherClient cid:" + std::to_string(cid) + " reason " + std::to_string(1));
  std::shared_ptr<Conference> conf = currentConf;
  if (!hasCid(conf, cid) || conf->clientStatus() != ConfClientStatus::incoming) return;
  conf->setClientStatus(ConfClientStatus::ended);
  notifyConferenceEnded(*conf);
  setRejectSelfOthterReport(conf);
  _finishOfflineEnd(conf, "offlineRejectSelfOtherClient", true);
}

// The call was answered on another client, so the ring ends here with cause 302. The status itself
// is left as it is; the end handling gets the cause and the other-client flag.
void ZelkConferenceService::offlineSelfOtherClientJoinNotify(int64_t cid) {
  std::shared_ptr<Conference> conf = currentConf;
  if (!hasCid(conf, cid) || conf->clientStatus() != ConfClientStatus::incoming) return;
  conf->disconnectCause = 302;
  setOtherClientJoinNotify(conf);
  notifyConferenceStateChanged();
  _finishOfflineEnd(conf, "offlineSelfOtherClientJoinNotify", true);
}

// Brings a member into the conference, sets it to ongoing, then completes it from the service. The
// arguments are taken by value because the method runs detached and outlives the server record
// they came from.
QCoro::Task<void> ZelkConferenceService::joinMultiNotify(MemberPtr member, MultimediaScene scene) {
  std::shared_ptr<Conference> conf = currentConf;
  if (!isLive(conf) || !member) co_return;
  member->setStatus(ConfMemberStatus::inCall);
  if (scene == MultimediaScene::transfer) member->scene = MultimediaScene::transferInvitee;
  const bool video = conf->mediaType == MediaType::video;
  // With exactly two members in the map the other one is the opposite side. With more there is no
  // single opposite, so the pointer stays null.
  MemberPtr opposite = conf->allMembersMap.size() == 2 ? conf->anyOtherMember() : nullptr;
  // Must be worked out before the member is added and the status set below. Afterwards
  // getMemberById could find the member, and a first answer to an outgoing call would look like
  // somebody joining a running one.
  const bool newcomer = video && conf->clientStatus() == ConfClientStatus::onGoing &&
                        !conf->getMemberById(member->uid) &&
                        (!opposite || opposite->uid != member->uid);
  // Looked up before the add, so this is the record the conference held until now.
  const MemberPtr held = conf->getMemberById(member->uid);
  conf->addMultiConfCallMember(member);
  if (newcomer && (!conf->isMultiPersonStyle() || conf->isDoubleCall())) {
    info("joinMultiNotify isJoinedNotInMultiConfCallMember.");
    // A third person joining a running double call turns it into a multi call. For example, with
    // uids 1 and 2 in the map, uid 3 is a newcomer and triggers this.
    if (conf->isDoubleCall()) conf->callType = ConferenceCallType::double2multi;
  }
  if (held && held != member) {
    // The conference's own record of the member is the one shown.
    held->setStatus(ConfMemberStatus::inCall);
    held->version = member->version;
  }
  // A provisional start time, so the duration can run at once. The service's own value replaces it
  // at the end if it is above zero.
  conf->beginTime = engine::now();
  conf->setClientStatus(ConfClientStatus::onGoing);
  notifyConferenceStateChanged();

  // Capturing by reference works across the waits below because conf lives in this coroutine's
  // frame and the lambda is used nowhere else.
  auto request = [&](MultimediaGetMemberType type) {
    MultimediaGetMemberOptions options;
    options.scene = conf->scene;
    return std::make_shared<MultimediaGetMemberRequest>(conf->cid, conf->encrypt, type,
                                                        conf->oppositeId, conf->sid, options);
  };
  // Asked once for each meeting: the cid is remembered after a reply with code 200, so a failed
  // attempt is repeated at the next join.
  if (video && conf->isMeeting && waitingMembersFetchedCid != conf->cid) {
    auto ask =
        protocolProcessor().sendGetMemberRequest(request(MultimediaGetMemberType::waitingJoin));
    const auto waiting = co_await std::move(ask);
    // No reply at all ends the whole update, while a reply with another code merely skips the
    // waiting members and goes on to the normal request.
    if (!waiting) co_return;
    if (waiting->code.value_or(0) == 200) {
      if (waiting->watermark) conf->isOpenWatermark = *waiting->watermark;
      waitingMembersFetchedCid = conf->cid;
    }
  }
  if (conf->meetingRoomRefreshed) co_return;
  auto ask = protocolProcessor().sendGetMemberRequest(request(MultimediaGetMemberType::normal));
  const auto reply = co_await std::move(ask);
  // A reply without a code reads as 0 and counts as failed, leaving the conference with what it
  // had.
  if (!reply || reply->code.value_or(0) != 200) co_return;
  // The optional fields overwrite the conference only when the reply carries them, so a sparse
  // reply does not wipe known values.
  if (reply->scene) conf->setRecordScene(*reply->scene);
  if (reply->confName) conf->confName = reply->confName;
  if (reply->lockConf) conf->locked = *reply->lockConf;
  if (reply->meeting) conf->isMeeting = *reply->meeting;
  if (reply->autoAIRecord != MultimediaAutoAIRecord::unknown)
    conf->smartRecord.aiRecordState = reply->autoAIRecord == MultimediaAutoAIRecord::started;
  // The recording service is told on a real change only, after the new value is stored.
  if (reply->recording && *reply->recording != conf->smartRecord.isRecording) {
    conf->smartRecord.isRecording = *reply->recording;
    if (auto record = ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>())
      record->_recordingStateChangeForAsr();
  }
  if (reply->beginTime > 0) conf->beginTime = reply->beginTime;
}

// The other side answered a double call. Outgoing calls and meetings go on; a plain call that is
// ringing or already ongoing is left unchanged.
void ZelkConferenceService::joinDoubleNotify() {
  std::shared_ptr<Conference> conf = currentConf;
  if (!isLive(conf)) return;
  const auto client = conf->clientStatus();
  const bool outgoing =
      client == ConfClientStatus::connected || client == ConfClientStatus::connecting;
  if (!outgoing && !conf->isMeeting) return;
  if (outgoing) conf->beginTime = engine::now();
  const auto rtc = conf->sdkCallState;
  // The wait is armed when the engine has reported nothing or just calling, and no earlier wait is
  // pending. With the engine already connected there is nothing to wait for.
  if (client != ConfClientStatus::onGoing && (!rtc || rtc == ZelkTeklCallStateType::calling) &&
      !offlineJoinWaitTimer) {
    // The callee answered while the client was away; the RTC engine should
    // report the connected call soon.
    offlineJoinWaitTimer = engine::Scheduler::current().singleShot(kSdkNoStateMs, [this] {
      // The id is cleared first, so a later answer can arm a new wait.
      offlineJoinWaitTimer = 0;
      notifySdkNoStateCallbackLongTime();
    });
  }
  conf->setClientStatus(ConfClientStatus::onGoing);
  notifyConferenceStateChanged();
}

// The other side left a double call. A ringing call is rejected in the engine, any other is hung
// up. From the connected row this means hang-up, leaveConference and cause 4; from the incoming
// row it means reject, cause 2 and _finishOfflineEnd.
void ZelkConferenceService::offlineLeaveDoubleNotify(bool fromIncoming) {
  std::shared_ptr<Conference> conf = currentConf;
  if (!isLive(conf)) return;
  const auto client = conf->clientStatus();
  const std::string context = contextOf(*conf);
  if (client == ConfClientStatus::incoming) {
    offlineSdkRejectCall(conf->cid, context);
  } else {
    offlineSdkHangupCall(conf->cid, context);
  }
  conf->sdkReleased = true;
  if (!fromIncoming) {
    // The RTC call is ended above; the conference service only tells the
    // service and ends the conference.
    if (client == ConfClientStatus::incoming) {
      engine::detach(rejectConference(conf));
    } else {
      engine::detach(leaveConference(conf, 1, false));
    }
  }
  // Uses the status copied on entry, since the next line overwrites it.
  conf->disconnectCause = client == ConfClientStatus::connected ? 4 : 2;
  conf->setClientStatus(ConfClientStatus::ended);
  notifyConferenceStateChanged();
  setLeaveDoubleReport(conf);
  if (fromIncoming) _finishOfflineEnd(conf, "offlineLeaveDoubleNotify");
}

// The callee turned the call down. While it is still outgoing the engine call is released and the
// service told before the conference is marked ended.
void ZelkConferenceService::offlineRejectDoubleNotify() {
  std::shared_ptr<Conference> conf = currentConf;
  if (!isLive(conf)) return;
  if (conf->clientStatus() == ConfClientStatus::connected) {
    offlineSdkHangupCall(conf->cid, contextOf(*conf));
    conf->sdkReleased = true;
    engine::detach(leaveConference(conf, 1, false));
  }
  conf->setClientStatus(ConfClientStatus::ended);
  // A cause of 301 set earlier is more specific than this general one and is kept.
  if (conf->disconnectCause != 301) conf->disconnectCause = 4;
  notifyConferenceEnded(*conf);
  setRejectDoubleNotifyReport(*conf);
  std::weak_ptr<Conference> weak = conf;
  // The report is uploaded after a delay and dropped if the conference no longer exists by then.
  engine::Scheduler::current().singleShot(kOfflineKickoutHangupMs, [this, weak] {
    if (auto held = weak.lock()) engine::detach(uploadCallReport(held));
  });
}

// Returns at once and ignores the result, so callers can go on to change the conference without
// waiting for the engine.
void ZelkConferenceService::offlineSdkHangupCall(int64_t cid, const std::string& context) {
  engine::detach([](int64_t cid, std::string context) -> QCoro::Task<void> {
    auto hangup = ZelkTeklSdkWrapper::instance().sdkHangupCall(cid, context);
    co_await std::move(hangup);
  }(cid, context));
}

// Counterpart of the hang-up for a call still ringing here; it logs once the engine has answered.
void ZelkConferenceService::offlineSdkRejectCall(int64_t cid, const std::string& context) {
  engine::detach([](int64_t cid, std::string context) -> QCoro::Task<void> {
    auto reject = ZelkTeklSdkWrapper::instance().sdkRejectCall(cid, context);
    co_await std::move(reject);
    info("sdkRejectCall:: callIndex: " + std::to_string(cid) + " msgContext: " + context);
  }(cid, context));
}
