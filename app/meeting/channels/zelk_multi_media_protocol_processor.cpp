/*
 * Sends meeting requests and reads their replies into typed records, and routes incoming notifies
 * to listeners by their super command and command. Requests go out through MultimediaCommand; the
 * two helpers at the top wait for the reply and build the record, and differ in whether an error
 * reaches the caller. Notifies enter at onNotify, which picks a listener method, and dispatch
 * builds the record and walks a copy of the listener list. The keys asked of the host when the
 * processor is made and the branches in onNotify have to be kept in step.
 */
#include "app/meeting/channels/zelk_multi_media_protocol_processor.h"

#include <memory>

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/services/tcp_channel.h"
#include "platform/engine/type_names.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ZelkMultiMediaProtocolProcessor::kTag;

std::string errorText(std::exception_ptr e) { return engine::describeError(e); }

// Sends a request and reads its reply, or none without a reply; reading
// errors pass through.
template <typename Record>
QCoro::Task<std::optional<Record>> sendAndRead(std::shared_ptr<BaseWrapperCommand> request) {
  // An error raised while sending leaves through this wait as well, so callers of this helper need
  // to expect both exceptions and an empty result.
  auto reply = co_await MultimediaCommand::sendMultimediaCommand(std::move(request));
  if (!reply) co_return std::nullopt;
  co_return Record(*reply);
}

// As above, but a reading error is logged as a warning with `line` and gives none.
template <typename Record>
QCoro::Task<std::optional<Record>> sendAndReadLogged(std::shared_ptr<BaseWrapperCommand> request,
                                                     std::string line) {
  // Carries the error out of the handler, so that the log line is written after the handler has
  // ended.
  std::exception_ptr failure;
  try {
    // The wait has to happen inside the try, since errors of the send and of the record's
    // constructor surface here. Both end as none, which the caller cannot tell from a missing
    // reply; a missing reply itself writes no log line.
    co_return co_await sendAndRead<Record>(std::move(request));
  } catch (...) {
    failure = std::current_exception();
  }
  LogUtil::waring(kTag, line + errorText(failure));
  co_return std::nullopt;
}

}  // namespace

std::string ZelkMultiMediaProtocolProcessorDelegate::description() const {
  return engine::typeNameOf(*this);
}

// Built once and returned by reference, so the list stays valid for the whole run. A key listed
// here is only a wish to receive: a command without a branch in onNotify, such as
// "lightim:msg_read_ack_notify", is dropped there. A new notify therefore needs a key here, a
// branch there and a method on the delegate.
const std::vector<std::string>& ZelkMultiMediaProtocolProcessor::commandKeys() {
  static const std::vector<std::string> keys = {
      "multimedia:manage",       "multimedia:manage_notify",
      "multimedia:status",       "multimedia:status_notify",
      "multimedia:add_member",   "multimedia:add_member_notify",
      "multimedia:create",       "multimedia:create_notify",
      "multimedia:join",         "multimedia:join_notify",
      "multimedia:cancel",       "multimedia:cancel_notify",
      "multimedia:leave",        "multimedia:leave_notify",
      "multimedia:reject",       "multimedia:reject_notify",
      "multimedia:event",        "multimedia:apply",
      "multimedia:apply_notify", "multimedia:apply_ack",
      "multimedia:apply_ack_notify", "multimedia:join_live_notify",
      "multimedia:quit_live_notify", "multimedia:msg",
      "multimedia:msg_notify",   "multimedia:get_member",
      "multimedia:sync_key",     "multimedia:sync_key_notify",
      "multimedia:query_usrconf", "multimedia:query_conf_list",
      "multimedia:check",        "multimedia:check_notify",
      "multimedia:id_alloc",     "multimedia:report",
      "multimedia:report_notify", "multimedia:event_notify",
      "multimedia:query_confsta", "multimedia:transfer",
      "multimedia:register",     "multimedia:timer",
      "multimedia:timer_notify", "lightim:msg_request",
      "lightim:msg_notify",      "lightim:msg_read_ack",
      "lightim:msg_read_ack_notify", "lightim:get_diff_msgs",
  };
  return keys;
}

