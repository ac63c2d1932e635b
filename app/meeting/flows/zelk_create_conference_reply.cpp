// The answer to the create request: cancel a conference the user already
// hung up, or fill it in from the reply, start the called members' ringing
// and let the RTC engine place the call; a refused create ends the attempt
// or, when the meeting already runs, joins it.
#include <QByteArray>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_media_security_manager.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/zelk_meeting_host_api.h"
#include "app/meeting/flows/flow_members.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_data_generator.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kStartTag[] = "StartConf";

void info(const std::string& text) { MeetingLog::info(kStartTag, MeetingContext::create, text); }
void fail(const std::string& text) { MeetingLog::error(kStartTag, MeetingContext::create, text); }

// Formats for the log: 5 and 8 give "[5, 8]", an empty list gives "[]".
std::string cidList(const std::vector<int64_t>& cids) {
  std::string out = "[";
  for (size_t i = 0; i < cids.size(); ++i) out += (i ? ", " : "") + std::to_string(cids[i]);
  return out + "]";
}

}  // namespace

// Runs in three stages: sort out a refused or already abandoned create, copy the reply into the
// conference, then collect the members to call and hand them to _sdkMakeCall. The reply is taken
// by value, so it stays valid across the co_awaits. Each failure that ends the attempt goes
// through handleConferenceEndState.
QCoro::Task<void> ZelkConferenceService::_onCreateConferenceResponse(
    CreateConferenceResponse reply) {
  auto self = this;
  // Holds the conference this reply belongs to, since currentConf can be replaced while the
  // coroutine is suspended.
  auto conference = currentConf;
  const int64_t cid = reply.cid.value_or(0);
  // The cid is listed before the success test. When a conference ends without having been onGoing,
  // handleConferenceEndState takes its cid out of this list and plays the end ring only if the
  // list is then empty.
  if (!conference->isMeeting) {
    cidNeedStopRing.push_back(cid);
    MeetingLog::info(kStartTag, MeetingContext::ring,
                     "calling others, need play ring, add to list, cid:" + std::to_string(cid) +
                         ", cids:" + cidList(cidNeedStopRing));
  }
  info("currentConf " + conference->toString());
  if (!reply.success) {
    setCreateFailedReport(reply);
    // Another conference is still alive, so the refusal must not end it. With cid 5 connected and
    // a reply for cid 9 carrying code 61, the method returns here and conference 5 keeps its
    // state.
    if (reply.errorCode == 61 && conference->cid != 0 &&
        conference->clientStatus() != ConfClientStatus::ended && conference->cid != cid) {
      fail("create conf while has a currentConf");
      co_return;
    }
    // The meeting already runs, so the same conference object is set back to idle and used for
    // joining instead of being ended.
    if (reply.errorCode == 52) {
      conference->setClientStatus(ConfClientStatus::idle);
      fail("create conf response error: RESPONSE_ERROR_MEETING_ON");
      auto join = joinConference(conference);
      co_await std::move(join);
      co_return;
    }
    // The error code becomes the cause that endText later turns into a message: 53 gives the text
    // for a full meeting. Code 0 explains nothing, so the "not valid" cause stands in for it.
    conference->disconnectCause =
        reply.errorCode != 0 ? reply.errorCode : Conference::kDisconnectCauseNotValid;
    fail("create conf failed reason = " + std::to_string(reply.errorCode));
    auto end = handleConferenceEndState(conference->disconnectCause, "_onCreateConferenceResponse");
    co_await std::move(end);
    co_return;
  }

  // The user may have hung up while the request was under way. The conference now exists on the
  // other side, so it is cancelled with the ids from the reply; the local object has not received
  // them and stays unfilled.
  if (conference->clientStatus() == ConfClientStatus::ended || conference->isPlaceholderConf ||
      conference->ending) {
    info("user ended the call before create response cid:" + std::to_string(cid));
    engine::detach(protocolProcessor().sendCancelRequest(
        cid, 0, reply.mediaType != 0 ? MediaType::video : MediaType::audio, 1,
        reply.sid.value_or(""), reply.confType));
    co_return;
  }
  conference->cid = cid;
  conference->sid = reply.sid.value_or("");
  conference->ringType = reply.ring == 1   ? ConferenceRingType::local
                         : reply.ring == 2 ? ConferenceRingType::remote
                                           : ConferenceRingType::none;
  // Only a conference still connecting moves on to connected; any other status is kept and sends
  // no state notification here.
  if (conference->clientStatus() == ConfClientStatus::connecting) {
    conference->setClientStatus(ConfClientStatus::connected);
    notifyConferenceStateChanged();
  }
  // Must be set before _sdkMakeCall, which reads it to decide whether a key goes into the call.
  conference->encrypt = reply.encrypt.value_or(false);
  conference->beginTime = engine::now();
  conference->smartRecord.isRecording = reply.recording.value_or(false);
  conference->smartRecord.conferenceBeginTime = conference->beginTime;
  const User me = MeetingUserDirectory::current().currentUser();
  // The caller number is kept only for a reply not marked telephone and a user who may use PSTN;
  // an unset permission counts as no.
  if (!reply.telephone && reply.pstnCallerNum && me.allowPstn.value_or(false)) {
    conference->pstnCallerNum = reply.pstnCallerNum;
  }
  // The call does not wait for the host's answer; a failed message is the
  // engine's uncaught error.
  engine::detach(
      ZelkMeetingHostApi::notifyNativeConferenceStateChanged(conference.get(), "创建会议成功"));
  self->notifyConferenceInfoDidChanged();
  self->notifyConfCreateSuccessed();

  std::vector<int64_t> receiptUids;
  std::vector<MemberPtr> callList;
  if (reply.memberList) {
    const int64_t myUid = MeetingUserDirectory::current().currentUid();
    for (const MemberPtr& entry : *reply.memberList) {
      // The reply lists the caller too, who neither rings nor is called.
      if (entry->uid == myUid) continue;
      auto lookup = self->getConferenceMember(entry->uid);
      MemberPtr member = co_await std::move(lookup);
      if (!member) continue;
      // The reply's entry is only a source of data. Its phone fields are copied to the
      // conference's own member object, which is the one that rings and from which _sdkMakeCall
      // reads phoneType.
      member->phoneType = entry->phoneType;
      member->calledPhone = entry->phone;
      // A member turned down here gets no ringing, no receipt timer and no place in the call.
      if (!flows::keepCallable(*member, entry->mediaState)) continue;
      if (flows::awaitsRingingReceipt(*member)) receiptUids.push_back(member->uid);
      callList.push_back(member);
      self->startMemberRinging(member);
    }
  }
  // The uids are gathered in the loop so that one timer call covers them all; with none waiting,
  // no timer is started.
  if (!receiptUids.empty()) {
    if (auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>())
      receipts->startMemberRingingReceiptTimer(receiptUids);
  }
  self->notifyNotInMemberChanged();
  const auto& current = conference->currentMember();
  // Loading the group's members is detached, so the call below does not wait for it.
  if (current && !current->isAnonymous && conference->businessExtra &&
      conference->businessExtra->businessType == BusinessExtraType::group) {
    engine::detach(self->getGroupMembersOfConference(conference));
    info("_getGroupMembersOfConference");
  }
  // The call is placed even if no member was left to call.
  auto makeCall = self->_sdkMakeCall(cid, callList);
  const std::optional<int64_t> result = co_await std::move(makeCall);
  // A missing result and a negative one both mean failure, while 0 and above is success. For the
  // toast a missing result is passed as -1.
  if (!result || *result < 0) {
    fail("sdkMakeCall fail:" + (result ? std::to_string(*result) : std::string("null")));
    self->setSdkMakeCallFailedReport(result);
    ZelkMeetingToastManager::showResIdBySdkMakeCallFailReasonToast(result.value_or(-1));
    auto end = self->handleConferenceEndState(self->currentConf->disconnectCause,
                                              "create conference sdk failed");
    co_await std::move(end);
    co_return;
  }
  info("sdkMakeCall success :" + std::to_string(*result));
  self->setCreateSuccessReport(reply);
  self->checkAudioDeviceType();
}

