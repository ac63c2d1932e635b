/*
 * Builds conference records from the service's XML, answers questions about them for the current
 * user, and turns reply codes into outcomes. fromConfElement fills a ServerConference with its
 * members, and QueryUsrConfResponse searches a list of such records. The searches return pointers
 * into conferenceList, null when nothing fits, so they are valid only while that list stays
 * unchanged. The current user is looked up in MeetingUserDirectory at each question, so the same
 * record can answer differently after a user change.
 */
#include "app/meeting/model/data/server_conference.h"

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_text.h"
#include "app/meeting/model/data/xml_element.h"

namespace {
int64_t currentUid() { return MeetingUserDirectory::current().currentUid(); }

// A missing or empty attribute reads as 0 and can't be told from a real 0. Other text that is no
// decimal integer throws, which ends the reading of the whole conference.
int64_t attrInt(const XmlElement& e, const char* name) {
  auto text = e.attribute(name);
  if (!text || text->empty()) return 0;
  return model_text::parseDecimalOrThrow(*text);
}

std::string show(const std::optional<std::string>& s) { return s ? *s : "null"; }
std::string show(const MemberPtr& m) { return m ? m->toString() : "null"; }
std::string show(bool b) { return b ? "true" : "false"; }

// The display name falls back to "name", then to the empty text. A phone type other than "0" or
// "1", or none at all, counts as voip.
MemberPtr memberFromChild(const XmlElement& e) {
  std::string nick = e.attribute("name").value_or("");
  auto m = ConferenceMember::create(attrInt(e, "id"), std::nullopt,
                                    e.attribute("display_name").value_or(nick));
  m->account = e.attribute("lid");
  m->nickName = nick;
  m->phone = e.attribute("phone");
  m->setStatus(parseValue<ConfMemberStatus>(e.attribute("status")));
  m->plat = e.attribute("plat");
  auto phoneType = e.attribute("phone_type");
  m->phoneType = phoneType == "0"   ? MediaPhoneType::landline
                 : phoneType == "1" ? MediaPhoneType::mobile
                                    : MediaPhoneType::voip;
  m->version = e.attribute("version");
  m->roomId = e.attribute("room_id");
  return m;
}
}  // namespace

ServerConference ServerConference::fromConfElement(const XmlElement& conf) {
  ServerConference s;
  s.cid = attrInt(conf, "cid");
  auto actual = conf.attribute("actual_media_type");
  // A missing attribute compares unequal to both texts and so ends as unknown.
  s.confEntryType = actual == "0"   ? ConfEntryMediaType::audio
                    : actual == "2" ? ConfEntryMediaType::video
                                    : ConfEntryMediaType::unknown;
  // The creator's bare uid (0 without one) until a listed member of that uid replaces it.
  s.inviter = ConferenceMember::create(attrInt(conf, "creator"), std::nullopt, "");
  s.sid = conf.attribute("sid");
  s.confType = parseValue<ConferenceCallType>(attrInt(conf, "type"));
  s.id = attrInt(conf, "id");
  s.upgrade = attrInt(conf, "upgrade");
  s.confSta = parseValue<ConfServerStatus>(conf.attribute("status"));
  s.mediaType = parseValue<MediaType>(conf.attribute("media_type"));
  s.confName = conf.attribute("conf_name").value_or("");
  s.meeting = attrInt(conf, "meeting");
  // Set only when the attribute exists, so that none keeps meaning that the service sent no scene.
  if (auto scene = conf.attribute("scene")) s.scene = parseValue<MultimediaScene>(scene);
  s.sceneInfo = conf.attribute("scene_info").value_or("");
  s.adminImid = attrInt(conf, "admin");
  s.liveAdminUid = attrInt(conf, "live_admin");
  s.lockConf = attrInt(conf, "lock_conf");
  s.orderConf = conf.attribute("order_conf").value_or("");
  s.encrypt = attrInt(conf, "encrypt") > 0;
  s.aliveNum = attrInt(conf, "alive_num");
  s.beginTime = attrInt(conf, "begin_time");
  s.allUserNum = attrInt(conf, "all_user_num");
  for (const auto& child : conf.children) {
    if (child.name != "peer" && child.name != "self") continue;
    auto m = memberFromChild(child);
    // selfMember is the same object as the entry stored below, so a status change through one is
    // seen through the other.
    if (child.name == "self") s.selfMember = m;
    // The inviter is kept out of currentMembers. With creator 5 and children 5 and 7, inviter
    // becomes the listed member 5 and currentMembers holds just 7. Code that needs everybody must
    // add the inviter, as currentConfOngoing does.
    if (s.inviter && m->uid == s.inviter->uid) {
      s.inviter = m;
    } else {
      s.currentMembers.push_back(m);
    }
  }
  return s;
}

