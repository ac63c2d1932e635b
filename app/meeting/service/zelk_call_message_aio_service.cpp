/*
 * Turns conference events into chat records, each built as a Json by createRecord and handed to
 * the host with sendMessageToHost. After start() has registered the service as a listener, records
 * come from three places: a create notification by way of onCreateSendMsg, an add-member
 * notification that includes the current user, and the state change to ended. currentCallLog keeps
 * the end of one cid from being recorded twice. The person stored as addedBy when the user is
 * added becomes the sender of the later end record, so the two callbacks are linked through the
 * current conference.
 */
#include "app/meeting/service/zelk_call_message_aio_service.h"

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"

// "clientStatus" is the position of the state in its declared order.

namespace {

using Service = ZelkCallMessageAIOService;

void info(const std::string& text) {
  MeetingLog::info(Service::kTag, MeetingContext::aioMsg, text);
}

// A create record; the caller fills "from", "to", "double" and "oppsiteUid".
// The keys keep the record's own order; "disconnectCause" sits after
// "clientStatus" when the record has one.
Json createRecord(int64_t baseMsgId, bool meeting,
                  std::optional<int64_t> disconnectCause = std::nullopt) {
  Json record{{"from", 0},
              {"to", 0},
              {"double", false},
              {"oppsiteUid", 0},
              {"sBaseMsgId", baseMsgId},
              {"isVideoCall", true},
              {"clientStatus", static_cast<int64_t>(ConfClientStatus::connected)}};
  // The key is left out when no cause is passed, while an explicit 0 is written: onAddMemberNotify
  // records carry the key with 0, onCreateSendMsg records lack it.
  if (disconnectCause) record["disconnectCause"] = *disconnectCause;
  record["callDuration"] = 0;
  record["disconnectReason"] = 0;
  record["createSuccess"] = true;
  record["isAddMemberNotify"] = false;
  record["isMeeting"] = meeting;
  return record;
}

// A missing, empty or unparsable version counts as 0 and so falls below any minimum. Parsing stops
// at the first character that can't belong to the number, so "3.1.2" gives 3.1.
double protocolVersion(const std::optional<std::string>& version) {
  if (!version || version->empty()) return 0;
  try {
    return std::stod(*version);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void Service::start() {
  // shared_from_this() needs the service to be owned by a shared_ptr already, so start() can't run
  // from a constructor.
  conferenceService().registerListener(std::static_pointer_cast<Service>(shared_from_this()));
}

void Service::_precipitationCreateMeetingMsg(const Json& record) {
  sendMessageToHost("precipitationCreateMeetingMsg", record);
}

void Service::_precipitationMeetingEndMsg(const Json& record) {
  sendMessageToHost("precipitationMeetingEndMsg", record);
}

void Service::onCreateNotify(const MultimediaCreateNotify& notify) {
  // onCreateSendMsg dereferences the inviter without a check of its own and relies on this one.
  if (notify.mediaType != MediaType::video || !notify.inviter) return;
  if (!notify.canPrecipitationMessage()) {
    info("---不需要沉淀----");
    return;
  }
  info("---要开始发消息了----");
  onCreateSendMsg(notify);
}

// Precondition: notify.inviter is not null.
void Service::onCreateSendMsg(const MultimediaCreateNotify& notify) {
  info("onCreateSendMsg");
  if (notify.inviter->plat == "mrlon" || notify.inviter->plat == "mrlat") {
    info("tv box 不沉淀消息记录");
    return;
  }
  const auto opposite = notify.oppositeUid();
  if (!opposite) return;
  Json record = createRecord(notify.baseMsgId, notify.meeting);
  // Wider than the call type: a call begun from a two-person chat is also recorded as two-party,
  // but it skips the version test below.
  const bool twoParty = notify.callType == ConferenceCallType::double_ || notify.isFromDoubleAIO();
  if (notify.callType == ConferenceCallType::double_) {
    // A two-person call without a version reads as 0 and gets no record; "2.9" is dropped and
    // "3.0" passes.
    if (protocolVersion(notify.version) < 3.0) {
      info("onCreateSendMsg:双人<3.0");
      return;
    }
    info("onCreateSendMsg:双人>3.0");
  }
  record["from"] = notify.inviter->uid;
  if (twoParty) {
    record["to"] = *opposite;
    record["oppsiteUid"] = *opposite;
    record["double"] = true;
  } else {
    // For a group the record goes to the conference's own id, and the inviter stands as the other
    // side.
    record["to"] = notify.id;
    record["oppsiteUid"] = notify.inviter->uid;
  }
  _precipitationCreateMeetingMsg(record);
}

void Service::onAddMemberNotify(const MultimediaAddMemberNotify& notify) {
  if (notify.mediaType != MediaType::video) return;
  const int64_t me = MeetingUserDirectory::current().currentUid();
  bool added = false;
  // The notification covers everyone who was added; a record is due only when the current user is
  // among them.
  for (const auto& m : notify.memberSet) added = added || m->uid == me;
  if (!added) return;
  auto current = currentConf();
  // Remembered for the end record, which names this person as sender instead of the original
  // inviter.
  if (current && notify.cid == current->cid) current->addedBy = notify.inviter;
  const int64_t inviter = notify.inviter ? notify.inviter->uid : 0;
  Json record = createRecord(notify.baseMsgId, notify.meeting, 0);
  record["from"] = inviter;
  record["oppsiteUid"] = inviter;
  record["to"] = notify.mid;
  _precipitationCreateMeetingMsg(record);
}

void Service::onIncomingAnotherCallCancelled(Conference*) { info("incomingAnotherCallCancelled"); }

void Service::onConferenceStateChanged() {
  auto c = currentConf();
  if (!c) return;
  // A cid of 0 can't identify a call, so it starts a fresh log on each change.
  if (!currentCallLog || currentCallLog->cid != c->cid || c->cid == 0)
    currentCallLog = CurrentCallLog{c->cid};
  const auto status = c->clientStatus();
  if (status == ConfClientStatus::waitingMasterJoin || !c->canPrecipitationMessage()) return;
  auto& log = *currentCallLog;
  // Returns true only the first time a state is seen in this log; the ended case below uses that
  // result to write a single record.
  auto once = [&](bool& seen, const char* line) {
    if (seen) return false;
    seen = true;
    info(line);
    return true;
  };
  switch (status.value_or(ConfClientStatus::idle)) {
    case ConfClientStatus::connecting:
      once(log.connectingLogged, "Connecting");
      return;
    case ConfClientStatus::connected:
      once(log.connectedLogged, "Connected");
      return;
    case ConfClientStatus::onGoing:
      once(log.activeLogged, "Active");
      return;
    case ConfClientStatus::ended:
      break;
    default:
      return;
  }
  if (!once(log.disconnectedLogged, "Disconnected")) return;
  const MemberPtr caller = c->inviter;
  // If one member started the call and another added the user, the second is named as sender.
  const MemberPtr attributed = c->addedBy ? c->addedBy : caller;
  const int64_t from = attributed ? attributed->uid : 0;
  Json record = createRecord(0, c->isMeeting, c->disconnectCause);
  record["from"] = from;
  record["isVideoCall"] = c->mediaType == MediaType::video;
  record["clientStatus"] = static_cast<int64_t>(ConfClientStatus::ended);
  record["disconnectReason"] = c->disconnectReason.value_or(0);
  // -1 marks a call that never became ongoing, as distinct from a very short one.
  record["callDuration"] = c->hasBeenOnGoing ? engine::now() - c->startTime : -1;
  const bool twoParty =
      c->isDoubleCall() || (c->oppositeId < 1 && c->mediaType == MediaType::video);
  if (twoParty) {
    const MemberPtr other = c->getDoubleConfOpposite();
    record["double"] = true;
    record["to"] = other ? other->uid : 0;
    record["oppsiteUid"] = other ? other->uid : 0;
  } else {
    record["to"] = c->oppositeId;
    const bool incoming = c->callDirection == 1;
    // For an incoming group call this is the original inviter, even where "from" names the member
    // who added the user.
    record["oppsiteUid"] = incoming ? (caller ? caller->uid : 0) : from;
  }
  // This cause is reported as a failed creation, so the host gets a create record with
  // "createSuccess" false instead of an end record.
  if (c->disconnectCause == 56) {
    record["createSuccess"] = false;
    _precipitationCreateMeetingMsg(record);
  } else {
    _precipitationMeetingEndMsg(record);
  }
}
