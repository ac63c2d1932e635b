/*
 * Gives called members a set time to respond and tries to move the silent ones to their
 * telephones. Each start opens a batch of uids with one timer, and the notification handlers
 * strike out members who respond or are withdrawn. When the timer fires, the host is asked for the
 * online status of the remaining members, and those that qualify go out in a trans_pstn manage
 * request. The notification of that request returns through onManageNotify, where the client it
 * belongs to kicks the parties from the RTC call and adds them again with a phone number.
 * Reporting this client's own ringing is a separate path.
 */
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"

#include <algorithm>

#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_data_generator.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/convert_utils.h"
#include "app/services/json_params.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Service = ZelkMeetingRingingReceiptService;

const std::string kOnlineStatusQuery = "query_mobile_client_online_status";

void info(const std::string& text) {
  MeetingLog::info(Service::kTag, MeetingContext::normal, text);
}
void fail(const std::string& text) {
  MeetingLog::error(Service::kTag, MeetingContext::normal, text);
}

// For the log: 5 and 7 give "[5, 7]", an empty list gives "[]".
std::string uidList(const std::vector<int64_t>& uids) {
  std::string out = "[";
  for (size_t i = 0; i < uids.size(); ++i) out += (i ? ", " : "") + std::to_string(uids[i]);
  return out + "]";
}

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

Service::~ZelkMeetingRingingReceiptService() {
  // The timer callbacks capture this as a raw pointer, so no pending one may outlive the service.
  // A timer of 0 means nothing is pending.
  for (const auto& batch : waitingReceipts)
    if (batch->timer) engine::Scheduler::current().cancel(batch->timer);
}

void Service::startMemberRingingReceiptTimer(std::vector<int64_t> uids) {
  auto conference = currentConf();
  const bool encrypted = conference && conference->encrypt;
  const User me = MeetingUserDirectory::current().currentUser();
  // Profile flags that are not set count as false. One of the three phone permissions is enough,
  // but the corporate authentication is required as well, and an encrypted conference rules
  // forwarding out whatever the permissions.
  const bool corpAuthed = me.corpAuthed.value_or(false);
  const bool permission = me.allowPstn.value_or(false) || me.hasLandline.value_or(false) ||
                          (conference && conference->pstnCallerNum);
  if (!(permission && corpAuthed && !encrypted)) {
    info("start ringing timer: encrypt:" + boolText(encrypted) +
         ", corpAuthed:" + boolText(corpAuthed) + ", permission:" + boolText(permission));
    return;
  }
  if (uids.empty()) {
    info("start ringing timer: encrypt:" + uidList(uids));
    return;
  }
  info("start uids: " + uidList(uids));
  auto batch = std::make_shared<WaitingReceipt>();
  batch->uids = std::move(uids);
  const int64_t seconds = VoipConfig::voipForwardPstnWaitTimeout;
  // waitingReceipts is the owner of a batch. The scheduler gets only a weak reference, so a batch
  // that was cleared in the meantime makes the callback return early.
  std::weak_ptr<WaitingReceipt> weak = batch;
  batch->timer = engine::Scheduler::current().singleShot(seconds * 1000, [this, weak] {
    auto held = weak.lock();
    if (!held) return;
    // The timer has fired, so its id is cleared before anything else can try to cancel it.
    held->timer = 0;
    info("timeout start forward : " + uidList(held->uids));
    // The coroutine takes its own copy of the uids, which is why the batch can be erased straight
    // afterwards while the query is still running.
    engine::detach(_startTryForwardToPSTN(held->uids));
    waitingReceipts.erase(std::remove(waitingReceipts.begin(), waitingReceipts.end(), held),
                          waitingReceipts.end());
  });
  waitingReceipts.push_back(std::move(batch));
}

// Every batch is searched, since a uid may wait in more than one. With a batch of 11 and 12, a
// response from 11 leaves 12 waiting on the same timer; a response from 12 then empties the batch
// and cancels it. The emptied batch stays in the list with timer 0 until the conference ends.
void Service::_removeWaitingReceiptMember(int64_t uid) {
  for (const auto& batch : waitingReceipts) {
    auto it = std::find(batch->uids.begin(), batch->uids.end(), uid);
    if (it == batch->uids.end()) continue;
    batch->uids.erase(it);
    if (batch->uids.empty() && batch->timer) {
      engine::Scheduler::current().cancel(batch->timer);
      batch->timer = 0;
    }
  }
}

// Guards the notification handlers: a cid of 0 never matches, even if the conference has none yet,
// and encrypted conferences are ignored. A true result also tells the caller that currentConf() is
// not null.
bool Service::_isValidConditionWithCid(int64_t cid) const {
  auto conference = currentConf();
  return conference && !conference->encrypt && cid != 0 && cid == conference->cid;
}

