/*
 * Converts AI-minutes items to and from JSON. getAigcItemByJson chooses the class by "type" and
 * calls its virtual fromJson, which reads the kind's own keys and then hands the same map to its
 * parent class. Writing goes the other way: a kind passes its own keys to contentJson, while the
 * join-midway item builds on writeBase directly. Since written items are read back, a key renamed
 * on one side must be renamed on the other. Optional fields without a value become null when
 * written.
 */
#include "app/meeting/model/data/aigc_content_records.h"

#include <cstdio>
#include <cstdlib>

#include "app/meeting/model/data/aigc_service_replies.h"
#include "app/services/log_util.h"

namespace {

using namespace model_json;

// Keeps a missing list apart from an empty one: the first becomes nullopt and is written back as
// null, the second stays [].
std::optional<Json> optListValue(const Json& map, const std::string& key) {
  const Json* value = setValue(map, key);
  if (!value) return std::nullopt;
  return asList(*value, key);
}

Json anyOrNull(const std::optional<Json>& value) { return value.value_or(Json()); }

// Two digits are a minimum, not a limit: 7 gives "07" and 123 gives "123". The buffer holds the
// longest int64_t, 20 characters with its sign, plus the terminator.
std::string twoDigits(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
  return text;
}

}  // namespace

void QeBMConfAIGCContentBase::fromJson(const Json& map) {
  // These three are view state that the map does not carry, so they start afresh when an object is
  // read again.
  showWidth = 0;
  fullWidth = 0;
  relatedChecked = false;
  segId = optString(map, "segId");
  content = optString(map, "content");
  type = optString(map, "type");
  sortTime = optInt(map, "sortTime");
  isLatest = optBool(map, "isLatest");
  // `deleted` is a plain bool with no state for "absent", so a missing value is an error here,
  // unlike for the optional fields. The writers must therefore emit it, or their output could not
  // be read back.
  const Json* value = setValue(map, "deleted");
  if (!value) throw MeetingTypeError("\"deleted\": expected boolean, got null");
  deleted = asBool(*value, "deleted");
}

// Leaves out "deleted", which contentJson and the join-midway writer add themselves at their own
// place in the key order.
void QeBMConfAIGCContentBase::writeBase(Json& map) const {
  map["segId"] = stringOrNull(segId);
  map["type"] = stringOrNull(type);
  map["content"] = stringOrNull(content);
  map["sortTime"] = intOrNull(sortTime);
  map["isLatest"] = boolOrNull(isLatest);
}

// A missing or unknown type gives null, whereas a known type with bad members throws from
// fromJson. Some classes serve two types, such as "flag" and "upvote"; the item keeps the type
// text, so later code can still tell them apart.
AigcContentPtr QeBMConfAIGCContentBase::getAigcItemByJson(const Json& map) {
  const std::optional<std::string> type = optString(map, "type");
  AigcContentPtr item;
  if (!type) return nullptr;
  if (*type == "topic") {
    item = std::make_shared<QeBMConfAIGCTopic>();
  } else if (*type == "todo") {
    item = std::make_shared<QeBMConfAIGCTodo>();
  } else if (*type == "point") {
    item = std::make_shared<QeBMConfAIGCPoint>();
  } else if (*type == "qa") {
    item = std::make_shared<QeBMConfAIGCQa>();
  } else if (*type == "screen_share" || *type == "lum_share") {
    item = std::make_shared<QeBMConfShareEvent>();
  } else if (*type == "screenShot") {
    item = std::make_shared<QeBMConfAIGCScreenshot>();
  } else if (*type == "flag" || *type == "upvote") {
    item = std::make_shared<QeBMConfAIGCRecordMessage>();
  } else if (*type == "midwaySummary") {
    item = std::make_shared<QeBMConfAIGCJoinMidWay>();
  } else {
    return nullptr;
  }
  // The virtual call through the base pointer makes the chosen class read its own keys too.
  item->fromJson(map);
  return item;
}

