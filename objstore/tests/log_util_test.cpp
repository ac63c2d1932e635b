#include "objstore/log_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace tarvo::obx::cppsdk {
namespace {

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/obx-log-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/sdk.log";
  }
  void TearDown() override {
    sdk_set_log_stream(stderr);
    LogUtil::_s_log_filename.clear();
    sdk_set_log_rotate_size(1073741824);
    sdk_set_log_level(LOG_DEBUG);
    std::filesystem::remove_all(dir);
  }
  std::string read(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir;
  std::string path;
};

TEST_F(LogFile, LevelsFilterStatements) {
  sdk_set_log_filename(path.c_str());
  sdk_set_log_level(LOG_ERROR);
  OBX_LOG(LOG_FATAL) << "fatal line";
  OBX_LOG(LOG_ERROR) << "error line";
  OBX_LOG(LOG_WARN) << "warn line";
  OBX_LOGF(LOG_DEBUG, "debug %d", 1);
  sdk_set_log_level(-1);
  OBX_LOG(LOG_FATAL) << "silenced";
  std::string text = read(path);
  EXPECT_NE(text.find("fatal line"), std::string::npos);
  EXPECT_NE(text.find("error line"), std::string::npos);
  EXPECT_EQ(text.find("warn line"), std::string::npos);
  EXPECT_EQ(text.find("debug"), std::string::npos);
  EXPECT_EQ(text.find("silenced"), std::string::npos);
  // "[LEVEL] YYYYmmdd HH:MM:SS.<ms without leading zeros> file:line message"
  std::regex line(R"(\[ERROR\] \d{8} \d{2}:\d{2}:\d{2}\.(0|[1-9]\d{0,2}) \S+log_util_test\.cpp:\d+ error line)");
  EXPECT_TRUE(std::regex_search(text, line)) << text;
  EXPECT_EQ(LogUtil::string_to_level("WaRn"), LOG_WARN);
  EXPECT_EQ(LogUtil::string_to_level("loud"), -1);
  EXPECT_STREQ(LogUtil::level_to_string(5), "DEBUG");
}

TEST_F(LogFile, RotatesPastTheSizeIntoATimeStampedFile) {
  sdk_set_log_filename(path.c_str());
  sdk_set_log_rotate_size(100);
  OBX_LOG(LOG_INFO) << "first line that is long enough to pass one hundred bytes on its own, surely";
  OBX_LOG(LOG_INFO) << "second";
  std::vector<std::string> moved;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename();
    if (name != "sdk.log") moved.push_back(name);
  }
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(sdk\.log\.\d{14})"))) << moved[0];
  EXPECT_NE(read(dir + "/" + moved[0]).find("first line"), std::string::npos);
  std::string fresh = read(path);
  EXPECT_NE(fresh.find("second"), std::string::npos);
  EXPECT_EQ(fresh.find("first line"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
