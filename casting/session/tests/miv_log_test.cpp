/*
 * Checks how log lines are laid out, filtered and switched off, where log files are placed, and
 * that number formatting ignores the process locale. The fixture redirects the log to a list, and
 * the tests read lines and levels back from it. The redirect target, the on/off switch, the bundle
 * info, HOME and the locale are process-wide, so whatever a test changes has to be put back before
 * the next one runs.
 */
#include "casting/session/miv_log.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <vector>

#include "casting/session/cast_foundation_tool.h"

namespace casting {
namespace {

struct Captured {
  std::vector<std::pair<std::string, unsigned>> lines;
};

class MIVLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MIVLog::redirectMIVLogToTarget(
        [this](const std::string& line, unsigned level) { captured_.lines.emplace_back(line, level); });
  }
  // The redirect target holds a pointer to this fixture, so it has to be removed before the
  // fixture is destroyed. Logging is switched on again in case a test ended while it was off.
  void TearDown() override {
    MIVLog::redirectMIVLogToTarget(nullptr);
    MIVLog::enableMIVLog(true);
  }
  Captured captured_;
};

TEST_F(MIVLogTest, LineCarriesLevelMessageAndSource) {
  MIVLog::logLevel(2, "/src/casting/link/tolm_base_socket.cpp", 42, "sendData",
                   formatText("sendDataTag:%d", 100));
  ASSERT_EQ(captured_.lines.size(), 1u);
  auto& [line, level] = captured_.lines[0];
  EXPECT_EQ(level, 2u);
  // The time uses dots between its parts, and the source follows the message as function, line, a
  // further field and the file name without its directories.
  EXPECT_TRUE(std::regex_match(
      line, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}\\.\\d{2}\\.\\d{2}\\.\\d{3} "
                       "\\[INFO\\] --\\{ sendDataTag:100 \\}-- sendData:42:.+:tolm_base_socket\\.cpp")))
      << line;
}

TEST_F(MIVLogTest, LevelNamesAndLimits) {
  const char* names[] = {"UDF", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  // Makes seven calls, levels 0 to 6, but six lines are expected: level 6 has no name and is
  // dropped. The lines arrive in call order, so the index of a line is also its level.
  for (unsigned level = 0; level <= 6; ++level) MIVLog::logLevel(level, "f", 1, "fn", "m");
  ASSERT_EQ(captured_.lines.size(), 6u);
  for (unsigned level = 0; level < 6; ++level)
    EXPECT_NE(captured_.lines[level].first.find(std::string("[") + names[level] + "]"),
              std::string::npos);
}

TEST_F(MIVLogTest, MessageIsNeverReadAsAFormat) {
  // The text holds printf specifiers and must come out unchanged; if it were used as a format, %s
  // and %n would read arguments that were not passed.
  MIVLog::logLevel(4, "f", 1, "fn", "box said %s%n%@ {}");
  ASSERT_EQ(captured_.lines.size(), 1u);
  EXPECT_NE(captured_.lines[0].first.find("--{ box said %s%n%@ {} }--"), std::string::npos);
}

TEST_F(MIVLogTest, SwitchedOffWritesNothing) {
  MIVLog::enableMIVLog(false);
  MIV_ERROR("dropped");
  EXPECT_TRUE(captured_.lines.empty());
  MIVLog::enableMIVLog(true);
  MIV_INFO("kept");
  EXPECT_EQ(captured_.lines.size(), 1u);
}

// The kit's log files live under the user's home: today's documents file,
// and today's directory of the app, named after its bundle identifier.
TEST_F(MIVLogTest, LogFilePlacesFollowTheDateAndTheApp) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path home = std::filesystem::path(::testing::TempDir()) /
                                     ("casting_miv_log_home_" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  const char* previous = std::getenv("HOME");
  // Copied before HOME is changed, because the pointer from getenv may no longer show the old
  // value after setenv. The pointer itself is later tested only for null.
  const std::string saved = previous ? previous : "";
  ::setenv("HOME", home.c_str(), 1);
  NXCastFoundationTool::setBundleInfo({"com.example.meeting", "", ""});
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 give "2024-03-05".
  const std::string day = formatText("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);

  EXPECT_EQ(MIVLog::getRedirectTodayLogFilePath(), home / "Documents" / (day + ".log"));
  const auto dir = home / "Library/DireZI/com.example.meeting/Log" / day;
  EXPECT_EQ(MIVLog::getCreateRedirectTodayLogDocumentsDirectory(), dir);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // One line for two calls: asking for the documents file logs nothing, and creating the directory
  // logs its result at level 2.
  ASSERT_EQ(captured_.lines.size(), 1u);
  EXPECT_NE(captured_.lines[0].first.find("--{ 创建目标目录 documentsDirectory:" + dir.string() +
                                          " isCreate 1 error:(null) }--"),
            std::string::npos)
      << captured_.lines[0].first;
  EXPECT_EQ(captured_.lines[0].second, 2u);
  // Once it exists nothing more is said.
  const auto file = MIVLog::getRedirectCurrentLogFilePath();
  EXPECT_EQ(captured_.lines.size(), 1u);
  EXPECT_EQ(file.parent_path(), dir);
  // The name is the day, a space, then hours, minutes, seconds and milliseconds joined by dashes.
  EXPECT_TRUE(std::regex_match(file.filename().string(),
                               std::regex(day + " \\d{2}-\\d{2}-\\d{2}-\\d{3}\\.log")))
      << file;

  // A process started without HOME still writes under the account's home.
  ::unsetenv("HOME");
  passwd entry{};
  passwd* account = nullptr;
  // getpwuid_r puts the account's strings in this buffer, so it must stay in scope while pw_dir is
  // read. A missing account is reported by a null result pointer and not by the return value,
  // hence the two assertions.
  char buffer[4096];
  ASSERT_EQ(getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &account), 0);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(MIVLog::getRedirectTodayLogFilePath(),
            std::filesystem::path(account->pw_dir) / "Documents" / (day + ".log"));

  NXCastFoundationTool::setBundleInfo({});
  // A HOME that was not set is unset again, since an empty value would not be the same state.
  if (previous)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
  std::filesystem::remove_all(home);
}

// The host process takes the user's locale (Qt sets it at start); numbers in
// link messages, reports and log lines keep the point whatever it says.
TEST(FormatTextTest, NumbersIgnoreTheProcessLocale) {
  const std::string dir = ::testing::TempDir() + "formattext_locales";
  std::filesystem::create_directories(dir);
  const std::string make = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  // Skips before LOCPATH or the locale is touched, so this early exit has nothing to restore.
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no localedef to build a comma locale";
  ::setenv("LOCPATH", dir.c_str(), 1);
  // Copied into a string, because a later setlocale call may overwrite the text this pointer
  // refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
  char comma[16];
  std::snprintf(comma, sizeof comma, "%.1f", 0.5);
  EXPECT_STREQ(comma, "0,5");  // the locale really writes a comma
  EXPECT_EQ(formatText("%.3f", 0.25), "0.250");
  // Also shows that 1234567 gets no grouping marks and that UTF-8 text passes through unchanged.
  EXPECT_EQ(formatText("%f|%d|%s", 1.5, 1234567, "视频"), "1.500000|1234567|视频");
  std::setlocale(LC_ALL, saved.c_str());
  ::unsetenv("LOCPATH");
}

}  // namespace
}  // namespace casting
