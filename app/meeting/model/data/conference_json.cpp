// The conference information map: how conference state leaves an engine and
// is applied to another engine's copy.
#include <algorithm>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_text.h"

using namespace model_json;

namespace {
std::function<std::optional<int64_t>()>& contentRenderViewId() {
  static std::function<std::optional<int64_t>()> lookup;
  return lookup;
}

int64_t currentUid() { return MeetingUserDirectory::current().currentUid(); }

ConfClientStatus clientStatusFromCode(int64_t code) {
  for (int i = 0; i < enumCount<ConfClientStatus>(); ++i) {
    auto s = static_cast<ConfClientStatus>(i);
    // 13 names redirectingPstn, which only this client sets; a map never does.
    if (wireInt(s) == code && s != ConfClientStatus::redirectingPstn) return s;
  }
  return ConfClientStatus::idle;
}

VoipEntry entryFromCode(int64_t code) {
  for (int i = 0; i < enumCount<VoipEntry>(); ++i) {
    auto e = static_cast<VoipEntry>(i);
    if (wireInt(e) == code) return e;
  }
  return VoipEntry::default_entry;
}

LiveStatus liveStatusFromCode(int64_t code) {
  switch (code) {
    case 1:
      return LiveStatus::start;
    case 2:
      return LiveStatus::expire;
    case 3:
      return LiveStatus::cancel;
    case 4:
      return LiveStatus::prepareRoom;
    case -1:
      return LiveStatus::end;
    default:
      return LiveStatus::normal;
  }
}

void removeFirst(std::vector<MemberPtr>& list, const MemberPtr& m) {
  auto it = std::find(list.begin(), list.end(), m);
  if (it != list.end()) list.erase(it);
}

const Json& memberElement(const Json& element) { return asMap(element, "members"); }
}  // namespace

void Conference::setContentRenderViewId(std::function<std::optional<int64_t>()> lookup) {
  contentRenderViewId() = std::move(lookup);
}

Json Conference::toJson() const {
  const std::string& callCode = wireValue(callType);
  Json j = Json::object();
  j["cid"] = cid;
  j["conf_name"] = stringOrNull(confName);
  j["locked"] = locked;
  j["encrypt"] = encrypt;
  j["live_id"] = stringOrNull(liveId);
  j["opposite_id"] = oppositeId;
  j["meeting_type"] = callCode.empty() ? 0 : model_text::parseDecimalOrThrow(callCode);
  j["conf_status"] = 0;
  j["client_status"] = clientStatus_ ? wireInt(*clientStatus_) : 0;
  j["is_meeting"] = isMeeting;
  j["invitation_id"] = stringOrNull(bookingInfo.invitationId);
  j["inviter_uid"] = inviter ? inviter->uid : 0;
  j["pin"] = stringOrNull(pin);
  j["all_num"] = allMembersMap.size();
  j["joined_num"] = joinedMembers.size();
  j["is_admin"] = currentMember_ ? (currentMember_->isHost || currentMember_->isCohost) : false;
  j["media_type"] = mediaType ? wireValue(*mediaType) : std::string("2");
  j["start_time"] = startTime;
  j["begin_time"] = beginTime;
  j["is_recording"] = smartRecord.isRecording;
  j["aiRecordState"] = smartRecord.aiRecordState;
  j["showCaptions"] = smartRecord.showCaptions;
  j["share_audio"] = shareAudio;
  j["share_type"] = enumPosition(shareData.shareType);
  j["share_uid"] = shareData.shareMember ? shareData.shareMember->uid : 0;
  j["share_audio_selected"] = shareAudioSelected;
  j["engineJsonInfo"] = engineJsonInfo ? *engineJsonInfo : Json(nullptr);
  j["isOpenWatermark"] = isOpenWatermark;
  j["allow_add"] = shareData.rezizOdiviData->allowAdd;
  j["allow_modify"] = shareData.rezizOdiviData->allowModify;
  j["allow_display"] = shareData.rezizOdiviData->allowDisplay;
  Json inviterMap = Json::object();
  if (inviter) {
    inviterMap["uid"] = inviter->uid;
    inviterMap["display_name"] = inviter->_getShowName();
  }
  j["inviter"] = std::move(inviterMap);
  j["aigc_status"] = enumPosition(aigcStatus);
  j["unreadIMMsgCount"] = unreadIMMsgCount;
  j["showSmartRecordEntry"] = canShowSmartRecordEntry();
  j["showAIGCEntry"] = canShowAIGCEntry();
  j["conf_entry_media_type"] = wireValue(entryMediaType_);
  j["meeting_source"] = meetingSource ? wireValue(*meetingSource) : std::string("-1");
  j["disconnectCause"] = disconnectCause;
  j["isRemovedMe"] = isRemovedMe;
  j["hashCode"] = identityHash();
  j["business_extra"] = businessExtra ? businessExtra->toMap() : Json::object();
  j["calledPosition"] = calledPosition ? *calledPosition : Json(nullptr);
  return j;
}

