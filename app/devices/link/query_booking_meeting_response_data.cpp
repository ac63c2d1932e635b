/*
 * Converts a booked-meeting record between JSON and a struct of optional texts. Reading and
 * writing each spell out the same keys, so a new field has to be added to both, or it is lost on a
 * round trip.
 */
#include "app/devices/link/query_booking_meeting_response_data.h"

#include "app/devices/link/link_json.h"

namespace device_link {

using namespace link_json;

// The check comes first because the lookups below expect an object.
QueryBookingMeetingResponseData QueryBookingMeetingResponseData::fromJson(const Json& map) {
  requireObject(map, "booking record");
  QueryBookingMeetingResponseData d;
  d.body = textAt(map, "body");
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
  d.flag = textAt(map, "flag");
  d.id = textAt(map, "id");
  d.invitationPstn = textAt(map, "invitation_pstn");
  d.invitationUrl = textAt(map, "invitation_url");
  d.linkEncrypt = textAt(map, "link_encrypt");
  d.location = textAt(map, "location");
  // A missing organizer, or one that is not an object, leaves the default one in place and the
  // rest of the record is still read. The end check must precede the type check, which
  // dereferences the iterator.
  if (auto it = map.find("organizer"); it != map.end() && it->is_object()) {
    // The values are matched by position, so their order must follow Organizer's own; since they
    // are all texts, a swap would still compile.
    d.organizer = Organizer{textAt(*it, "email"), textAt(*it, "name"), textAt(*it, "phone"),
                            textAt(*it, "uid")};
  }
  d.pin = textAt(map, "pin");
  d.status = textAt(map, "status");
  d.subject = textAt(map, "subject");
  d.type = textAt(map, "type");
  d.uriSign = textAt(map, "uri_sign");
  d.uuid = textAt(map, "uuid");
  return d;
}

// Keys are kept in the order of these assignments, because Json is an ordered type. Each key is
// written even when its field is empty, so the output has the same keys for each record.
Json QueryBookingMeetingResponseData::toJson() const {
  Json out = Json::object();
  out["body"] = orNull(body);
  out["booking_create_time"] = orNull(bookingCreateTime);
  out["booking_end_time"] = orNull(bookingEndTime);
  out["booking_expire_time"] = orNull(bookingExpireTime);
  out["booking_start_time"] = orNull(bookingStartTime);
  out["conf_class"] = orNull(confClass);
  out["conf_flag"] = orNull(confFlag);
  out["conf_full"] = orNull(confFull);
  out["conf_id"] = orNull(confId);
  out["conf_status"] = orNull(confStatus);
  out["conf_type"] = orNull(confType);
  out["create_time"] = orNull(createTime);
  out["expire_time"] = orNull(expireTime);
  out["flag"] = orNull(flag);
  out["id"] = orNull(id);
  out["invitation_pstn"] = orNull(invitationPstn);
  out["invitation_url"] = orNull(invitationUrl);
  out["link_encrypt"] = orNull(linkEncrypt);
  out["location"] = orNull(location);
  // Written unconditionally, even when the record that was read had no organizer.
  out["organizer"] = organizer.toJson();
  out["pin"] = orNull(pin);
  out["status"] = orNull(status);
  out["subject"] = orNull(subject);
  out["type"] = orNull(type);
  out["uri_sign"] = orNull(uriSign);
  out["uuid"] = orNull(uuid);
  return out;
}

}  // namespace device_link
