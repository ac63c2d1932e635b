#pragma once
// The invitation as the incoming-call flow reads it: who invites, and who
// created the conference. A create notify rebuilt from the service's record
// of a conference names its inviter but not its creator (uid 0), so it never
// counts as created by the user.
#include <cstdint>

#include "app/meeting/model/data/conference_member.h"

class ServerConference;

struct IncomingNotify {
  MemberPtr inviter;
  int64_t creatorUid = 0;

  bool isSelfCreateNotify() const;
};

struct CreateConferenceNotify {
  static IncomingNotify createConferenceNotify(const ServerConference& conference);
};
