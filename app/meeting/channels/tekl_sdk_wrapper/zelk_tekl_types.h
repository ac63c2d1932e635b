#pragma once
// The RTC engine's integers as the meeting side reads them. Member names are
// the ones the log lines show ("unkonw" and "unknow" as the engine spells
// them); decoding is total except for call states, which must be 0 to 4.
#include <cstdint>
#include <stdexcept>
#include <string>

enum class ZelkTeklCallStateType { calling, incoming, ring, connected, disconnected };

// The meeting's video layout; its position travels.
enum class ZelkVideoDisplayMode { speaker, gallery };

enum class ZelkTeklCallStateReasonType {
  success,
  busy,
  reject,
  timeOut,
  userNotOnline,
  reserveMediaResourceFailed,
  networkFailed,
  cancel,
  makeCallFailed,
  joinConfFailed,
  openAudioDeviceFailed,
  startAudioEngineFailed,
  deviceCaptureError,
  rejected,
  mediaTimeout,
  kickByOthers,
  cancelBySelf,
  audioCapDeviceNoPermit,
  startVideoEngineFailed,
  setVideoDeviceFailed,
  setVideoRenderFailed,
  setVideoChannelFailed,
  outOfMemory,
  unknow
};

enum class ZelkTeklNetworkType { signal, mediaAudio, mediaVideo, unkonw };
enum class ZelkTeklQueryType { rezizodivi, liveInfo, record };
enum class ZelkTeklOperationType {
  startServerRecord,
  stopServerRecord,
  asrSubcribe,
  asrUnSubcribe,
  updateServerRecord,
  multiPathUsed,
  startAigc,
  stopAigc,
  unkonw
};
enum class ZelkTeklOperationState { success, serverRecordNotSuccess, failed };
// Index 0 is a member nothing uses; the declared index travels in reports.
enum class ZelkTeklSDKTraceType { unused = 0, audioMediaInfo = 1, videoMediaInfo = 2 };

// A call or party state outside 0 to 4.
class RtcCallStateRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

ZelkTeklCallStateType callStateFromPosition(int64_t position);
ZelkTeklCallStateReasonType parseValue(int64_t value);
// The engine's code of a reason, as `parseValue` reads it (100 for unknow).
int64_t reasonValue(ZelkTeklCallStateReasonType reason);
ZelkTeklNetworkType networkTypeFromValue(int64_t value);
ZelkTeklQueryType queryTypeFromValue(int64_t value);
int64_t queryTypeValue(ZelkTeklQueryType type);
ZelkTeklOperationType operationTypeFromValue(int64_t value);
ZelkTeklOperationState operationStateFromValue(int64_t value);

// "ZelkTeklCallStateType.connected" and the like, for log lines.
std::string toString(ZelkTeklCallStateType value);
std::string toString(ZelkTeklCallStateReasonType value);
std::string toString(ZelkTeklNetworkType value);
std::string toString(ZelkTeklQueryType value);
std::string toString(ZelkTeklOperationType value);
std::string toString(ZelkTeklOperationState value);
