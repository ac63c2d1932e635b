/*
 * Checks the process-wide logger by reading back the files it writes. The same Logger instance
 * serves every case in a process, so those that log first call init with a folder of their own, or
 * with none. They read the file straight after a line of warn or error, which is flushed at once,
 * or after destroy.
 */
#include "mediautil/transcoder/slog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class SlogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "slog-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so t holds the real path afterwards.
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(SlogTest, FileNameCarriesTheDateOfTheCall) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  EXPECT_EQ(slog::get_log_name("/var/log/x"), std::string("/var/log/x/mtx_trans_") + date + ".log");
}

TEST_F(SlogTest, LinesOfInfoAndAboveInTheFileWarnAtOnce) {
  const fs::path folder = dir_ / "not" / "yet";
  auto& log = slog::Logger::getInstance();
  log.init(folder.string());
  const fs::path file = slog::get_log_name(folder.string());
  // The file, and both missing folder levels, must exist as soon as init returns, before a line is
  // logged.
  ASSERT_TRUE(fs::exists(file));
  log.debug("a debug line {}", 1);
  // 1 << 40 needs more than 32 bits, so a narrowed argument would show in the text.
  log.info("progress {:03.2f} of {}", 12.345, int64_t{1} << 40);
  const char buffer[16] = "fixed text";
  log.warn("warned {} {}", buffer, std::string("now"));
  // Flushed with the warning, without waiting for the periodic flush.
  const std::string text = read(file);
  EXPECT_EQ(text.find("a debug line"), std::string::npos);
  // The info line was logged before the warning, so the warning's flush carried it to disk too.
  EXPECT_NE(text.find("progress 12.35 of 1099511627776"), std::string::npos) << text;
  const std::regex line(
      R"(\[mtx_transcode\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[warning\] \[\d+\] warned fixed text now)");
  EXPECT_TRUE(std::regex_search(text, line)) << text;
}

TEST_F(SlogTest, ASecondInitAppendsAndLinesAfterDestroyStillReachTheFile) {
  auto& log = slog::Logger::getInstance();
  log.init(dir_.string());
  log.error("first run");
  log.destroy();
  log.warn("after destroy");
  log.init(dir_.string());
  log.error("second run");
  log.destroy();
  const std::string text = read(slog::get_log_name(dir_.string()));
  const size_t first = text.find("first run"), after = text.find("after destroy"),
               second = text.find("second run");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  // All three lines, in this order, show that the second init appended and did not truncate.
  EXPECT_LT(first, after);
  EXPECT_LT(after, second);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SlogTest, WithoutAFolderOrWithAnUnwritableOneThereIsNoFile) {
  auto& log = slog::Logger::getInstance();
  const fs::path cwd = fs::current_path();
  // From inside the scratch folder, a file made by mistake under a relative name would show up in
  // the checks below.
  fs::current_path(dir_);
  log.init("");
  log.error("console only");
  EXPECT_TRUE(fs::is_empty(dir_));
  // A folder that is a file: no log file, nothing thrown.
  std::ofstream(dir_ / "plain") << "x";
  log.init((dir_ / "plain").string());
  log.error("still console only");
  // The working directory belongs to the whole process, so it is put back before the folder is
  // removed.
  fs::current_path(cwd);
  // The one entry is the file named plain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SlogTest, AnInitWhoseFileCannotBeOpenedLeavesNoFileLog) {
  auto& log = slog::Logger::getInstance();
  const fs::path first = dir_ / "first";
  log.init(first.string());
  log.error("into the first file");
  std::ofstream(dir_ / "plain") << "x";
  log.init((dir_ / "plain").string());
  log.error("after the failed init");
  const std::string text = read(slog::get_log_name(first.string()));
  EXPECT_NE(text.find("into the first file"), std::string::npos) << text;
  // The failed init must also let go of the earlier file logger; otherwise later lines would go on
  // landing in the first folder.
  EXPECT_EQ(text.find("after the failed init"), std::string::npos) << text;
}

}  // namespace
