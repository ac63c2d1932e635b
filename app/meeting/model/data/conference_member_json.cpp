// The member information map and the XML member element of a member.
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_text.h"
#include "app/meeting/model/data/xml_element.h"
#include "app/meeting/model/report/meeting_log.h"

using namespace model_json;

namespace {

DeviceState deviceStateFromCode(int64_t code) {
  if (code == 0) return DeviceState::open;
  if (code == 1) return DeviceState::closeByAdmin;
  return DeviceState::closeBySelf;
}

// Attribute conversions of the member element.
int64_t attrInt(const XmlElement& e, const char* name, int64_t fallback = 0) {
  auto text = e.attribute(name);
  if (!text || text->empty()) return fallback;
  return model_text::parseDecimalOrThrow(*text);
}

bool attrFlag(const XmlElement& e, const char* name) {
  auto text = e.attribute(name);
  if (!text || text->empty()) return false;
  return model_text::parseDecimalOrThrow(*text) > 0;
}

template <class E, size_t N>
E attrChoice(const XmlElement& e, const char* name, const std::array<const char*, N>& texts,
             const std::array<E, N>& members, E fallback) {
  auto text = e.attribute(name);
  if (!text) return fallback;
  for (size_t i = 0; i < N; ++i) {
    if (*text == texts[i]) return members[i];
  }
  return fallback;
}

DeviceState attrDeviceState(const XmlElement& e, const char* name) {
  auto text = e.attribute(name);
  if (!text || text->empty() || *text == "0") return DeviceState::open;
  if (*text == "1") return DeviceState::closeByAdmin;
  return DeviceState::closeBySelf;
}

}  // namespace

Json ConferenceMember::toJson() const {
  Json j = Json::object();
  j["uid"] = uid;
  j["display_name"] = _getShowName();
  j["head"] = stringOrNull(head);
  j["live_role"] = enumPosition(liveRole);
  j["is_host"] = isHost;
  j["is_cohost"] = isCohost;
  j["is_creator"] = isCreator;
  j["vip_top"] = vipTop;
  j["sharing"] = sharing;
  j["share_type"] = enumPosition(shareType);
  j["is_self"] = isSelf();
  j["state"] = model_text::parseDecimalOrThrow(wireValue(status_));
  j["account"] = stringOrNull(account);
  j["phone_number"] = stringOrNull(phone);
  j["plat"] = stringOrNull(plat);
  j["flag"] = intOrNull(flag);
  j["version"] = stringOrNull(version);
  j["nick_name"] = stringOrNull(nickName);
  j["custom_name"] = stringOrNull(customName);
  j["is_anonymous"] = isAnonymous;
  j["mic_state"] = model_text::parseDecimalOrThrow(wireValue(micState));
  j["cam_state"] = model_text::parseDecimalOrThrow(wireValue(camState));
  j["has_invite"] = hasInvite;
  j["localForceMasterType"] = wireInt(localForceMasterType);
  j["room_id"] = roomInfo ? roomInfo->roomId : std::string();
  j["networkQuality"] = networkQuality ? networkQuality->toString() : "null,null,null,null";
  j["room_info"] = roomInfo ? roomInfo->toJson() : Json(nullptr);
  j["hashCode"] = identityHash();
  return j;
}

