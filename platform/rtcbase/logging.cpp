#include "platform/rtcbase/logging.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace rtc {
namespace {

struct Sinks {
  std::mutex mutex;
  std::vector<std::pair<LogSink*, LoggingSeverity>> list;
  // Lowest minimum of any sink, LS_ERROR + 1 when there is none: a cheap test before a line
  // is built.
  std::atomic<int> lowest{LS_ERROR + 1};

  void updateLowest() {
    int lowestMin = LS_ERROR + 1;
    for (const auto& entry : list) lowestMin = std::min<int>(lowestMin, entry.second);
    lowest.store(lowestMin, std::memory_order_relaxed);
  }
};

Sinks& sinks() {
  static Sinks* instance = new Sinks;  // outlives threads that log during exit
  return *instance;
}

}  // namespace

LogMessage::LogMessage(LoggingSeverity severity) : severity_(severity) {}

LogMessage::~LogMessage() {
  const std::string text = stream_.str();
  Sinks& all = sinks();
  std::lock_guard lock(all.mutex);
  for (const auto& [sink, min] : all.list) {
    if (severity_ >= min) sink->OnLogMessage(text, severity_);
  }
}

void LogMessage::AddLogToStream(LogSink* sink, LoggingSeverity min) {
  Sinks& all = sinks();
  std::lock_guard lock(all.mutex);
  auto it = std::find_if(all.list.begin(), all.list.end(),
                         [sink](const auto& entry) { return entry.first == sink; });
  if (it != all.list.end()) {
    it->second = min;
  } else {
    all.list.emplace_back(sink, min);
  }
  all.updateLowest();
}

void LogMessage::RemoveLogToStream(LogSink* sink) {
  Sinks& all = sinks();
  std::lock_guard lock(all.mutex);
  std::erase_if(all.list, [sink](const auto& entry) { return entry.first == sink; });
  all.updateLowest();
}

bool LogMessage::IsEnabled(LoggingSeverity severity) {
  return severity >= sinks().lowest.load(std::memory_order_relaxed);
}

}  // namespace rtc
