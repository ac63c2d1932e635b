#pragma once
// One hit of the member search of the invite panel: a person, a room, a
// phone contact or a number to dial, with the member to invite.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/conference_room.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/search_highlight.h"

struct SearchMemberEntity {
  int64_t imid = 0;
  VoipSearchMemberType type = VoipSearchMemberType::user;
  bool isInCall = false;
  bool isInConference = false;
  bool isLatest = false;
  // May hold the highlight marks "<em>" and "</em>".
  std::string displayName;
  std::optional<std::string> department;
  std::optional<std::string> email;
  // May hold the highlight marks too.
  std::optional<std::string> phoneNum;
  std::optional<std::string> telphone;
  std::optional<std::string> landlineNumber;
  std::shared_ptr<ConferenceRoom> roomInfo;
  MemberPtr member;
  MemberPtr matchedMember;

  // dial 0, in call 1, in the conference 2, latest user 3, user 4, phone
  // contact 5, room 6.
  int64_t orderValue() const;
  // The display name and the phone number without the highlight marks; a
  // missing number stays missing.
  std::string getCleanName() const;
  std::optional<std::string> getCleanPhone() const;
};