void ConferenceMember::updateWithInfo(const Json* mapPtr) {
  if (!mapPtr || mapPtr->is_null()) return;
  const Json& map = asMap(*mapPtr, "member");
  if (const Json* v = setValue(map, "uid")) {
    uid = asInt(*v, "uid");
  } else if (const Json* imid = setValue(map, "imid")) {
    uid = asInt(*imid, "imid");
  }
  if (auto v = optString(map, "display_name")) displayName = *v;
  if (auto v = optString(map, "nick_name")) nickName = v;
  if (auto v = optString(map, "custom_name")) customName = v;
  if (auto v = optString(map, "head")) head = v;
  if (auto v = optString(map, "plat")) plat = v;
  if (auto v = optString(map, "version")) version = v;
  if (auto v = optString(map, "account")) account = v;
  if (auto v = optString(map, "phone_number")) phone = v;
  if (auto v = optString(map, "phone_contact_name")) phoneContactName = v;
  if (auto v = optInt(map, "join_timestamp")) joinTimestamp = v;
  optInt(map, "apply_time");
  if (const Json* v = setValue(map, "person_type")) {
    personType = parseValue<MeetingPersonType>(textForm(*v));
  }
  if (auto v = optInt(map, "live_role")) {
    liveRole = (*v >= 0 && *v <= 2) ? static_cast<LiveRole>(*v) : LiveRole::guest;
  }
  if (auto v = optString(map, "room_id")) roomId = v;
  if (const Json* v = setValue(map, "room_info")) {
    roomInfo = std::make_shared<ConferenceRoom>(ConferenceRoom::fromMap(asMap(*v, "room_info")));
  }
  if (auto v = optString(map, "phone")) {
    phone = v;
    if (_getShowName().empty()) displayName = *v;
  }
  if (present(map, "state")) {
    auto code = asIntOrNull(map["state"], "state");
    if (isSelf()) {
      setStatus(ConfMemberStatus::inCall);
    } else {
      setStatus(parseValue<ConfMemberStatus>(std::to_string(code.value_or(-1))));
    }
  }
  if (present(map, "mic_state"))
    micState = deviceStateFromCode(asInt(map["mic_state"], "mic_state"));
  if (present(map, "cam_state"))
    camState = deviceStateFromCode(asInt(map["cam_state"], "cam_state"));
  if (present(map, "vip_top")) vipTop = asBool(map["vip_top"], "vip_top");
  if (present(map, "local_force_master_type")) {
    int64_t v = asInt(map["local_force_master_type"], "local_force_master_type");
    localForceMasterType = (v >= 0 && v <= 5) ? static_cast<ZelkMeetingForceMasterType>(v)
                                              : ZelkMeetingForceMasterType::none;
  }
  if (present(map, "sharing")) sharing = asBool(map["sharing"], "sharing");
  if (present(map, "is_host")) isHost = asBool(map["is_host"], "is_host");
  if (present(map, "is_cohost")) isCohost = asBool(map["is_cohost"], "is_cohost");
  if (present(map, "is_temp_leave")) isTempLeave = asBool(map["is_temp_leave"], "is_temp_leave");
  if (present(map, "is_speaking")) isSpeaking.setValue(asBool(map["is_speaking"], "is_speaking"));
  if (present(map, "is_anonymous")) isAnonymous = asBool(map["is_anonymous"], "is_anonymous");
  if (present(map, "network_status")) {
    auto v = asIntOrNull(map["network_status"], "network_status");
    networkQuality->status = (v && *v >= 0 && *v <= 3) ? static_cast<MemberNetworkStatus>(*v)
                                                       : MemberNetworkStatus::unKnow;
  }
  if (present(map, "networkQuality")) {
    auto text = asStringOrNull(map["networkQuality"], "networkQuality");
    if (auto q = MemberNetworkQuality::fromString(text)) {
      networkQuality = std::make_shared<MemberNetworkQuality>(*q);
    }
  }
  if (present(map, "order_tag")) orderTag = asInt(map["order_tag"], "order_tag");
  if (present(map, "media_status")) {
    mediaStatus = asStringOrNull(map["media_status"], "media_status");
  }
  if (auto v = optBool(map, "self_inviter")) selfInviter = *v;
  if (auto v = optInt(map, "corp_id")) corpId = v;
  if (auto v = optInt(map, "masterStreamId")) masterStreamId.setValue(v);
  if (auto v = optInt(map, "shareStreamId")) shareStreamId.setValue(v);
  if (auto v = optInt(map, "smallStreamId")) smallStreamId.setValue(v);
}

MemberPtr ConferenceMember::fromMap(const Json& map) {
  auto m = create(0, std::nullopt, "");
  m->updateWithInfo(map);
  if (m->uid == MeetingUserDirectory::current().currentUid())
    m->camState = DeviceState::closeBySelf;
  return m;
}