void Conference::updateWithInfo(const Json& mapIn) {
  const Json& map = asMap(mapIn, "conf_info");
  auto get = [&](const char* key) { return setValue(map, key); };
  if (auto v = get("cid")) cid = asInt(*v, "cid");
  if (auto v = get("conf_entry_media_type")) {
    std::string t = textForm(*v);
    setEntryMediaType(t == "0"   ? ConfEntryMediaType::audio
                      : t == "2" ? ConfEntryMediaType::video
                                 : ConfEntryMediaType::unknown);
  }
  if (auto v = get("conf_name")) {
    confName = asString(*v, "conf_name");
    if (businessExtra && !businessExtra->confName.empty()) confName = businessExtra->confName;
  }
  if (auto v = get("meeting_type"))
    callType = parseValue<ConferenceCallType>(asInt(*v, "meeting_type"));
  if (auto v = get("locked")) locked = asBool(*v, "locked");
  if (auto v = get("encrypt")) encrypt = asBool(*v, "encrypt");
  if (auto v = get("media_type")) mediaType = parseValue<MediaType>(textForm(*v));
  if (auto v = get("meeting_source")) meetingSource = parseValue<MeetingSource>(textForm(*v));
  if (auto v = get("mute_level"); v && v->is_number_integer()) {
    muteLevel = parseValue<MediaMuteLevel>(textForm(*v));
  }
  if (auto v = get("live_id")) liveId = asString(*v, "live_id");
  if (auto v = get("live_status")) liveStatus = liveStatusFromCode(asInt(*v, "live_status"));
  if (auto v = get("current_role")) {
    int64_t role = asInt(*v, "current_role");
    liveRole = role == 0   ? LiveRole::live_admin
               : role == 2 ? LiveRole::participant
                           : LiveRole::guest;
  }
  if (auto v = get("opposite_id")) oppositeId = asInt(*v, "opposite_id");
  if (auto v = get("start_time")) startTime = asInt(*v, "start_time");
  if (auto v = get("begin_time")) beginTime = asInt(*v, "begin_time");
  if (auto v = get("share_type")) {
    shareData.shareType = enumFromPosition<ZelkMeetingShareType>(asInt(*v, "share_type"));
  }
  if (auto v = get("share_uid")) {
    shareData.shareMember =
        v->is_number_integer() ? allMembersMap.get(asInt(*v, "share_uid")) : nullptr;
  }
  if (auto v = get("allow_add")) shareData.rezizOdiviData->allowAdd = asBool(*v, "allow_add");
  if (auto v = get("allow_modify")) {
    shareData.rezizOdiviData->allowModify = asBool(*v, "allow_modify");
  }
  if (auto v = get("allow_display")) {
    shareData.rezizOdiviData->allowDisplay = asBool(*v, "allow_display");
  }
  if (auto v = get("video_layout_mode")) {
    videoLayoutMode = enumFromPosition<ZelkVideoDisplayMode>(asInt(*v, "video_layout_mode"));
  }
  if (auto v = get("is_meeting")) isMeeting = asBool(*v, "is_meeting");
  if (auto v = get("inviter")) {
    const Json& m = asMap(*v, "inviter");
    int64_t uid = optInt(m, "uid").value_or(0);
    if (uid > 0) {
      if (auto held = allMembersMap.get(uid)) {
        inviter = held;
      } else {
        inviter = ConferenceMember::create(uid, optString(m, "head").value_or(""),
                                           optString(m, "display_name").value_or(""));
      }
    }
  }
  if (auto v = get("camera_type")) asInt(*v, "camera_type");
  if (auto v = get("share_screen_status")) {
    shareData.screenShareData->shareState =
        enumFromPosition<ZelkShareState>(asInt(*v, "share_screen_status"));
  }
  if (auto v = get("auto_master_id"))
    autoMasterMember = allMembersMap.get(asInt(*v, "auto_master_id"));
  if (auto v = get("is_recording")) smartRecord.isRecording = asBool(*v, "is_recording");
  if (auto v = get("aiRecordState")) smartRecord.aiRecordState = asBool(*v, "aiRecordState");
  if (auto v = get("showCaptions")) smartRecord.showCaptions = asBool(*v, "showCaptions");
  if (auto v = get("network_status")) asInt(*v, "network_status");
  if (auto v = get("client_status")) {
    setClientStatus(clientStatusFromCode(asInt(*v, "client_status")));
  }
  if (auto v = get("invitation_id")) bookingInfo.invitationId = asString(*v, "invitation_id");
  if (auto v = get("pin")) pin = asString(*v, "pin");
  if (auto v = get("is_order_conf")) isOrderConf = asBool(*v, "is_order_conf");
  if (auto v = get("uuid")) bookingInfo.uuid = asString(*v, "uuid");
  if (auto v = get("share_audio")) shareAudio = asBool(*v, "share_audio");
  if (auto v = get("share_audio_selected")) {
    shareAudioSelected = asBool(*v, "share_audio_selected");
  }
  if (auto v = get("entry")) entry = entryFromCode(asInt(*v, "entry"));
  if (auto v = get("isOpenWatermark"); v && v->is_boolean()) isOpenWatermark = v->get<bool>();
  if (auto v = get("aigc_status")) {
    aigcStatus = enumFromPosition<ConferenceAigcStatus>(asInt(*v, "aigc_status"));
  }
  if (auto v = get("unreadIMMsgCount")) unreadIMMsgCount = asInt(*v, "unreadIMMsgCount");
  if (auto v = get("engineJsonInfo")) engineJsonInfo = asMap(*v, "engineJsonInfo");
  if (auto v = get("showSmartRecordEntry")) {
    showSmartRecordEntry = asBool(*v, "showSmartRecordEntry");
  }
  if (auto v = get("showAIGCEntry")) showAIGCEntry = asBool(*v, "showAIGCEntry");
  if (auto v = get("all_num")) asInt(*v, "all_num");
  if (auto v = get("joined_num")) joinedNum = asInt(*v, "joined_num");
  if (auto v = get("business_extra")) {
    businessExtra = BusinessExtra::fromMap(asMap(*v, "business_extra"));
    if (businessExtra->businessType == BusinessExtraType::theme &&
        !businessExtra->confName.empty()) {
      confName = businessExtra->confName;
    }
  }
  if (auto v = get("calledPosition")) calledPosition = asMap(*v, "calledPosition");
}

