#pragma once
// The records that travel on the RTC engine plugin's channel, with their map
// and list forms. Encoders write keys in the contract's order; decoders read
// the contract's keys and throw RtcAnswerTypeError for a missing or mistyped
// one, keys marked "read only" included.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/camera_device_info.h"
#include "app/meeting/channels/tekl_sdk_wrapper/rtc_values.h"
#include "platform/channels/encodable_value.h"

// The engine's media flags as this system's engine stand-in defines them; the
// join path writes 1 and 3 directly, which these equal.
enum class ZelkTeklSdkMediaFlag { audio, video };
int64_t mediaFlagValue(ZelkTeklSdkMediaFlag flag);

enum class ZelkTeklAudioDeviceType { input, output };
int64_t audioDeviceTypeValue(ZelkTeklAudioDeviceType type);

// Only screen (0) and application (5) are used; the declared index travels.
enum class ZKRtcContentType { screen = 0, application = 5 };

struct ConfInfo {
  std::string msgContext;
  int64_t mediaFlag = 1;
  std::vector<uint8_t> aesKey;
  bool isLive = false;
  bool isRecord = false;
  int64_t liveMode = 0;
  int64_t recordMode = 0;
  std::string liveUrl;
};

struct UserInfoType {
  std::string userName;
  std::string userPhoneNum;
  std::optional<std::string> nickName;
};
channels::EncodableValue UserInfoTypeToMap(const UserInfoType& info);

struct CallStrategyType {
  int64_t devType = 0;
  int64_t delayTime = 0;
};
channels::EncodableValue CallStrategyTypeToMap(const CallStrategyType& strategy);

struct CallStrategyInfo {
  std::vector<CallStrategyType> strategies;
};
channels::EncodableValue CallStrategyInfoToList(const CallStrategyInfo& info);

struct ContentParam {
  int64_t screenId = 0;
  double top = 0, left = 0, width = 0, height = 0;
};
// The rectangle is always sent as zeros.
channels::EncodableValue contentParamToMap(const ContentParam& param);

struct ZKRtcServerMcuParams {
  int64_t layoutParam = 0;
  bool showName = true;
  bool showAsr = false;
  std::string backgroundImg;
  int64_t resolution = 0;
};
channels::EncodableValue mcuParamsToMap(const ZKRtcServerMcuParams& params);

struct ZKRtcVideoLayoutParam {
  int64_t textureId = 0;
  std::string userName;
  int64_t type = 0;  // 0 small, 1 shared content, 2 big
  int64_t global = 0;
  bool isPlatformView = false;
  bool isSecondEngine = false;
  bool operator==(const ZKRtcVideoLayoutParam&) const = default;
};
channels::EncodableValue layoutParamToMap(const ZKRtcVideoLayoutParam& param);

struct ZKRtcConfPartyInfo {
  std::string userName;
  int64_t videoFlag = 0;
};
ZKRtcConfPartyInfo partyInfoFromMap(const channels::EncodableValue& value);

struct RenderParam {
  int64_t textureId = 0;
  std::string userName;
  int64_t videoWidth = 0;
  int64_t videoHeight = 0;
  bool isSecondEngine = false;
};
RenderParam renderParamFromMap(const channels::EncodableMap& map);

struct ContentCbParam {
  int64_t ret = 0;
  int64_t op = 0;
};
ContentCbParam contentCbParamFromMap(const channels::EncodableMap& map);
std::string toString(const ContentCbParam& param);

struct ZKRtcForceParam {
  std::string operatorUserName;
  std::string objectUserName;
};
ZKRtcForceParam forceParamFromMap(const channels::EncodableMap& map);

// In the order the engine's map is read.
struct ZKRtcAudioStatistics {
  int64_t delay = 0;
  double sendLostRate = 0;
  double recvLostRate = 0;
};
ZKRtcAudioStatistics audioStatisticsFromMap(const channels::EncodableMap& map);

struct AsrInfo {
  std::string asrResult;
  std::string textFlag;
};
std::vector<AsrInfo> asrInfoList(const channels::EncodableList& list);

struct AsrResult {
  int64_t startTime = 0;
  std::string userName;
  std::vector<AsrInfo> content;
  std::string endFlag;
  int64_t textId = 0;
};
AsrResult asrResultFromMap(const channels::EncodableMap& map);

// {"devName", "devUniqueId"} of "videoGetCameraDevInfo"; devIndex is the caller's.
CameraDeviceInfo cameraFromMap(const channels::EncodableMap& map, int64_t devIndex);
// {"devName", "devUniqueId", "devIndex"}, as the settings engines receive it.
std::string cameraToJson(const CameraDeviceInfo& camera);
