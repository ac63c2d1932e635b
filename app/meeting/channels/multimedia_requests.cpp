/*
 * Builds the commands sent to the multimedia service. Each constructor names its command and
 * writes the heads from typed arguments, turning integers, flags and enumerations into their wire
 * text. Data that belongs in the XML body is kept in a field, and createCommandBody() writes it
 * out later, returning nothing where no body is to be sent. Optional arguments mostly add a head
 * only when they are set, and telephone and room members get extra attributes in the member lists.
 */
#include "app/meeting/channels/multimedia_requests.h"

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/search_highlight.h"
#include "app/services/base64_text.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

namespace {

// Wire numbers are plain decimal text, so every integer head and attribute passes through here.
std::string dec(int64_t value) { return std::to_string(value); }

// The arguments shared by join, cancel, leave, reject and sync_key, which all address one call by
// cid, id, sid and type. The designated initializers must keep the order in which the struct
// declares its fields.
MultimediaCommandArgs callArgs(int64_t cid, std::string sid, ConferenceCallType type, int64_t id) {
  return {.cid = dec(cid), .id = dec(id), .sid = std::move(sid), .type = wireValue(type)};
}

// Removes only CR and LF and puts nothing in their place: "Ann\r\nLee" becomes "AnnLee".
std::string withoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

std::string jsonBase64(const Json& map) { return base64_text::encode(bounded_json::dump(map)); }

}  // namespace

// Both ends belong to the range: 4110000000 and 4119999999 give true, 4120000000 gives false. The
// bounds exceed a signed 32-bit integer, so a uid must not be narrowed before this test.
bool isTelephoneUid(int64_t uid) { return uid >= 4110000000 && uid <= 4119999999; }

// Only the action and its settings go into the heads; the uids it applies to wait in memberUids_
// for the body.
MultimediaManageRequest::MultimediaManageRequest(MultimediaManageAction action, int64_t cid,
                                                 std::string sid, std::vector<int64_t> memberUids,
                                                 Options options)
    : MultimediaCommand("manage", {.cid = dec(cid)}), memberUids_(std::move(memberUids)) {
  addCommandHead("action", wireValue(action));
  addCommandHead("sid", sid);
  addCommandHead("type", wireValue(options.type));
  // Left out when not set, so the service can tell "not given" from an empty name. The three
  // options below follow the same rule.
  if (options.confName) addCommandHead("conf_name", *options.confName);
  if (options.scene) addCommandHead("scene", wireValue(*options.scene));
  if (options.aiRecord) addCommandHead("ai_record", flagText(*options.aiRecord));
  if (options.referFrom) addCommandHead("refer_from", wireValue(*options.referFrom));
}

// Always sends a body, even for an action without targets: no uids give a member_set with no
// member in it.
std::optional<std::string> MultimediaManageRequest::createCommandBody() {
  xmlBuilder.element("conference", [&] {
    xmlBuilder.element("member_set", [&] {
      for (int64_t uid : memberUids_)
        xmlBuilder.element("member", [&] { xmlBuilder.attribute("imid", dec(uid)); });
    });
  });
  return xmlBuilder.buildDocument();
}

// Sends one change of the user's own state. Apart from action, which is always written, a head
// appears only for an option the caller set, so one request can carry a single change.
MultimediaStatusRequest::MultimediaStatusRequest(int64_t cid, Options o)
    : MultimediaCommand("status", {.cid = dec(cid), .timeoutRetryInfo = o.timeoutRetryInfo}) {
  if (o.selfAction) addCommandHead("self_action", wireValue(*o.selfAction));
  addCommandHead("action", wireValue(o.action));
  if (o.askUid) addCommandHead("ask_uid", *o.askUid);
  if (o.status) addCommandHead("status", wireValue(*o.status));
  // A negative value is treated like an absent one and sends no head, while 0 is sent.
  if (o.ability && *o.ability >= 0) addCommandHead("ability", dec(*o.ability));
  if (o.shareStatus) addCommandHead("share_status", wireValue(*o.shareStatus));
  if (o.shareData) addCommandHead("share_data", *o.shareData);
  if (o.customizedName)
    addCommandHead("customized_name", base64_text::encode(*o.customizedName));
  if (o.mediaStatus) addCommandHead("media_status", *o.mediaStatus);
  // The data becomes a map, then JSON text, then base64, so the head holds one line of encoded
  // text.
  if (o.backgroundData) addCommandHead("background_data", jsonBase64(o.backgroundData->toMap()));
}

