/*
 * Plain value types that carry a device's meeting between JSON and the rest of the module. Each
 * field is optional, so a value the device did not give stays distinct from 0 or an empty text,
 * and users must test a field before reading it. The structs own their data and enforce no
 * relation between fields.
 */
#pragma once
// The meeting on the linked device as its function-7 answer describes it:
// the meeting's information and its media state. Every key is written.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/member_entity.h"

namespace device_link {

using Json = nlohmann::ordered_json;

struct ConfInfoEntity {
  std::optional<std::string> uid;
  std::optional<std::string> confId;
  std::optional<int64_t> type;
  std::optional<std::string> confClass;
  std::optional<int64_t> lockConf;
  // No value and an empty vector are different states: the first means no list was read, the
  // second a list without members.
  std::optional<std::vector<MemberEntity>> memberSet;
  std::optional<int64_t> encrypt;
  std::optional<int64_t> confConnectTimeStamp;
  std::optional<int64_t> recording;
  std::optional<int64_t> mediaType;
  static ConfInfoEntity fromJson(const Json& map);
  Json toJson() const;
};

struct ConfMediaEntity {
  std::optional<int64_t> audioSize;
  std::optional<int64_t> autoFocus;
  std::optional<int64_t> autoTrace;
  // The camera values are the only fields with a fraction; the other numbers are held as 64-bit
  // integers.
  std::optional<double> cameraMoveX;
  std::optional<double> cameraMoveY;
  std::optional<double> cameraZoomSize;
  std::optional<int64_t> galleryPageIndex;
  std::optional<int64_t> galleryPageNum;
  std::optional<std::string> localMasterId;
  std::optional<std::string> localMasterType;
  std::optional<std::string> minAudioSize;
  std::optional<std::string> mode;
  std::optional<int64_t> mute;
  std::optional<std::string> realMasterId;
  std::optional<std::string> realMasterType;
  std::optional<std::string> speakerphone;
  std::optional<int64_t> supportFeedback;
  std::optional<int64_t> videoMute;
  std::optional<int64_t> hideInfoBar;
  std::optional<int64_t> enableSyncCastGuide;
  std::optional<int64_t> doubleScreen;
  std::optional<int64_t> batchCallEnableFlag;
  std::optional<int64_t> batchCallShowTipsThresholdLimit;
  std::optional<int64_t> disablePtz;
  std::optional<int64_t> showRecordingEntry;
  std::optional<int64_t> chatPop;
  // LinkRecordError for a real number that does not parse.
  static ConfMediaEntity fromJson(const Json& map);
  Json toJson() const;
};

// The halves are independent: either may be missing while the other is filled, so the presence of
// one says nothing about the other.
struct AllConfInfoEntity {
  std::optional<ConfMediaEntity> confMedia;
  std::optional<ConfInfoEntity> confInfo;
  static AllConfInfoEntity fromJson(const Json& map);
  Json toJson() const;
};

}  // namespace device_link
