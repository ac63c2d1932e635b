#pragma once
// The current user's temporary-leave state, sent to the other participants.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

class BackgroundData {
 public:
  BackgroundData(BackgroundStatus status, int64_t beginTime,
                 std::optional<int64_t> endTime = std::nullopt);

  BackgroundStatus status;
  int64_t beginTime;
  std::optional<int64_t> endTime;

  Json toMap() const;
  // A type error for a value of the wrong kind; always has an end time.
  static BackgroundData fromMap(const Json& map);
  std::string toString() const;
};
