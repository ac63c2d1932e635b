/*
 * Turns a queried meeting, or a JSON map of one, into a detail record whose numbers are held as
 * decimal text, and derives the display texts from it. Times stay in seconds as text until they
 * are formatted. The share text is made in two steps: the detail record fills a card, substituting
 * defaults for unset fields, and the card then joins its non-empty parts into lines.
 */
#include "app/meeting/model/data/meeting_detail_entity.h"

#include <limits>

#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/convert_utils.h"

namespace {

// Keeps an absent number absent, so the JSON form leaves its key out, whereas decimalOrEmpty makes
// the key appear with an empty text.
std::optional<std::string> decimal(const std::optional<int64_t>& value) {
  if (!value) return std::nullopt;
  return std::to_string(*value);
}

// "" for an absent number, as the detail page reads it.
std::string decimalOrEmpty(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "";
}

// The whole text read as an integer (leading blanks and a sign allowed);
// none when any of it is left over, nothing is read or it overflows.
std::optional<int64_t> wholeInteger(const std::string& text) {
  // stoll reports unreadable and overflowing text by throwing, and stops quietly at the first
  // foreign character, hence the length check. " 12" gives 12, while "12x" uses two of three
  // characters and gives none.
  try {
    size_t used = 0;
    const int64_t value = std::stoll(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Absent and unreadable text both count as 0 seconds, so callers cannot tell them from a real 0.
int64_t secondsOf(const std::optional<std::string>& text) {
  return text ? wholeInteger(*text).value_or(0) : 0;
}

// Only an unset value is skipped; an empty text is still written.
void put(Json& map, const char* key, const std::optional<std::string>& value) {
  if (value) map[key] = *value;
}

std::optional<std::string> textAt(const Json& map, const char* key) {
  return model_json::optString(map, key);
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
  // An absent mark becomes "0", which the card later reads as not encrypted.
  detail.linkEncrypt = info.linkEncrypt ? std::to_string(*info.linkEncrypt) : "0";
  detail.location = info.location;
  detail.pin = info.pin;
  detail.subject = info.subject.value_or("");
  detail.body = info.body.value_or("-");
  detail.bookingStartTime = decimal(info.bookingStartTime);
  detail.bookingEndTime = decimal(info.bookingEndTime);
  detail.confId = info.confId.value_or("");
  detail.invitationUrl = info.invitationUrl.value_or("");
  detail.confClass = decimalOrEmpty(info.confClass);
  detail.confFlag = decimalOrEmpty(info.confFlag);
  detail.confFull = decimalOrEmpty(info.confFull);
  detail.confStatus = decimalOrEmpty(info.confStatus);
  detail.confType = decimalOrEmpty(info.confType);
  detail.invitationPstn = info.invitationPstn;
  // Has to come after the booking times are set, because showTime reads them from the record.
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
  // Left out when unset, but an empty list is written as an empty array. A record from fromJson
  // always has a list, so it always writes this key.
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

MeetingDetailEntity MeetingDetailEntity::fromJson(const Json& map) {
  MeetingDetailEntity d;
  model_json::asMap(map, "meeting detail");
  d.bookingCreateTime = textAt(map, "booking_create_time");
  d.bookingEndTime = textAt(map, "booking_end_time");
  d.bookingExpireTime = textAt(map, "booking_expire_time");
  d.bookingStartTime = textAt(map, "booking_start_time");
  d.confClass = textAt(map, "conf_class");
  d.confFlag = textAt(map, "conf_flag");
  d.confFull = textAt(map, "conf_full");
  d.confId = textAt(map, "conf_id");
  d.confStatus = textAt(map, "conf_status");
  d.confType = textAt(map, "conf_type");
  d.createTime = textAt(map, "create_time");
  d.expireTime = textAt(map, "expire_time");
  d.displayTime = textAt(map, "display_time");
  d.flag = textAt(map, "flag");
  d.id = textAt(map, "id");
  // The share hook's map carries the description, which the JSON form leaves out.
  d.body = textAt(map, "_body");
  // Missing or null is no number to dial, which the host still gets as a list.
  d.invitationPstn = std::vector<std::string>{};
  if (const Json* numbers = model_json::setValue(map, "invitation_pstn")) {
    for (const Json& number : model_json::asList(*numbers, "invitation_pstn"))
      d.invitationPstn->push_back(model_json::asString(number, "invitation_pstn"));
  }
  d.invitationUrl = textAt(map, "invitation_url");
  d.linkEncrypt = textAt(map, "link_encrypt");
  d.location = textAt(map, "location");
  if (const Json* organizer = model_json::setValue(map, "organizer")) {
    model_json::asMap(*organizer, "organizer");
    d.organizer = MeetingDetailOrganizer{textAt(*organizer, "email"), textAt(*organizer, "name"),
                                         textAt(*organizer, "phone"), textAt(*organizer, "uid")};
  }
  d.pin = textAt(map, "pin");
  d.status = textAt(map, "status");
  d.subject = textAt(map, "subject");
  d.type = textAt(map, "type");
  d.uriSign = textAt(map, "uri_sign");
  d.uuid = textAt(map, "uuid");
  return d;
}

int64_t MeetingDetailEntity::startSeconds() const { return secondsOf(bookingStartTime); }
int64_t MeetingDetailEntity::endSeconds() const { return secondsOf(bookingEndTime); }

// The stored display time, or "---", is used only when the start is unset. A start that is present
// but unreadable is formatted as second 0.
std::string MeetingDetailEntity::showTime() const {
  if (!bookingStartTime) return displayTime.value_or("---");
  // Seconds beyond what milliseconds can hold are no time: shown as 0 is.
  const auto ms = [](int64_t seconds) {
    // The bound is tested before multiplying, since signed overflow is undefined. It is
    // 9223372036854775, the largest count of seconds whose product with 1000 still fits.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
    return seconds > kLimit || seconds < -kLimit ? 0 : seconds * 1000;
  };
  return DateUtil::getYearMonthDayHour(ms(startSeconds())) + "-" +
         DateUtil::getHourMinute(ms(endSeconds()));
}

// An empty subject gets the default title too, not only an unset one.
std::string MeetingDetailEntity::shownSubject() const {
  return subject && !subject->empty() ? *subject : "视频会议";
}

// Line breaks go between the numbers only: two numbers give one break and none at the end. No list
// and an empty list both give an empty text.
std::string MeetingDetailEntity::invitationPstnDes() const {
  std::string text;
  if (!invitationPstn) return text;
  for (size_t i = 0; i < invitationPstn->size(); ++i)
    text += (i ? "\n" : "") + (*invitationPstn)[i];
  return text;
}

std::string BookingMeetingCardEntity::shareContent() const {
  std::string text = inviterName.empty() ? "" : inviterName + "邀请你参加sovik视频会议";
  // Each label brings its own leading line break, so an empty value drops its whole line and
  // leaves no gap.
  const auto line = [&text](const char* label, const std::string& value) {
    if (!value.empty()) text += label + value;
  };
  line("\n主题：", subject);
  line("\n时间：", time);
  line("\n地点：", location);
  line("\n描述：", description);
  line("\n会议ID：", meetingId);
  line("\n使用Web入会：\n", webJoinLink);
  // Any mark other than 0 ends the text before the telephone lines.
  if (encrypted != 0) return text;
  line("\n使用电话入会：\n", firstPhone);
  line("\n", secondPhone);
  return text;
}

// The "-" defaults are not empty, so the place and description lines appear even when those fields
// are unset. The link, phone and meeting number fall back to empty texts, and their lines vanish.
std::string MeetingDetailEntity::toBookingMeetingCardEntity() const {
  BookingMeetingCardEntity card;
  card.subject = shownSubject();
  card.inviterName = MeetingUserDirectory::current().currentUser().displayName.value_or("");
  card.time = showTime();
  card.location = location.value_or("-");
  card.description = body.value_or("-");
  card.webJoinLink = invitationUrl.value_or("");
  // The card has room for two numbers; from a list of three the last is not shown.
  const std::vector<std::string> numbers = invitationPstn.value_or(std::vector<std::string>{});
  card.firstPhone = numbers.size() > 0 ? numbers[0] : "";
  card.secondPhone = numbers.size() > 1 ? numbers[1] : "";
  card.meetingId = pin.value_or("");
  // A mark that is no number counts as encrypted: no telephone lines then.
  card.encrypted = wholeInteger(linkEncrypt.value_or("0")).value_or(1);
  return card.shareContent();
}
