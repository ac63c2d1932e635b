/*
 * Turns chat message pieces into JSON maps and back. MessageContent::fromJson reads the integer
 * "type" and hands the whole map to the reader of that kind, which checks the map again because it
 * can also be called directly. Wrong shapes end in MessageContentError.
 */
#include "app/meeting/model/data/message_content.h"

#include "app/services/api2_host_proxy.h"

namespace {

// A missing key and a null both give none; a number or a list throws, naming the key.
std::optional<std::string> optionalText(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw MessageContentError(std::string(key) + " is no text");
  return it->get<std::string>();
}

void requireMap(const Json& map) {
  if (!map.is_object()) throw MessageContentError("message content is no map");
}

}  // namespace

std::shared_ptr<MessageContent> MessageContent::fromJson(const Json& map) {
  requireMap(map);
  auto it = map.find("type");
  if (it == map.end() || !it->is_number_integer())
    throw MessageContentError("message content without an integer type");
  // These cases read back the positions that the toJson methods write through enumPosition, so
  // both sides must change together.
  switch (it->get<int64_t>()) {
    case 0:
      return MessageContentText::fromJson(map);
    case 1:
      return MessageContentFace::fromJson(map);
    case 2:
      return MessageContentLink::fromJson(map);
    default:
      throw MessageContentError("message content type " + std::to_string(it->get<int64_t>()) +
                                " outside 0..2");
  }
}

// An unset text is written as "", so after a round trip it comes back as an empty text, not as
// none.
Json MessageContentText::toJson() const {
  return Json{{"type", enumPosition(type)}, {"text", text.value_or("")}};
}

// UTF-16 units, not bytes: an emoji outside the basic plane counts 2.
int64_t MessageContentText::length() const { return text ? utf16Length(*text) : 0; }

std::shared_ptr<MessageContentText> MessageContentText::fromJson(const Json& map) {
  requireMap(map);
  return std::make_shared<MessageContentText>(optionalText(map, "text"));
}

Json MessageContentFace::toJson() const {
  return Json{{"type", enumPosition(type)},
              {"faceId", faceId.value_or("")},
              {"faceName", faceName.value_or("")}};
}

std::shared_ptr<MessageContentFace> MessageContentFace::fromJson(const Json& map) {
  requireMap(map);
  return std::make_shared<MessageContentFace>(optionalText(map, "faceId"),
                                              optionalText(map, "faceName"));
}

Json MessageContentLink::toJson() const {
  return Json{
      {"type", enumPosition(type)}, {"urlStr", urlStr.value_or("")}, {"ref", ref.value_or("")}};
}

// Counts the address alone; ref adds nothing.
int64_t MessageContentLink::length() const { return urlStr ? utf16Length(*urlStr) : 0; }

std::shared_ptr<MessageContentLink> MessageContentLink::fromJson(const Json& map) {
  requireMap(map);
  return std::make_shared<MessageContentLink>(optionalText(map, "urlStr"),
                                              optionalText(map, "ref"));
}
