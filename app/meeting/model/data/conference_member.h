#pragma once
// One participant of a meeting as a window engine holds it. Members are
// identity objects shared between the conference's map, its lists and its
// single-member fields, so they are held by MemberPtr and never copied.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/conference_room.h"
#include "app/meeting/model/data/identity_hash.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/member_network_quality.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/data/value_holder.h"
#include "platform/engine/scheduler.h"

struct User;
struct PhoneContact;
class XmlElement;
class ConferenceMember;
using MemberPtr = std::shared_ptr<ConferenceMember>;

class ConferenceMember {
 public:
  static constexpr int64_t kRingingTimeoutMs = 60000;
  static constexpr int64_t kNoPartySequence = 50000;

  ConferenceMember(int64_t uid, std::optional<std::string> head, std::string displayName,
                   std::optional<std::string> phone = std::nullopt);
  ConferenceMember(const ConferenceMember&) = delete;
  ConferenceMember& operator=(const ConferenceMember&) = delete;
  ~ConferenceMember();

  static MemberPtr create(int64_t uid, std::optional<std::string> head, std::string displayName,
                          std::optional<std::string> phone = std::nullopt);

  int64_t uid;
  std::optional<std::string> account;
  std::optional<std::string> nickName;
  std::string name;
  bool isCreator = false;
  bool isHost = false;
  bool isCohost = false;
  std::optional<std::string> phone;
  MediaPhoneType phoneType = MediaPhoneType::voip;
  std::optional<std::string> calledPhone;
  MediaCallPhoneType callType = MediaCallPhoneType::voip;
  std::optional<std::string> roomId;
  std::optional<int64_t> flag;
  std::optional<std::string> plat;
  std::optional<std::string> version;
  MultimediaScene scene = MultimediaScene::normal;
  bool offline = false;
  bool canForwardPstn = false;
  ConfMemberMediaState mediaState = ConfMemberMediaState::normal;
  DeviceState micState = DeviceState::open;
  DeviceState camState = DeviceState::open;
  bool cancelAdd = false;
  MediaMasterType masterType = MediaMasterType::unknown;
  MediaMemberShareStatus shareMode = MediaMemberShareStatus::none;
  ZelkMeetingShareType shareType = ZelkMeetingShareType::none;
  std::optional<std::string> shareData;
  bool isAnonymous = false;
  int64_t statusSeq = -1;
  int64_t joinOrder = 0;
  MeetingPersonType personType = MeetingPersonType::unknown;
  bool isTempLeave = false;
  std::optional<std::string> customName;
  LiveRole liveRole = LiveRole::guest;
  std::optional<std::string> mediaStatus;
  std::string displayName;
  MemberResponseType responseType = MemberResponseType::notResponse;
  std::optional<std::string> head;
  std::optional<std::string> email;
  std::optional<int64_t> corpId;
  std::optional<bool> corpAuthed;
  std::shared_ptr<ConferenceRoom> roomInfo;
  std::optional<std::string> phoneContactName;
  std::shared_ptr<MemberNetworkQuality> networkQuality;
  std::optional<int64_t> joinTimestamp;
  int64_t orderTag = 0;
  ZelkMeetingForceMasterType localForceMasterType = ZelkMeetingForceMasterType::none;
  MemberPtr inviter;
  bool vipTop = false;
  bool sharing = false;
  int64_t partySequence = kNoPartySequence;
  bool selfInviter = false;
  bool hasInvite = false;
  ValueHolder<std::optional<int64_t>> masterStreamId;
  ValueHolder<std::optional<int64_t>> shareStreamId;
  ValueHolder<std::optional<int64_t>> smallStreamId;
  ValueHolder<bool> isSpeaking{false};
  engine::TimerId ringingTimer = 0;  // 0 while none runs
  int64_t backgroundStatus = 0;
  int64_t backgroundTime = 0;

  ConfMemberStatus status() const { return status_; }
  // Logs the change; a leave clears the background fields.
  void setStatus(ConfMemberStatus status);

  bool isSelf() const;
  bool isReject() const { return status_ == ConfMemberStatus::reject; }
  bool isLeave() const { return status_ == ConfMemberStatus::leave; }
  bool isPhoneContact() const;
  bool isAudioCall() const;

  std::string _getShowName() const;
  int64_t memberOrder() const;
  int64_t videoIndex() const;
  std::string memberStateString(bool showRejection = false) const;

  bool updateWithUser(const User* user);
  bool updateWithUser(const PhoneContact* contact);
  void updateWithServerMember(const MemberPtr& source);
  void updateVersion(const ConferenceMember& other);
  Json toAddMemMap() const;
  // The parameters of the host's "show_person_info_window" for this member:
  // {"uid", "contactType", "data"}, a telephone member (1) with its uid and
  // phone, a meeting room (2) with its room, anyone else (0) with no data.
  Json personInfoParams() const;
  std::string toString() const;

  void startRingingTimer(std::function<void()> onNoResponse);
  void cancelRingingTimer();

  // The member information map and the XML member element.
  static MemberPtr fromMap(const Json& map);
  static MemberPtr fromXmlElement(const XmlElement& element);
  Json toJson() const;
  void updateWithInfo(const Json* map);
  void updateWithInfo(const Json& map) { updateWithInfo(&map); }

  // Platform predicates.
  bool isMac() const;
  bool isWin() const;
  bool isDesktop() const;
  bool isIphone() const;
  bool isAndroid() const;
  bool isMobile() const;
  bool isPstnMember() const;
  bool isWebIM() const;
  bool isCisco() const;
  bool isOsk() const;
  bool isQuorb() const;
  bool isTvOrBox() const;
  bool isValidTransferHostPlat() const;
  bool isValidTransferCoAdminPlat() const;
  bool isInValidNameCard() const;

  // Platform-text tests of the meeting-room device pages.
  static bool isCiscoMember(const std::optional<std::string>& plat);
  static bool isWebMember(const std::optional<std::string>& plat);
  static bool isPstn(const std::optional<std::string>& plat);
  static bool isQebox(const std::optional<std::string>& plat);
  static bool isQetv(const std::optional<std::string>& plat);
  static bool isOldQetv(const std::optional<std::string>& plat);
  static bool isMeetingRoom(const std::optional<std::string>& roomId,
                            const std::optional<std::string>& plat);

  // A stable number for this object within the engine, for logs.
  int64_t identityHash() const { return identityHash_; }

 private:
  bool platIs(const char* text) const { return plat && *plat == text; }
  void fillFromUser(const User& user, const std::optional<std::string>& shownName,
                    const PhoneContact* contact);

  ConfMemberStatus status_ = ConfMemberStatus::disabled;
  int64_t identityHash_ = nextIdentityHash();
};

// Map text as logs show it: "{key: value, ...}".
std::string mapText(const Json& value);
