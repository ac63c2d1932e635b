#pragma once
// The booked meeting behind the current conference, as the title bar, the
// member panel and the main engine's commands show or pass it on. It holds
// no state: every answer is read from the current conference and the
// booking service at the time of the call.
#include <qcoro/qcorotask.h>

#include <optional>

#include "app/meeting/model/data/book_meeting_records.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/services/host_api/host_api_records.h"

class ZelkMeetingDetailLogic {
 public:
  ZelkMeetingDetailLogic() = delete;

  static constexpr char kTag[] = "ZelkMeetingDetailLogic";

  // None without a current conference; for a locked meeting and when the
  // booking service cannot answer, none after a toast that says why.
  static QCoro::Task<std::optional<MeetingDetailEntity>> getMeetingDetailEntity();
  // The user to name as the admin of a call: its host member's, with a
  // display name from the staff name, else the nickname, else the account.
  // None without a conference, for a meeting, or without a host member.
  // From the meeting's user directory: its cache, else asked of the host.
  static QCoro::Task<std::optional<User>> getAdaminUser();
  // The booked meeting's files and summary information, asked with that
  // admin; none without a conference or a booking service.
  static QCoro::Task<std::optional<BookMeetingDocResponse>> queryConfFileAndSummaryInfo();
};
