/*
 * Ranks search hits for sorting and strips the highlight marks from their name and phone number.
 */
#include "app/meeting/service/search_member_entity.h"

int64_t SearchMemberEntity::orderValue() const {
  // The first match wins, so a latest user who is in the call gives 1, not 3.
  if (type == VoipSearchMemberType::dial) return 0;
  if (isInCall) return 1;
  if (isInConference) return 2;
  switch (type) {
    case VoipSearchMemberType::user:
      return isLatest ? 3 : 4;
    case VoipSearchMemberType::phoneContact:
      return 5;
    case VoipSearchMemberType::room:
      return 6;
    default:
      return 100000;
  }
}

std::string SearchMemberEntity::getCleanName() const { return getClearStr(displayName); }

std::optional<std::string> SearchMemberEntity::getCleanPhone() const {
  if (!phoneNum) return std::nullopt;
  return getClearStr(*phoneNum);
}
