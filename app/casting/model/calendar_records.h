#pragma once
// The calendar and booking services' records of the casting pages: the
// current meetings' rooms, binding a cast code to a meeting, and a meeting
// that has one bound.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/locations.h"

// The answer of the location list; a missing "data" reads as empty.
struct QeCalLocationListResult {
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  calendar::Data data;
  // Lenient for "code" and "msg", which read as absent when of the wrong
  // kind; CalendarRecordError for a "data" that is there but no object.
  static QeCalLocationListResult fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};

// Members without a value are left out.
struct AppointmentBindMeetingRoomRequest {
  std::optional<int64_t> id;
  std::optional<int64_t> masterId;
  std::optional<int64_t> recurrenceId;
  std::optional<std::string> projectorCode;
  std::optional<int64_t> expiredTime;
  std::optional<std::string> location;
  nlohmann::ordered_json toJson() const;
};

// The answer's "data" is not read; an empty map stands in for it.
struct AppointmentBindMeetingRoomResponse {
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  static AppointmentBindMeetingRoomResponse fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};

class CalendarRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A meeting with a cast code bound. Strict: CalendarRecordError unless "id",
// "masterId", "recurrenceId" and "expiredTime" are integers or absent and
// "location" and "projectorCode" texts or absent.
struct FreeMeetingInfo {
  std::optional<std::string> location;
  std::optional<std::string> projectorCode;
  static FreeMeetingInfo fromJson(const nlohmann::ordered_json& json);
};
