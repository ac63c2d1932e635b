#pragma once
// Small pieces the meeting flows share when they read answers and sort the
// members an answer names.

#include <optional>
#include <string>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_json.h"

namespace flows {

// A text field, or a whole number written as text; none otherwise.
inline std::optional<std::string> textAt(const Json& map, const char* key) {
  if (!map.contains(key)) return std::nullopt;
  const Json& v = map[key];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  return std::nullopt;
}

// A member whose media state says a call cannot reach them gets the status
// that state means (on the phone or blocked: left; offline or disabled:
// offline); true when they are still to be called.
inline bool keepCallable(ConferenceMember& member, ConfMemberMediaState state) {
  switch (state) {
    case ConfMemberMediaState::inPSTN:
    case ConfMemberMediaState::blacklist:
      member.setStatus(ConfMemberStatus::leave);
      return false;
    case ConfMemberMediaState::offline:
    case ConfMemberMediaState::disable:
      member.setStatus(ConfMemberStatus::offline);
      return false;
    default:
      return true;
  }
}

// An app user called over the network confirms that it rings; a telephone
// member (a temporary uid, or reached by phone) cannot.
inline bool awaitsRingingReceipt(const ConferenceMember& member) {
  return !isPhoneParticipantUid(member.uid) && member.phoneType == MediaPhoneType::voip;
}

}  // namespace flows
