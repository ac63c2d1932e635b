#include "app/meeting/model/data/conference_member.h"

#include "app/meeting/model/data/meeting_texts.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"

namespace {
bool filled(const std::optional<std::string>& s) { return s && !s->empty(); }
}  // namespace

ConferenceMember::ConferenceMember(int64_t uid_, std::optional<std::string> head_,
                                   std::string displayName_, std::optional<std::string> phone_)
    : uid(uid_),
      phone(std::move(phone_)),
      displayName(std::move(displayName_)),
      head(std::move(head_)),
      networkQuality(std::make_shared<MemberNetworkQuality>()) {
  auto& directory = MeetingUserDirectory::current();
  if (uid == directory.currentUid()) camState = DeviceState::closeBySelf;
  isAnonymous = directory.currentUser().isAnonymous.value_or(false);
}

ConferenceMember::~ConferenceMember() {
  if (ringingTimer) engine::Scheduler::current().cancel(ringingTimer);
}

MemberPtr ConferenceMember::create(int64_t uid, std::optional<std::string> head,
                                   std::string displayName, std::optional<std::string> phone) {
  return std::make_shared<ConferenceMember>(uid, std::move(head), std::move(displayName),
                                            std::move(phone));
}

void ConferenceMember::setStatus(ConfMemberStatus next) {
  if (next == status_) return;
  MeetingLog::info("member", MeetingContext::normal,
                   "uid=" + std::to_string(uid) + " member status=" + enumText(next) +
                       " oldstatus=" + enumText(status_));
  status_ = next;
  if (next == ConfMemberStatus::leave) {
    backgroundStatus = 0;
    backgroundTime = 0;
  }
}

bool ConferenceMember::isSelf() const {
  return uid == MeetingUserDirectory::current().currentUid();
}

bool ConferenceMember::isPhoneContact() const {
  return isPhoneParticipantUid(uid) && isPstnMember();
}

bool ConferenceMember::isAudioCall() const {
  return platIs("pstn") || platIs("mrlon") || isPhoneContact();
}

std::string ConferenceMember::_getShowName() const {
  if (filled(customName)) return *customName;
  if (!isAnonymous && !displayName.empty()) return displayName;
  if (filled(nickName)) return *nickName;
  if (!name.empty()) return name;
  if (filled(phoneContactName)) return *phoneContactName;
  if (filled(phone)) return *phone;
  if (filled(account)) return *account;
  return roomInfo ? roomInfo->name : std::string();
}

int64_t ConferenceMember::memberOrder() const {
  if (isSelf()) return 0;
  if (isHost) return 1;
  if (isCohost) return 2;
  switch (status_) {
    case ConfMemberStatus::inCall:
      return 3;
    case ConfMemberStatus::waiting:
      return 4;
    case ConfMemberStatus::waitingJoin:
      return roomInfo ? 5 : 6;
    case ConfMemberStatus::offline:
      return 7;
    case ConfMemberStatus::noResponse:
      return 8;
    case ConfMemberStatus::busy:
      return 9;
    case ConfMemberStatus::reject:
      return 10;
    case ConfMemberStatus::leave:
      return 11;
    default:
      return 100000;
  }
}

int64_t ConferenceMember::videoIndex() const {
  if (isSelf()) return -1;
  switch (status_) {
    case ConfMemberStatus::inCall:
      return partySequence;
    case ConfMemberStatus::waiting:
      return 50009;
    case ConfMemberStatus::reject:
      return 50010;
    case ConfMemberStatus::leave:
      return 50011;
    case ConfMemberStatus::busy:
      return 50012;
    case ConfMemberStatus::noResponse:
      return 50013;
    case ConfMemberStatus::offline:
      return 50014;
    case ConfMemberStatus::waitingJoin:
      return 50015;
    default:
      return 50000;
  }
}

