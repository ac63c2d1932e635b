#include "casting/session/miv_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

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
  EXPECT_TRUE(std::regex_match(
      line, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}\\.\\d{2}\\.\\d{2}\\.\\d{3} "
                       "\\[INFO\\] --\\{ sendDataTag:100 \\}-- sendData:42:.+:tolm_base_socket\\.cpp")))
      << line;
}

TEST_F(MIVLogTest, LevelNamesAndLimits) {
  const char* names[] = {"UDF", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  for (unsigned level = 0; level <= 6; ++level) MIVLog::logLevel(level, "f", 1, "fn", "m");
  ASSERT_EQ(captured_.lines.size(), 6u);
  for (unsigned level = 0; level < 6; ++level)
    EXPECT_NE(captured_.lines[level].first.find(std::string("[") + names[level] + "]"),
              std::string::npos);
}

TEST_F(MIVLogTest, MessageIsNeverReadAsAFormat) {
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

}  // namespace
}  // namespace casting