MultimediaAddMemberRequest::MultimediaAddMemberRequest(
    int64_t cid, MediaType mediaType, ConferenceCallType callType,
    ConfEntryMediaType entryMediaType, int64_t id, std::string sid, int64_t meeting, bool encrypt,
    MultimediaScene scene, std::vector<MemberPtr> members)
    : MultimediaCommand("add_member", {.sid = std::move(sid)}), members_(std::move(members)) {
  addCommandHead("cid", dec(cid));
  addCommandHead("media_type", wireValue(mediaType));
  addCommandHead("type", wireValue(callType));
  addCommandHead("id", dec(id));
  addCommandHead("meeting", dec(meeting));
  addCommandHead("encrypt", flagText(encrypt));
  addCommandHead("scene", wireValue(scene));
  addCommandHead("actual_media_type", wireValue(entryMediaType));
}

std::optional<std::string> MultimediaAddMemberRequest::createCommandBody() {
  // Tests the list as given, before the local user is filtered out. A list holding only that user
  // still yields a body, with an empty add_member element.
  if (members_.empty()) return std::nullopt;
  const int64_t self = signallingUid();
  xmlBuilder.element("add_member", [&] {
    for (const auto& m : members_) {
      // The local user is already in the conference that the others are being added to, so that
      // entry is skipped.
      if (m->uid == self) continue;
      xmlBuilder.element("member", [&] {
        xmlBuilder.attribute("imid", dec(m->uid));
        xmlBuilder.attribute("lid", m->account.value_or(""));
        // Independent of the telephone test below: room attributes are added to those every member
        // gets and do not replace them.
        if (m->roomInfo) {
          xmlBuilder.attribute("room_id", m->roomInfo->roomId);
          xmlBuilder.attribute("device_id", m->account.value_or(""));
          xmlBuilder.attribute("plat", m->plat.value_or(""));
          xmlBuilder.attribute("display_name", getClearStr(m->roomInfo->name));
        }
        // A telephone member is described by its number and sends no name here; everyone else
        // sends the display name.
        if (isTelephoneUid(m->uid)) {
          xmlBuilder.attribute("call_number", m->phone.value_or(""));
          xmlBuilder.attribute("phone_type", "1");
          xmlBuilder.attribute("call_type", "1");
        } else {
          xmlBuilder.attribute("name", m->displayName);
        }
      });
    }
  });
  return xmlBuilder.buildDocument();
}

// The heads describe the conference, while confName_, meeting_ and members_ are kept because the
// body needs them too.
MultimediaCreateRequest::MultimediaCreateRequest(
    MediaType mediaType, ConfEntryMediaType entryMediaType, int64_t mediaDirection,
    int64_t codecType, ConferenceCallType callType, int64_t id, std::string confName, int64_t ring,
    int64_t meeting, bool encrypt, bool recording, bool orderConf, int64_t hostUid,
    std::vector<MemberPtr> members, std::optional<BusinessExtra> businessExtra)
    : MultimediaCommand("create", {.type = wireValue(callType)}),
      confName_(std::move(confName)),
      meeting_(meeting),
      members_(std::move(members)) {
  addCommandHead("media_type", wireValue(mediaType));
  addCommandHead("media_dire", dec(mediaDirection));
  addCommandHead("codec_type", dec(codecType));
  addCommandHead("type", wireValue(callType));
  addCommandHead("id", dec(id));
  addCommandHead("ring", dec(ring));
  addCommandHead("meeting", dec(meeting));
  addCommandHead("recording", flagText(recording));
  addCommandHead("order_conf", flagText(orderConf));
  addCommandHead("encrypt", flagText(encrypt));
  addCommandHead("actual_media_type", wireValue(entryMediaType));
  addCommandHead("host", dec(hostUid));
  // The name is sent twice, in this head and in the media_info element of the body.
  addCommandHead("conf_name", confName_);
  // Extra data of any other business type is dropped without an error.
  if (businessExtra && businessExtra->businessType == BusinessExtraType::group)
    addCommandHead("business_extra", jsonBase64(businessExtra->forCreate()));
}