ZelkMultiMediaProtocolProcessor& ZelkMultiMediaProtocolProcessor::shard() {
  // Held by a pointer that is never deleted, so the processor has no destructor run at exit and
  // references to it stay valid during shutdown.
  static ZelkMultiMediaProtocolProcessor* processor = new ZelkMultiMediaProtocolProcessor();
  return *processor;
}

ZelkMultiMediaProtocolProcessor::ZelkMultiMediaProtocolProcessor()
    : BaseCommandProcessor(Api2FrontImpl::getEventBus()) {
  init();
}

void ZelkMultiMediaProtocolProcessor::init() {
  // A constructor cannot wait for a coroutine, so the task is handed to the engine to finish on
  // its own. Each further call of init() sends the request again.
  engine::detach(TcpChannel::registerReceiver(commandKeys()));
}

void ZelkMultiMediaProtocolProcessor::registerListener(
    std::weak_ptr<ZelkMultiMediaProtocolProcessorDelegate> listener) {
  // The strong reference lives to the end of the method, so a listener that is alive here cannot
  // expire before the sweep below.
  const auto held = listener.lock();
  LogUtil::waring(kTag, "registerListener:" + (held ? held->description() : std::string("null")));
  listeners_.push_back(std::move(listener));
  // Sweeping after the push also removes a listener that was already gone when it was passed in:
  // it is logged as "null", added and dropped at once. This is the one place that shrinks the
  // list; dispatch merely skips expired entries.
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
}

// The method pointer decides both what is called and what is built: passing onJoinNotify makes
// Record a MultimediaJoinNotify. Each record type therefore has to be constructible from a
// BaseResponse.
template <typename Record>
void ZelkMultiMediaProtocolProcessor::dispatch(
    const BaseWrapperNotifyResponse& notify,
    void (ZelkMultiMediaProtocolProcessorDelegate::*method)(const Record&)) {
  // Filled inside the try but used after it, hence the optional. It is built once before the walk,
  // even when nobody is registered, and all listeners get the same const object.
  std::optional<Record> record;
  try {
    record.emplace(static_cast<const BaseResponse&>(notify));
  } catch (...) {
    // Unreadable: no listener hears it, and the engine's catcher hears why.
    engine::reportUncaught(std::current_exception());
    return;
  }
  // The walk runs over a copy because a listener may register another one from its callback. That
  // would push to and sweep listeners_, which would invalidate the iterators of a loop over the
  // list itself. The newcomer hears the next notify, not this one.
  for (const auto& weak : snapshot()) {
    // The lock keeps the listener alive for the length of its call, even if its owner lets go of
    // it meanwhile.
    const auto listener = weak.lock();
    if (!listener) continue;
    try {
      ((*listener).*method)(*record);
    } catch (...) {
      engine::reportUncaught(std::current_exception());
      // With three listeners and an error in the second, the first has already heard the notify
      // and the third does not hear it.
      return;
    }
  }
}

