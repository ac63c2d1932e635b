#pragma once
// The booking service's answers: attendees of a booked meeting, joining it by
// its invitation, and its documents and summary. Each comes in an envelope of
// "code", "msg" and "data".
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

// A member of a booked meeting.
class BookingMember {
 public:
  std::optional<std::string> uid;
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone;

  static BookingMember fromJson(const Json& map);
  Json toJson() const;
};

class BookMeetingAttendeeInfo {
 public:
  std::optional<int64_t> confId;
  std::optional<int64_t> havePermissionSee;
  std::optional<std::vector<MemberPtr>> attendeeInMeeting;
  std::optional<std::vector<MemberPtr>> getMember;
  std::map<std::string, int64_t> platMap;

  // Lenient throughout: never fails on kinds.
  static BookMeetingAttendeeInfo fromJson(const Json& map);
  Json toJson() const;

 private:
  MemberPtr _conferenceMemberFromMap(const Json& map) const;
  Json _conferenceMemberToMap(const ConferenceMember& member) const;
  static std::string _parsePlatInt2String(std::optional<int64_t> number);
  int64_t _parsePlatString2Int(const std::optional<std::string>& plat) const;
};

class BookMeetingJoinInfo {
 public:
  std::optional<std::string> uid;
  std::optional<std::string> confId;
  std::optional<int64_t> topicId;
  std::optional<int64_t> mediaType;
  std::optional<int64_t> confType;
  std::optional<std::string> uuid;
  std::optional<std::string> sid;
  std::optional<std::vector<BookingMember>> members;
  std::optional<int64_t> newCreated;
  std::optional<int64_t> encrypt;
  Json recurrenceId;
  ConfEntryMediaType entryMediaType = ConfEntryMediaType::unknown;

  // A type error for a value of the wrong kind.
  static BookMeetingJoinInfo fromJson(const Json& map);
  Json toJson() const;
};

class BookMeetingDocInfo {
 public:
  std::optional<std::string> eventId;
  std::optional<int64_t> id;
  std::optional<int64_t> masterId;
  std::optional<int64_t> recurrenceId;
  std::optional<bool> hasMeetingSummary;
  std::optional<bool> docEdited;
  std::optional<int64_t> fileCount;
  Json interviewDetail;
  std::optional<Json> lumShareData;

  // A type error for a value of the wrong kind.
  static BookMeetingDocInfo fromJson(const Json& map);
  Json toJson() const;
};

// The envelope; Lenient reads "code" and "msg" by conversion, otherwise they
// must be of their kind or null.
template <class Data, bool Lenient>
class BookMeetingEnvelope {
 public:
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  std::optional<Data> data;

  Json toJson() const {
    Json j = Json::object();
    j["code"] = model_json::intOrNull(code);
    j["msg"] = model_json::stringOrNull(msg);
    if (data) j["data"] = data->toJson();
    return j;
  }

 protected:
  void read(const Json& map) {
    model_json::asMap(map, "response");
    if constexpr (Lenient) {
      code = model_json::lenientInt(model_json::setValue(map, "code"));
      msg = model_json::lenientString(model_json::setValue(map, "msg"));
    } else {
      code = model_json::optInt(map, "code");
      msg = model_json::optString(map, "msg");
    }
    if (const Json* d = model_json::setValue(map, "data")) data = Data::fromJson(*d);
  }
};

class BookMeetingAttendeeResponse : public BookMeetingEnvelope<BookMeetingAttendeeInfo, true> {
 public:
  static BookMeetingAttendeeResponse fromJson(const Json& map);
};

class BookMeetingJoinResponse : public BookMeetingEnvelope<BookMeetingJoinInfo, false> {
 public:
  static BookMeetingJoinResponse fromJson(const Json& map);
};

class BookMeetingDocResponse : public BookMeetingEnvelope<BookMeetingDocInfo, false> {
 public:
  static BookMeetingDocResponse fromJson(const Json& map);
};
