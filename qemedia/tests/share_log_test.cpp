#include "qemedia/core/share_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace qemedia {
namespace {

namespace fs = std::filesystem;

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(mktime(&tm));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ShareLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qemedia_share_log_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  ShareLog::Options options(std::chrono::system_clock::time_point now) {
    return {root_, "Product", [now] { return now; }};
  }
  fs::path root_;
};

TEST(ShareLogLineTest, LineTextsCarryTheHashAndTheArguments) {
  EXPECT_EQ(shareLogHash("[i]startShare: %u, %llu"), 3070587070u);
  EXPECT_EQ(shareLogLine("[i]startShare: %u, %llu", 7u, uint64_t{12345}), "3070587070,7,12345");
  EXPECT_EQ(shareLogHash(""), 0u);

  const std::string h = std::to_string(shareLogHash("f"));
  EXPECT_EQ(shareLogLine("f", int8_t{-3}, int16_t{-300}, int32_t{-70000}), h + ",-3,-300,-70000");
  EXPECT_EQ(shareLogLine("f", uint8_t{200}, uint16_t{65535}, uint64_t{18446744073709551615u}),
            h + ",200,65535,18446744073709551615");
  EXPECT_EQ(shareLogLine("f", int64_t{-9223372036854775807 - 1}), h + ",-9223372036854775808");
  EXPECT_EQ(shareLogLine("f", 1.5, 0.1), h + ",1.5,0.1");
  EXPECT_EQ(shareLogLine("f", reinterpret_cast<const void*>(0x1234)), h + ",0x1234");
  EXPECT_EQ(shareLogLine("f", "abc", std::string("abc")), h + ",YmFg,YmFg");
  EXPECT_EQ(shareLogLine("f", static_cast<const char*>(nullptr), ""), h + ",,");
}

TEST(ShareLogLineTest, HashTakesBytesAsSignedCharacters) {
  // One byte c: h = c, with c sign-extended.
  EXPECT_EQ(shareLogHash("\x80"), static_cast<uint32_t>(-128));
  EXPECT_EQ(shareLogHash("A"), 65u);
  // The multiplier moves on after each byte, before the next one is added.
  EXPECT_EQ(shareLogHash("AB"), 65u * (63689u * 378551u) + 66u);
}

TEST(ShareLogLineTest, TextArgumentsAreScrambledAndWrappedAt72) {
  EXPECT_EQ(shareLogScramble("abc"), "YmFg");
  EXPECT_EQ(shareLogScramble(""), "");
  const std::string sixty(60, 'x');
  const std::string encoded = shareLogScramble(sixty);
  ASSERT_EQ(encoded.size(), 81u);
  EXPECT_EQ(encoded.find('\n'), 72u);
  EXPECT_EQ(encoded.rfind('\n'), 72u);
  // Exactly 72 characters: no line feed at the end.
  const std::string fiftyFour = shareLogScramble(std::string(54, 'y'));
  EXPECT_EQ(fiftyFour.size(), 72u);
  EXPECT_EQ(fiftyFour.find('\n'), std::string::npos);
  // 256 bytes XOR with 0: the text itself.
  EXPECT_EQ(shareLogScramble(std::string(256, 'A')).substr(0, 4), "QUFB");
}

TEST_F(ShareLogFileTest, FirstWriteCleansUpOldDatesAndStartsTheDayFile) {
  const auto now = localTime(2024, 5, 10, 14);
  ShareLog log(options(now));
  const fs::path dir = root_ / "Product/Share/App/Log/ShareDesktop";
  ASSERT_EQ(log.folder(), dir);
  fs::create_directories(dir / "older");
  for (const char* name : {"2024-05-05.log", "2024-05-06.log", "2024-05-09.log", "notes.log",
                           "2024-05-01.txt", "older/2024-04-30.log", "2024-02-28.log",
                           "2024-02-31.log", "2023-04-31.log"})
    std::ofstream(dir / name) << "x";

  log.write("first");
  log.write("second");
  log.flush();

  EXPECT_FALSE(fs::exists(dir / "2024-05-05.log"));
  EXPECT_FALSE(fs::exists(dir / "older/2024-04-30.log"));
  EXPECT_TRUE(fs::exists(dir / "2024-05-06.log"));
  EXPECT_TRUE(fs::exists(dir / "2024-05-09.log"));
  EXPECT_TRUE(fs::exists(dir / "notes.log"));
  EXPECT_TRUE(fs::exists(dir / "2024-05-01.txt"));
  // Old, but only the real date goes: a day past its month's end is no date.
  EXPECT_FALSE(fs::exists(dir / "2024-02-28.log"));
  EXPECT_TRUE(fs::exists(dir / "2024-02-31.log"));
  EXPECT_TRUE(fs::exists(dir / "2023-04-31.log"));

  const std::string text = readFile(dir / "2024-05-10.log");
  char t0[32];
  std::snprintf(t0, sizeof t0, "t0:%llx\n",
                static_cast<unsigned long long>(std::chrono::system_clock::to_time_t(now)));
  ASSERT_EQ(text.rfind(t0, 0), 0u) << text;
  std::istringstream lines(text.substr(std::strlen(t0)));
  std::string line;
  std::vector<std::string> texts;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    ASSERT_NE(colon, std::string::npos);
    EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), colon) << line;
    texts.push_back(line.substr(colon + 1));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ShareLogFileTest, AFileThatCannotOpenLosesTheLineAndTheNextWriteRetries) {
  fs::create_directories(root_);
  std::ofstream(root_ / "Product") << "a file where the folder should be";
  ShareLog log(options(localTime(2024, 5, 10, 9)));
  log.write("lost");
  fs::remove(root_ / "Product");
  log.write("kept");
  log.flush();
  const std::string text = readFile(log.folder() / "2024-05-10.log");
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find(":kept\n"), std::string::npos);
  EXPECT_EQ(text.rfind("t0:", 0), 0u);
}

TEST_F(ShareLogFileTest, LinesFromManyThreadsStayWhole) {
  ShareLog log(options(localTime(2024, 5, 10, 9)));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) log.write(shareLogLine("[i]thread %d line %d", t, i));
    });
  for (auto& t : threads) t.join();
  log.flush();
  std::istringstream lines(readFile(log.folder() / "2024-05-10.log"));
  std::string line;
  size_t count = 0;
  const std::string hash = std::to_string(shareLogHash("[i]thread %d line %d"));
  std::getline(lines, line);  // t0
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_NE(line.find(":" + hash + ","), std::string::npos) << line;
  }
  EXPECT_EQ(count, 800u);
}

}  // namespace
}  // namespace qemedia
