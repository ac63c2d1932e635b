#pragma once
// One caption line of a smart recording and the marks set on it.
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
};

struct ZelkSmartRecordMessage {
  MemberPtr member;
  std::optional<std::vector<ZelkTagMemberInfo>> likeMembers;
  std::optional<std::vector<ZelkTagMemberInfo>> flagMembers;
  int64_t startTime = 0;
  std::optional<int64_t> endTime;
  int64_t confBeginTime = 0;
  int64_t speakerUid = 0;
  std::string textFlag;
  int64_t textId = 0;
  std::string asrText;
  std::optional<std::string> refinedText;
  bool endFlag = false;
  bool selfThumbsupTag = false;
  bool selfMarkTag = false;
  bool recordOpened = false;
  // A caption is one line of the meeting whatever its text or marks say now.
  bool operator==(const ZelkSmartRecordMessage& other) const { return textId == other.textId; }
};

template <>
struct std::hash<ZelkSmartRecordMessage> {
  size_t operator()(const ZelkSmartRecordMessage& m) const noexcept {
    return std::hash<int64_t>()(m.textId);
  }
};
using SmartRecordMessagePtr = std::shared_ptr<ZelkSmartRecordMessage>;
