#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A conversation of the top-conversation panel as its avatar and badge read
// it. Mutable: head updates write the picture paths in place.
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
  int64_t unreadCount = 0;
  int64_t msgScheme = 0;
  int64_t isReceipt = 0;
  int64_t isAtMe = 0;
  int64_t isAtAll = 0;
  int64_t isFollow = 0;
  // Only on the panel's expand item.
  int64_t foldedRedUnread = 0;
  int64_t foldedGreyUnread = 0;
  int64_t foldedBoxUnread = 0;

  // From one element of the host's list; wrongly typed or absent fields keep
  // their defaults.
  static TopConversation fromMap(const nlohmann::json& map);
};

// The desktop panel's form carries the same fields.
using TopConversationDesktop = TopConversation;

// Robot accounts have ids from 4100000000 to 4109999999.
bool isRobotImid(int64_t id);