// Compares the super command first and the command second, and hands over to dispatch at the first
// match. A pair that matches nothing is dropped without a log line.
void ZelkMultiMediaProtocolProcessor::onNotify(const BaseWrapperNotifyResponse& notify) {
  using D = ZelkMultiMediaProtocolProcessorDelegate;
  const std::string super = notify.superCommand.value_or("");
  // An absent command becomes empty text, which equals none of the names below, so such a notify
  // is dropped.
  const std::string command = notify.command.value_or("");
  // The super command has to be settled first because "msg_notify" exists under both: here it goes
  // to onLightImMsgNotify, further down to onLiveMsgNotify.
  if (super == kLightImSuperCommand) {
    if (command == "msg_notify") dispatch(notify, &D::onLightImMsgNotify);
    return;
  }
  if (super != kMultimediaSuperCommand) return;
  if (command == "join_notify") return dispatch(notify, &D::onJoinNotify);
  if (command == "leave_notify") return dispatch(notify, &D::onLeaveNotify);
  if (command == "create_notify") return dispatch(notify, &D::onCreateNotify);
  if (command == "manage_notify") return dispatch(notify, &D::onManageNotify);
  if (command == "status_notify") return dispatch(notify, &D::onStatusNotify);
  if (command == "apply_notify") return dispatch(notify, &D::onApplyNotify);
  if (command == "apply_ack_notify") return dispatch(notify, &D::onApplyAckNotify);
  if (command == "join_live_notify") return dispatch(notify, &D::onJoinLiveNotify);
  if (command == "quit_live_notify") return dispatch(notify, &D::onQuitLiveNotify);
  if (command == "cancel_notify") return dispatch(notify, &D::onCancelNotify);
  if (command == "msg_notify") return dispatch(notify, &D::onLiveMsgNotify);
  if (command == "add_member_notify") return dispatch(notify, &D::onAddMemberNotify);
  if (command == "reject_notify") return dispatch(notify, &D::onRejectNotify);
  // "event" and "event_notify" are different commands with different records: this one is read as
  // a MultimediaEventNotify, the other as a MultimediaReportNotify, the type that "report_notify"
  // uses too.
  if (command == "event") return dispatch(notify, &D::onMediaEventNotify);
  if (command == "sync_key_notify") return dispatch(notify, &D::onSyncKeyNotify);
  if (command == "check_notify") return dispatch(notify, &D::onCheckNotify);
  if (command == "report_notify") return dispatch(notify, &D::onReportNotify);
  if (command == "event_notify") return dispatch(notify, &D::onEventNotify);
  if (command == "timer_notify") return dispatch(notify, &D::onTimerNotify);
}

QCoro::Task<std::optional<MultimediaManageResponse>>
ZelkMultiMediaProtocolProcessor::sendManageRequest(
    std::shared_ptr<MultimediaManageRequest> request) {
  // Errors of the send or of the reading reach the caller; only a missing reply gives none.
  co_return co_await sendAndRead<MultimediaManageResponse>(std::move(request));
}

QCoro::Task<std::optional<MultimediaStatusResponse>>
ZelkMultiMediaProtocolProcessor::sendStatusRequest(
    std::shared_ptr<MultimediaStatusRequest> request) {
  // Returns what the command sender gives, without the record step of sendAndRead; errors pass
  // through.
  co_return co_await MultimediaCommand::sendMultimediaCommand(std::move(request));
}

QCoro::Task<std::optional<BaseWrapperResponse>>
ZelkMultiMediaProtocolProcessor::sendAddMemberRequest(
    int64_t cid, MediaType mediaType, ConferenceCallType callType,
    ConfEntryMediaType entryMediaType, int64_t id, std::string sid, int64_t meeting, bool encrypt,
    MultimediaScene scene, std::vector<MemberPtr> members) {
  // The caller gets the general reply wrapper, not a record of its own, and has to look at the
  // code in it.
  co_return co_await MultimediaCommand::sendMultimediaCommand(
      BaseWrapperCommand::create<MultimediaAddMemberRequest>(cid, mediaType, callType,
                                                              entryMediaType, id, std::move(sid),
                                                              meeting, encrypt, scene,
                                                              std::move(members)));
}

QCoro::Task<std::optional<BaseWrapperResponse>>
ZelkMultiMediaProtocolProcessor::sendCreateRequest(
    MediaType mediaType, ConfEntryMediaType entryMediaType, int64_t mediaDirection,
    int64_t codecType, ConferenceCallType callType, int64_t id, std::string confName,
    int64_t meeting, int64_t ring, bool encrypt, bool recording, bool orderConf, int64_t hostUid,
    std::vector<MemberPtr> members, std::optional<BusinessExtra> businessExtra) {
  // The request takes ring before meeting, while this method's own list has meeting before ring.
  // Both are int64_t, so the compiler would not notice a swap; keep the order in mind when
  // changing either side.
  co_return co_await MultimediaCommand::sendMultimediaCommand(
      BaseWrapperCommand::create<MultimediaCreateRequest>(
          mediaType, entryMediaType, mediaDirection, codecType, callType, id, std::move(confName),
          ring, meeting, encrypt, recording, orderConf, hostUid, std::move(members),
          std::move(businessExtra)));
}

