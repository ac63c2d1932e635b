#pragma once
// The replies to the meeting requests, read into typed records. Each
// constructor reads the plain reply completely or throws
// SignallingFormatError; a non-200 code is no failure, the record then holds
// what that code allows.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/model/data/business_extra.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/services/base_wrapper_response.h"

class XmlElement;

inline constexpr int64_t kSignallingSuccess = 200;

// Replies that keep only the common fields.
using MultimediaStatusResponse = BaseWrapperResponse;
using MultimediaCheckResponse = BaseWrapperResponse;
using ZelkMultimediaReportResponse = BaseWrapperResponse;

class MultimediaLeaveResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaLeaveResponse(const BaseResponse& reply);
};

class MultimediaRejectResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaRejectResponse(const BaseResponse& reply);
};

class MultimediaCancelResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaCancelResponse(const BaseResponse& reply);
};

// The per-member result of a manage operation; "-1" is unknown's own value.
MEETING_ENUM(MultimediaMemberCode, unknown, success, serverError, confEnded, memberLeaved,
             memberJoined, memberUnknow, six, joinInPSTN, inOtherConf);
template <>
MultimediaMemberCode parseValue(const std::optional<std::string>& text);

// A member element of the manage reply and notify.
struct MultimediaMember {
  int64_t uid = 0;
  MultimediaMemberCode code = MultimediaMemberCode::success;
  std::optional<MediaPhoneType> phoneType;
  std::optional<std::string> phone;

  static MultimediaMember parseMemberElement(const XmlElement& element);
};

class MultimediaManageResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaManageResponse(const BaseResponse& reply);
  std::vector<MultimediaMember> members;
};

class MultimediaJoinResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaJoinResponse(const BaseResponse& reply);
  std::optional<int64_t> relayId;
  std::optional<int64_t> cid;
  std::optional<std::string> confName;
  std::optional<MeetingSource> meetingSource;
  bool autoMute = true;
};

// The create reply, read by the caller of sendCreateRequest into the record
// the conference service holds (codes 200, 281 and 467 carry the conference).
MultiMediaCreateResponse readCreateResponse(const BaseResponse& reply);

class MultimediaAddMemberResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaAddMemberResponse(const BaseResponse& reply);
  int64_t uid = 0;
  MultimediaScene scene = MultimediaScene::normal;
  std::optional<std::string> sceneInfo;
  std::vector<MemberPtr> waitingMembers;
  std::vector<MemberPtr> allMembers;
};

class MultimediaGetMemberResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaGetMemberResponse(const BaseResponse& reply);
  int64_t cid = 0;
  int64_t uid = 0;
  std::optional<bool> lockConf;
  std::optional<bool> meeting;
  std::optional<bool> recording;
  std::optional<bool> watermark;
  std::optional<bool> aiRecord;
  MultimediaAutoAIRecord autoAIRecord = MultimediaAutoAIRecord::unknown;
  ConferenceAigcStatus aigcStatus = ConferenceAigcStatus::closed;
  std::optional<bool> autoAigc;
  MeetingSource meetingSource = MeetingSource::unknown;
  std::optional<std::string> confLocation;
  int64_t beginTime = 0;
  std::optional<MultimediaScene> scene;
  std::optional<bool> imSession;
  std::optional<MediaMuteLevel> muteLevel;
  std::optional<BusinessExtra> businessExtra;
  std::optional<std::string> statusSeq;
  std::optional<std::string> confName;
  std::vector<MemberPtr> members;
  std::vector<int64_t> memberUids;
};

// The state of a meeting's shared timer, as its reply and its notify carry
// it; every integer head is 0 when absent.
struct MultimediaTimerFields {
  int64_t uid = 0;
  TimerAction action = TimerAction::query;
  int64_t expiry = 0;
  int64_t ttl = 0;
  int64_t running = 0;  // 1 running
  int64_t ringing = 0;  // 1 ringing
  int64_t opTimestamp = 0;
  int64_t opUser = 0;
  int64_t creator = 0;
  int64_t timerStatusSeq = 0;
  int64_t serverTimestamp = 0;
  int64_t costTime = 0;

 protected:
  // Reads the heads "uid", "cid" (not kept), "action" and the rest in order.
  void readTimerHeads(const std::optional<HeadMap>& heads);
};

class MultimediaTimerResponse : public BaseWrapperResponse, public MultimediaTimerFields {
 public:
  explicit MultimediaTimerResponse(const BaseResponse& reply);
};

class MultimediaSyncKeyResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaSyncKeyResponse(const BaseResponse& reply);
  int64_t uid = 0;
};

struct MultimediaIdAllocItem {
  std::string value;
  int64_t id = 0;
  std::optional<std::string> name;
};

class MultimediaIdAllocResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaIdAllocResponse(const BaseResponse& reply);
  std::vector<MultimediaIdAllocItem> items;
};

struct MultimediaConfStaItem {
  ConfServerStatus status = ConfServerStatus::ended;
};

class MultimediaQueryConfStaResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaQueryConfStaResponse(const BaseResponse& reply);
  std::vector<MultimediaConfStaItem> items;
  // A later element with the same cid replaces the earlier one here.
  std::map<int64_t, MultimediaConfStaItem> itemsByCid;
};

// The conferences of the user on any of the user's clients; empty unless the
// code is 200.
class MultimediaQueryUsrConfResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaQueryUsrConfResponse(const BaseResponse& reply);
  std::vector<ServerConference> conferences;
};

// One incoming call found by the offline conference-list query.
struct OfflineIncomingCallNotify {
  std::optional<int64_t> kind;  // 1 two-party call, 2 create notify, none for add member
  int64_t uid = 0;
};

// The conferences whose invitations reached the user in a time window. Its
// code is always 200 and its heads are those of the listed notifies, which
// all conferences share.
class MultimediaQueryConfListResponse : public BaseWrapperResponse {
 public:
  explicit MultimediaQueryConfListResponse(const BaseResponse& reply);
  int64_t uid = 0;
  std::vector<std::shared_ptr<OfflineIncomingCallNotify>> calls;
};

// The shared readers of member elements.
MemberPtr readMemberElement(const XmlElement& element);
BusinessExtra readBusinessExtra(const std::string& base64);
