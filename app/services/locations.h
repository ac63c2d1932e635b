#pragma once
// Records that several modules exchange as JSON: the calendar's bookings with
// their rooms, a meeting room's device entry and the data of a report body.
// Namesakes of other modules live in their module's namespace.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One calendar booking; values are read leniently (null when unreadable).
struct Locations {
  std::optional<int64_t> id, masterId, recurrenceId;
  std::optional<std::string> subject;
  std::optional<int64_t> startTime, endTime;
  std::optional<std::vector<std::string>> location;  // room names

  static Locations fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  // This start minus the other's, a missing start counting 0; wraps at the
  // ends of the range as 64-bit numbers do.
  int64_t compareTo(const Locations& other) const;
};

namespace calendar {

// The "data" of the calendar's location-list answer.
struct Data {
  std::optional<int64_t> total;
  std::optional<std::vector<Locations>> locations;

  static Data fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  // The booked room names in booking order, each once, empty names left out;
  // null without bookings. Sorts `locations` by start time.
  std::optional<std::vector<std::string>> fetchSortMeetingRoom();
};

}  // namespace calendar

namespace meeting_room {

// A meeting room's device; a present value of another type fails the read.
struct DeviceInfo {
  std::optional<std::string> deviceType;
  std::optional<int64_t> deviceTypeId;
  std::optional<std::string> tel, uid, lyncNum;

  static DeviceInfo fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};

}  // namespace meeting_room

namespace report_body {

// The data of a report body; null parameter values are left out (and logged).
struct Data {
  std::optional<std::string> repId, repType;
  nlohmann::ordered_json repParams = nlohmann::ordered_json::object();

  static Data fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};

}  // namespace report_body
