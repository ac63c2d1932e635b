/*
 * Checks how work-status times are worded in Chinese and English. The fixture fixes both the time
 * zone and the virtual clock, since the wording depends on how far a time lies from today. One
 * table covers single timestamps, another the choice between end time, custom time, duration and
 * system text, and a last test covers the number check.
 */
#include "app/workstatus/work_status_time.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>

#include "app/workstatus/tests/work_status_test_support.h"
#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_info_item.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

// The tests run in Asia/Shanghai (UTC+8); "now" is 2026-03-05 10:00 there.
constexpr int64_t kNowMs = 1772676000000;

// Reads the fields in the process's zone, so it is right only after inShanghai() has run.
int64_t localMs(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch();
}

std::string seconds(int64_t ms) { return std::to_string(ms / 1000); }

// Local time is the zone's whatever the test runner passes on.
bool inShanghai() {
  // The final 1 replaces a TZ that is already set; tzset makes the C library read it again.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  return true;
}

class WorkStatusTimeTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the zone comes first, and the clock exists before the
  // scheduler scope that refers to it.
  WorkStatusTimeTest() : zone(inShanghai()), clock(kNowMs), use(clock) {}
  bool zone;
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  std::shared_ptr<WorkStatusDynamicConfig> config = WorkStatusDynamicConfig::defaults();
};

TEST_F(WorkStatusTimeTest, TheClockIsWhereTheTableExpectsIt) {
  // Guards the other tables: if the zone were not applied, this fails and explains their failures.
  EXPECT_EQ(localMs(2026, 3, 5, 10, 0), kNowMs);
}

TEST_F(WorkStatusTimeTest, FormatsByDistanceFromToday) {
  struct Case {
    std::string time;
    const char* zh;
    const char* en;
  } cases[] = {
      {seconds(localMs(2026, 3, 5, 18, 30)), "18:30", "6:30 PM"},
      {std::to_string(localMs(2026, 3, 5, 18, 30)), "18:30", "6:30 PM"},
      {seconds(localMs(2026, 3, 5, 0, 5)), "00:05", "12:05 AM"},
      {seconds(localMs(2026, 3, 6, 18, 30)), "3月6日 18:30", "Mar 6, 6:30 PM"},
      {seconds(localMs(2027, 1, 2, 9, 5)), "2027年1月2日 09:05", "Jan 2,2027,9:05 AM"},
      {"", "", ""},
      {"12.5", "", ""},
      {"abc", "", ""},
  };
  // The same moment is given in seconds (1772706600) and in milliseconds (1772706600000) and must
  // read alike. Empty, fractional and non-numeric texts give an empty text, not an error.
  for (const auto& c : cases) {
    EXPECT_EQ(workStatusFormatTimestamp(c.time, false), c.zh) << c.time;
    EXPECT_EQ(workStatusFormatTimestamp(c.time, true), c.en) << c.time;
  }
}

TEST_F(WorkStatusTimeTest, TimeTextByHowTheEndIsGiven) {
  WorkStatusInfoItem current;
  current.isChoiced = true;
  current.endTime = seconds(localMs(2026, 3, 5, 18, 30));
  current.customTime = seconds(localMs(2026, 3, 6, 9, 0));
  current.duration = "3";
  current.timeDesCN = "请假至周五";
  current.timeDesEN = "On leave until Friday";
  // Flag "1" shows the end time only for the current status; otherwise the duration's text stands
  // in, so duration "3" gives "2h". Flag "2" works alike with the custom time. An unknown duration
  // such as "77" gives nothing, though the "Until " prefix stays.
  struct Case {
    const char* customFlag;
    bool choiced;
    std::string duration;
    bool until;
    const char* zh;
    const char* en;
  } cases[] = {
      {"1", true, "3", false, "18:30", "6:30 PM"},
      {"1", true, "3", true, "持续至18:30", "Until 6:30 PM"},
      {"1", false, "3", true, "持续至2小时", "Until 2h"},
      {"2", true, "3", false, "3月6日 09:00", "Mar 6, 9:00 AM"},
      {"2", false, "3", false, "2小时", "2h"},
      {"3", true, "3", true, "请假至周五", "On leave until Friday"},
      {"0", true, "100", false, "自定义", "Custom"},
      {"", false, "77", false, "", ""},
      {"", false, "77", true, "持续至", "Until "},
  };
  for (const char* language : {"zh", "en"}) {
    ws_testing::LanguageWindow window(language);
    for (const auto& c : cases) {
      current.customFlag = c.customFlag;
      current.isChoiced = c.choiced;
      current.duration = c.duration;
      EXPECT_EQ(workStatusTimeString(*config, current, window.navigator, c.until),
                std::string(language) == "en" ? c.en : c.zh)
          << language << " customFlag " << c.customFlag << " until " << c.until;
    }
  }
}

// The whole text must be a number: "1a" fails on its tail and " 1" on its leading blank.
TEST(IsNumericTest, ReadsNumbers) {
  for (const char* yes : {"1", "-2", "3.5", "1e3"}) EXPECT_TRUE(isNumeric(yes)) << yes;
  for (const char* no : {"", "a", "1a", " 1"}) EXPECT_FALSE(isNumeric(no)) << no;
}

}  // namespace
