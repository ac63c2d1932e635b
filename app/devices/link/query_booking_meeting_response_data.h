#pragma once
// The booking record the linked device shares (its answer to a PIN query):
// every value as text. Written with every key in alphabetical order, absent
// values as null.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/devices/link/linkage_records.h"

namespace device_link {

struct QueryBookingMeetingResponseData {
  std::optional<std::string> body, bookingCreateTime, bookingEndTime, bookingExpireTime,
      bookingStartTime, confClass, confFlag, confFull, confId, confStatus, confType, createTime,
      expireTime, flag, id, invitationPstn, invitationUrl, linkEncrypt, location;
  // Its four texts are absent unless the answer holds an organiser object.
  Organizer organizer;
  std::optional<std::string> pin, status, subject, type, uriSign, uuid;

  // Every value becomes its text (a number its decimal text); a missing key
  // or null stays absent. LinkRecordError for a value that is no object.
  static QueryBookingMeetingResponseData fromJson(const Json& map);
  Json toJson() const;
};

}  // namespace device_link
