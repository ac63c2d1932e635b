/*
 * Turns the host's JSON maps into conversation records and puts them in display order. Both
 * parsers check that the map is an object, share one reader for the common keys and then add the
 * keys of their own form, so fields of the other form keep their defaults. The list builders parse
 * element by element; an exception from one element abandons the whole list. The strip's order
 * comes from changeDataList, while toDesktopDataList keeps the order it is given.
 */
#include "app/shell/controls/top_conversation.h"

#include <algorithm>

#include "app/services/json_params.h"

namespace {

using Json = nlohmann::ordered_json;

// Tests for presence and not for the number, so a value of 0 passes while an absent key throws
// with its name in the message.
int64_t required(const Json& map, const char* key) {
  auto value = optInt(map, key);
  if (!value) throw HostMessageFormatError(std::string("conversation without \"") + key + "\"");
  return *value;
}

void readCommon(const Json& map, TopConversation& c) {
  c.chatId = required(map, "chat_id");
  c.chatType = required(map, "chat_type");
  c.displayName = textOr(map, "name", "");
  c.headFilePath = optText(map, "head_file_path");
  c.honorPhotoFramePath = optText(map, "honor_photo_frame_path");
  c.goldenFlowerPath = optText(map, "golden_flower_path");
  c.goldenFlowerMd5 = optText(map, "golden_flower_md5");
  c.headBase64 = optText(map, "head_base64");
  // An absent order replaces the default -1 by 0; sortDataList treats both as no order because it
  // asks for a value above 0.
  c.order = intOr(map, "order", 0);
  c.setTime = intOr(map, "set_time", 0);
  c.unreadCount = intOr(map, "unread_count", 0);
  c.isAtMe = intOr(map, "is_at_me", 0);
  c.isAtAll = intOr(map, "is_at_all", 0);
  c.isFollow = intOr(map, "is_follow", 0);
  c.isReceipt = intOr(map, "is_receipt", 0);
  c.msgScheme = intOr(map, "msg_scheme", 0);
}

const Json& objectOf(const Json& map) {
  if (!map.is_object()) throw HostMessageFormatError("conversation is not an object");
  return map;
}

}  // namespace

TopConversation TopConversation::fromMap(const Json& map) {
  TopConversation c;
  readCommon(objectOf(map), c);
  c.md5 = optText(map, "md5");
  // Called for its check alone: the result is dropped, as the record has no field for it.
  optInt(map, "is_new_robot_chat");
  return c;
}

TopConversation TopConversation::desktopFromMap(const Json& map) {
  TopConversation c;
  readCommon(objectOf(map), c);
  c.honorPhotoFrameMd5 = optText(map, "honor_photo_frame_md5");
  // A map without this key throws here, where fromMap would leave -2.
  c.robotVersion = required(map, "robot_version");
  return c;
}

std::vector<TopConversation> TopConversation::toDesktopDataList(const Json& list) {
  std::vector<TopConversation> out;
  for (const Json& item : objectList(list, "list")) out.push_back(desktopFromMap(item));
  return out;
}

std::vector<TopConversation> TopConversation::changeDataList(
    const Json& list, const std::optional<std::string>& headFilterString) {
  std::vector<TopConversation> out;
  for (const Json& item : objectList(list, "list")) {
    out.push_back(fromMap(item));
    // The filter comes from the caller and not from the JSON, so it is the same on each record.
    out.back().headFilterString = headFilterString;
  }
  sortDataList(out);
  return out;
}

void TopConversation::sortDataList(std::vector<TopConversation>& list) {
  // One key: a positive order comes first and by its value, then the rest
  // by their set time; ties keep the host's order.
  auto key = [](const TopConversation& c) {
    // Orders 2, 0, 1 with set times 5, 9, 3 give the keys {0,2}, {1,9}, {0,1}, so the third comes
    // first, then the first, then the second. A set time plays no part once the order is positive.
    return c.order > 0 ? std::pair<int, int64_t>{0, c.order} : std::pair<int, int64_t>{1, c.setTime};
  };
  std::stable_sort(list.begin(), list.end(),
                   [&](const TopConversation& a, const TopConversation& b) { return key(a) < key(b); });
}

std::string TopConversation::toString() const {
  return "chatId->" + std::to_string(chatId) + ",chatType->" + std::to_string(chatType) +
         ",displayName->" + displayName + ",unreadCount->" + std::to_string(unreadCount) +
         ",msgScheme->" + std::to_string(msgScheme) + ",headFilePath->" +
         headFilePath.value_or("null");
}

// Both ends count, ten million ids in all. They lie above the signed 32-bit range, so an id must
// stay 64-bit on its way here.
bool isRobotImid(int64_t id) { return id >= 4100000000LL && id <= 4109999999LL; }
