/*
 * The info, waring and error calls share one helper, which builds the prefixed text and hands it
 * either to the installed sink or to LogUtil, not to both. The sink is a single function-local
 * static shared by all callers, so setting it redirects the lines that follow. Debug messages are
 * dropped before they reach the helper.
 */
#include "app/meeting/model/report/meeting_log.h"

#include "app/services/log_util.h"

namespace {
// Built on first use, so a log call made during another static's initialisation already finds a
// constructed, empty sink.
MeetingLog::Sink& sink() {
  static MeetingLog::Sink s;
  return s;
}

// Levels 'i' and 'w' are matched by name and any other character falls through to error, so a new
// level needs its own branch here.
void emit(char level, const std::string& tag, MeetingContext context, const std::string& msg) {
  std::string text = MeetingLog::line(context, msg);
  if (sink()) {
    sink()(level, tag, text);
  } else if (level == 'i') {
    LogUtil::info(tag, text);
  } else if (level == 'w') {
    LogUtil::waring(tag, text);
  } else {
    LogUtil::error(tag, text);
  }
}
}  // namespace

std::string MeetingLog::line(MeetingContext context, const std::string& message) {
  return "[VideoConf][" + enumName(context) + "]" + message;
}

void MeetingLog::info(const std::string& tag, MeetingContext context, const std::string& message) {
  emit('i', tag, context, message);
}

void MeetingLog::waring(const std::string& tag, MeetingContext context,
                        const std::string& message) {
  emit('w', tag, context, message);
}

void MeetingLog::error(const std::string& tag, MeetingContext context, const std::string& message) {
  emit('e', tag, context, message);
}

// The empty body sends nothing to the sink or LogUtil, though the caller still builds the message
// argument.
void MeetingLog::debug(MeetingContext, const std::string&) {}

// Storing nullptr makes the sink test false in emit, which is what switches back to LogUtil.
void MeetingLog::setSink(Sink s) { sink() = std::move(s); }