void Conference::updateMembersWithInfo(const Json* members) {
  if (!members || members->is_null()) return;
  const int64_t me = currentUid();
  for (const auto& element : asList(*members, "members")) {
    const Json& map = memberElement(element);
    int64_t uid = optInt(map, "uid").value_or(0);
    MemberPtr m = allMembersMap.get(uid);
    if (m) {
      m->updateWithInfo(map);
    } else {
      m = ConferenceMember::create(0, std::nullopt, "");
      m->updateWithInfo(map);
      if (m->uid == me) m->camState = DeviceState::closeBySelf;
    }
    if (m->uid == 0) continue;
    allMembersMap.put(m->uid, m);
    removeFirst(joinedMembers, m);
    removeFirst(notJoinedMembers, m);
    (m->status() == ConfMemberStatus::inCall ? joinedMembers : notJoinedMembers).push_back(m);
    if (m->uid == me) {
      currentMember_ = m;
      User user = MeetingUserDirectory::current().currentUser();
      m->updateWithUser(&user);
    }
    if (m->vipTop) {
      forceMasterMember = m;
    } else if (forceMasterMember && forceMasterMember->uid == m->uid) {
      forceMasterMember.reset();
    }
    if (m->sharing) {
      shareData.shareMember = m;
      auto& lookup = contentRenderViewId();
      m->shareStreamId.setValue(lookup ? lookup() : std::nullopt);
    } else if (shareData.shareMember && shareData.shareMember->uid == m->uid) {
      shareData.shareMember.reset();
    }
    if (m->isHost) {
      hostMember = m;
    } else if (hostMember && hostMember->uid == m->uid) {
      hostMember.reset();
    }
  }
}