std::string ConferenceMember::memberStateString(bool showRejection) const {
  switch (status_) {
    case ConfMemberStatus::busy:
      return MeetingTexts::text("smart_device_member_line_busy", "Line busy");
    case ConfMemberStatus::reject:
      return MeetingTexts::text("smart_device_member_declined", "Declined");
    case ConfMemberStatus::leave:
      return MeetingTexts::text("smart_device_member_call_end", "Call ended");
    case ConfMemberStatus::waitingJoin:
      if (showRejection && responseType == MemberResponseType::rejection) return "";
      return MeetingTexts::text("smart_device_member_waiting_to_join", "Waiting to join");
    case ConfMemberStatus::offline:
      return MeetingTexts::text("smart_device_member_offline", "Offline");
    case ConfMemberStatus::noResponse:
      return MeetingTexts::text("smart_device_member_no_response", "No response");
    default:
      return MeetingTexts::text("smart_device_member_waiting", "waiting");
  }
}

void ConferenceMember::fillFromUser(const User& user, const std::optional<std::string>& shownName,
                                    const PhoneContact* contact) {
  if (filled(user.head)) head = user.head;
  if (filled(shownName) && !isAnonymous) displayName = *shownName;
  if (filled(user.account)) account = user.account;
  if (user.imid && *user.imid == MeetingUserDirectory::current().currentUid()) {
    isAnonymous = user.isAnonymous.value_or(false);
  }
  nickName = user.nickName;
  corpId = user.corpId;
  corpAuthed = user.corpAuthed;
  if (contact) {
    phoneContactName = shownName;
  } else {
    phone = user.staffMobile;
    email = user.staffEmail;
  }
}

bool ConferenceMember::updateWithUser(const User* user) {
  if (user) fillFromUser(*user, user->displayName, nullptr);
  return true;
}

bool ConferenceMember::updateWithUser(const PhoneContact* contact) {
  if (contact) fillFromUser(*contact, contact->contactDisplayName(), contact);
  return true;
}

void ConferenceMember::updateWithServerMember(const MemberPtr& source) {
  if (!source || source.get() == this) return;
  const ConferenceMember& s = *source;
  if (filled(s.phone)) phone = s.phone;
  nickName = s.nickName;
  name = s.name;
  account = s.account;
  isCreator = s.isCreator;
  isHost = s.isHost;
  isCohost = s.isCohost;
  phoneType = s.phoneType;
  callType = s.callType;
  flag = s.flag;
  plat = s.plat;
  version = s.version;
  scene = s.scene;
  offline = s.offline;
  canForwardPstn = s.canForwardPstn;
  setStatus(s.status_);
  mediaStatus = s.mediaStatus;
  cancelAdd = s.cancelAdd;
  masterType = s.masterType;
  shareMode = s.shareMode;
  shareType = s.shareType;
  shareData = s.shareData;
  isAnonymous = s.isAnonymous;
  statusSeq = s.statusSeq;
  joinOrder = s.joinOrder;
  personType = s.personType;
  isTempLeave = s.isTempLeave;
  customName = s.customName;
  roomId = s.roomId;
  roomInfo = s.roomInfo;
  responseType = s.responseType;
  networkQuality = s.networkQuality;
}

void ConferenceMember::updateVersion(const ConferenceMember& other) {
  if (filled(other.version)) version = other.version;
}

Json ConferenceMember::toAddMemMap() const {
  Json j = Json::object();
  j["imid"] = uid;
  if (filled(roomId)) {
    j["room_id"] = *roomId;
  } else if (filled(phone)) {
    j["phone_number"] = *phone;
  }
  return j;
}

Json ConferenceMember::personInfoParams() const {
  Json data = Json::object();
  int contactType = 0;
  // What the member does not have goes as null.
  if (isPstnMember()) {
    data["uid"] = uid;
    data["phone"] = phone ? Json(*phone) : Json();
    contactType = 1;
  } else if (roomInfo) {
    data["roomId"] = roomInfo->roomId;
    data["roomName"] = roomInfo->name;
    data["qeboxId"] = roomInfo->quorbUid ? Json(*roomInfo->quorbUid) : Json();
    contactType = 2;
  }
  Json params = Json::object();
  params["uid"] = uid;
  params["contactType"] = contactType;
  params["data"] = std::move(data);
  return params;
}

