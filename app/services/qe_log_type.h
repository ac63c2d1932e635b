#pragma once
// The kinds of typed log upload; `type` is what the host receives.
#include <cstdint>

enum class QELogType : int64_t {
  meetingFeedback = 1,
  conference = 2,
  commonEvent = 3,
  conferenceFront = 4,
};

constexpr int64_t type(QELogType log) { return static_cast<int64_t>(log); }