QCoro::Task<std::optional<MultimediaJoinResponse>> ZelkMultiMediaProtocolProcessor::sendJoinRequest(
    bool anonymous, int64_t cid, int64_t codecType, int64_t id, int64_t keepAlive,
    int64_t mediaDirection, MediaType mediaType, int64_t meeting, int64_t referFrom,
    std::string sid, ConferenceCallType callType) {
  // Account, nickname and person type come from the current user of the directory, not from the
  // caller. They are taken as a copy before the request is sent, so a later change of user does
  // not alter this join.
  const User user = MeetingUserDirectory::current().currentUser();
  co_return co_await sendAndRead<MultimediaJoinResponse>(
      BaseWrapperCommand::create<MultimediaJoinRequest>(
          anonymous, cid, codecType, id, keepAlive, user.account, mediaDirection, mediaType,
          meeting, user.nickName, user.personType, referFrom, std::move(sid), callType));
}

QCoro::Task<std::optional<MultimediaCancelResponse>>
ZelkMultiMediaProtocolProcessor::sendCancelRequest(int64_t cid, int64_t id, MediaType mediaType,
                                                   int64_t reason, std::string sid,
                                                   ConferenceCallType callType) {
  // Takes the same parameters as sendRejectRequest, but lets errors through to the caller, who has
  // to catch them.
  co_return co_await sendAndRead<MultimediaCancelResponse>(
      BaseWrapperCommand::create<MultimediaCancelRequest>(cid, id, mediaType, reason,
                                                           std::move(sid), callType));
}

QCoro::Task<std::optional<MultimediaLeaveResponse>>
ZelkMultiMediaProtocolProcessor::sendLeaveRequest(int64_t cid, int64_t id, MediaType mediaType,
                                                  int64_t meeting, int64_t reason,
                                                  MultimediaScene scene, std::string sid,
                                                  ConferenceCallType callType) {
  co_return co_await sendAndRead<MultimediaLeaveResponse>(
      BaseWrapperCommand::create<MultimediaLeaveRequest>(cid, id, mediaType, meeting, reason,
                                                          scene, std::move(sid), callType));
}

QCoro::Task<std::optional<MultimediaRejectResponse>>
ZelkMultiMediaProtocolProcessor::sendRejectRequest(int64_t cid, int64_t id, MediaType mediaType,
                                                   int64_t reason, std::string sid,
                                                   ConferenceCallType callType) {
  // Every error ends here as a log line and none, whatever its kind; the error's own text follows
  // the fixed words. A missing reply also gives none, but without a log line.
  std::exception_ptr failure;
  try {
    co_return co_await sendAndRead<MultimediaRejectResponse>(
        BaseWrapperCommand::create<MultimediaRejectRequest>(cid, id, mediaType, reason,
                                                             std::move(sid), callType));
  } catch (...) {
    failure = std::current_exception();
  }
  LogUtil::error(kTag, "sendRejectRequest time out " + errorText(failure));
  co_return std::nullopt;
}

QCoro::Task<std::optional<MultimediaCheckResponse>>
ZelkMultiMediaProtocolProcessor::sendCheckRequest(std::shared_ptr<MultimediaCheckRequest> request) {
  // Errors become a warning and none, so the caller need not catch. The prefix ends in a space
  // because the error text is appended directly to it.
  co_return co_await sendAndReadLogged<MultimediaCheckResponse>(std::move(request),
                                                                "sendCheckRequest:failed ");
}

QCoro::Task<std::optional<MultimediaGetMemberResponse>>
ZelkMultiMediaProtocolProcessor::sendGetMemberRequest(
    std::shared_ptr<MultimediaGetMemberRequest> request) {
  co_return co_await sendAndRead<MultimediaGetMemberResponse>(std::move(request));
}

QCoro::Task<std::optional<MultimediaTimerResponse>>
ZelkMultiMediaProtocolProcessor::sendTimerRequest(std::shared_ptr<MultimediaTimerRequest> request) {
  auto reply = co_await sendAndRead<MultimediaTimerResponse>(std::move(request));
  // Only the missing reply is logged here; an exception skips this line and goes on to the caller.
  if (!reply) LogUtil::error(kTag, "sendTimerRequest:failed response is null");
  co_return reply;
}