std::optional<std::string> MultimediaCreateRequest::createCommandBody() {
  // The body is left out only when there are no members and this is no meeting. With meeting 1 and
  // no members it is sent and holds just media_info.
  if (members_.empty() && meeting_ <= 0) return std::nullopt;
  const int64_t self = signallingUid();
  xmlBuilder.element("create_multimedia", [&] {
    xmlBuilder.element("media_info", [&] { xmlBuilder.attribute("conf_name", confName_); });
    // Returns from this lambda only. The element is still finished and buildDocument() below still
    // runs.
    if (members_.empty()) return;
    xmlBuilder.element("member_set", [&] {
      for (const auto& m : members_) {
        // The list names those to be called, so the creator's own entry is passed over.
        if (m->uid == self) continue;
        xmlBuilder.element("member", [&] {
          xmlBuilder.attribute("imid", dec(m->uid));
          xmlBuilder.attribute("lid", m->account.value_or(""));
          xmlBuilder.attribute("name", m->displayName);
          if (m->roomInfo) {
            xmlBuilder.attribute("room_id", m->roomInfo->roomId);
            xmlBuilder.attribute("device_id", m->account.value_or(""));
            xmlBuilder.attribute("plat", m->plat.value_or(""));
            xmlBuilder.attribute("display_name", m->roomInfo->name);
          }
          // The phone attributes come on top of the name, which create sends for every member.
          if (isTelephoneUid(m->uid)) {
            xmlBuilder.attribute("call_number", m->phone.value_or(""));
            xmlBuilder.attribute("phone_type", "1");
            xmlBuilder.attribute("call_type", "1");
          }
        });
      }
    });
  });
  return xmlBuilder.buildDocument();
}

// The identity heads are always written: a missing lid or name is sent as empty text and not left
// out.
MultimediaJoinRequest::MultimediaJoinRequest(bool anonymous, int64_t cid, int64_t codecType,
                                             int64_t id, int64_t keepAlive,
                                             std::optional<std::string> lid,
                                             int64_t mediaDirection, MediaType mediaType,
                                             int64_t meeting, std::optional<std::string> name,
                                             std::optional<int64_t> personType, int64_t referFrom,
                                             std::string sid, ConferenceCallType callType)
    : MultimediaCommand("join", callArgs(cid, std::move(sid), callType, id)) {
  addCommandHead("keepalive", dec(keepAlive));
  addCommandHead("media_type", wireValue(mediaType));
  addCommandHead("media_dire", dec(mediaDirection));
  addCommandHead("codec_type", dec(codecType));
  addCommandHead("refer_from", dec(referFrom));
  addCommandHead("lid", lid.value_or(""));
  // A line break in a display name would otherwise end up inside the head's value.
  addCommandHead("name", withoutLineBreaks(name.value_or("")));
  addCommandHead("anonymous", flagText(anonymous));
  addCommandHead("meeting", dec(meeting));
  // An absent person type is sent as 1.
  addCommandHead("person_type", dec(personType.value_or(1)));
}

// Ends a call by cid and id with a reason code. The reject request below writes the same heads and
// differs only in its command name.
MultimediaCancelRequest::MultimediaCancelRequest(int64_t cid, int64_t id, MediaType mediaType,
                                                 int64_t reason, std::string sid,
                                                 ConferenceCallType callType)
    : MultimediaCommand("cancel", callArgs(cid, std::move(sid), callType, id)) {
  addCommandHead("reason", dec(reason));
  addCommandHead("media_type", wireValue(mediaType));
}

// Besides the reason and media type of a cancel, a leave also states the meeting value and the
// scene.
MultimediaLeaveRequest::MultimediaLeaveRequest(int64_t cid, int64_t id, MediaType mediaType,
                                               int64_t meeting, int64_t reason,
                                               MultimediaScene scene, std::string sid,
                                               ConferenceCallType callType)
    : MultimediaCommand("leave", callArgs(cid, std::move(sid), callType, id)) {
  addCommandHead("reason", dec(reason));
  addCommandHead("meeting", dec(meeting));
  addCommandHead("media_type", wireValue(mediaType));
  addCommandHead("scene", wireValue(scene));
}

MultimediaRejectRequest::MultimediaRejectRequest(int64_t cid, int64_t id, MediaType mediaType,
                                                 int64_t reason, std::string sid,
                                                 ConferenceCallType callType)
    : MultimediaCommand("reject", callArgs(cid, std::move(sid), callType, id)) {
  addCommandHead("reason", dec(reason));
  addCommandHead("media_type", wireValue(mediaType));
}

MultimediaCheckRequest::MultimediaCheckRequest(MultimediaCheckAction action, std::string inviteId,
                                               std::string meetingId)
    : MultimediaCommand("check") {
  addCommandHead("action", wireValue(action));
  addCommandHead("invite_id", inviteId);
  addCommandHead("meetingId", meetingId);
}

