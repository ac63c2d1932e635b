/*
 * Passes waiting-room events on to ZelkWaitingRoomReport; the sign-in, sign-out and join reports
 * go straight through, while a check notify is first assembled from its separate fields.
 */
#include "app/meeting/flows/zelk_wait_room_reports.h"

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/feature_usage_reports.h"

namespace wait_room_reports {

void signIn(const Conference& conference, int64_t statusCode) {
  ZelkWaitingRoomReport::signIn(conference, statusCode);
}

void willJoinConf(const Conference& conference) { ZelkWaitingRoomReport::willJoinConf(conference); }

void signOut(const Conference& conference) { ZelkWaitingRoomReport::signOut(conference); }

// The optional fields are taken by value and moved into the record, so an absent one stays absent
// instead of turning into an empty string.
void checkNotify(const Conference* conference, const std::string& action,
                 std::optional<std::string> inviteId, std::optional<std::string> meetingId,
                 int64_t uid, std::optional<std::string> plat, std::optional<std::string> cid) {
  WaitingRoomCheckNotify notify;
  // The match is exact, so "Ready" or an empty text becomes unknown, and the notify is still
  // reported.
  notify.action = action == "sign_in"    ? WaitingRoomCheckAction::sign_in
                  : action == "sign_out" ? WaitingRoomCheckAction::sign_out
                  : action == "ready"    ? WaitingRoomCheckAction::ready
                                         : WaitingRoomCheckAction::unknown;
  notify.inviteId = std::move(inviteId);
  notify.meetingId = std::move(meetingId);
  notify.uid = uid;
  notify.plat = std::move(plat);
  notify.cid = std::move(cid);
  ZelkWaitingRoomReport::checkNotify(conference, notify);
}

}  // namespace wait_room_reports