MemberPtr ConferenceMember::fromXmlElement(const XmlElement& e) {
  auto m = create(attrInt(e, "imid"), std::nullopt, "");
  m->account = e.attribute("lid");
  m->plat = e.attribute("plat");
  m->version = e.attribute("version");
  m->setStatus(parseValue<ConfMemberStatus>(e.attribute("status")));
  m->offline = attrFlag(e, "offline");
  m->name = e.attribute("name").value_or("");
  m->isCreator = attrFlag(e, "creator");
  m->isHost = attrFlag(e, "admin");
  m->flag = attrInt(e, "flag");
  m->phone = e.attribute("phone");
  m->responseType = attrChoice<MemberResponseType, 4>(
      e, "response_type", {"0", "1", "2", "3"},
      {MemberResponseType::notResponse, MemberResponseType::accepted, MemberResponseType::rejection,
       MemberResponseType::rejection},
      MemberResponseType::notResponse);
  m->phoneType = attrChoice<MediaPhoneType, 3>(
      e, "phone_type", {"-1", "0", "1"},
      {MediaPhoneType::voip, MediaPhoneType::landline, MediaPhoneType::mobile},
      MediaPhoneType::voip);
  m->callType = attrChoice<MediaCallPhoneType, 3>(
      e, "call_type", {"0", "1", "2"},
      {MediaCallPhoneType::voip, MediaCallPhoneType::phoneContact, MediaCallPhoneType::mobile},
      MediaCallPhoneType::voip);
  m->mediaState = parseValue<ConfMemberMediaState>(e.attribute("state"));
  m->micState = attrDeviceState(e, "mute");
  m->camState = attrDeviceState(e, "video_mute");
  m->scene = parseValue<MultimediaScene>(e.attribute("scene"));
  m->canForwardPstn = attrFlag(e, "can_forward_pstn");
  m->cancelAdd = attrFlag(e, "cancel_add");
  m->masterType = attrChoice<MediaMasterType, 2>(e, "master_type", {"1", "2"},
                                                 {MediaMasterType::video, MediaMasterType::content},
                                                 MediaMasterType::unknown);
  m->isHost = attrFlag(e, "admin");
  m->isCohost = attrFlag(e, "co_admin");
  m->isAnonymous = attrFlag(e, "anonymous");
  m->mediaStatus = e.attribute("media_status");
  m->shareMode = attrChoice<MediaMemberShareStatus, 3>(
      e, "share_mode", {"-1", "1", "2"},
      {MediaMemberShareStatus::none, MediaMemberShareStatus::sharing,
       MediaMemberShareStatus::paused},
      MediaMemberShareStatus::none);
  m->sharing = m->shareMode == MediaMemberShareStatus::sharing;
  m->shareType = parseValue<ZelkMeetingShareType>(e.attribute("share_status"));
  m->shareData = e.attribute("share_data");
  m->statusSeq = attrInt(e, "status_seq", -1);
  m->joinOrder = attrInt(e, "join_order");
  m->personType = parseValue<MeetingPersonType>(e.attribute("person_type"));
  m->isTempLeave = attrFlag(e, "leave_temporary");
  if (auto cname = e.attribute("cname")) m->customName = model_text::decodeBase64Utf8(*cname);
  m->liveRole = attrChoice<LiveRole, 3>(
      e, "role", {"live_admin", "guest", "participant"},
      {LiveRole::live_admin, LiveRole::guest, LiveRole::participant}, LiveRole::guest);
  attrInt(e, "apply_time");
  m->roomId = e.attribute("room_id");
  m->backgroundStatus = attrInt(e, "background_status");
  m->backgroundTime = attrInt(e, "background_time");

  if (m->roomId && !m->roomId->empty()) {
    std::string shown = e.attribute("display_name").value_or("");
    if (!m->name.empty()) {
      if (!shown.empty() && shown != m->name) {
        MeetingLog::waring("member", MeetingContext::normal,
                           "uid=" + std::to_string(m->uid) +
                               " Meeting room error: diplay name != name, use displayName: " +
                               shown + " != " + m->name);
        m->name = shown;
      }
    } else {
      m->name = shown;
    }
    auto room = std::make_shared<ConferenceRoom>();
    room->roomId = *m->roomId;
    room->name = m->name;
    room->location = "";
    if (m->isCisco()) room->ciscoNum = m->phone;
    m->roomInfo = room;
  } else {
    m->roomId.reset();
  }
  auto quality = MemberNetworkQuality::fromString(m->mediaStatus);
  if (quality && !m->isSelf()) m->networkQuality = std::make_shared<MemberNetworkQuality>(*quality);
  return m;
}
