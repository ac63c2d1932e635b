#pragma once
// The detail of a booked meeting as the meeting windows show and pass it on:
// made from the booking service's query answer, written as the JSON map the
// detail page and the host read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

struct MeetingQueryInfo;

struct MeetingDetailOrganizer {
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::optional<std::string> phone;
  std::optional<std::string> uid;
  // Every key, absent values as null.
  Json toJson() const;
};

// The inputs of the invitation text a user copies or sends.
struct BookingMeetingCardEntity {
  std::string subject;
  std::string inviterName;
  std::string time;
  std::string location;
  std::string description;
  std::string webJoinLink;
  std::string firstPhone;
  std::string secondPhone;
  std::string meetingId;
  // 0 for a plain meeting: only then are the telephone numbers given.
  int64_t encrypted = 0;

  std::string shareContent() const;
};

struct MeetingDetailEntity {
  std::optional<std::string> bookingCreateTime;
  // Seconds since the epoch, as decimal text.
  std::optional<std::string> bookingEndTime;
  std::optional<std::string> bookingExpireTime;
  std::optional<std::string> bookingStartTime;
  std::optional<std::string> confClass;
  std::optional<std::string> confFlag;
  std::optional<std::string> confFull;
  std::optional<std::string> confId;
  std::optional<std::string> confStatus;
  std::optional<std::string> confType;
  std::optional<std::string> createTime;
  std::optional<std::string> expireTime;
  // The time as shown.
  std::optional<std::string> displayTime;
  std::optional<std::string> flag;
  std::optional<std::string> id;
  // The description; not part of the JSON form.
  std::optional<std::string> body;
  std::optional<std::vector<std::string>> invitationPstn;
  std::optional<std::string> invitationUrl;
  std::optional<std::string> linkEncrypt;
  std::optional<std::string> location;
  std::optional<MeetingDetailOrganizer> organizer;
  std::optional<std::string> pin;
  std::optional<std::string> status;
  std::optional<std::string> subject;
  std::optional<std::string> type;
  std::optional<std::string> uriSign;
  std::optional<std::string> uuid;

  static MeetingDetailEntity fromMeetingQueryInfo(const MeetingQueryInfo& info);
  // The keys in their fixed order, each left out when absent.
  Json toJson() const;
  // Reads that form back, as a detail handed between windows: every key may
  // be missing or null; a value of another kind than its own (a text, a list
  // of texts, the organiser's map of texts), or a detail that is no map,
  // fails the read with MeetingTypeError.
  static MeetingDetailEntity fromJson(const Json& map);

  // The booked start and end in seconds; 0 when absent or not a number.
  int64_t startSeconds() const;
  int64_t endSeconds() const;
  // "yyyy-MM-dd HH:mm-HH:mm" in local time from the booked times; without a
  // start the display time, else "---".
  std::string showTime() const;
  // The subject, "视频会议" when empty.
  std::string shownSubject() const;
  // An end-to-end encrypted meeting: "link_encrypt" is "1".
  bool isEncrypt() const { return linkEncrypt == "1"; }
  // The dial-in numbers one a line; "" without any.
  std::string invitationPstnDes() const;
  // The invitation text, in the current user's name.
  std::string toBookingMeetingCardEntity() const;
};
