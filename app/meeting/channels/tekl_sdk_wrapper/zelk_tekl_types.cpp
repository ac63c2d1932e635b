/*
 * Translates the engine's integers into the wrapper's enums and back, and gives enum values their
 * names as text. Reason codes go through one table that is read in both directions, while the
 * other conversions rely on ranges, explicit cases or enumerator positions. An unknown call state
 * throws; the other conversions from integers fall back to a fixed enumerator. The name arrays are
 * indexed by enumerator position, so a change to an enum's order must be repeated here. The
 * functions share no mutable state and can be called in any order.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_types.h"

#include <array>
#include <utility>

namespace {

using R = ZelkTeklCallStateReasonType;

// The engine's reason codes; gaps (18, 19, 22, 26 to 99) are unknown.
constexpr std::array<std::pair<int64_t, R>, 24> kReasons{{
    {0, R::success},
    {1, R::busy},
    {2, R::reject},
    {3, R::timeOut},
    {4, R::userNotOnline},
    {5, R::reserveMediaResourceFailed},
    {6, R::networkFailed},
    {7, R::cancel},
    {8, R::makeCallFailed},
    {9, R::joinConfFailed},
    {10, R::openAudioDeviceFailed},
    {11, R::startAudioEngineFailed},
    {12, R::deviceCaptureError},
    {13, R::rejected},
    {14, R::mediaTimeout},
    {15, R::kickByOthers},
    {16, R::cancelBySelf},
    {17, R::audioCapDeviceNoPermit},
    {20, R::startVideoEngineFailed},
    {21, R::setVideoDeviceFailed},
    {23, R::setVideoRenderFailed},
    {24, R::setVideoChannelFailed},
    {25, R::outOfMemory},
    {100, R::unknow},
}};

// Indexed by the enumerator's position, not by the engine's code: startVideoEngineFailed has code
// 20 but stands at position 18. Entries must follow the order of the enum, with one for each
// enumerator.
constexpr const char* kReasonNames[] = {"success",
                                        "busy",
                                        "reject",
                                        "timeOut",
                                        "userNotOnline",
                                        "reserveMediaResourceFailed",
                                        "networkFailed",
                                        "cancel",
                                        "makeCallFailed",
                                        "joinConfFailed",
                                        "openAudioDeviceFailed",
                                        "startAudioEngineFailed",
                                        "deviceCaptureError",
                                        "rejected",
                                        "mediaTimeout",
                                        "kickByOthers",
                                        "cancelBySelf",
                                        "audioCapDeviceNoPermit",
                                        "startVideoEngineFailed",
                                        "setVideoDeviceFailed",
                                        "setVideoRenderFailed",
                                        "setVideoChannelFailed",
                                        "outOfMemory",
                                        "unknow"};

// Builds "Type.name"; position 2 of the call states gives "ZelkTeklCallStateType.ring". The index
// is not compared with N, so callers must pass a declared enumerator.
template <size_t N>
std::string named(const char* type, const char* const (&names)[N], size_t index) {
  return std::string(type) + "." + names[index];
}

}  // namespace

ZelkTeklCallStateType callStateFromPosition(int64_t position) {
  // Checked before the cast, because static_cast would accept 5 and produce a value that has no
  // name. Position 3 becomes connected.
  if (position < 0 || position > 4) {
    throw RtcCallStateRangeError("call state " + std::to_string(position) + " is not 0 to 4");
  }
  return static_cast<ZelkTeklCallStateType>(position);
}

// Searches the table by code, since the gaps rule out a cast: 20 finds startVideoEngineFailed,
// while 18 is not listed and becomes unknow.
ZelkTeklCallStateReasonType parseValue(int64_t value) {
  for (const auto& [code, reason] : kReasons) {
    if (code == value) return reason;
  }
  return R::unknow;
}

// The reverse search. An unlisted code does not survive the round trip: 18 becomes unknow, which
// comes back as 100.
int64_t reasonValue(ZelkTeklCallStateReasonType reason) {
  for (const auto& [code, r] : kReasons) {
    if (r == reason) return code;
  }
  return 100;
}

// The values 0 to 2 equal the enumerator positions and are cast; negative ones and those from 3 up
// become unkonw.
ZelkTeklNetworkType networkTypeFromValue(int64_t value) {
  if (value >= 0 && value <= 2) return static_cast<ZelkTeklNetworkType>(value);
  return ZelkTeklNetworkType::unkonw;
}

// record is both the meaning of 3 and the fallback, so 0 or 9 also gives record and the caller
// cannot tell them apart.
ZelkTeklQueryType queryTypeFromValue(int64_t value) {
  if (value == 1) return ZelkTeklQueryType::rezizodivi;
  if (value == 2) return ZelkTeklQueryType::liveInfo;
  return ZelkTeklQueryType::record;
}

// Depends on the order rezizodivi, liveInfo, record, which yields 1, 2 and 3; it must stay the
// inverse of queryTypeFromValue.
int64_t queryTypeValue(ZelkTeklQueryType type) { return static_cast<int64_t>(type) + 1; }

ZelkTeklOperationType operationTypeFromValue(int64_t value) {
  using T = ZelkTeklOperationType;
  // Spelled out because 4 has no case and gives unkonw. From 5 on the code is one above the
  // position in the name list, so a cast would pick the wrong enumerator.
  switch (value) {
    case 0: return T::startServerRecord;
    case 1: return T::stopServerRecord;
    case 2: return T::asrSubcribe;
    case 3: return T::asrUnSubcribe;
    case 5: return T::updateServerRecord;
    case 6: return T::multiPathUsed;
    case 7: return T::startAigc;
    case 8: return T::stopAigc;
    default: return T::unkonw;
  }
}

// Any value other than 1 and 2 counts as success, including codes not known here.
ZelkTeklOperationState operationStateFromValue(int64_t value) {
  if (value == 1) return ZelkTeklOperationState::serverRecordNotSuccess;
  if (value == 2) return ZelkTeklOperationState::failed;
  return ZelkTeklOperationState::success;
}

std::string toString(ZelkTeklCallStateType value) {
  static const char* const names[] = {"calling", "incoming", "ring", "connected", "disconnected"};
  return named("ZelkTeklCallStateType", names, static_cast<size_t>(value));
}

std::string toString(ZelkTeklCallStateReasonType value) {
  return named("ZelkTeklCallStateReasonType", kReasonNames, static_cast<size_t>(value));
}

std::string toString(ZelkTeklNetworkType value) {
  static const char* const names[] = {"signal", "mediaAudio", "mediaVideo", "unkonw"};
  return named("ZelkTeklNetworkType", names, static_cast<size_t>(value));
}

std::string toString(ZelkTeklQueryType value) {
  static const char* const names[] = {"rezizodivi", "liveInfo", "record"};
  return named("ZelkTeklQueryType", names, static_cast<size_t>(value));
}

// The position counts here, not the engine's code: code 5 became updateServerRecord, whose name
// stands at index 4.
std::string toString(ZelkTeklOperationType value) {
  static const char* const names[] = {"startServerRecord", "stopServerRecord", "asrSubcribe",
                                      "asrUnSubcribe",     "updateServerRecord", "multiPathUsed",
                                      "startAigc",         "stopAigc",           "unkonw"};
  return named("ZelkTeklOperationType", names, static_cast<size_t>(value));
}

std::string toString(ZelkTeklOperationState value) {
  static const char* const names[] = {"success", "serverRecordNotSuccess", "failed"};
  return named("ZelkTeklOperationState", names, static_cast<size_t>(value));
}
