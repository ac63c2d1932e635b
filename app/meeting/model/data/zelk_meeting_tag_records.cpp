#include "app/meeting/model/data/zelk_meeting_tag_records.h"

namespace {

using namespace model_json;

// Only what is absent stays out: an empty text is still a value.
void putText(Json& map, const char* key, const std::optional<std::string>& value) {
  if (value) map[key] = *value;
}
void putInt(Json& map, const char* key, const std::optional<int64_t>& value) {
  if (value) map[key] = *value;
}

}  // namespace

ZelkMeetingTagUser ZelkMeetingTagUser::fromMap(const Json& map) {
  return {optString(map, "uid"),    optInt(map, "role"), optInt(map, "corpId"),
          optString(map, "name"),   optString(map, "avatar"), optInt(map, "type"),
          optString(map, "userId"), optString(map, "account")};
}

Json ZelkMeetingTagUser::toJson() const {
  Json map = Json::object();
  putText(map, "uid", uid);
  putInt(map, "role", role);
  putInt(map, "corpId", corpId);
  putText(map, "name", name);
  putText(map, "avatar", avatar);
  putInt(map, "type", type);
  putText(map, "userId", userId);
  putText(map, "account", account);
  return map;
}

ZelkMeetingTagInfoItem ZelkMeetingTagInfoItem::fromMap(const Json& map) {
  return {optString(map, "uid"), optInt(map, "timestamp")};
}

Json ZelkMeetingTagInfoItem::toJson() const {
  Json map = Json::object();
  putText(map, "uid", uid);
  putInt(map, "timestamp", timestamp);
  return map;
}

ZelkMeetingTagItem ZelkMeetingTagItem::fromMap(const Json& map) {
  ZelkMeetingTagItem item;
  item.textId = optString(map, "text_id");
  item.offset = optInt(map, "offset");
  item.startTimestamp = optInt(map, "start_timestamp");
  item.id = optInt(map, "id");
  item.text = optString(map, "text");
  item.refinedText = optString(map, "refined_text");
  if (present(map, "user")) item.user = ZelkMeetingTagUser::fromMap(asMap(map["user"], "user"));
  std::vector<ZelkMeetingTagInfoItem> infos;
  if (const Json* list = setValue(map, "infos"))
    for (const Json& info : asList(*list, "infos"))
      infos.push_back(ZelkMeetingTagInfoItem::fromMap(asMap(info, "infos")));
  item.infos = std::move(infos);
  return item;
}

Json ZelkMeetingTagItem::toJson() const {
  Json map = Json::object();
  putText(map, "text_id", textId);
  putInt(map, "offset", offset);
  putInt(map, "start_timestamp", startTimestamp);
  putInt(map, "id", id);
  putText(map, "text", text);
  putText(map, "refined_text", refinedText);
  if (user) map["user"] = user->toJson();
  if (infos) {
    Json list = Json::array();
    for (const auto& info : *infos) list.push_back(info.toJson());
    map["infos"] = std::move(list);
  }
  return map;
}

ZelkMeetingTag ZelkMeetingTag::fromMap(const Json& map) {
  ZelkMeetingTag tag;
  tag.tag = optInt(map, "tag");
  if (const Json* list = setValue(map, "items")) {
    std::vector<ZelkMeetingTagItem> items;
    for (const Json& item : asList(*list, "items"))
      items.push_back(ZelkMeetingTagItem::fromMap(asMap(item, "items")));
    tag.items = std::move(items);
  }
  return tag;
}

Json ZelkMeetingTag::toJson() const {
  Json list = Json::array();
  if (items)
    for (const auto& item : *items) list.push_back(item.toJson());
  return Json{{"tag", intOrNull(tag)}, {"items", std::move(list)}};
}

ZelkMeetingTagData ZelkMeetingTagData::fromMap(const Json& map) {
  ZelkMeetingTagData data;
  // Read for their kinds only.
  optInt(map, "cid");
  optString(map, "eventId");
  optInt(map, "version");
  if (const Json* list = setValue(map, "tags")) {
    std::vector<ZelkMeetingTag> tags;
    for (const Json& tag : asList(*list, "tags"))
      tags.push_back(ZelkMeetingTag::fromMap(asMap(tag, "tags")));
    data.tags = std::move(tags);
  }
  return data;
}

ZelkMeetingTagResponse ZelkMeetingTagResponse::fromBody(const Json& body) {
  ZelkMeetingTagResponse response;
  if (!body.is_object()) return response;
  response.code = optInt(body, "code");
  optString(body, "message");
  if (const Json* data = setValue(body, "data"))
    response.data = ZelkMeetingTagData::fromMap(asMap(*data, "data"));
  return response;
}
