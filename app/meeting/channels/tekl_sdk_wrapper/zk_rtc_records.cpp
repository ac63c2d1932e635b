/*
 * Converts between the loosely typed values of the plugin channel and the plain records of the app
 * side. Encoders fill a map or list, in places with constants where the record's own field is not
 * sent. Decoders take their keys through the rtc_values readers, so a bad key ends the decoding
 * with an exception and no half-filled record reaches the caller. Nothing is shared or kept
 * between calls.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"

#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using namespace rtc_values;

// The wire values differ from the enum's own indexes (0 and 1), so a plain cast would send the
// wrong flag: video is index 1 but travels as 3.
int64_t mediaFlagValue(ZelkTeklSdkMediaFlag flag) {
  return flag == ZelkTeklSdkMediaFlag::audio ? 1 : 3;
}

int64_t audioDeviceTypeValue(ZelkTeklAudioDeviceType type) {
  return type == ZelkTeklAudioDeviceType::input ? 0 : 1;
}

EncodableValue UserInfoTypeToMap(const UserInfoType& info) {
  EncodableMap map{{"userName", info.userName}, {"userPhoneNum", info.userPhoneNum}};
  // An unset nickName leaves the key out instead of sending null; one set to an empty string is
  // still sent.
  if (info.nickName) map.append("nickName", *info.nickName);
  return map;
}

EncodableValue CallStrategyTypeToMap(const CallStrategyType& strategy) {
  return EncodableMap{{"devType", strategy.devType}, {"delayTime", int64_t{0}}};
}

EncodableValue CallStrategyInfoToList(const CallStrategyInfo& info) {
  EncodableList list;
  for (const auto& s : info.strategies) list.push_back(CallStrategyTypeToMap(s));
  return list;
}

EncodableValue contentParamToMap(const ContentParam& param) {
  return EncodableMap{{"screenId", param.screenId},
                      {"top", int64_t{0}},
                      {"left", int64_t{0}},
                      {"width", int64_t{0}},
                      {"height", int64_t{0}}};
}

// Only layoutParam and resolution come from the record; the other three entries are constants,
// whatever the record holds.
EncodableValue mcuParamsToMap(const ZKRtcServerMcuParams& params) {
  return EncodableMap{{"backgroundImg", ""},
                      {"layoutParam", params.layoutParam},
                      {"showName", true},
                      {"showAsr", false},
                      {"resolution", params.resolution}};
}

EncodableValue layoutParamToMap(const ZKRtcVideoLayoutParam& param) {
  return EncodableMap{{"textureId", param.textureId}, {"type", param.type},
                      {"global", param.global},       {"userName", param.userName},
                      {"isPlatformView", false},      {"isSecondEngine", false}};
}

ZKRtcConfPartyInfo partyInfoFromMap(const EncodableValue& value) {
  const EncodableMap& map = asMap(value, "party entry");
  ZKRtcConfPartyInfo info;
  info.userName = readText(map, "userName");
  // Read for its check alone: a missing or mistyped audioFlag rejects the entry although the value
  // is dropped.
  readInt(map, "audioFlag");
  info.videoFlag = readInt(map, "videoFlag");
  return info;
}

RenderParam renderParamFromMap(const EncodableMap& map) {
  RenderParam param;
  param.textureId = readInt(map, "textureId");
  param.videoWidth = readInt(map, "videoWidth");
  param.userName = readText(map, "userName");
  param.videoHeight = readInt(map, "videoHeight");
  readInt(map, "type");
  // The one optional key here: absent, the flag stays false; present, it must be a bool.
  if (map.contains(EncodableValue("isSecondEngine"))) {
    param.isSecondEngine = readBool(map, "isSecondEngine");
  }
  return param;
}

ContentCbParam contentCbParamFromMap(const EncodableMap& map) {
  ContentCbParam param;
  param.ret = readInt(map, "ret");
  param.op = readInt(map, "op");
  readText(map, "userName");
  return param;
}

// For ret 0 and op 1 the text is "{ret: 0, op: 1}".
std::string toString(const ContentCbParam& param) {
  return "{ret: " + std::to_string(param.ret) + ", op: " + std::to_string(param.op) + "}";
}

ZKRtcForceParam forceParamFromMap(const EncodableMap& map) {
  ZKRtcForceParam param;
  param.operatorUserName = readText(map, "operatorUserName");
  param.objectUserName = readText(map, "objectUserName");
  return param;
}

ZKRtcAudioStatistics audioStatisticsFromMap(const EncodableMap& map) {
  ZKRtcAudioStatistics stats;
  stats.delay = readInt(map, "delay");
  stats.sendLostRate = readDouble(map, "sendLostRate");
  stats.recvLostRate = readDouble(map, "recvLostRate");
  return stats;
}

// One bad entry throws and discards the whole list, including entries already read; an empty list
// gives an empty vector.
std::vector<AsrInfo> asrInfoList(const EncodableList& list) {
  std::vector<AsrInfo> out;
  out.reserve(list.size());
  for (const auto& entry : list) {
    const EncodableMap& map = asMap(entry, "recognition entry");
    AsrInfo info;
    info.asrResult = readText(map, "asrResult");
    readInt(map, "lanType");
    info.textFlag = readText(map, "textFlag");
    out.push_back(std::move(info));
  }
  return out;
}

AsrResult asrResultFromMap(const EncodableMap& map) {
  AsrResult result;
  result.startTime = readInt(map, "startTime");
  readInt(map, "endTime");
  result.userName = readText(map, "userName");
  result.endFlag = readText(map, "endFlag");
  result.textId = readInt(map, "textId");
  result.content = asrInfoList(readList(map, "content"));
  // The refined list is decoded in full and then dropped, so a bad entry in it still fails the
  // whole result.
  asrInfoList(readList(map, "contentRefined"));
  return result;
}

CameraDeviceInfo cameraFromMap(const EncodableMap& map, int64_t devIndex) {
  CameraDeviceInfo camera;
  camera.devName = readText(map, "devName");
  camera.devUniqueId = readText(map, "devUniqueId");
  // The index comes from the caller because no such key is read from the map.
  camera.devIndex = devIndex;
  return camera;
}

std::string cameraToJson(const CameraDeviceInfo& camera) {
  // The ordered type keeps insertion order; plain nlohmann::json would sort the keys and put
  // devIndex first.
  nlohmann::ordered_json j;
  j["devName"] = camera.devName;
  j["devUniqueId"] = camera.devUniqueId;
  j["devIndex"] = camera.devIndex;
  return bounded_json::dump(j);
}
