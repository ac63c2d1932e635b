#pragma once
// Binding a hand-typed cast code to the one current calendar meeting, so that
// the meeting's next attendee can cast without typing it.
#include <qcoro/qcorotask.h>

#include <optional>

#include "app/casting/model/calendar_records.h"
#include "app/casting/model/cast_request.h"

class WirelessBookMeetingLogic {
 public:
  static WirelessBookMeetingLogic& instance();

  // After the second casting page's cast to `current` has started. Binds only
  // a typed code and only when exactly one meeting is under way; reports
  // whether the binding took.
  QCoro::Task<void> bindFreeCastcodeToCalendar(CastScreenInfo current);
  // None when the request failed (logged).
  QCoro::Task<std::optional<AppointmentBindMeetingRoomResponse>> appointmentBindMeetingRoom(
      AppointmentBindMeetingRoomRequest request);

 private:
  WirelessBookMeetingLogic() = default;
};
