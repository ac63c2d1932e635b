#pragma once
// The meetings the member view tests fill: the user in the call and more
// members after, in video order.
#include <string>

#include "app/meeting/model/data/conference.h"

namespace member_views_testing {

// The user and `others` members in the call, uids from 20001 with
// sequence 1 up, cameras off unless a case turns them on.
inline void fillInCallMeeting(Conference& c, int others) {
  static const char* const names[] = {"Alice", "Bob",   "Carol", "Dave", "Erin",   "Frank",
                                      "Grace", "Heidi", "Ivan",  "Judy", "Mallory"};
  c.currentMember()->setStatus(ConfMemberStatus::inCall);
  c.currentMember()->camState = DeviceState::closeBySelf;
  c.joinedMembers = {c.currentMember()};
  c.allMembersMap.put(c.currentMember()->uid, c.currentMember());
  for (int i = 1; i <= others; ++i) {
    auto m = ConferenceMember::create(20000 + i, std::nullopt, names[(i - 1) % 11]);
    m->setStatus(ConfMemberStatus::inCall);
    m->camState = DeviceState::closeBySelf;
    m->partySequence = i;
    c.allMembersMap.put(m->uid, m);
    c.joinedMembers.push_back(m);
  }
}

}  // namespace member_views_testing