void Conference::updatePrepareMembersInfo(const Json* members, std::function<void()> done) {
  if (!members || members->is_null() || (members->is_array() && members->empty())) {
    if (done) done();
    return;
  }
  const int64_t me = currentUid();
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  for (const auto& element : asList(*members, "members")) {
    const Json& map = memberElement(element);
    if (!map.contains("uid")) {
      auto m = ConferenceMember::fromMap(map);
      if (m->phone) phones.push_back(*m->phone);
      m->setStatus(ConfMemberStatus::waiting);
      notJoinedMembers.push_back(m);
      continue;
    }
    int64_t uid = asInt(map["uid"], "uid");
    uids.push_back(uid);
    if (auto held = allMembersMap.get(uid)) {
      held->updateWithInfo(map);
      continue;
    }
    auto m = ConferenceMember::fromMap(map);
    if (m->uid > 0) allMembersMap.put(m->uid, m);
    if (m->uid == me) {
      currentMember_ = m;
      User user = MeetingUserDirectory::current().currentUser();
      m->updateWithUser(&user);
      joinedMembers.push_back(m);
    } else {
      m->setStatus(ConfMemberStatus::waiting);
      notJoinedMembers.push_back(m);
    }
  }
  // The lookups wait for the host; the caller may drop the record meanwhile.
  std::weak_ptr<char> alive = lifetime_;
  MeetingUserDirectory::current().userWithUidList(
      uids, [this, alive, phones, done](std::vector<User> users) {
        if (alive.expired()) {
          if (done) done();
          return;
        }
        for (const auto& user : users) {
          if (!user.imid) continue;
          if (auto m = allMembersMap.get(*user.imid)) m->updateWithUser(&user);
        }
        MeetingUserDirectory::current().phoneContactWithPhoneList(
            phones, [this, alive, done](std::vector<PhoneContact> contacts) {
              if (alive.expired()) {
                if (done) done();
                return;
              }
              for (const auto& contact : contacts) {
                for (const auto& m : notJoinedMembers) {
                  if (!m->phone || m->phone != contact.phone) continue;
                  if (contact.name && !contact.name->empty()) {
                    m->phoneContactName = contact.name;
                  } else {
                    m->phoneContactName = contact.phone;
                  }
                }
              }
              if (!currentMember_) updateCurrentMember();
              if (done) done();
            });
      });
}

Json Conference::toFeedbackJson() const {
  Json j = Json::object();
  j["cid"] = cid;
  if (meetingSource) j["meeting_source"] = wireValue(*meetingSource);
  j["is_meeting"] = isMeeting;
  j["encrypt"] = encrypt;
  if (traceId) j["trace_id"] = *traceId;
  if (currentMember_) j["is_creator"] = currentMember_->isCreator;
  return j;
}
