#pragma once
// The user's booked meetings as the work-flow service lists them, each with
// its rooms and invited parties. Read leniently: a value of the wrong kind
// is converted from its text form, or absent.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct MemberInBookingMeeting {
  std::optional<int64_t> status;
  std::optional<std::string> plat;
  std::optional<int64_t> uid;
  std::optional<int64_t> reason;
  static MemberInBookingMeeting fromJson(const nlohmann::ordered_json& json);
  // Absent values left out.
  nlohmann::ordered_json toJson() const;
};

struct BookCalendarInfo {
  std::optional<int64_t> id;
  std::optional<int64_t> masterId;
  std::optional<std::string> subject;
  std::optional<std::string> videoUrl;
  std::optional<int64_t> start;
  std::optional<std::vector<std::string>> locations;  // the booked room names
  std::optional<std::string> confClass;
  std::optional<int64_t> recurrenceId;
  std::optional<std::string> inviteId;
  std::optional<int64_t> confId;
  std::optional<int64_t> bzStatus;
  std::optional<std::string> eventId;
  std::optional<std::string> pin;
  std::optional<int64_t> end;
  std::optional<int64_t> organizer;
  std::optional<std::vector<MemberInBookingMeeting>> members;
  static BookCalendarInfo fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};

struct QueryBookCalendarListResult {
  std::optional<std::string> msg;
  std::optional<std::vector<BookCalendarInfo>> data;  // absent when "data" is no list
  std::optional<int64_t> code;
  static QueryBookCalendarListResult fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};
