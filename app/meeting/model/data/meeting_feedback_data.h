#pragma once
// The head and body of the feedback report the host hands over when a
// meeting ends ("meeting_end_meeting_info"). Every field is optional. A
// reader takes a decoded JSON map: an absent key or null gives none, a value
// of another kind fails the whole read with MeetingTypeError. A writer gives
// the keys in their fixed order and leaves out what is none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

// What the parts share: the writer that drops the keys whose value is none.
class FeedbackReportPart {
 public:
  // `map` with its null entries removed, in its order.
  static Json withoutNulls(Json map);
};

struct UserInfoBean : FeedbackReportPart {
  std::optional<std::string> account;
  std::optional<std::string> email;
  std::optional<int64_t> uid;

  static UserInfoBean fromMap(const Json& map);
  Json toJson() const;
};

// The figures are texts, as the host measures and writes them.
struct NetworkInfoBean : FeedbackReportPart {
  std::optional<std::string> apDesc;
  std::optional<std::string> delay;
  std::optional<std::string> localIp;
  std::optional<std::string> netDesc;
  std::optional<std::string> netType;
  std::optional<std::string> recvLostRate;
  std::optional<std::string> sdkCtlAddr;
  std::optional<std::string> sdkMediaAddr;
  std::optional<std::string> sendLostRate;

  static NetworkInfoBean fromMap(const Json& map);
  Json toJson() const;
};

struct CpuMemInfoBean : FeedbackReportPart {
  std::optional<int64_t> appCpuUsage;
  std::optional<int64_t> appMemUsage;
  std::optional<int64_t> sysCpuUsage;
  std::optional<int64_t> sysMemUsage;
  std::optional<int64_t> totalMem;

  static CpuMemInfoBean fromMap(const Json& map);
  Json toJson() const;
};

struct CliInfoBean : FeedbackReportPart {
  std::optional<std::string> teklSdk;

  static CliInfoBean fromMap(const Json& map);
  Json toJson() const;
};

struct SurveyBean : FeedbackReportPart {
  // Each answer in its text form (a number 3 is the text "3").
  std::optional<std::vector<std::string>> answers;
  std::optional<std::string> question;

  static SurveyBean fromMap(const Json& map);
  Json toJson() const;
};

// The meeting the feedback is about.
struct ConfInfoBean : FeedbackReportPart {
  std::optional<int64_t> adminMember;
  std::optional<bool> audioMute;
  std::optional<int64_t> cid;
  std::optional<int64_t> conferenceType;
  std::optional<int64_t> currentMemberJoinType;
  std::optional<int64_t> duration;
  std::optional<bool> encrypt;
  std::optional<std::string> inCallMemberIdList;
  std::optional<bool> isQuickMeeting;
  std::optional<int64_t> mediaType;
  std::optional<std::string> memberIdList;
  std::optional<int64_t> memberSize;
  std::optional<int64_t> startTime;
  std::optional<bool> videoMute;
  std::optional<int64_t> rank;
  std::optional<int64_t> feedbackType;

  static ConfInfoBean fromMap(const Json& map);
  Json toJson() const;
};

// The computer the meeting ran on.
struct DeviceInfoBean : FeedbackReportPart {
  std::optional<int64_t> cpuNum;
  std::optional<std::string> devInfo;
  std::optional<std::string> gpuInfo;
  std::optional<std::string> sysType;
  std::optional<std::string> sysVersion;
  std::optional<int64_t> totalMem;

  static DeviceInfoBean fromMap(const Json& map);
  Json toJson() const;
};

struct HeadBean : FeedbackReportPart {
  std::optional<std::string> action;
  std::optional<int64_t> actionTime;
  std::optional<std::string> apn;
  std::optional<int64_t> appStatus;
  std::optional<int64_t> clientPlatformId;
  std::optional<std::string> clientVersion;
  std::optional<int64_t> corpId;
  std::optional<std::string> device;
  std::optional<std::string> deviceImei;
  std::optional<int64_t> inner;
  std::optional<std::string> networkName;
  std::optional<int64_t> networkType;
  std::optional<int64_t> userId;
  std::optional<int64_t> visibleIp;

  static HeadBean fromMap(const Json& map);
  Json toJson() const;
};

struct BodyBean : FeedbackReportPart {
  std::optional<CliInfoBean> cliInfo;
  std::optional<ConfInfoBean> confInfo;
  std::optional<CpuMemInfoBean> cpuMemInfo;
  std::optional<DeviceInfoBean> deviceInfo;
  std::optional<NetworkInfoBean> networkInfo;
  std::optional<std::string> traceId;
  std::optional<int64_t> upload;
  std::optional<UserInfoBean> userInfo;
  std::optional<std::vector<SurveyBean>> survey;

  static BodyBean fromMap(const Json& map);
  Json toJson() const;
};

class Api2FrontImpl;

class MeetingFeedbackData {
 public:
  std::optional<BodyBean> body;
  std::optional<HeadBean> head;

  // Makes fromMap the reader of the host's "meeting_end_meeting_info".
  static void installReader(Api2FrontImpl& front);

  // A type error when the value is no map, or a part holds a value of
  // another kind than its record's.
  static MeetingFeedbackData fromMap(const Json& map);
  Json toJson() const;
};
