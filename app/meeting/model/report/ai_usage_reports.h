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
  static void aigcContentReport();
  // kind: "1" open or expand, "2" close confirmed, "3" activation confirmed.
  static void aigcEntryClickReport(const std::string& kind);
};

class SmartRecordReport {
 public:
  // type: 1 start, 2 stop.
  static void smartRecordClickDesktopReport(int64_t type);
  // source: where the switch was used; type: 1 open, 2 close.
  static void captionsClickDesktopReport(int64_t source, int64_t type);
};
