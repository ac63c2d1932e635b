#pragma once
// The message context and the callee records that ride along with the RTC
// engine's call operations, so that the other side and the server know who
// calls in which conference and how each callee is to be reached.
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "app/meeting/model/data/conference_member.h"

class Conference;

struct ZelkMeetingDataGenerator {
  // "uid:", "id:" and "type:" lines, then the room systems called and the
  // caller when any of `members` is one, then the PSTN caller number when
  // known; "" without a conference.
  static std::string sdkMsgContext(const Conference* conference,
                                   const std::vector<MemberPtr>& members);
  // The first three lines only.
  static std::string sdkMsgContext2(const Conference* conference);
  static UserInfoType sdkUserInfoType(const ConferenceMember& member);
  // A callee reached by phone gets device type 3, any other 0, 1, 2 and 5.
  static CallStrategyInfo sdkCallStrategyInfo(bool byPhone);
};
