#pragma once
// The waiting room's business reports, reached without the model's own
// check-notify record (whose name the signalling's record shares).
#include <cstdint>
#include <optional>
#include <string>

class Conference;

namespace wait_room_reports {
void signIn(const Conference& conference, int64_t statusCode);
void willJoinConf(const Conference& conference);
void signOut(const Conference& conference);
// `action` is the notify's wire text.
void checkNotify(const Conference* conference, const std::string& action,
                 std::optional<std::string> inviteId, std::optional<std::string> meetingId,
                 int64_t uid, std::optional<std::string> plat, std::optional<std::string> cid);
}  // namespace wait_room_reports
