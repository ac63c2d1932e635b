#pragma once
// The records that host message dispatch fires on the engine's event bus.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/robot_command_records.h"

struct MeetingEndEvent {};
struct ResetEvent {};
struct DisplayEvent {};
struct AiSummaryIsOpenEvent {};
struct AccoutKickOutEvent {};
struct GetGroupAppEvent {};
struct GetGroupMemberEvent {};
struct GetGroupMemberFromServerEvent {};
// Select-all in the dynamic cards.
struct DynamicCardSelcectAllEvent {};

struct ConnectEvent {
  std::string params;
};

struct ScreenShotListener {
  std::string text;
};

struct HeadUpdateEvent {
  int64_t chatId = 0;
  int64_t chatType = 0;
  std::string headFilePath;
  std::optional<std::string> honorPhotoFramePath;
  std::optional<std::string> goldenFlowerPath;
};

struct ImageLoaderEvent {
  std::string type;
  int64_t chatId = 0;
  int64_t chatType = 0;
  std::string md5;
  std::string filePath;
};

// The commands of a chat's robots, grouped by type.
struct NotifyBotCommandsEvent {
  std::vector<BotCommandEntity> list;
  std::optional<int64_t> source;
  std::optional<std::string> aiBotIconPath;
  std::optional<std::string> aiBotName;
};

// The quick buttons of a group's robot apps.
struct RobotButtonListEvent {
  GroupButtonEntity::Lists buttons;
};

struct IdentifyWordsByUrlEntity {
  std::string url;
  std::optional<std::string> name;
  std::optional<std::string> icon;
  bool operator==(const IdentifyWordsByUrlEntity&) const = default;
};

struct IdentifyWordsByUrlEvent {
  std::vector<IdentifyWordsByUrlEntity> entries;
};

// `data` holds the message-filter objects as the host sent them, one per
// entity, until the messaging panels read them into their entities.
struct MessageFilterEvent {
  std::optional<int64_t> result;
  std::optional<std::vector<nlohmann::ordered_json>> data;
};

struct GroupRobotPanelFoldUpdateEvent {
  std::vector<std::string> urls;
};

struct GroupRobotPanelFoldNotifyEvent {
  std::string fold;
  std::string gid;
};

struct GroupRobotPanelReloadNotifyEvent {
  std::string chatId;
  std::string chatType;
  std::string fold;
  std::vector<std::string> urlList;
};

struct JSSDKEvent {
  std::string data;
};