// The inviter entry goes first when it is the current user; otherwise the "self" child decides,
// and without one the answer is waiting.
ConfMemberStatus ServerConference::currentMemberState() const {
  if (inviter && inviter->uid == currentUid()) return inviter->status();
  return selfMember ? selfMember->status() : ConfMemberStatus::waiting;
}

bool ServerConference::isFromDoubleAIO() const {
  // The meeting flag rules out every type but double_, an unset type included.
  if (meeting == 1 && confType != ConferenceCallType::double_) return false;
  if (confType == ConferenceCallType::double_) return true;
  // For other types, a video conference with id 0 counts when one member is listed beside the
  // inviter.
  return mediaType == MediaType::video && id == 0 && currentMembers.size() == 1;
}

bool ServerConference::inProgress() const {
  return confSta == ConfServerStatus::onGoing || confSta == ConfServerStatus::created;
}

// A reduced form for passing on, not a full copy: the member list is left out, and "plat" is the
// own member's, or "" without one.
Json ServerConference::toJson() const {
  Json j = Json::object();
  j["is_meeting"] = meeting == 1;
  j["sid"] = model_json::stringOrNull(sid);
  j["cid"] = cid;
  j["confSta"] = wireValue(confSta);
  j["inviter"] = inviter ? inviter->toJson() : Json(nullptr);
  j["encrypt"] = encrypt;
  j["media_type"] = wireValue(mediaType);
  j["conf_name"] = confName;
  j["plat"] = selfMember && selfMember->plat ? *selfMember->plat : std::string();
  return j;
}

// A null inviter prints as "null", but the entries of currentMembers are dereferenced unchecked
// and must not be null.
std::string ServerConference::toString() const {
  std::string members = "[";
  for (size_t i = 0; i < currentMembers.size(); ++i) {
    if (i) members += ", ";
    members += currentMembers[i]->toString();
  }
  members += "]";
  return "ServerConference{currentMembers: " + members + ", cid: " + std::to_string(cid) +
         ", relayId: " + std::to_string(relayId) + ", inviter: " + show(inviter) +
         ", conferenceName: " + conferenceName + ", conferenceAutoName: " + conferenceAutoName +
         ", head: " + show(head) + ", nowNum: " + std::to_string(nowNum) + ", sid: " + show(sid) +
         ", confType: " + enumText(confType) + ", id: " + std::to_string(id) +
         ", upgrade: " + std::to_string(upgrade) + ", confSta: " + wireValue(confSta) +
         ", mediaType: " + enumText(mediaType) + ", confName: " + confName +
         ", meeting: " + std::to_string(meeting) + ", scene: " + enumText(scene) +
         ", sceneInfo: " + sceneInfo + ", adminImid: " + std::to_string(adminImid) +
         ", liveAdminUid: " + std::to_string(liveAdminUid) +
         ", lockConf: " + std::to_string(lockConf) + ", orderConf: " + orderConf +
         ", encrypt: " + show(encrypt) + ", aliveNum: " + std::to_string(aliveNum) +
         ", beginTime: " + std::to_string(beginTime) +
         ", allUserNum: " + std::to_string(allUserNum) +
         ", \"confEntryType\": " + wireValue(confEntryType) + "}";
}

// The first conference in list order that is in progress and has the current user in the call,
// either as inviter or as the "self" member. Uid and status alone decide.
const ServerConference* QueryUsrConfResponse::getOtherClientConfOngoing() const {
  const int64_t me = currentUid();
  for (const auto& conf : conferenceList) {
    if (!conf.inProgress()) continue;
    bool inviterIsMe = conf.inviter && conf.inviter->uid == me &&
                       conf.inviter->status() == ConfMemberStatus::inCall;
    bool selfInCall = conf.selfMember && conf.selfMember->status() == ConfMemberStatus::inCall;
    if (inviterIsMe || selfInCall) return &conf;
  }
  return nullptr;
}

// Looks at the scene of the one conference getOtherClientConfOngoing picks; an unset scene matches
// neither value.
const ServerConference* QueryUsrConfResponse::getOtherLiveConfigOngoing() const {
  const ServerConference* conf = getOtherClientConfOngoing();
  if (conf &&
      (conf->scene == MultimediaScene::live || conf->scene == MultimediaScene::prepareLive)) {
    return conf;
  }
  return nullptr;
}