// Builds the callees, their strategies and the call settings, and returns the SDK's result
// unchanged for the caller to judge. The members must not be null, which the reply handler ensures
// by skipping failed lookups.
QCoro::Task<std::optional<int64_t>> ZelkConferenceService::_sdkMakeCall(
    int64_t cid, std::vector<MemberPtr> members) {
  auto conference = currentConf;
  std::string keyText;
  // Without encryption or without a key nothing is cached, and aesKey is assigned no bytes. The
  // cache receives the Base64 text, while the SDK receives the decoded bytes.
  if (conference && conference->encrypt && conference->confKey) {
    keyText = *conference->confKey;
    ZelkMediaSecurityManager::instance().cacheConfKey(keyText, cid);
  }
  const QByteArray keyBytes = QByteArray::fromBase64(QByteArray::fromStdString(keyText));
  MemberPtr callee = conference ? conference->getDoubleCalleeMember() : nullptr;
  std::vector<UserInfoType> callees;
  std::vector<CallStrategyInfo> strategies;
  for (const auto& member : members) {
    const bool byPhone = member->phoneType != MediaPhoneType::voip;
    // Only the callee of a two-person call who is reached by phone marks the whole conference as a
    // telephone call. A match also proves that conference is not null, because callee is null
    // without one.
    if (member == callee && byPhone) {
      conference->telephoneCall = true;
      LogUtil::info(kStartTag, std::string("[") + "VideoConf" + "][" + "create" + "]" +
                                   "pstn call: name: " + member->_getShowName() +
                                   ", uid: " + std::to_string(member->uid));
    }
    // Both vectors grow once per member, so the same index refers to the same person in each.
    callees.push_back(ZelkMeetingDataGenerator::sdkUserInfoType(*member));
    strategies.push_back(ZelkMeetingDataGenerator::sdkCallStrategyInfo(byPhone));
  }
  ConfInfo confInfo;
  confInfo.msgContext = ZelkMeetingDataGenerator::sdkMsgContext(conference.get(), members);
  // Anything other than audio, a missing conference included, is called as video.
  const bool audio = conference && conference->mediaType == MediaType::audio;
  confInfo.mediaFlag =
      mediaFlagValue(audio ? ZelkTeklSdkMediaFlag::audio : ZelkTeklSdkMediaFlag::video);
  confInfo.aesKey.assign(keyBytes.begin(), keyBytes.end());
  // The key bytes never reach the log.
  info("sdk make call: " + confInfo.msgContext + " mediaFlag: " + (audio ? "audio" : "video"));
  // confInfo is moved from here, so the log line that reads its msgContext has to stay above.
  auto call = ZelkTeklSdkWrapper::instance().sdkMakeCall(std::move(callees), std::move(confInfo),
                                                         cid, std::move(strategies));
  co_return co_await std::move(call);
}
