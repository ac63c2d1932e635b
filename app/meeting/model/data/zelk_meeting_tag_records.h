#pragma once
// The marks members set on transcript lines as the AI-minutes service keeps
// them: groups by tag (1 up-vote, 2 manual mark), each with the marked items
// and, per item, the members who marked it. Readers are strict (a key of
// another kind, or a "user" that is no map, raise MeetingTypeError); JSON
// forms leave out what is empty, except the group's two keys.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

struct ZelkMeetingTagUser {
  std::optional<std::string> uid;
  std::optional<int64_t> role;
  std::optional<int64_t> corpId;
  std::optional<std::string> name;
  std::optional<std::string> avatar;
  std::optional<int64_t> type;
  std::optional<std::string> userId;
  std::optional<std::string> account;
  static ZelkMeetingTagUser fromMap(const Json& map);
  Json toJson() const;
};

struct ZelkMeetingTagInfoItem {
  std::optional<std::string> uid;
  std::optional<int64_t> timestamp;
  static ZelkMeetingTagInfoItem fromMap(const Json& map);
  Json toJson() const;
};

struct ZelkMeetingTagItem {
  std::optional<std::string> textId;
  std::optional<int64_t> offset;
  std::optional<int64_t> startTimestamp;
  std::optional<int64_t> id;
  std::optional<std::string> text;
  std::optional<std::string> refinedText;
  std::optional<ZelkMeetingTagUser> user;
  std::optional<std::vector<ZelkMeetingTagInfoItem>> infos;
  static ZelkMeetingTagItem fromMap(const Json& map);
  Json toJson() const;
};

struct ZelkMeetingTag {
  std::optional<int64_t> tag;
  std::optional<std::vector<ZelkMeetingTagItem>> items;
  static ZelkMeetingTag fromMap(const Json& map);
  Json toJson() const;
};

struct ZelkMeetingTagData {
  std::optional<std::vector<ZelkMeetingTag>> tags;
  static ZelkMeetingTagData fromMap(const Json& map);
};

struct ZelkMeetingTagResponse {
  std::optional<int64_t> code;
  std::optional<ZelkMeetingTagData> data;
  // A body that is no map sets nothing.
  static ZelkMeetingTagResponse fromBody(const Json& body);
};
