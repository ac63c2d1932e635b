#include "app/meeting/model/data/zelk_meeting_record_response.h"

ZelkMeetingRecordResponse ZelkMeetingRecordResponse::fromMap(const Json& map) {
  using namespace model_json;
  ZelkMeetingRecordResponse response;
  response.code = optInt(map, "code").value_or(0);
  response.enMsg = optString(map, "en_msg").value_or("");
  optString(map, "msg");
  if (const Json* data = setValue(map, "data")) {
    const Json& entity = asMap(*data, "data");
    response.data.pushUrl = optString(entity, "push_url").value_or("");
    optString(entity, "live_id");
    optString(entity, "conf_id");
  }
  return response;
}
