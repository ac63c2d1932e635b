#include "objstore/log_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/channels/testing/allocation_limit.h"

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

// Sets an allocation limit from inside a statement, once the text before it is composed: what
// writing the line asks for past the limit is refused.
struct LimitFromHere {
  std::optional<channels::testing::ScopedAllocationLimit>* limit;
  size_t largest;
};

std::ostream& operator<<(std::ostream& out, const LimitFromHere& here) {
  here.limit->emplace(here.largest);
  return out;
}

// A line that memory cannot compose or write is dropped whole, never thrown nor written cut
// short; the next line that memory affords is written.
TEST_F(LogFile, LinesMemoryCannotAffordAreDropped) {
  sdk_set_log_filename(path.c_str());
  size_t refused = 0;
  {
    // Below the first buffer a string stream takes (512 bytes): nothing can be composed.
    channels::testing::ScopedAllocationLimit limit(256);
    OBX_LOG(LOG_ERROR) << "never composed";
    refused = limit.refused();
  }
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(read(path), "");

  bool thrown = false;
  {
    channels::testing::ScopedAllocationLimit limit(8);
    try {
      OBX_LOGF(LOG_ERROR, "never written %d", 1);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    refused = limit.refused();
  }
  EXPECT_FALSE(thrown);
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(read(path), "");

  std::optional<channels::testing::ScopedAllocationLimit> limit;
  OBX_LOG(LOG_ERROR) << "composed, never written" << LimitFromHere{&limit, 8};
  ASSERT_TRUE(limit);
  refused = limit->refused();
  limit.reset();
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(read(path), "");

  OBX_LOG(LOG_ERROR) << "written";
  const std::string text = read(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find(" written\n"), std::string::npos) << text;
}

// A peer's text goes into a line whole up to kLogHeadBytes bytes, a longer one as that head and
// its length.
TEST(LogHeadTest, ALongerTextIsCutToItsHeadAndLength) {
  const std::string head(kLogHeadBytes, 'h');
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"short", "short"},
      {head, head},
      {head + "t", head + "... (" + std::to_string(kLogHeadBytes + 1) + " bytes)"},
      {std::string(3 << 20, 'x'), std::string(kLogHeadBytes, 'x') + "... (3145728 bytes)"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    out << "[" << LogHead{c.text} << "]";
    EXPECT_EQ(out.str(), "[" + c.shown + "]") << c.text.size();
  }
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
