/*
 * Compares an invitation's creator with the current user at call time, and builds an invitation
 * from a conference record's inviter.
 */
#include "app/meeting/model/data/incoming_notify.h"

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/server_conference.h"

bool IncomingNotify::isSelfCreateNotify() const {
  return creatorUid == MeetingUserDirectory::current().currentUid();
}

IncomingNotify CreateConferenceNotify::createConferenceNotify(const ServerConference& conference) {
  return IncomingNotify{conference.inviter, 0};
}
