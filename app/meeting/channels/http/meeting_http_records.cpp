#include "app/meeting/channels/http/meeting_http_records.h"

#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

using namespace model_json;

ZelkConfTimerListResponse ZelkConfTimerListResponse::fromJson(const Json& body) {
  ZelkConfTimerListResponse r;
  if (!body.is_object()) {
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

Json ZelkLumShareGetChatRecordListRequest::toJson(int64_t rlId) const {
  return Json{{"rlId", rlId}, {"token", token}, {"pageSize", pageSize}};
}

QeBMLumShareGetChatRecordListResponse QeBMLumShareGetChatRecordListResponse::fromJson(
    const Json& body) {
  asMap(body, "response");
  (void)optInt(body, "code");
  (void)optString(body, "msg");
  (void)optString(body, "en_msg");
  QeBMLumShareGetChatRecordListResponse r;
  if (const Json* data = setValue(body, "data")) {
    asMap(*data, "data");
    r.total = optInt(*data, "total").value_or(0);
  }
  return r;
}

std::string QeBMLumShareGetChatRecordListResponse::toString() const {
  return bounded_json::dump(Json{{"total", total}});
}
