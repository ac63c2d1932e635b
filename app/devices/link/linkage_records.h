#pragma once
// The JSON documents that travel, Base64-encoded, in the "data" of device
// events: one envelope (BaseJsonBean) holding at most one body per kind of
// message under its own key, and the bodies. Records marked "nulls dropped"
// leave out every key without a value; the others write every key.
// Reading follows link_json.h; a member that cannot be read is skipped.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/member_entity.h"

namespace device_link {

using Json = nlohmann::ordered_json;

// Nulls dropped.
struct ConfCreateRequestBean {
  std::optional<int64_t> mediaType;  // 2 in every request of the window
  std::optional<std::vector<MemberEntity>> memberSet;
  static ConfCreateRequestBean fromJson(const Json& map);
  Json toJson() const;
};

// Nulls dropped.
struct ConfCreateResponseBean {
  std::optional<std::vector<MemberEntity>> memberSet;
  static ConfCreateResponseBean fromJson(const Json& map);
  Json toJson() const;
};

// Nulls dropped. The control of a running meeting (function 19).
struct ConfManageRequestBean {
  std::optional<std::string> action;
  std::optional<int64_t> pageIndex;
  std::optional<int64_t> enable;  // 1 or 0
  std::optional<std::string> size;
  std::optional<std::vector<MemberEntity>> memberSet;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> imid;
  std::optional<int64_t> masterType;
  std::optional<std::string> scene;
  static ConfManageRequestBean fromJson(const Json& map);
  Json toJson() const;
};

// Nulls dropped.
struct ConfManageResponseBean {
  std::optional<std::string> action;
  std::optional<int64_t> pageIndex;
  std::optional<int64_t> pageNum;
  std::optional<int64_t> enable;
  std::optional<double> size;
  std::optional<std::vector<MemberEntity>> memberSet;
  std::optional<std::vector<MemberEntity>> allMembers;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> scale;
  std::optional<std::string> scene;
  std::optional<int64_t> sceneInfo;
  static ConfManageResponseBean fromJson(const Json& map);
  Json toJson() const;
};

// Nulls dropped. A state change of the running meeting (function 20).
struct ConfManageNotifyBean {
  std::optional<std::string> action;
  std::optional<std::string> encrypt;
  std::optional<std::string> size;
  std::optional<std::vector<MemberEntity>> memberSet;
  std::optional<std::vector<MemberEntity>> allMembers;
  std::optional<MemberEntity> inviter;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<int64_t> enable;
  std::optional<std::string> pageIndex;
  std::optional<std::string> pageNum;
  std::optional<double> scale;
  std::optional<int64_t> disconnectCause;
  std::optional<int64_t> mediaType;
  static ConfManageNotifyBean fromJson(const Json& map);
  Json toJson() const;
};

// Nulls dropped; the booking query and the booking join carry the same keys.
struct ConfBookingQueryRequestBean {
  std::optional<std::string> pin;
  std::optional<int64_t> mute;       // 1 or 0
  std::optional<int64_t> videoMute;  // 1 or 0
  static ConfBookingQueryRequestBean fromJson(const Json& map);
  Json toJson() const;
};
using ConfBookingJoinRequestBean = ConfBookingQueryRequestBean;

// Nulls dropped.
struct OrganizerInfo {
  std::optional<std::string> email, name, phone, uid;
  static OrganizerInfo fromJson(const Json& map);
  Json toJson() const;
};

// The organiser of a meeting detail: each key a text or null, read strictly
// (LinkRecordError for another kind); written with nulls.
struct Organizer {
  std::optional<std::string> email, name, phone, uid;
  static Organizer fromJson(const Json& map);
  Json toJson() const;
};

// Every key written.
struct ConfBookingQueryResponseBean {
  std::optional<std::string> body, bookingCreateTime, bookingEndTime, bookingExpireTime,
      bookingStartTime, bookingInterval, confClass, confFlag, confFull, confId, confStatus,
      confType, createTime, expireTime, flag, id;
  // Null elements skipped.
  std::optional<std::vector<std::string>> invitationPstn;
  std::optional<std::string> invitationUrl, linkEncrypt, location;
  std::optional<OrganizerInfo> organizer;
  std::optional<std::string> pin, status, subject, type, uriSign, uuid;
  static ConfBookingQueryResponseBean fromJson(const Json& map);
  Json toJson() const;
};

// Why the client was taken off the link: 3 another client took the room
// over, 1 the link must be confirmed again. Nulls dropped.
struct DeviceKickOutNotify {
  std::optional<int64_t> reason;
  static DeviceKickOutNotify fromJson(const Json& map);
  Json toJson() const;
};

// "start", "end" or "tp_code_change" of a cast on the device. Nulls dropped.
struct DeviceProjectingNotify {
  std::optional<std::string> action, status, tpCode;
  static DeviceProjectingNotify fromJson(const Json& map);
  Json toJson() const;
};

// The device's new standby switch. Nulls dropped.
struct DeviceScreenNotify {
  std::optional<int64_t> enable;
  static DeviceScreenNotify fromJson(const Json& map);
  Json toJson() const;
};

// The envelope. Nulls dropped: an envelope normally holds one key.
struct BaseJsonBean {
  std::optional<ConfCreateRequestBean> confCreateRequest;
  std::optional<ConfCreateResponseBean> confCreateResponse;
  std::optional<ConfManageRequestBean> confManageRequest;
  std::optional<ConfManageResponseBean> confManageResponse;
  std::optional<ConfManageNotifyBean> confManageNotify;
  std::optional<DeviceKickOutNotify> deviceKickout;
  std::optional<ConfBookingQueryRequestBean> confBookingQuery;
  std::optional<ConfBookingQueryResponseBean> confBookingQueryResponse;
  std::optional<std::string> traceId;
  std::optional<DeviceProjectingNotify> deviceProjecting;
  std::optional<ConfBookingJoinRequestBean> confBookingJoin;
  std::optional<DeviceScreenNotify> deviceScreen;

  // LinkRecordError for a value that is no object, or a nested record that
  // cannot be read.
  static BaseJsonBean fromJson(const Json& map);
  Json toJson() const;
};

// A cast state the casting plugin reports; every key written.
struct ScreenStateEntity {
  std::optional<std::string> message, roomName;
  std::optional<int64_t> status;
  std::optional<std::string> tpCode;
  static ScreenStateEntity fromJson(const Json& map);
  Json toJson() const;
};

// The feedback sent with function 34; every key written.
struct QeTVFeedbackRequest {
  std::optional<std::string> survey, traceId;
  std::optional<int64_t> upload;
  static QeTVFeedbackRequest fromJson(const Json& map);
  Json toJson() const;
};

// The meeting-link share to chats: its answer (nulls dropped) and a target
// chat (read strictly: LinkRecordError for a key of another kind).
struct MeetingShareResData {
  std::optional<int64_t> status;
  static MeetingShareResData fromJson(const Json& map);
  Json toJson() const;
};
struct ShareTo {
  int64_t chatId = 0;
  int64_t chatType = 0;
  std::string chatName;
  static ShareTo fromJson(const Json& map);
  Json toJson() const;
};

}  // namespace device_link
