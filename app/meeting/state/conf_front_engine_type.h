#pragma once
// The meeting window engines. A type has a position (declaration order) and
// a code that the host routes on; both are equal here but stay separate
// attributes, since the host registration and the relay send the code while
// an engine's identity JSON carries the position.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

enum class ConfFrontEngineType {
  voipMain,
  deskTopBar,
  rezizOdiviMain,
  rezizOdiviTool,
  enterPrepare,
  videoSetting,
  chatIM,
  calledWindow,
  memberList,
};

inline constexpr std::array<ConfFrontEngineType, 9> kConfFrontEngineTypes = {
    ConfFrontEngineType::voipMain,       ConfFrontEngineType::deskTopBar,
    ConfFrontEngineType::rezizOdiviMain, ConfFrontEngineType::rezizOdiviTool,
    ConfFrontEngineType::enterPrepare,   ConfFrontEngineType::videoSetting,
    ConfFrontEngineType::chatIM,         ConfFrontEngineType::calledWindow,
    ConfFrontEngineType::memberList};

inline int64_t positionOf(ConfFrontEngineType type) { return static_cast<int64_t>(type); }
// The code the host routes on.
inline int64_t typeCodeOf(ConfFrontEngineType type) { return static_cast<int64_t>(type); }
inline std::optional<ConfFrontEngineType> engineTypeAt(int64_t position) {
  if (position < 0 || position >= static_cast<int64_t>(kConfFrontEngineTypes.size()))
    return std::nullopt;
  return kConfFrontEngineTypes[static_cast<size_t>(position)];
}

// "ConfFrontEngineType." followed by the value's name.
std::string engineTypeText(ConfFrontEngineType type);

// Tool-bar buttons; their indices travel in the selection commands and in
// the host's button clicks. The gaps are reserved and name no button.
enum class ConfButton {
  microphone = 0,
  camera = 2,
  share = 4,
  record = 6,
  chat = 8,
  face = 9,
  interview = 10,
  coding = 11,
  more = 12,
  hangup = 13,
  member = 14,
  summary = 16,
  aigc = 17,
  note = 20,
  subtitles = 21,
  barrage = 22,
  session = 23,
  timepiece = 24,
  setting = 25,
  dial = 26,
  inviter = 27,
};

enum class ConfDeskTopBarButton {
  aigc = 2,
  microphone = 4,
  camera = 6,
  share = 8,
  record = 10,
  recordMenu = 11,
  chat = 12,
  member = 14,
  summary = 16,
  annotate = 17,
  more = 19,
  note = 23,
};

enum class ConfPrepareButton {
  microphone = 0,
  microphoneMenu = 1,
  camera = 2,
  cameraMenu = 3,
  speakerMenu = 6,
};
