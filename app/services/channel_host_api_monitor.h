#pragma once
// Watches the size and rate of the calls between app and host, in both
// directions, and reports alarms to the host. It never blocks or drops a call.
#include <cstdint>
#include <deque>
#include <string>

#include <qcoro/qcorotask.h>

class ChannelHostApiMonitor {
 public:
  // The engine's monitor, made on first use; making it refreshes the
  // parameters from dynamic configuration.
  static ChannelHostApiMonitor& instance();
  ChannelHostApiMonitor();

  void recordFrontCallNA(const std::string& name, int64_t size);
  void recordNACallFront(const std::string& name, int64_t size);
  // At most once an hour: reads the limits from dynamic configuration; a
  // value not above 0 leaves its limit as it is.
  QCoro::Task<void> updateParams();

  int64_t callInterval = 100;      // ms
  int64_t callTimesMax = 1000;     // calls within one interval
  int64_t dataMax = 1'000'000;     // characters
  int64_t lastParamUpdate = 0;     // s since the epoch
  int64_t lastFrontToNAAlarm = 0;  // ms since the epoch
  int64_t lastNAToFrontAlarm = 0;  // ms since the epoch
  std::deque<int64_t> frontToNACallTimes;
  std::deque<int64_t> naToFrontCallTimes;

 private:
  struct Direction {
    std::deque<int64_t>& callTimes;
    int64_t& lastAlarm;
    int sizeReason;
    int rateReason;
    const char* sizePrefix;
    const char* ratePrefix;
  };
  void record(Direction direction, const std::string& name, int64_t size);
  // An alarm's own upload is a call to the host too, counted like any other;
  // with a data limit set below an alarm's size, checking its size would
  // raise alarms without end.
  bool reporting_ = false;
};
