#pragma once
// One caption line of a smart recording and the marks set on it. Every field
// may be absent: a line built from a live result, a tag event or another
// engine's map carries only what its source gave.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"

// Who set a mark and when; one per uid.
struct ZelkTagMemberInfo {
  int64_t uid = 0;
  int64_t timestamp = 0;
  bool operator==(const ZelkTagMemberInfo& other) const { return uid == other.uid; }
  // uid from decimal text, 0 when absent; timestamp from an integer or a
  // decimal text, 0 when it is neither. Raises MeetingTypeError for a uid
  // that is no text and MeetingFormatError for text that is no decimal number.
  static ZelkTagMemberInfo fromMap(const Json& map);
};

struct ZelkSmartRecordMessage {
  MemberPtr member;
  std::optional<std::vector<ZelkTagMemberInfo>> likeMembers;
  std::optional<std::vector<ZelkTagMemberInfo>> flagMembers;
  std::optional<int64_t> startTime;
  std::optional<int64_t> endTime;
  std::optional<int64_t> confBeginTime;
  std::optional<int64_t> speakerUid;
  std::optional<std::string> textFlag;
  std::optional<int64_t> textId;
  std::optional<std::string> asrText;
  std::optional<std::string> refinedText;
  std::optional<bool> endFlag;
  std::optional<int64_t> thumbsupTagsCount;
  std::optional<int64_t> manualMarkTagsCount;
  std::optional<bool> selfThumbsupTag;
  std::optional<bool> selfMarkTag;
  std::optional<bool> recordOpened;
  // A caption is one line of the meeting whatever its text or marks say now.
  bool operator==(const ZelkSmartRecordMessage& other) const { return textId == other.textId; }
};

template <>
struct std::hash<ZelkSmartRecordMessage> {
  size_t operator()(const ZelkSmartRecordMessage& m) const noexcept {
    return std::hash<std::optional<int64_t>>()(m.textId);
  }
};
using SmartRecordMessagePtr = std::shared_ptr<ZelkSmartRecordMessage>;
