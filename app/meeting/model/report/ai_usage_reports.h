#pragma once
// Usage reports of AI minutes and smart recording. Every report carries the
// report cid as "id".
#include <cstdint>
#include <string>

// "resource" "2" is this client.
class ZelkAIGCReport {
 public:
  static void aigcOpenReport();
  static void aigcPannelShowReport();
  // The meeting's notes page opened from the AI minutes.
  static void aigcDetailShowReport();
  // The minutes have content.
  static void aigcExistContentReport();
  // kind: "1" open or expand, "2" close confirmed, "3" activation confirmed.
  static void aigcEntryClickReport(const std::string& kind);
  // An element of the bar or a pop-up was clicked (1 to 4), sent as text.
  static void aigcPannelClickReport(int64_t kind);
};

class SmartRecordReport {
 public:
  // The record switch: 1 start, 2 stop.
  static void smartRecordSwitchReport(int64_t type);
  // The meeting started recording by itself.
  static void reportAutoStartRecord();
  // type: 1 start, 2 stop.
  static void smartRecordClickDesktopReport(int64_t type);
  // source: where the switch was used; type: 1 open, 2 close.
  static void captionsClickDesktopReport(int64_t source, int64_t type);
};
