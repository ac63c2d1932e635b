/*
 * Tests the log sink through the public log functions, with a callback that stores each delivered
 * message in the fixture's list. The cases cover level filtering, the form and length of the text,
 * and the conditions under which a message is dropped. They share the process-wide sink, so each
 * test must leave none behind.
 */
#include "upgradeclient/base/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upgradeclient/base/ota_log.h"

namespace rodezi_tekl {
namespace comm_base {
namespace {

// Holds copies, because the delivered text lives in a local string of the sink and is gone once
// the callback returns.
struct Line {
  int level;
  std::string tag, text;
};

void Collect(int level, const char* tag, const char* text, void* user) {
  static_cast<std::vector<Line>*>(user)->push_back({level, tag, text});
}

class LogSinkTest : public ::testing::Test {
 protected:
  // The sink points at lines_, so it is destroyed before the fixture's members are.
  void TearDown() override { CDebug::destroy(); }
  std::vector<Line> lines_;
};

TEST_F(LogSinkTest, LevelsFilterAndAreClamped) {
  struct Case {
    int sink_level;
    int clamped;
    std::vector<int> delivered;
  };
  // Level 9 is clamped to 5 yet delivers only 1, 2 and 3, as the log functions send nothing
  // higher; -1 becomes 0 and delivers nothing.
  const Case cases[] = {{3, 3, {1, 2, 3}}, {2, 2, {1, 2}},    {0, 0, {}},
                        {-1, 0, {}},       {9, 5, {1, 2, 3}}, {1, 1, {1}}};
  for (const Case& c : cases) {
    lines_.clear();
    CDebug* sink = CDebug::create(c.sink_level, nullptr, nullptr, nullptr, false);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->level(), c.clamped);
    ASSERT_TRUE(CDebug::set_callback(&Collect, &lines_));
    upgrade_client::LOGE("T", "e");
    upgrade_client::LOGW("T", "w");
    upgrade_client::LOGI("T", "i");
    std::vector<int> got;
    for (const Line& line : lines_) got.push_back(line.level);
    EXPECT_EQ(got, c.delivered) << "sink level " << c.sink_level;
  }
}

TEST_F(LogSinkTest, TextIsTagThenMessageCutTo2046) {
  CDebug::create(3, nullptr, nullptr, nullptr, false);
  CDebug::set_callback(&Collect, &lines_);
  upgrade_client::LOGI("OTA-Timer", "add timer node %d. interval:%u", 3, 1000u);
  std::string long_message(3000, 'x');
  upgrade_client::LOGW("Tag", "%s", long_message.c_str());
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0].text, "[OTA-Timer]:add timer node 3. interval:1000");
  EXPECT_EQ(lines_[0].tag, "OTA-Timer");
  // The 3000 characters are first cut to 2046, then the prefix is added and the whole is cut
  // again, which leaves 2040 of them.
  EXPECT_EQ(lines_[1].text.size(), 2046u);
  EXPECT_EQ(lines_[1].text.substr(0, 7), "[Tag]:x");
}

TEST_F(LogSinkTest, NoSinkOrNoCallbackDropsMessages) {
  upgrade_client::LOGE("T", "nothing installed");
  EXPECT_FALSE(CDebug::exists());
  CDebug::create(5, nullptr, nullptr, nullptr, false);
  upgrade_client::LOGE("T", "no callback");
  CDebug::set_callback(&Collect, &lines_);
  // A callback is installed by now, so the null tag alone causes the drop.
  upgrade_client::LOGE(nullptr, "no tag");
  EXPECT_TRUE(lines_.empty());
  // A new sink replaces the old one and starts without a callback.
  CDebug::create(5, nullptr, nullptr, nullptr, false);
  upgrade_client::LOGE("T", "fresh sink");
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace comm_base
}  // namespace rodezi_tekl