void Service::handleEndConfState() {
  info("conf end");
  // Cancelling comes before clear(), because the timer ids are lost with the batches. A forward
  // that has already started is not stopped here; it makes its own checks.
  for (const auto& batch : waitingReceipts)
    if (batch->timer) engine::Scheduler::current().cancel(batch->timer);
  waitingReceipts.clear();
}

void Service::onJoinNotify(const MultimediaJoinNotify& notify) {
  if (!_isValidConditionWithCid(notify.cid) || notify.uid == 0) return;
  _removeWaitingReceiptMember(notify.uid);
}

void Service::onLeaveNotify(const MultimediaLeaveNotify& notify) {
  if (!_isValidConditionWithCid(notify.cid) || notify.uid == 0) return;
  // Someone who has left must not be called on the telephone afterwards.
  _removeWaitingReceiptMember(notify.uid);
}

void Service::onRejectNotify(const MultimediaRejectNotify& notify) {
  if (!_isValidConditionWithCid(notify.cid)) return;
  // A refusal is an answer too, so it ends the wait just as joining does.
  _removeWaitingReceiptMember(notify.uid);
}

void Service::onManageNotify(const MultimediaManageNotify& notify) {
  if (!_isValidConditionWithCid(notify.cid) || !notify.action) return;
  const auto action = *notify.action;
  if (action == MultimediaManageAction::cancel_add ||
      action == MultimediaManageAction::remove_member) {
    // Withdrawn invitations and removed members are named in memberSet; the uid of the
    // notification itself is compared with the current user below.
    for (const auto& m : notify.memberSet) _removeWaitingReceiptMember(m.uid);
  }
  const auto me = MeetingUserDirectory::current().currentUser().imid;
  // Only the client whose own imid is in the notification goes on to the RTC calls; otherwise each
  // participant would kick and add the same parties. If the own imid is unknown, nothing is done.
  if (me && notify.uid == *me && action == MultimediaManageAction::trans_pstn) {
    // Conference and notification are passed by value, because the detached coroutine outlives
    // this handler's reference parameter.
    engine::detach(_handleTransPstnManageNotify(currentConf(), notify));
  }
}

void Service::onStatusNotify(const MultimediaStatusNotify& notify) {
  if (!_isValidConditionWithCid(notify.cid)) return;
  // Not null here, as the validity check above has just confirmed a current conference.
  auto conference = currentConf();
  MemberPtr member = conference->getMemberById(notify.fromUid);
  if (!member || member->isSelf()) return;
  // Either status shows that the member's client has responded; others leave the wait running.
  if (notify.status != MultimediaStatusStatus::ringing &&
      notify.status != MultimediaStatusStatus::mute)
    return;
  // A two-party call waits for the callee's answer, not for its ring.
  if (conference->isDoubleCall()) return;
  _removeWaitingReceiptMember(member->uid);
}

QCoro::Task<void> Service::_startTryForwardToPSTN(std::vector<int64_t> uids) {
  // The task is detached, so this reference keeps the service alive while the host query is
  // pending.
  auto self = shared_from_this();
  auto conference = currentConf();
  if (!conference || conference->cid <= 0 || uids.empty()) co_return;
  Json texts = Json::array();
  // The ids travel as strings in both directions; the reply's imid is parsed back to a number
  // below.
  for (int64_t uid : uids) texts.push_back(std::to_string(uid));
  Json params = Json::object();
  params["imids"] = std::move(texts);
  Json reply;
  try {
    auto ask = sendMessageToHostWithResponse(kOnlineStatusQuery, std::move(params));
    reply = fromEncodable(co_await std::move(ask));
  } catch (const std::exception& e) {
    // A failed query ends this attempt. The batch has already been erased, so no timer tries it
    // again.
    fail(std::string("query mobile client online status failed ") + e.what());
    co_return;
  }
  if (!reply.is_object() || !reply.contains("info") || !reply["info"].is_array()) co_return;
  const Json& infos = reply["info"];
  info("queryMobileClientOnlineStatus infos: " + bounded_json::dump(infos));
  std::vector<MemberPtr> forward;
  for (const Json& entry : infos) {
    info("queryMobileClientOnlineStatus Map: " + bounded_json::dump(entry));
    // A malformed entry is skipped by itself and the rest of the reply is still used.
    if (!entry.is_object() || !entry.contains("imid") || !entry.contains("onlineStatus") ||
        !entry["imid"].is_string() || !entry["onlineStatus"].is_string())
      continue;
    const std::string imid = entry["imid"].get<std::string>();
    // An empty imid looks up uid 0; one that is no number fails the lookup.
    const int64_t uid = StringUtil::toInt(imid);
    const std::string online = entry["onlineStatus"].get<std::string>();
    MemberPtr member = conference->getMemberById(uid);
    info("imid: " + (member ? std::to_string(member->uid) : std::string("null")) +
         ", online: " + online);
    if (!member) continue;
    // The status is read after the query, so members who answered meanwhile drop out. Say 11, 12
    // and 13 were asked about: 11 reports "1" and is waiting, 12 reports "0", and 13 reports "1"
    // but has joined. Only 11 is forwarded.
    if (online == "1" && member->status() == ConfMemberStatus::waiting) forward.push_back(member);
  }
  if (forward.empty()) co_return;
  std::vector<int64_t> forwardUids;
  for (const auto& member : forward) forwardUids.push_back(member->uid);
  info("manage trans_pstn imids: " + uidList(forwardUids));
  if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>())
    manage->manageConference(MultimediaManageAction::trans_pstn, std::move(forward));
}

