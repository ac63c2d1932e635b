#pragma once
// Once a cast to a room starts, the host can read the shared screen's text
// for the calendar meeting under way in that room; it is asked only when
// exactly one such meeting is found.
#include <string>

#include <qcoro/qcorotask.h>

class WirelessOCRLogic {
 public:
  static QCoro::Task<void> startOCR();
  // The part of `name` before `separator`, without spaces; "" for "".
  static std::string _getMeetingNameWithoutSep(const std::string& name, const std::string& separator);
};
