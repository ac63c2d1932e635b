/*
 * Turns JSON bodies of timer, chat-record and room-search calls into records, and most of those
 * records back into JSON. Reading goes top down: a reply checks its own map, then hands "data" to
 * the nested record, which checks its own, so a wrong kind deep inside fails the whole reply.
 * Writing mirrors it: scalar fields are written even when absent, through intOrNull and
 * stringOrNull, while nested "data" and "items" are left out.
 */
#include "app/meeting/channels/http/meeting_http_records.h"

#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

using namespace model_json;

ZelkConfTimerListResponse ZelkConfTimerListResponse::fromJson(const Json& body) {
  ZelkConfTimerListResponse r;
  if (!body.is_object()) {
    // Unlike the other readers here, this one does not raise on a body such as [1,2]: the caller
    // gets an empty record, whose missing data also keeps the clock from being calibrated.
    MeetingLog::error("TimerBean", MeetingContext::normal,
                      "格式错误 json: " + bounded_json::dump(body));
    return r;
  }
  r.code = optInt(body, "code");
  r.msg = optString(body, "msg");
  if (const Json* data = setValue(body, "data")) r.data = TimerListData::fromJson(*data);
  return r;
}

Json ZelkConfTimerListResponse::toJson() const {
  Json j = Json::object();
  j["code"] = intOrNull(code);
  j["msg"] = stringOrNull(msg);
  if (data) j["data"] = data->toJson();
  return j;
}

// The rlId comes from the caller at send time, so one request value can serve several ids.
Json ZelkLumShareGetChatRecordListRequest::toJson(int64_t rlId) const {
  return Json{{"rlId", rlId}, {"token", token}, {"pageSize", pageSize}};
}

QeBMLumShareGetChatRecordListResponse QeBMLumShareGetChatRecordListResponse::fromJson(
    const Json& body) {
  // Called for its check alone: a body that is not a map raises here, before a key is looked up.
  asMap(body, "response");
  (void)optInt(body, "code");
  (void)optString(body, "msg");
  (void)optString(body, "en_msg");
  QeBMLumShareGetChatRecordListResponse r;
  if (const Json* data = setValue(body, "data")) {
    asMap(*data, "data");
    // A missing total counts as 0, so the caller cannot tell it from a real count of 0.
    r.total = optInt(*data, "total").value_or(0);
  }
  return r;
}

std::string QeBMLumShareGetChatRecordListResponse::toString() const {
  return bounded_json::dump(Json{{"total", total}});
}

ZelkMeetingSearchResult ZelkMeetingSearchResult::fromJson(const Json& json) {
  asMap(json, "data");
  ZelkMeetingSearchResult r;
  r.code = optInt(json, "code");
  r.elapsedTime = optInt(json, "elapsedTime");
  if (const Json* items = setValue(json, "items")) {
    // Created before the loop so that an empty "items" list stays present and is written back as
    // [], distinct from a reply without the key.
    r.items.emplace();
    for (const Json& room : asList(*items, "items")) r.items->push_back(MeetingRoom::fromJson(room));
  }
  r.message = optString(json, "message");
  r.page = optInt(json, "page");
  r.pageSize = optInt(json, "pageSize");
  r.qTime = optInt(json, "qTime");
  r.rows = optInt(json, "rows");
  r.start = optInt(json, "start");
  r.total = optInt(json, "total");
  r.totalPage = optInt(json, "totalPage");
  return r;
}

Json ZelkMeetingSearchResult::toJson() const {
  Json j = Json::object();
  j["code"] = intOrNull(code);
  j["elapsedTime"] = intOrNull(elapsedTime);
  // Tests presence, not size: an empty list still writes its key.
  if (items) {
    Json rooms = Json::array();
    for (const auto& room : *items) rooms.push_back(room.toJson());
    j["items"] = std::move(rooms);
  }
  j["message"] = stringOrNull(message);
  j["page"] = intOrNull(page);
  j["pageSize"] = intOrNull(pageSize);
  j["qTime"] = intOrNull(qTime);
  j["rows"] = intOrNull(rows);
  j["start"] = intOrNull(start);
  j["total"] = intOrNull(total);
  j["totalPage"] = intOrNull(totalPage);
  return j;
}

ZelkMeetingSearchResponse ZelkMeetingSearchResponse::fromJson(const Json& json) {
  asMap(json, "response");
  ZelkMeetingSearchResponse r;
  r.code = optInt(json, "code");
  r.message = optString(json, "message");
  if (const Json* data = setValue(json, "data")) r.data = ZelkMeetingSearchResult::fromJson(*data);
  r.durationTime = optInt(json, "durationTime");
  r.qid = optString(json, "qid");
  r.query = optString(json, "query");
  return r;
}

Json ZelkMeetingSearchResponse::toJson() const {
  Json j = Json::object();
  j["code"] = intOrNull(code);
  j["message"] = stringOrNull(message);
  if (data) j["data"] = data->toJson();
  j["durationTime"] = intOrNull(durationTime);
  j["qid"] = stringOrNull(qid);
  j["query"] = stringOrNull(query);
  return j;
}
