#pragma once
// The rooms of the user's current meetings, from the calendar service.
#include <qcoro/qcorotask.h>

#include "app/casting/model/calendar_records.h"

class CalendarLogic {
 public:
  // The meetings of the next ten minutes. SearchLocationException (-1) when
  // the service answers another code than 200; network failures pass through.
  static QCoro::Task<QeCalLocationListResult> getQeCalendarLocationList();
};