QCoro::Task<void> Service::_handleTransPstnManageNotify(std::shared_ptr<Conference> conference,
                                                        MultimediaManageNotify notify) {
  auto self = shared_from_this();
  if (!conference) co_return;
  std::vector<UserInfoType> users;
  std::vector<CallStrategyInfo> strategies;
  for (const auto& entry : notify.memberSet) {
    // Entries lacking a phone type or a number cannot be called and are passed over; so are uids
    // the conference does not know.
    if (!entry.phoneType || !entry.phone) continue;
    MemberPtr member = conference->getMemberById(entry.uid);
    if (!member) continue;
    member->phoneType = *entry.phoneType;
    member->calledPhone = entry.phone;
    UserInfoType user;
    user.userName = std::to_string(entry.uid);
    user.userPhoneNum = member->calledPhone.value_or(member->phone.value_or(""));
    users.push_back(user);
    // Pushed together with the user, so that both lists have the same length and order when they
    // are handed to sdkAddMembers.
    strategies.push_back(ZelkMeetingDataGenerator::sdkCallStrategyInfo(true));
    info("[ForwardPSTN] tekl sdk begin trans_pstn cid: " + std::to_string(conference->cid) +
         "uid: " + std::to_string(entry.uid));
  }
  if (users.empty()) co_return;
  const std::string context = ZelkMeetingDataGenerator::sdkMsgContext(conference.get(), {});
  auto& rtc = ZelkTeklSdkWrapper::instance();
  // The kick has to come before the add, because the same users rejoin under the same names, now
  // with a phone number.
  auto kick = rtc.sdkKickParty(conference->cid, context, users);
  const std::optional<int64_t> kicked = co_await std::move(kick);
  co_await engine::delay(kTransPstnPauseMs);
  auto current = currentConf();
  // The meeting may have ended or been replaced by a placeholder during the kick and the pause, so
  // the state is read again before anyone is added.
  if (!current || current->isPlaceholderConf || current->clientStatus() == ConfClientStatus::ended)
    co_return;
  // An empty optional also compares unequal to 0, so a kick without a result counts as failed and
  // nobody is added.
  if (kicked != 0) {
    fail("[ForwardPSTN] sdkKickParty result '" + (kicked ? std::to_string(*kicked) : "null"));
    co_return;
  }
  // Any media type other than audio is added with the video flag.
  const auto flag = conference->mediaType == MediaType::audio ? ZelkTeklSdkMediaFlag::audio
                                                              : ZelkTeklSdkMediaFlag::video;
  auto add = rtc.sdkAddMembers(users, conference->cid, flag, context, strategies);
  const std::optional<int64_t> added = co_await std::move(add);
  if (added != 0) {
    fail("[ForwardPSTN] sdkAddParty result '" + (added ? std::to_string(*added) : "null") + "'");
  }
  // The join report's ringing hook records nothing.
}

QCoro::Task<void> Service::reportRingingReceipt(MultimediaStatusStatus) {
  auto self = shared_from_this();
  auto conference = currentConf();
  if (!conference) co_return;
  MultimediaStatusOptions options;
  options.status = MultimediaStatusStatus::ringing;
  try {
    auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conference->cid, options);
    auto send = protocolProcessor().sendStatusRequest(std::move(request));
    auto reply = co_await std::move(send);
    // Only a receipt the service took is logged as sent.
    if (!reply || reply->code.value_or(0) != kSignallingSuccess) {
      info("report ringing receipt falied code: '" +
           (reply && reply->code ? std::to_string(*reply->code) : std::string("null")) + "'");
    } else {
      info("report ringing receipt success");
    }
  } catch (const std::exception&) {
    // The exception stops here, so a failed receipt does not reach whoever awaits this task, and
    // it is not sent again.
    fail("report ringing receipt failed");
  }
}
