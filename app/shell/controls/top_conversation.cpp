#include "app/shell/controls/top_conversation.h"

namespace {

int64_t intOf(const nlohmann::json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::optional<std::string> textOf(const nlohmann::json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

TopConversation TopConversation::fromMap(const nlohmann::json& map) {
  TopConversation c;
  if (!map.is_object()) return c;
  c.chatId = intOf(map, "chat_id");
  c.chatType = intOf(map, "chat_type");
  c.displayName = textOf(map, "name").value_or("");
  c.headFilePath = textOf(map, "head_file_path");
  c.md5 = textOf(map, "md5");
  c.headBase64 = textOf(map, "head_base64");
  c.honorPhotoFramePath = textOf(map, "honor_photo_frame_path");
  c.honorPhotoFrameMd5 = textOf(map, "honor_photo_frame_md5");
  c.goldenFlowerPath = textOf(map, "golden_flower_path");
  c.goldenFlowerMd5 = textOf(map, "golden_flower_md5");
  c.unreadCount = intOf(map, "unread_count");
  c.msgScheme = intOf(map, "msg_scheme");
  c.isReceipt = intOf(map, "is_receipt");
  c.isAtMe = intOf(map, "is_at_me");
  c.isAtAll = intOf(map, "is_at_all");
  c.isFollow = intOf(map, "is_follow");
  return c;
}

bool isRobotImid(int64_t id) { return id >= 4100000000LL && id <= 4109999999LL; }