QCoro::Task<std::optional<MultimediaSyncKeyResponse>>
ZelkMultiMediaProtocolProcessor::sendSyncKeyRequest(
    std::string action, std::string busiInfo, int64_t certType, int64_t cid, std::string body,
    int64_t id, std::string digest, std::optional<SyncKeyAckReason> reason, std::string sid,
    std::string syncFrom, std::string syncId, std::optional<int64_t> syncTo,
    std::optional<std::string> syncToPlat, ConferenceCallType callType) {
  // A failed send or an unreadable reply gives none, just like no reply, so the caller cannot tell
  // from the result whether the host got the key message. Only the log separates the cases.
  co_return co_await sendAndReadLogged<MultimediaSyncKeyResponse>(
      BaseWrapperCommand::create<MultimediaSyncKeyRequest>(
          std::move(action), std::move(busiInfo), certType, cid, std::move(body), id,
          std::move(digest), reason, std::move(sid), std::move(syncFrom), std::move(syncId),
          syncTo, std::move(syncToPlat), callType),
      "sendSyncKeyRequest:failed ");
}

// Has three outcomes: none when no reply came or an error was raised, a result with isQuerySuccess
// false when the reply carries another code than success, and a result with it true. Callers have
// to check both the optional and the flag.
QCoro::Task<std::optional<QueryUsrConfResponse>> ZelkMultiMediaProtocolProcessor::queryUserConf() {
  std::exception_ptr failure;
  try {
    auto reply = co_await sendAndRead<MultimediaQueryUsrConfResponse>(
        BaseWrapperCommand::create<MultimediaQueryUsrConfRequest>());
    if (!reply) {
      LogUtil::waring(kTag, "queryUserConf:failed");
      co_return std::nullopt;
    }
    QueryUsrConfResponse out;
    out.isQuerySuccess = reply->code == kSignallingSuccess;
    // Moved over whatever the code was, so a result marked as unsuccessful can still hold
    // conferences.
    out.conferenceList = std::move(reply->conferences);
    co_return out;
  } catch (...) {
    failure = std::current_exception();
  }
  LogUtil::waring(kTag, "queryUserConf:failed " + errorText(failure));
  co_return std::nullopt;
}

QCoro::Task<std::optional<MultimediaIdAllocResponse>>
ZelkMultiMediaProtocolProcessor::sendIdAllocRequest(
    std::shared_ptr<MultimediaIdAllocRequest> request) {
  std::exception_ptr failure;
  try {
    auto reply = co_await sendAndRead<MultimediaIdAllocResponse>(std::move(request));
    // Unlike sendAndReadLogged, this also logs a missing reply. The line without an error text
    // means no reply; the one with a text comes from the handler's path below.
    if (!reply) LogUtil::waring(kTag, "sendIdAllocRequest:failed");
    co_return reply;
  } catch (...) {
    failure = std::current_exception();
  }
  LogUtil::waring(kTag, "sendIdAllocRequest:failed " + errorText(failure));
  co_return std::nullopt;
}

QCoro::Task<std::optional<MultimediaQueryConfStaResponse>>
ZelkMultiMediaProtocolProcessor::sendQueryConfStaRequest(std::vector<int64_t> cids) {
  // The ids are moved into the request, and errors end as a warning and none, so a failed query
  // does not interrupt the caller.
  co_return co_await sendAndReadLogged<MultimediaQueryConfStaResponse>(
      BaseWrapperCommand::create<MultimediaQueryConfStaRequest>(std::move(cids)),
      "sendQueryConfStaRequest:failed ");
}

QCoro::Task<std::optional<ZelkMultimediaReportResponse>>
ZelkMultiMediaProtocolProcessor::sendConferenceReport(
    std::shared_ptr<ZelkMultimediaReportRequest> request) {
  // Passes the sender's result on directly, as sendStatusRequest does. Nothing is caught or logged
  // here, so a caller that does not care about the report still has to handle its errors.
  co_return co_await MultimediaCommand::sendMultimediaCommand(std::move(request));
}