// The cid and sid travel in the command arguments, the rest as heads. The scene, its info and the
// room id narrow the query only when they are set.
MultimediaGetMemberRequest::MultimediaGetMemberRequest(int64_t cid, bool encrypt,
                                                       MultimediaGetMemberType memberType,
                                                       int64_t id, std::string sid, Options o)
    : MultimediaCommand("get_member", {.cid = dec(cid),
                                       .sid = std::move(sid),
                                       .timeoutRetryInfo = o.timeoutRetryInfo}) {
  addCommandHead("encrypt", flagText(encrypt));
  addCommandHead("member_type", wireValue(memberType));
  addCommandHead("id", dec(id));
  if (o.scene) addCommandHead("scene", wireValue(*o.scene));
  if (o.sceneInfo) addCommandHead("scene_info", *o.sceneInfo);
  if (o.roomId) addCommandHead("room_id", *o.roomId);
}

MultimediaTimerRequest::MultimediaTimerRequest(TimerAction action, std::string cid,
                                               std::optional<std::string> expiry,
                                               std::optional<bool> ringing)
    : MultimediaCommand("timer", {.cid = std::move(cid)}) {
  addCommandHead("action", wireValue(action));
  // Expiry and ringing belong to setting a timer. If a caller passes them with query, cancel,
  // pause or resume, they are ignored.
  if (action != TimerAction::set) return;
  if (expiry) addCommandHead("expiry", *expiry);
  if (ringing) addCommandHead("ringing", flagText(*ringing));
}

// Covers two forms of the command, told apart by syncTo. Without a target the request carries the
// certificate type; with one it names the receiver and carries a result code instead. The heads
// before the branch are common to both.
MultimediaSyncKeyRequest::MultimediaSyncKeyRequest(
    std::string action, std::string busiInfo, int64_t certType, int64_t cid, std::string body,
    int64_t id, std::string digest, std::optional<SyncKeyAckReason> reason, std::string sid,
    std::string syncFrom, std::string syncId, std::optional<int64_t> syncTo,
    std::optional<std::string> syncToPlat, ConferenceCallType callType)
    : MultimediaCommand("sync_key", callArgs(cid, std::move(sid), callType, id)),
      body_(std::move(body)) {
  addCommandHead("action", action);
  addCommandHead("busi_type", "0");
  addCommandHead("busi_info", busiInfo);
  addCommandHead("sync_from", syncFrom);
  addCommandHead("sync_id", syncId);
  addCommandHead("md5", digest);
  if (!syncTo) {
    addCommandHead("cert_type", dec(certType));
    // The early return keeps sync_to, sync_to_plat and reason out of a request that has no target.
    return;
  }
  addCommandHead("sync_to", dec(*syncTo));
  if (syncToPlat) addCommandHead("sync_to_plat", *syncToPlat);
  // With no reason given, the answer counts as success.
  addCommandHead("reason", dec(wireInt(reason.value_or(SyncKeyAckReason::success))));
}

MultimediaQueryUsrConfRequest::MultimediaQueryUsrConfRequest()
    : MultimediaCommand("query_usrconf") {}

// Only the start time is up to the caller; the index and the limit of 20 are fixed, so one request
// does not reach past that limit.
MultimediaQueryConfListRequest::MultimediaQueryConfListRequest(int64_t since)
    : MultimediaCommand("query_conf_list") {
  addCommandHead("time", dec(since));
  addCommandHead("index", "0");
  addCommandHead("limit", "20");
}

MultimediaIdAllocRequest::MultimediaIdAllocRequest(int64_t cid, ConferenceCallType callType,
                                                   std::vector<std::string> phones)
    : MultimediaCommand("id_alloc", {.cid = dec(cid)}), phones_(std::move(phones)) {
  addCommandHead("type", wireValue(callType));
}

// Writes one phone element for each number, in the order given and with duplicates kept. An empty
// list sends no body.
std::optional<std::string> MultimediaIdAllocRequest::createCommandBody() {
  if (phones_.empty()) return std::nullopt;
  xmlBuilder.element("data", [&] {
    for (const auto& phone : phones_) {
      xmlBuilder.element("phone", [&] {
        xmlBuilder.attribute("type", "1");
        xmlBuilder.attribute("value", phone);
        xmlBuilder.attribute("need_append", "1");
      });
    }
  });
  return xmlBuilder.buildDocument();
}

MultimediaQueryConfStaRequest::MultimediaQueryConfStaRequest(std::vector<int64_t> cids)
    : MultimediaCommand("query_confsta"), cids_(std::move(cids)) {}

