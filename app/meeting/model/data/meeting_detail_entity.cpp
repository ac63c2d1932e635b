#include "app/meeting/model/data/meeting_detail_entity.h"

#include "app/meeting/model/data/meeting_query_records.h"
#include "app/services/convert_utils.h"

namespace {

std::optional<std::string> decimal(const std::optional<int64_t>& value) {
  if (!value) return std::nullopt;
  return std::to_string(*value);
}

// "" for an absent number, as the detail page reads it.
std::string decimalOrEmpty(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "";
}

int64_t secondsOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  try {
    size_t used = 0;
    const int64_t seconds = std::stoll(*text, &used);
    return used == text->size() ? seconds : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

void put(Json& map, const char* key, const std::optional<std::string>& value) {
  if (value) map[key] = *value;
}

}  // namespace

Json MeetingDetailOrganizer::toJson() const {
  using model_json::stringOrNull;
  return Json{{"email", stringOrNull(email)},
              {"name", stringOrNull(name)},
              {"phone", stringOrNull(phone)},
              {"uid", stringOrNull(uid)}};
}

MeetingDetailEntity MeetingDetailEntity::fromMeetingQueryInfo(const MeetingQueryInfo& info) {
  MeetingDetailEntity detail;
  detail.linkEncrypt = info.linkEncrypt ? std::to_string(*info.linkEncrypt) : "0";
  detail.location = info.location;
  detail.pin = info.pin;
  detail.subject = info.subject.value_or("");
  detail.body = info.body.value_or("-");
  detail.bookingStartTime = decimal(info.bookingStartTime);
  detail.bookingEndTime = decimal(info.bookingEndTime);
  detail.confId = decimalOrEmpty(info.confId);
  detail.invitationUrl = info.invitationUrl.value_or("");
  detail.confClass = decimalOrEmpty(info.confClass);
  detail.confFlag = decimalOrEmpty(info.confFlag);
  detail.confFull = decimalOrEmpty(info.confFull);
  detail.confStatus = decimalOrEmpty(info.confStatus);
  detail.confType = decimalOrEmpty(info.confType);
  detail.invitationPstn = info.invitationPstn;
  detail.displayTime = detail.showTime();
  return detail;
}

Json MeetingDetailEntity::toJson() const {
  Json j = Json::object();
  put(j, "booking_create_time", bookingCreateTime);
  put(j, "booking_end_time", bookingEndTime);
  put(j, "booking_expire_time", bookingExpireTime);
  put(j, "booking_start_time", bookingStartTime);
  put(j, "conf_class", confClass);
  put(j, "conf_flag", confFlag);
  put(j, "conf_full", confFull);
  put(j, "conf_id", confId);
  put(j, "conf_status", confStatus);
  put(j, "conf_type", confType);
  put(j, "create_time", createTime);
  put(j, "expire_time", expireTime);
  put(j, "flag", flag);
  put(j, "id", id);
  if (invitationPstn) j["invitation_pstn"] = *invitationPstn;
  put(j, "invitation_url", invitationUrl);
  put(j, "link_encrypt", linkEncrypt);
  put(j, "location", location);
  if (organizer) j["organizer"] = organizer->toJson();
  put(j, "display_time", displayTime);
  put(j, "pin", pin);
  put(j, "status", status);
  put(j, "subject", subject);
  put(j, "type", type);
  put(j, "uri_sign", uriSign);
  put(j, "uuid", uuid);
  return j;
}

int64_t MeetingDetailEntity::startSeconds() const { return secondsOf(bookingStartTime); }
int64_t MeetingDetailEntity::endSeconds() const { return secondsOf(bookingEndTime); }

std::string MeetingDetailEntity::showTime() const {
  if (!bookingStartTime) return displayTime.value_or("---");
  return DateUtil::getYearMonthDayHour(startSeconds() * 1000) + "-" +
         DateUtil::getHourMinute(endSeconds() * 1000);
}

std::string MeetingDetailEntity::shownSubject() const {
  return subject && !subject->empty() ? *subject : "视频会议";
}
