#pragma once
// What a waiting-room check notify says: the signalling reads it from the
// notify's heads, the waiting-room report sends it on.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"

struct MultimediaCheckInfo {
  MultimediaCheckAction action = MultimediaCheckAction::unknown;
  std::optional<std::string> inviteId;
  std::optional<std::string> meetingId;
  int64_t uid = 0;
  std::optional<std::string> plat;
  std::optional<std::string> cid;
};