// Asks about several conferences at once, one conf element per cid. With no cids there is no body.
std::optional<std::string> MultimediaQueryConfStaRequest::createCommandBody() {
  if (cids_.empty()) return std::nullopt;
  xmlBuilder.element("conflist", [&] {
    for (int64_t cid : cids_)
      xmlBuilder.element("conf", [&] { xmlBuilder.attribute("cid", dec(cid)); });
  });
  return xmlBuilder.buildDocument();
}

ZelkMultimediaReportRequest::ZelkMultimediaReportRequest(std::string action, std::string cid,
                                                         std::string relatedUids,
                                                         std::string traceId)
    : MultimediaCommand("report") {
  addCommandHead("action", action);
  // The uid and the time are taken while the request is constructed, so a request that is sent
  // later still carries the values of its creation.
  addCommandHead("uid", dec(signallingUid()));
  addCommandHead("plat", "mac");
  addCommandHead("cid", cid);
  addCommandHead("related_uids", relatedUids);
  addCommandHead("ctime", dec(engine::now()));
  addCommandHead("traceid", traceId);
}

namespace {

// Both overloads are for the log texts below, where an absent value shows as null.
std::string orNull(const std::optional<std::string>& v) { return v ? *v : "null"; }
std::string orNull(const std::optional<int64_t>& v) { return v ? dec(*v) : "null"; }

}  // namespace

std::string InviteMember::toString() const {
  return "InviteMember{imid: " + orNull(imid) + ", plat: " + plat + ", phoneType: " + phoneType +
         ", phone: " + phone + ", lid: " + lid + ", name: " + name + "}";
}

std::string InviteRequestEntity::toString() const {
  std::string devices;
  // The separator goes in front of each device but the first: while devices is still empty nothing
  // is added, so two devices read "A, B".
  for (const auto& d : deviceList) devices += (devices.empty() ? "" : ", ") + d.toString();
  return "InviteRequestEntity{cid: " + orNull(cid) + ", inviteId: " + orNull(inviteId) +
         ", pin: " + orNull(pin) + ", referFrom: " + orNull(referFrom) + ", roomId: " +
         orNull(roomId) + ", roomName: " + orNull(roomName) + ", location: " + orNull(location) +
         ", deviceList: [" + devices + "]}";
}

MultimediaInviteRequest::MultimediaInviteRequest(InviteRequestEntity entity)
    : MultimediaCommand("invite"), entity_(std::move(entity)) {
  // The service reads "uid" as the first head of an invite.
  commandHead->erase("plat");
  // Erased above and added again here, plat follows uid instead of standing before it.
  addCommandHead("plat", "mac");
  // Missing values are still sent, the cid as 0 and the texts as empty, so these heads are present
  // in every invite.
  addCommandHead("cid", dec(entity_.cid.value_or(0)));
  addCommandHead("invite_id", entity_.inviteId.value_or(""));
  addCommandHead("pin", entity_.pin.value_or(""));
  addCommandHead("refer_from", "miracast");
}

std::optional<std::string> MultimediaInviteRequest::createCommandBody() {
  // Looked up when the body is built, not when the request is constructed, so the inviter is the
  // user current at that moment.
  const User me = MeetingUserDirectory::current().currentUser();
  xmlBuilder.element("conference", [&] {
    xmlBuilder.element("inviter", [&] {
      xmlBuilder.attribute("imid", dec(me.imid.value_or(0)));
      // Here lid carries the display name and name carries the nickname; both fall back to empty
      // text.
      xmlBuilder.attribute("lid", me.displayName.value_or(""));
      xmlBuilder.attribute("name", me.nickName.value_or(""));
    });
    xmlBuilder.element("room_info", [&] {
      // An unknown room id is sent as empty text, unlike the inviter's imid above, which falls
      // back to 0.
      xmlBuilder.attribute("room_id", entity_.roomId ? dec(*entity_.roomId) : "");
      xmlBuilder.attribute("display_name", entity_.roomName.value_or(""));
      xmlBuilder.attribute("location", entity_.location.value_or(""));
      for (const auto& device : entity_.deviceList)
        xmlBuilder.element("device", [&] {
          // Only the imid and plat are taken from the device entry. The remaining attributes have
          // fixed values, so the other fields of InviteMember do not reach the service through
          // this body.
          xmlBuilder.attribute("imid", device.imid ? dec(*device.imid) : "");
          xmlBuilder.attribute("plat", device.plat);
          xmlBuilder.attribute("phone_type", "0");
          xmlBuilder.attribute("phone", "0");
          xmlBuilder.attribute("lid", "");
          xmlBuilder.attribute("name", "");
        });
    });
  });
  return xmlBuilder.buildDocument();
}
