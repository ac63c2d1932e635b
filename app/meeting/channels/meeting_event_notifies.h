#pragma once
// The other notifies of the meeting signalling: meeting events, the shared
// timer, media-key exchange, reports, the live-meeting notifies and the
// in-meeting light message. Built like the conference notifies: completely,
// or not at all (SignallingFormatError).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/message_content.h"
#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/services/base_wrapper_response.h"

struct SpeakerInfo {
  int64_t uid = 0;
  std::string name;
  std::string account;
  int64_t role = 0;
  std::string avatar;
  int64_t type = 0;
};

// An absent text attribute of an event entry reads as "null".
struct TagOpEntity {
  int64_t textId = 0;
  int64_t uid = 0;
  int64_t startTimestamp = 0;
  int64_t tag = 0;
  int64_t action = 0;
  int64_t count = 0;
  std::string text;
  std::optional<SpeakerInfo> speaker;
  std::string actionWaitTime;
  std::string meetingIdleTime;
};

class MultimediaEventNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaEventNotify(const BaseResponse& notify);
  int64_t uid = 0;
  int64_t cid = 0;
  MediaEventType eventType = MediaEventType::unknow;
  int64_t timeStamp = 0;
  std::string extra;
  std::vector<TagOpEntity> tagOps;
  std::vector<TagOpEntity> idleTimes;
};

class MultimediaTimerNotify : public BaseWrapperNotifyResponse, public MultimediaTimerFields {
 public:
  explicit MultimediaTimerNotify(const BaseResponse& notify);
  int64_t cid = 0;
};

class MultimediaSyncKeyNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaSyncKeyNotify(const BaseResponse& notify);
  int64_t uid = 0;
  std::optional<std::string> action;
  std::optional<std::string> plat;
  std::optional<std::string> syncId;
  std::optional<std::string> busiInfo;
  std::optional<std::string> syncFrom;
  int64_t certType = 0;
  std::optional<SyncKeyAckReason> reason;  // only for "ack"
  std::optional<std::string> body;
};

// "report_notify", and "event_notify" read the same way.
class MultimediaReportNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaReportNotify(const BaseResponse& notify);
  int64_t uid = 0;
  std::optional<std::string> plat;
  int64_t cid = 0;
  std::string relatedUids;
  std::string traceid;
  std::string scene;
  std::string action;
};

class LiveMsgNotifyEntity : public BaseWrapperNotifyResponse {
 public:
  explicit LiveMsgNotifyEntity(const BaseResponse& notify);
  int64_t uid = 0;
  std::vector<std::shared_ptr<MessageContent>> contents;
};

class ApplyNotifyEntity : public BaseWrapperNotifyResponse {
 public:
  explicit ApplyNotifyEntity(const BaseResponse& notify);
  int64_t uid = 0;
  std::vector<MemberPtr> members;
  MemberPtr lastMember;
};

class ApplyAckNotifyEntity : public BaseWrapperNotifyResponse {
 public:
  explicit ApplyAckNotifyEntity(const BaseResponse& notify);
  int64_t uid = 0;
  std::vector<Json> members;
};

class JoinLiveNotifyEntity : public BaseWrapperNotifyResponse {
 public:
  explicit JoinLiveNotifyEntity(const BaseResponse& notify);
  int64_t uid = 0;
};

class QuitLiveNotifyEntity : public JoinLiveNotifyEntity {
 public:
  using JoinLiveNotifyEntity::JoinLiveNotifyEntity;
};

class LightMessageNotifyEntity : public BaseWrapperNotifyResponse {
 public:
  explicit LightMessageNotifyEntity(const BaseResponse& notify);
  std::optional<std::string> appInfo;
  int64_t msgId = 0;
  int64_t baseMsgId = 0;
  int64_t corpId = 0;
  std::optional<std::string> roomId;
  int64_t uid = 0;
  std::optional<std::string> fromLid;
  std::optional<std::string> fromName;
  std::optional<std::string> referFrom;
  int64_t time = 0;
  std::vector<std::shared_ptr<MessageContent>> contents;
};