std::string QeBMConfAIGCContentBase::getShowTime(int64_t confBeginTime) const {
  const int64_t time = sortTime.value_or(0);
  // The distance is absolute, so an item 5 seconds before the begin also shows "00:05". Example:
  // 3,725,000 ms give h = 1, m = 62 % 60 = 2 and s = 3725 % 60 = 5, hence "01:02:05". Hours are
  // not wrapped at 24.
  const int64_t d = std::llabs(time - confBeginTime);
  const int64_t h = d / 3'600'000;
  const int64_t m = (d / 60'000) % 60;
  const int64_t s = (d / 1'000) % 60;
  std::string text = twoDigits(m) + ":" + twoDigits(s);
  if (h > 0) text = twoDigits(h) + ":" + text;
  // An empty type never equals the text, so `*type` is read only when it has a value.
  if (type == std::optional<std::string>("midwaySummary"))
    LogUtil::info("_joinmidway popup showtime",
                  "type=" + *type + ", sortTime=" + std::to_string(time) +
                      ", duration=" + std::to_string(d) + ", timeStr=" + text +
                      ", confBeginTime=" + std::to_string(confBeginTime));
  return text;
}

void QeBMConfAIGCContent::fromJson(const Json& map) {
  aigcId = optString(map, "aigcId");
  segmentId = optString(map, "segmentId");
  segStartTime = optInt(map, "segStartTime");
  segEndTime = optInt(map, "segEndTime");
  aigcTime = optInt(map, "aigcTime");
  contentId = optInt(map, "contentId");
  speakerIds = optListValue(map, "speakerIds");
  picId = optString(map, "picId");
  QeBMConfAIGCContentBase::fromJson(map);
}

// Keys in `own` replace content keys of the same name, so a kind's key names must differ from
// those above. "deleted" is written last and cannot be replaced by `own`.
Json QeBMConfAIGCContent::contentJson(const Json& own) const {
  Json map = Json::object();
  writeBase(map);
  map["aigcId"] = stringOrNull(aigcId);
  map["segmentId"] = stringOrNull(segmentId);
  map["segStartTime"] = intOrNull(segStartTime);
  map["segEndTime"] = intOrNull(segEndTime);
  map["aigcTime"] = intOrNull(aigcTime);
  map["contentId"] = intOrNull(contentId);
  map["speakerIds"] = anyOrNull(speakerIds);
  map["picId"] = stringOrNull(picId);
  for (const auto& [key, value] : own.items()) map[key] = value;
  map["deleted"] = deleted;
  return map;
}

Json QeBMConfAIGCContent::toJson() const { return contentJson(Json::object()); }

// Fills only what the service segment supplies; type, content, contentId, isLatest and deleted
// keep their values and have to be set separately. Missing ids and a missing picture become empty
// text, and missing speakers an empty list.
void QeBMConfAIGCContent::processAigcItem(const AigcItem& item) {
  aigcId = item.aigcId.value_or("");
  segmentId = item.segmentId.value_or("");
  segStartTime = item.segStartTime;
  segEndTime = item.segEndTime;
  aigcTime = item.aigcTime;
  speakerIds = item.speakers.value_or(Json::array());
  picId = item.picId.value_or("");
  // Both ids were given a value just above, so they can be dereferenced. "a1" and "s2" give
  // "a1_s2"; with both missing the result is "_".
  segId = *aigcId + "_" + *segmentId;
  sortTime = segStartTime;
}

// "aigc_content_id" is a number when known and an empty text otherwise, so a receiver has to
// accept both kinds.
Json QeBMConfAIGCContent::getBaseAigcModel() const {
  return Json{{"type", type.value_or("")},
              {"aigcId", aigcId.value_or("")},
              {"segmentId", segmentId.value_or("")},
              {"aigc_content_id", contentId ? Json(*contentId) : Json("")}};
}

Json QeBMConfAIGCTopic::toJson() const {
  return contentJson(Json{{"summary", summary ? summary->toJson() : Json()}});
}

void QeBMConfAIGCTopic::fromJson(const Json& map) {
  // Cleared first, so that reading a map without a summary does not leave the one from an earlier
  // read.
  summary.reset();
  if (const Json* nested = setValue(map, "summary")) {
    auto read = std::make_shared<QeBMConfAIGCSummary>();
    // The nested map goes through the same base reader, so it needs its own boolean "deleted" as
    // well. The summary is attached only after it was read completely.
    read->QeBMConfAIGCContent::fromJson(asMap(*nested, "summary"));
    summary = std::move(read);
  }
  QeBMConfAIGCContent::fromJson(map);
}

Json QeBMConfAIGCTodo::toJson() const {
  return contentJson(
      Json{{"uid", intOrNull(uid)}, {"isAtMe", boolOrNull(isAtMe)}, {"uname", stringOrNull(uname)}});
}

void QeBMConfAIGCTodo::fromJson(const Json& map) {
  uid = optInt(map, "uid");
  isAtMe = optBool(map, "isAtMe");
  uname = optString(map, "uname");
  QeBMConfAIGCContent::fromJson(map);
}

Json QeBMConfAIGCPoint::toJson() const {
  // A point is "at me" exactly when the user follows its speaker.
  return contentJson(Json{{"uid", intOrNull(uid)},
                          {"is_boss", boolOrNull(isBoss)},
                          {"is_follower", boolOrNull(isFollower)},
                          {"isAtMe", boolOrNull(isFollower)},
                          {"uname", stringOrNull(uname)},
                          {"headUrl", stringOrNull(headUrl)}});
}

// "isAtMe" is not read, because toJson derives it from isFollower again.
void QeBMConfAIGCPoint::fromJson(const Json& map) {
  uid = optInt(map, "uid");
  isBoss = optBool(map, "is_boss");
  isFollower = optBool(map, "is_follower");
  uname = optString(map, "uname");
  headUrl = optString(map, "headUrl");
  QeBMConfAIGCContent::fromJson(map);
}

// The id is sent as text, 15 as "15" and a missing one as "", while getBaseAigcModel keeps the
// number.
Json QeBMConfAIGCPoint::getAIGCDictByAIGCModel() const {
  return Json{{"type", type.value_or("")},
              {"id", contentId ? std::to_string(*contentId) : std::string()}};
}

Json QeBMConfAIGCQa::toJson() const {
  return contentJson(Json{{"questionerUid", intOrNull(questionerUid)},
                          {"answererUid", intOrNull(answererUid)},
                          {"question", stringOrNull(question)},
                          {"answerer", stringOrNull(answerer)}});
}

void QeBMConfAIGCQa::fromJson(const Json& map) {
  questionerUid = optInt(map, "questionerUid");
  answererUid = optInt(map, "answererUid");
  question = optString(map, "question");
  // "answerer" takes precedence and "answer" is used only when it has no value. toJson writes
  // "answerer" alone, so a rebuilt item takes the first branch whenever the text was set.
  answerer = setValue(map, "answerer") ? optString(map, "answerer") : optString(map, "answer");
  QeBMConfAIGCContent::fromJson(map);
  // Must follow the parent's fromJson, which sets content from the map; the question then replaces
  // it. In the reverse order the map's content would win.
  content = question.value_or("");
}

Json QeBMConfShareEvent::toJson() const {
  return contentJson(Json{{"uid", intOrNull(uid)},
                          {"endTime", intOrNull(endTime)},
                          {"eventFlowNo", stringOrNull(eventFlowNo)},
                          {"file", stringOrNull(file)},
                          {"fileName", stringOrNull(fileName)},
                          {"eventTime", intOrNull(eventTime)}});
}

void QeBMConfShareEvent::fromJson(const Json& map) {
  endTime = optInt(map, "endTime");
  uid = optInt(map, "uid");
  eventFlowNo = optString(map, "eventFlowNo");
  file = optString(map, "file");
  fileName = optString(map, "fileName");
  eventTime = optInt(map, "eventTime");
  QeBMConfAIGCContent::fromJson(map);
}

// Replaces the base model entirely, so the aigc ids are not sent. A missing eventTime goes out as
// 0, not as null.
Json QeBMConfShareEvent::getAIGCDictByAIGCModel() const {
  return Json{{"type", type.value_or("")},
              {"time", eventTime.value_or(0)},
              {"event_flow_no", eventFlowNo.value_or("")}};
}

Json QeBMConfAIGCScreenshot::toJson() const {
  return contentJson(Json{{"aigcScreenshotNo", stringOrNull(aigcScreenshotNo)},
                          {"screenshotTime", intOrNull(screenshotTime)},
                          {"fileId", intOrNull(fileId)},
                          {"fileMd5", stringOrNull(fileMd5)},
                          {"fileUrl", stringOrNull(fileUrl)},
                          {"fileUrlMd5", stringOrNull(fileUrlMd5)},
                          {"topic", stringOrNull(topic)},
                          {"summary", stringOrNull(summary)},
                          {"speakers", anyOrNull(speakers)},
                          {"onlyRefreshForUI", boolOrNull(onlyRefreshForUI)}});
}

void QeBMConfAIGCScreenshot::fromJson(const Json& map) {
  aigcScreenshotNo = optString(map, "aigcScreenshotNo");
  screenshotTime = optInt(map, "screenshotTime");
  fileId = optInt(map, "fileId");
  fileMd5 = optString(map, "fileMd5");
  fileUrl = optString(map, "fileUrl");
  fileUrlMd5 = optString(map, "fileUrlMd5");
  topic = optString(map, "topic");
  summary = optString(map, "summary");
  speakers = optListValue(map, "speakers");
  // The list is kept as JSON, so its elements are checked here: one that is not an integer fails
  // while reading, not later at the place of use. The elements of speakerIds get no such check.
  if (speakers)
    for (const Json& uid : *speakers) asInt(uid, "speakers");
  onlyRefreshForUI = optBool(map, "onlyRefreshForUI");
  QeBMConfAIGCContent::fromJson(map);
}

// Identified by the screenshot number, not by contentId as a point is.
Json QeBMConfAIGCScreenshot::getAIGCDictByAIGCModel() const {
  return Json{{"type", type.value_or("")}, {"id", aigcScreenshotNo.value_or("")}};
}

Json QeBMConfAIGCRecordMessage::toJson() const {
  return contentJson(Json{{"textId", stringOrNull(textId)},
                          {"thumbsupTagsCount", intOrNull(thumbsupTagsCount)},
                          {"manualMarkTagsCount", intOrNull(manualMarkTagsCount)}});
}

void QeBMConfAIGCRecordMessage::fromJson(const Json& map) {
  thumbsupTagsCount = optInt(map, "thumbsupTagsCount");
  manualMarkTagsCount = optInt(map, "manualMarkTagsCount");
  textId = optString(map, "textId");
  QeBMConfAIGCContent::fromJson(map);
}

// "flag" is sent as "tag"; whatever else the type holds, "upvote" or nothing at all, is sent as
// "like".
Json QeBMConfAIGCRecordMessage::getAIGCDictByAIGCModel() const {
  return Json{{"type", type == std::optional<std::string>("flag") ? "tag" : "like"},
              {"textId", textId.value_or("")}};
}

// This class derives from the base directly and has no contentJson, so it writes its segment times
// itself, and "deleted" comes right after the base keys instead of at the end.
Json QeBMConfAIGCJoinMidWay::toJson() const {
  Json map = Json::object();
  writeBase(map);
  map["deleted"] = deleted;
  map["aigcNo"] = stringOrNull(aigcNo);
  map["recentTopics"] = anyOrNull(recentTopics);
  map["currentTopics"] = anyOrNull(currentTopics);
  map["mentions"] = anyOrNull(mentions);
  map["relatedUserList"] = anyOrNull(relatedUserList);
  map["segStartTime"] = intOrNull(segStartTime);
  map["segEndTime"] = intOrNull(segEndTime);
  map["status"] = intOrNull(status);
  return map;
}

// The four topic and user lists are checked only to be lists; their elements are kept as they
// come.
void QeBMConfAIGCJoinMidWay::fromJson(const Json& map) {
  aigcNo = optString(map, "aigcNo");
  recentTopics = optListValue(map, "recentTopics");
  currentTopics = optListValue(map, "currentTopics");
  mentions = optListValue(map, "mentions");
  relatedUserList = optListValue(map, "relatedUserList");
  segStartTime = optInt(map, "segStartTime");
  segEndTime = optInt(map, "segEndTime");
  status = optInt(map, "status");
  QeBMConfAIGCContentBase::fromJson(map);
}

// The id is aigcNo, or an empty text when there is none.
Json QeBMConfAIGCJoinMidWay::getAIGCDictByAIGCModel() const {
  return Json{{"type", type.value_or("")}, {"id", aigcNo.value_or("")}};
}
