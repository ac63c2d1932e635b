#include "app/meeting/model/data/aigc_service_replies.h"

#include <charconv>

#include "app/meeting/model/data/meeting_user_directory.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using namespace model_json;

Json withoutNulls(Json map) {
  for (auto it = map.begin(); it != map.end();) {
    if (it->is_null()) {
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  return map;
}

const Json& requiredList(const Json& map, const std::string& key) {
  const Json* value = setValue(map, key);
  if (!value) throw MeetingTypeError("\"" + key + "\": expected list, got null");
  return asList(*value, key);
}

template <typename T>
std::vector<T> readList(const Json& map, const std::string& key) {
  std::vector<T> out;
  for (const Json& entry : requiredList(map, key)) out.push_back(T::fromMap(asMap(entry, key)));
  return out;
}

template <typename T>
Json listJson(const std::optional<std::vector<T>>& list) {
  return list ? recordsToJson(*list) : Json::array();
}

std::optional<Json> optList(const Json& map, const std::string& key) {
  const Json* value = setValue(map, key);
  if (!value) return std::nullopt;
  return asList(*value, key);
}

// "questioner" or, when that is absent or null, "question".
std::optional<std::string> eitherString(const Json& map, const char* first, const char* second) {
  if (setValue(map, first)) return optString(map, first);
  return optString(map, second);
}

std::string decimalTextOf(const Json& value) {
  return value.is_string() ? value.get<std::string>() : bounded_json::dump(value);
}

}  // namespace

UserItem UserItem::fromMap(const Json& map) {
  return {optString(map, "uid"),    optString(map, "name"), optString(map, "account"),
          optString(map, "avatar"), optInt(map, "role"),    optInt(map, "type")};
}

Json UserItem::toJson() const {
  return withoutNulls(Json{{"uid", stringOrNull(uid)},
                           {"name", stringOrNull(name)},
                           {"account", stringOrNull(account)},
                           {"avatar", stringOrNull(avatar)},
                           {"role", intOrNull(role)},
                           {"type", intOrNull(type)}});
}

AigcPicItem AigcPicItem::fromMap(const Json& map) {
  return {optString(map, "pic_id"), optString(map, "pic_url")};
}

Json AigcPicItem::toJson() const {
  return withoutNulls(Json{{"pic_id", stringOrNull(picId)}, {"pic_url", stringOrNull(picUrl)}});
}

SharingEventItem SharingEventItem::fromMap(const Json& map) {
  return {optString(map, "type"),       optString(map, "value"),   optString(map, "file"),
          optString(map, "file_name"),  optInt(map, "event_time"), optString(map, "uid"),
          optInt(map, "end_time"),      optString(map, "event_flow_no")};
}

Json SharingEventItem::toJson() const {
  return withoutNulls(Json{{"type", stringOrNull(type)},
                           {"value", stringOrNull(value)},
                           {"file", stringOrNull(file)},
                           {"file_name", stringOrNull(fileName)},
                           {"event_time", intOrNull(eventTime)},
                           {"uid", stringOrNull(uid)},
                           {"end_time", intOrNull(endTime)},
                           {"event_flow_no", stringOrNull(eventFlowNo)}});
}

std::shared_ptr<AigcContentTopicItem> AigcContentTopicItem::fromMap(const Json& map) {
  auto item = std::make_shared<AigcContentTopicItem>();
  item->id = optInt(map, "id");
  item->type = optString(map, "type");
  item->value = optString(map, "value");
  return item;
}

Json AigcContentTopicItem::toJson() const {
  return withoutNulls(
      Json{{"id", intOrNull(id)}, {"type", stringOrNull(type)}, {"value", stringOrNull(value)}});
}

AigcContentTodoValueItem AigcContentTodoValueItem::fromMap(const Json& map) {
  return {optInt(map, "id"), optString(map, "text"), optString(map, "uid")};
}

Json AigcContentTodoValueItem::toJson() const {
  return withoutNulls(
      Json{{"id", intOrNull(id)}, {"text", stringOrNull(text)}, {"uid", stringOrNull(uid)}});
}

AigcContentPointValueItem AigcContentPointValueItem::fromMap(const Json& map) {
  return {optInt(map, "id"), optString(map, "uid"), optString(map, "text"),
          optBool(map, "is_boss"), optBool(map, "is_follower")};
}

Json AigcContentPointValueItem::toJson() const {
  return withoutNulls(Json{{"id", intOrNull(id)},
                           {"uid", stringOrNull(uid)},
                           {"text", stringOrNull(text)},
                           {"is_boss", boolOrNull(isBoss)},
                           {"is_follower", boolOrNull(isFollower)}});
}

AigcContentQaValueItem AigcContentQaValueItem::fromMap(const Json& map) {
  return {optInt(map, "id"), optString(map, "questioner_uid"),
          eitherString(map, "questioner", "question"), optString(map, "answerer_uid"),
          eitherString(map, "answerer", "answer")};
}

Json AigcContentQaValueItem::toJson() const {
  return withoutNulls(Json{{"id", intOrNull(id)},
                           {"questioner_uid", stringOrNull(questionerUid)},
                           {"questioner", stringOrNull(question)},
                           {"answerer_uid", stringOrNull(answererUid)},
                           {"answerer", stringOrNull(answer)},
                           {"question", stringOrNull(question)},
                           {"answer", stringOrNull(answer)}});
}

template <typename Element, typename Value>
static std::shared_ptr<Element> listElement(const Json& map) {
  auto item = std::make_shared<Element>();
  item->type = optString(map, "type");
  item->value = readList<Value>(map, "value");
  return item;
}

template <typename Element>
static Json listElementJson(const Element& element) {
  return withoutNulls(Json{{"type", stringOrNull(element.type)}, {"value", listJson(element.value)}});
}

std::shared_ptr<AigcContentTodoItem> AigcContentTodoItem::fromMap(const Json& map) {
  return listElement<AigcContentTodoItem, AigcContentTodoValueItem>(map);
}
Json AigcContentTodoItem::toJson() const { return listElementJson(*this); }

std::shared_ptr<AigcContentPointItem> AigcContentPointItem::fromMap(const Json& map) {
  return listElement<AigcContentPointItem, AigcContentPointValueItem>(map);
}
Json AigcContentPointItem::toJson() const { return listElementJson(*this); }

std::shared_ptr<AigcContentQaItem> AigcContentQaItem::fromMap(const Json& map) {
  return listElement<AigcContentQaItem, AigcContentQaValueItem>(map);
}
Json AigcContentQaItem::toJson() const { return listElementJson(*this); }

std::shared_ptr<AigcContentTodoItem> AigcContentTodoItem::fromRelatedMap(
    const Json& entry, std::set<std::string>& ids) {
  if (!setValue(entry, "resultId") || !setValue(entry, "aigcNo") || !setValue(entry, "aigcSegNo"))
    return nullptr;
  AigcContentTodoValueItem value;
  value.id = optInt(entry, "resultId");
  value.text = optString(entry, "value");
  value.uid = std::to_string(MeetingUserDirectory::current().currentUid());
  ids.insert(std::to_string(*value.id));
  auto item = std::make_shared<AigcContentTodoItem>();
  item->type = "todo";
  item->value = std::vector{value};
  return item;
}

std::shared_ptr<AigcContentPointItem> AigcContentPointItem::fromRelatedMap(
    const Json& entry, std::set<std::string>& ids) {
  const Json* users = setValue(entry, "relatedUserList");
  if (!users || asList(*users, "relatedUserList").empty())
    throw MeetingTypeError("\"relatedUserList\": expected a non-empty list");
  AigcContentPointValueItem value;
  value.id = optInt(entry, "resultId");
  value.uid = optString(asMap(users->front(), "relatedUserList"), "uid");
  value.text = optString(entry, "value");
  value.isBoss = optBool(entry, "ifBoss");
  value.isFollower = optBool(entry, "ifFollower");
  if (value.id) ids.insert(std::to_string(*value.id));
  auto item = std::make_shared<AigcContentPointItem>();
  item->type = "point";
  item->value = std::vector{value};
  return item;
}

AigcItem AigcItem::fromMap(const Json& map) {
  AigcItem item;
  item.aigcId = optString(map, "aigc_id");
  item.segmentId = optString(map, "segment_id");
  item.segStartTime = optInt(map, "seg_start_time");
  item.segEndTime = optInt(map, "seg_end_time");
  item.aigcTime = optInt(map, "aigc_time");
  item.speakers = optList(map, "speakers");
  item.picId = optString(map, "pic_id");
  std::vector<AigcContentItemPtr> content;
  for (const Json& element : requiredList(map, "content")) {
    asMap(element, "content");
    const Json* kind = setValue(element, "type");
    if (!kind) throw MeetingTypeError("\"type\": expected text, got null");
    const std::string& type = asString(*kind, "type");
    if (type == "topic" || type == "summary") {
      content.push_back(AigcContentTopicItem::fromMap(element));
    } else if (type == "todo") {
      content.push_back(AigcContentTodoItem::fromMap(element));
    } else if (type == "point") {
      content.push_back(AigcContentPointItem::fromMap(element));
    } else if (type == "qa") {
      content.push_back(AigcContentQaItem::fromMap(element));
    }
  }
  item.content = std::move(content);
  return item;
}

AigcItem AigcItem::fromRelatedEntry(const Json& entry, AigcContentItemPtr element) {
  AigcItem item;
  item.aigcId = optString(entry, "aigcNo");
  const Json* seg = setValue(entry, "aigcSegNo");
  item.segmentId = seg ? decimalTextOf(*seg) : std::string("null");
  item.segStartTime = optInt(entry, "segStartTime");
  item.segEndTime = optInt(entry, "segEndTime");
  item.aigcTime = optInt(entry, "aigcTimestamp");
  item.content = std::vector{std::move(element)};
  return item;
}

Json AigcItem::toJson() const {
  Json list = Json::array();
  if (content)
    for (const auto& element : *content) list.push_back(element->toJson());
  return withoutNulls(Json{{"aigc_id", stringOrNull(aigcId)},
                           {"segment_id", stringOrNull(segmentId)},
                           {"seg_start_time", intOrNull(segStartTime)},
                           {"seg_end_time", intOrNull(segEndTime)},
                           {"aigc_time", intOrNull(aigcTime)},
                           {"speakers", speakers.value_or(Json())},
                           {"pic_id", stringOrNull(picId)},
                           {"content", std::move(list)}});
}

AigcResponseData AigcResponseData::fromMap(const Json& map) {
  AigcResponseData data;
  data.type = optInt(map, "type");
  data.more = optString(map, "more");
  data.maxSegmentId = optString(map, "max_segment_id");
  data.eventTime = optInt(map, "event_time");
  data.cid = optString(map, "cid");
  data.pageIdx = optInt(map, "page_idx");
  data.pageSize = optInt(map, "page_size");
  data.count = optString(map, "count");
  data.userList = readList<UserItem>(map, "user_list");
  data.aigcPicList = readList<AigcPicItem>(map, "aigc_pic_list");
  data.aigcList = readList<AigcItem>(map, "aigc_list");
  data.sharingEvent = readList<SharingEventItem>(map, "sharing_event");
  return data;
}

Json AigcResponseData::toJson() const {
  Json map = withoutNulls(Json{{"type", intOrNull(type)},
                               {"more", stringOrNull(more)},
                               {"max_segment_id", stringOrNull(maxSegmentId)},
                               {"event_time", intOrNull(eventTime)},
                               {"cid", stringOrNull(cid)},
                               {"page_idx", intOrNull(pageIdx)},
                               {"page_size", intOrNull(pageSize)},
                               {"count", stringOrNull(count)}});
  map["user_list"] = listJson(userList);
  map["aigc_pic_list"] = listJson(aigcPicList);
  map["aigc_list"] = listJson(aigcList);
  map["sharing_event"] = listJson(sharingEvent);
  return map;
}

int64_t AigcResponseData::lastSegIdToInt() const {
  if (!maxSegmentId) return 0;
  int64_t value = 0;
  const char* begin = maxSegmentId->data();
  const char* end = begin + maxSegmentId->size();
  const auto [stop, ec] = std::from_chars(begin, end, value);
  if (maxSegmentId->empty() || ec != std::errc() || stop != end)
    throw MeetingFormatError("max_segment_id is no decimal integer: " + *maxSegmentId);
  return value;
}

UploadResData UploadResData::fromMap(const Json& map) {
  return {optInt(map, "fileId"), optString(map, "fileMd5"), optString(map, "fileUrl")};
}

Json UploadResData::toJson() const {
  return withoutNulls(Json{{"fileId", intOrNull(fileId)},
                           {"fileMd5", stringOrNull(fileMd5)},
                           {"fileUrl", stringOrNull(fileUrl)}});
}

AigcContent AigcContent::fromMap(const Json& map) {
  return {optString(map, "topic"), optString(map, "summary")};
}

Json AigcContent::toJson() const {
  return withoutNulls(Json{{"topic", stringOrNull(topic)}, {"summary", stringOrNull(summary)}});
}

ScreenShotSingleResData ScreenShotSingleResData::fromMap(const Json& map) {
  ScreenShotSingleResData data;
  data.aigcScreenshotNo = optString(map, "aigcScreenshotNo");
  data.segStartTime = optInt(map, "segStartTime");
  data.segEndTime = optInt(map, "segEndTime");
  data.screenshotTime = optInt(map, "screenshotTime");
  if (const Json* file = setValue(map, "file")) data.file = UploadResData::fromMap(asMap(*file, "file"));
  if (const Json* content = setValue(map, "aigcContent"))
    data.aigcContent = AigcContent::fromMap(asMap(*content, "aigcContent"));
  if (const Json* speakers = setValue(map, "speakers")) {
    std::vector<UserItem> users;
    for (const Json& user : asList(*speakers, "speakers"))
      users.push_back(UserItem::fromMap(asMap(user, "speakers")));
    data.speakers = std::move(users);
  }
  return data;
}

ScreenShotSingleResData ScreenShotSingleResData::fromRelatedMap(const Json& map,
                                                                std::set<std::string>& ids) {
  ScreenShotSingleResData data = fromMap(map);
  if (!data.aigcScreenshotNo)
    throw MeetingTypeError("\"aigcScreenshotNo\": expected text, got null");
  ids.insert(*data.aigcScreenshotNo);
  return data;
}

Json ScreenShotSingleResData::toJson() const {
  return withoutNulls(Json{{"aigcScreenshotNo", stringOrNull(aigcScreenshotNo)},
                           {"segStartTime", intOrNull(segStartTime)},
                           {"segEndTime", intOrNull(segEndTime)},
                           {"screenshotTime", intOrNull(screenshotTime)},
                           {"file", file ? file->toJson() : Json()},
                           {"aigcContent", aigcContent ? aigcContent->toJson() : Json()},
                           {"speakers", speakers ? recordsToJson(*speakers) : Json()}});
}

ScreenShotListResData ScreenShotListResData::fromList(const Json* array) {
  ScreenShotListResData out;
  if (!array || array->is_null()) return out;
  const Json& list = asList(*array, "list");
  if (list.empty()) return out;
  std::vector<ScreenShotSingleResData> records;
  for (const Json& entry : list) records.push_back(ScreenShotSingleResData::fromMap(asMap(entry, "list")));
  out.list = std::move(records);
  return out;
}

ScreenShotCreateResData ScreenShotCreateResData::fromMap(const Json& map) {
  return {optString(map, "aigcScreenshotNo")};
}

void AigcRelatedIds::reset() {
  relatedTodoIds.reset();
  relatedPointIds.reset();
  relatedScreenshotIds.reset();
  todoIdSet->clear();
  pointIdSet->clear();
  screenshotIdSet->clear();
}

AigcRelatedResponseData AigcRelatedResponseData::fromMap(const Json& map) {
  AigcRelatedResponseData data;
  AigcRelatedIds::todoIdSet->clear();
  AigcRelatedIds::pointIdSet->clear();
  AigcRelatedIds::screenshotIdSet->clear();
  std::vector<AigcItem> aigcList;
  for (const Json& entry : requiredList(map, "todos")) {
    if (auto todo = AigcContentTodoItem::fromRelatedMap(asMap(entry, "todos"),
                                                        *AigcRelatedIds::todoIdSet))
      aigcList.push_back(AigcItem::fromRelatedEntry(entry, std::move(todo)));
  }
  AigcRelatedIds::relatedTodoIds = AigcRelatedIds::todoIdSet;
  for (const Json& entry : requiredList(map, "points")) {
    if (auto point = AigcContentPointItem::fromRelatedMap(asMap(entry, "points"),
                                                          *AigcRelatedIds::pointIdSet))
      aigcList.push_back(AigcItem::fromRelatedEntry(entry, std::move(point)));
  }
  AigcRelatedIds::relatedPointIds = AigcRelatedIds::pointIdSet;
  data.aigcList = std::move(aigcList);
  std::vector<ScreenShotSingleResData> screenshots;
  for (const Json& entry : requiredList(map, "aigcScreenshots"))
    screenshots.push_back(ScreenShotSingleResData::fromRelatedMap(
        asMap(entry, "aigcScreenshots"), *AigcRelatedIds::screenshotIdSet));
  AigcRelatedIds::relatedScreenshotIds = AigcRelatedIds::screenshotIdSet;
  data.screenshots = std::move(screenshots);
  if (const Json* summaries = setValue(map, "midwaySummaryList")) {
    // A list of summary maps.
    for (const Json& summary : asList(*summaries, "midwaySummaryList"))
      asMap(summary, "midwaySummaryList");
    data.midwaySummaryList = *summaries;
  }
  return data;
}