// Finds the multi conference whose people are the given members. The inviter is added to the
// listed members, the counts must agree, and each person must then be found. With inviter 5 as
// current user and members 7 and 9, the given 5, 7, 9 match, while 5, 7, 8 fail at 9.
const ServerConference* QueryUsrConfResponse::currentConfOngoing(
    const std::vector<MemberPtr>& members) const {
  const int64_t me = currentUid();
  for (const auto& conf : conferenceList) {
    if (conf.confType != ConferenceCallType::multi) continue;
    std::vector<MemberPtr> set = conf.currentMembers;
    if (conf.inviter) set.push_back(conf.inviter);
    if (set.size() != members.size()) continue;
    bool all = true;
    for (const auto& m : set) {
      bool matched = false;
      // The own entry needs no partner in members but still counts in the size comparison above.
      if (m->uid == me) {
        // Phone participants are compared by number instead of uid.
        matched = true;
      } else if (isPhoneParticipantUid(m->uid)) {
        for (const auto& given : members) matched = matched || given->phone == m->phone;
      } else {
        for (const auto& given : members) matched = matched || given->uid == m->uid;
      }
      if (!matched) {
        all = false;
        break;
      }
    }
    if (all) return &conf;
  }
  return nullptr;
}

// An entry with the right cid that is no longer in progress is passed over.
const ServerConference* QueryUsrConfResponse::getServerConfByCid(int64_t cid) const {
  for (const auto& conf : conferenceList) {
    if (conf.inProgress() && conf.cid == cid) return &conf;
  }
  return nullptr;
}

std::string QueryUsrConfResponse::toString() const {
  std::string list = "[";
  for (size_t i = 0; i < conferenceList.size(); ++i) {
    if (i) list += ", ";
    list += conferenceList[i].toString();
  }
  return "QueryUsrConfResponse{isQuerySuccess: " + show(isQuerySuccess) +
         ", conferenceList: " + list + "]}";
}

// Meant for codes the constructor did not take as success; a code without its own case gives 68,
// so 400 becomes 51 and 404 becomes 68.
int64_t CreateConferenceResponse::errorCodeFor(int64_t replyCode) {
  switch (replyCode) {
    case 400:
      return 51;
    case 463:
      return 52;
    case 464:
      return 53;
    case 466:
      return 55;
    case 467:
      return 56;
    case 475:
      return 61;
    case 480:
      return 70;
    case 500:
      return 65;
    case 506:
      return 63;
    case 525:
      return 64;
    case 565:
      return 66;
    case 566:
      return 67;
    default:
      return 68;
  }
}

CreateConferenceResponse::CreateConferenceResponse(const MultiMediaCreateResponse& reply)
    : confType(reply.type),
      ring(reply.ring),
      code(reply.code),
      mediaType(reply.mediaType.value_or(0)),
      encrypt(reply.encrypt),
      recording(reply.recording),
      pstnCallerNum(reply.pstnCallerNum),
      telephone(reply.telephone) {
  // Only these two codes count as success. On failure cid and sid stay unset and both list
  // pointers stay null, so check success before using them; errorCode stays 0 on success.
  if (code == 200 || code == 281) {
    success = true;
    cid = reply.cid;
    sid = reply.sid;
    // The vector is copied, but its member pointers still refer to the reply's members.
    memberList = std::make_shared<std::vector<MemberPtr>>(reply.memberList);
    reportMemberList = memberList;
  } else {
    errorCode = errorCodeFor(code);
  }
}

OfflineIncomingCallResponse::OfflineIncomingCallResponse(
    int64_t code, std::vector<std::shared_ptr<OfflineIncomingCallNotify>> notifies) {
  // The accepted codes differ from those of a create. On failure the given notifies are dropped
  // and notifyList stays empty.
  isSuccess = code == 200 || code == 210;
  if (isSuccess) notifyList = std::move(notifies);
}

// False when the current user has no imid. A missing plat differs from both texts, so for the own
// uid it gives true.
bool ConferenceUtil::notifyFromMyOtherClient(int64_t uid, const std::optional<std::string>& plat) {
  auto me = MeetingUserDirectory::current().currentUser().imid;
  if (!me || uid != *me) return false;
  return plat != "mac" && plat != "unknown";
}
