#include "casting/session/system_authorize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/tests/session_fixture.h"

namespace casting {
namespace {

TEST(SystemAuthorizeTest, VersionsCompareByTheirParts) {
  struct Case {
    std::optional<std::string> version;
    int major, minor;
    bool atLeast;
  };
  const std::vector<Case> cases = {
      {"10.15.7", 10, 15, true}, {"10.14.6", 10, 15, false},   {"10.9", 10, 14, false},
      {"10.15", 10, 14, true},   {"11.0", 10, 15, true},       {"10", 10, 14, false},
      {"9.99", 10, 14, false},   {std::nullopt, 10, 15, true}, {"", 10, 15, true},
      {"abc", 10, 15, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NXSystemAuthorize::systemVersionAtLeast(c.version, c.major, c.minor), c.atLeast)
        << c.version.value_or("(none)") << " >= " << c.major << "." << c.minor;
}

class SystemAuthorizeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MIVLog::redirectMIVLogToTarget([this](const std::string& line, unsigned level) {
      if (level == 2) lines_.push_back(line);
    });
  }
  void TearDown() override { MIVLog::redirectMIVLogToTarget(nullptr); }
  bool logged(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find("--{ " + text + " }--") != std::string::npos) return true;
    return false;
  }
  testing::DefaultsDirectory dir_;
  std::vector<std::string> lines_;
};

TEST_F(SystemAuthorizeLogTest, GrantsAreAnsweredAndLogged) {
  // The setting names the version when there is no system file.
  EXPECT_EQ(NXCastFoundationTool::getSystemVersion(), "10.15.7");
  defaults::UserDefaults::standard().set(NXCastFoundationTool::kProductVersionKey, "10.14.6");
  EXPECT_EQ(NXCastFoundationTool::getSystemVersion(), "10.14.6");

  EXPECT_TRUE(NXSystemAuthorize::canRecordScreen());
  EXPECT_TRUE(NXSystemAuthorize::canRecordScreenNew());
  EXPECT_TRUE(NXSystemAuthorize::canRecord());
  EXPECT_TRUE(NXSystemAuthorize::canRecordAudio());
  EXPECT_TRUE(logged("canRecordScreen:1"));
  EXPECT_TRUE(logged("canRecordScreenNew:1"));
  EXPECT_TRUE(logged("canRecordAudio:YES"));
  // No pane to open, and the log says so.
  EXPECT_FALSE(NXSystemAuthorize::openSystemSettingRecordScreenAuthorize());
  EXPECT_FALSE(NXSystemAuthorize::openSystemSettingRecordAudioAuthorize());
  EXPECT_TRUE(logged("isOpen : 0"));
}

}  // namespace
}  // namespace casting
