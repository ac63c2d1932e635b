#pragma once
// Conferences as the service lists them, and the outcomes of the create and
// offline-list requests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

class XmlElement;
struct OfflineIncomingCallNotify;  // parsed by the signalling layer

class ServerConference {
 public:
  std::vector<MemberPtr> currentMembers;
  int64_t cid = 0;
  int64_t relayId = 0;
  ConfEntryMediaType confEntryType = ConfEntryMediaType::unknown;
  MemberPtr inviter;
  MemberPtr selfMember;
  std::string conferenceName;
  std::string conferenceAutoName;
  std::optional<std::string> head;
  int64_t nowNum = 0;
  std::optional<std::string> sid;
  std::optional<ConferenceCallType> confType;
  int64_t id = 0;
  int64_t upgrade = 0;
  ConfServerStatus confSta = ConfServerStatus::ended;
  MediaType mediaType = MediaType::video;
  std::string confName;
  int64_t meeting = 0;
  std::optional<MultimediaScene> scene;
  std::string sceneInfo;
  int64_t adminImid = 0;
  int64_t liveAdminUid = 0;
  int64_t lockConf = 0;
  std::string orderConf;
  bool encrypt = false;
  int64_t aliveNum = 0;
  int64_t beginTime = 0;
  int64_t allUserNum = 0;

  // One "conf" element of "conf_set" with its "peer" and "self" children; a
  // format error for an integer attribute that is not a decimal number.
  static ServerConference fromConfElement(const XmlElement& conf);

  ConfMemberStatus currentMemberState() const;
  bool isFromDoubleAIO() const;
  bool inProgress() const;
  Json toJson() const;
  std::string toString() const;
};

class QueryUsrConfResponse {
 public:
  bool isQuerySuccess = false;
  std::vector<ServerConference> conferenceList;

  const ServerConference* getOtherClientConfOngoing() const;
  const ServerConference* getOtherLiveConfigOngoing() const;
  const ServerConference* currentConfOngoing(const std::vector<MemberPtr>& members) const;
  const ServerConference* getServerConfByCid(int64_t cid) const;
  std::string toString() const;
};

// The create reply as the signalling layer parses it.
struct MultiMediaCreateResponse {
  int64_t code = 0;
  ConferenceCallType type = ConferenceCallType::multi;
  std::optional<bool> encrypt;
  int64_t ring = 0;
  std::optional<int64_t> cid;
  std::optional<std::string> sid;
  std::optional<int64_t> relayId;
  std::optional<int64_t> upgrade;
  std::optional<int64_t> mediaType;
  std::optional<bool> recording;
  std::optional<std::string> pstnCallerNum;
  std::optional<std::string> telephone;
  std::vector<MemberPtr> memberList;
};

class CreateConferenceResponse {
 public:
  explicit CreateConferenceResponse(const MultiMediaCreateResponse& reply);

  bool success = false;
  ConferenceCallType confType = ConferenceCallType::multi;
  std::optional<int64_t> cid;
  std::optional<std::string> sid;
  int64_t ring = 0;
  int64_t errorCode = 0;
  std::shared_ptr<std::vector<MemberPtr>> memberList;
  // The same list object as memberList.
  std::shared_ptr<std::vector<MemberPtr>> reportMemberList;
  int64_t code = 0;
  int64_t mediaType = 0;
  std::optional<bool> encrypt;
  std::optional<bool> recording;
  std::optional<std::string> pstnCallerNum;
  std::optional<std::string> telephone;

  // The local error code of a failed create.
  static int64_t errorCodeFor(int64_t replyCode);
};

class OfflineIncomingCallResponse {
 public:
  OfflineIncomingCallResponse(int64_t code,
                              std::vector<std::shared_ptr<OfflineIncomingCallNotify>> notifies);

  bool isSuccess = false;
  std::vector<std::shared_ptr<OfflineIncomingCallNotify>> notifyList;
};

struct ConferenceUtil {
  static constexpr int64_t kMediaDirection = 15;
  static int64_t getMediaDirection() { return kMediaDirection; }
  // A notify from the same user on another device.
  static bool notifyFromMyOtherClient(int64_t uid, const std::optional<std::string>& plat);
};
