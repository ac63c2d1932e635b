#pragma once
// The logging front end of the meeting code: every line carries the meeting
// marker and its context, "[VideoConf][audio]message".
#include <functional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"

class MeetingLog {
 public:
  static void info(const std::string& tag, MeetingContext context, const std::string& message);
  static void waring(const std::string& tag, MeetingContext context, const std::string& message);
  static void error(const std::string& tag, MeetingContext context, const std::string& message);
  static void debug(MeetingContext context, const std::string& message);

  static std::string line(MeetingContext context, const std::string& message);

  // Lines go to the app logger (LogUtil), which hands them to the host. A
  // sink set here takes them instead, with level 'i', 'w' or 'e' and the tag;
  // nullptr goes back to the app logger.
  using Sink = std::function<void(char level, const std::string& tag, const std::string& text)>;
  static void setSink(Sink sink);
};