std::string mapText(const Json& value) {
  if (value.is_object()) {
    std::string out = "{";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += it.key() + ": " + mapText(it.value());
    }
    return out + "}";
  }
  if (value.is_array()) {
    std::string out = "[";
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) out += ", ";
      out += mapText(value[i]);
    }
    return out + "]";
  }
  return model_json::textForm(value);
}

std::string ConferenceMember::toString() const { return mapText(toJson()); }

void ConferenceMember::startRingingTimer(std::function<void()> onNoResponse) {
  cancelRingingTimer();
  // The timer may outlive a member that was dropped; it holds no owning
  // reference, and the destructor cancels it.
  ringingTimer = engine::Scheduler::current().singleShot(
      kRingingTimeoutMs, [this, onNoResponse = std::move(onNoResponse)] {
        // A one-shot timer is spent once it fires; nothing is left to cancel.
        ringingTimer = 0;
        if (status_ == ConfMemberStatus::waiting) {
          setStatus(ConfMemberStatus::noResponse);
          if (onNoResponse) onNoResponse();
        }
      });
}

void ConferenceMember::cancelRingingTimer() {
  if (ringingTimer) engine::Scheduler::current().cancel(ringingTimer);
  ringingTimer = 0;
}

bool ConferenceMember::isMac() const { return platIs("mac"); }
bool ConferenceMember::isWin() const { return platIs("pc") || platIs("mini"); }
bool ConferenceMember::isDesktop() const { return isWin() || isMac(); }
bool ConferenceMember::isIphone() const { return platIs("iphone"); }
bool ConferenceMember::isAndroid() const { return platIs("android"); }
bool ConferenceMember::isMobile() const { return isIphone() || isAndroid(); }
bool ConferenceMember::isPstnMember() const { return platIs("pstn"); }
bool ConferenceMember::isWebIM() const { return platIs("webim"); }
bool ConferenceMember::isCisco() const { return platIs("cisco"); }
bool ConferenceMember::isOsk() const { return platIs("mrlat"); }
bool ConferenceMember::isQuorb() const { return platIs("mrlon"); }
bool ConferenceMember::isTvOrBox() const { return isOsk() || isQuorb(); }
bool ConferenceMember::isValidTransferHostPlat() const {
  return !filled(plat) || isMobile() || isDesktop() || isOsk() || isQuorb();
}
bool ConferenceMember::isValidTransferCoAdminPlat() const {
  return !isAnonymous && (isMobile() || isDesktop());
}
bool ConferenceMember::isInValidNameCard() const {
  return isAnonymous || isWebIM() || isTvOrBox() || isPstnMember() || isCisco();
}

bool ConferenceMember::isCiscoMember(const std::optional<std::string>& p) { return p == "cisco"; }
bool ConferenceMember::isWebMember(const std::optional<std::string>& p) { return p == "webim"; }
bool ConferenceMember::isPstn(const std::optional<std::string>& p) { return p == "pstn"; }
bool ConferenceMember::isQebox(const std::optional<std::string>& p) { return p == "mrlon"; }
bool ConferenceMember::isQetv(const std::optional<std::string>& p) { return p == "mrlat"; }
bool ConferenceMember::isOldQetv(const std::optional<std::string>& p) { return p == "qetv"; }
bool ConferenceMember::isMeetingRoom(const std::optional<std::string>& roomId,
                                     const std::optional<std::string>& p) {
  if (roomId && !roomId->empty() && *roomId != "0") return true;
  return isCiscoMember(p) || isOldQetv(p) || isQetv(p) || isQebox(p);
}
