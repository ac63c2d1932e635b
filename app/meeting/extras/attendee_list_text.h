#pragma once
// The one line of invited names that the prepare window shows for a booked
// meeting: hosts first, each marked as host, names joined with "、".
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"

// "" for no members. `hostMark` is the localised "host".
std::string formatMembers(const std::optional<std::vector<MemberPtr>>& members,
                          const std::string& hostMark);
std::string formatMembers(const std::optional<std::vector<MemberPtr>>& members);

// Refreshes the members' names (and avatars) from the host's user and
// phone-contact directories, in place, then formats them. Anonymous
// members, web clients and meeting-room terminals are not looked up.
QCoro::Task<std::string> generateAttendeesInMeetingStr(std::optional<std::vector<MemberPtr>> members);
