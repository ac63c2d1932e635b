#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A pinned conversation of the top-conversation strip, also the source record
// of conversation avatars and badges. Mutable: head updates and the strip's
// hover and selection write it in place.
struct TopConversation {
  int64_t chatId = 0;
  int64_t chatType = 0;
  std::string displayName;
  std::optional<std::string> headFilePath;
  std::optional<std::string> md5;
  std::optional<std::string> headBase64;
  std::optional<std::string> honorPhotoFramePath;
  std::optional<std::string> honorPhotoFrameMd5;
  std::optional<std::string> goldenFlowerPath;
  std::optional<std::string> goldenFlowerMd5;
  std::optional<std::string> headFilterString;
  // -1 until a parser sets it (absent reads as 0).
  int64_t order = -1;
  int64_t setTime = 0;
  int64_t unreadCount = 0;
  // 1 gives a red count badge, other values a grey one.
  int64_t msgScheme = 0;
  int64_t isReceipt = 0;
  int64_t isAtMe = 0;
  int64_t isAtAll = 0;
  int64_t isFollow = 0;
  // Above 0 shows the robot label on the strip's tile.
  int64_t robotVersion = -2;
  // Only on the strip's expand tile: the hidden conversations' counts.
  int64_t redUnreadCount = 0;
  int64_t greyUnreadCount = 0;
  int64_t dotUnreadCount = 0;
  // The strip's view flags.
  bool isSelected = false;
  bool isHovered = false;

  // The host bridge's form: "chat_id" and "chat_type" required, "md5" read
  // (not "honor_photo_frame_md5"), "is_new_robot_chat" checked, the robot
  // version left at -2. Raises HostMessageFormatError for a missing required
  // key or a value of the wrong type.
  static TopConversation fromMap(const nlohmann::ordered_json& map);
  // The desktop strip's form: every key but "md5", "robot_version" required.
  static TopConversation desktopFromMap(const nlohmann::ordered_json& map);
  // Each element by desktopFromMap, in order.
  static std::vector<TopConversation> toDesktopDataList(const nlohmann::ordered_json& list);
  // Each element by fromMap with the head filter set, then sortDataList.
  static std::vector<TopConversation> changeDataList(
      const nlohmann::ordered_json& list, const std::optional<std::string>& headFilterString);
  // Positive orders first, smallest first; the rest by the earlier set time.
  static void sortDataList(std::vector<TopConversation>& list);

  // "chatId->1,chatType->2,displayName->…,unreadCount->…,msgScheme->…,headFilePath->…"
  std::string toString() const;
};

// The desktop strip's form carries the same fields.
using TopConversationDesktop = TopConversation;

// Robot accounts have ids from 4100000000 to 4109999999.
bool isRobotImid(int64_t id);
