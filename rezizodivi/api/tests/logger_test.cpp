/*
 * Drives the logger from one end and reads it from the other: lines go in through the log calls
 * and come back out of recording sinks that share one store. The fixture installs sinks 0 to 3
 * before a test body runs and empties the store, and take() flushes the logger before it moves the
 * recorded lines out, so lines are compared after they were delivered. Routing by level,
 * formatting, the time field, replacing sinks, ordering among threads and calls made from inside a
 * sink are covered this way. The last test runs its body in a child process, because it needs a
 * logger that has had no sinks yet.
 */
#include "rezizodivi/api/logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "platform/rtcbase/virtual_clock.h"

namespace {

using namespace std::chrono_literals;

// What the sinks received: which sink (0 debug .. 3 error) and the exact text.
struct Delivered {
  // Guards lines. The two atomics are used outside it, so that sinks that overlap can be noticed.
  std::mutex lock;
  std::vector<std::pair<int, std::string>> lines;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
};
// Never destroyed: queued lines reach the sinks while statics are destroyed at exit.
Delivered& delivered() {
  static auto* d = new Delivered();
  return *d;
}
template <int kSink>
void sink(const char* text) {
  Delivered& d = delivered();
  // Counted before the lock is taken: with the lock first, two sinks on two threads would queue up
  // at it and the overlap would never show.
  if (d.inside.fetch_add(1) != 0) d.overlapped = true;
  {
    std::lock_guard g(d.lock);
    d.lines.emplace_back(kSink, text);
  }
  d.inside.fetch_sub(1);
}
// A second set, for replacements.
template <int kSink>
void otherSink(const char* text) {
  // Adding 10 keeps the two sets apart in the record: a line through otherSink<1> is stored as 11,
  // one through sink<1> as 1.
  sink<kSink + 10>(text);
}

std::vector<std::pair<int, std::string>> take() {
  // The flush has to come before the lock. A sink needs the same lock to store its line, so
  // flushing while holding it would wait for a sink that cannot go on.
  logger::flush();
  std::lock_guard g(delivered().lock);
  auto out = std::move(delivered().lines);
  // A moved-from vector may hold anything, so it is emptied explicitly for the next lines.
  delivered().lines.clear();
  return out;
}

// The message part of a line.
std::string message(const std::string& line) {
  // Four bracketed fields stand before the text, and each turn steps past one "] ". In
  // "[rezizodivi] [I] [7] [22:13:20:7] abc" the fourth turn stops at the "a". The line must have
  // all four: a failed find plus 2 wraps round to 1 and the search starts over near the front.
  size_t at = 0;
  for (int i = 0; i < 4; ++i) at = line.find("] ", at) + 2;
  return line.substr(at);
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sinks belong to the whole process, so whatever the previous test installed is replaced
    // here; the take() after it throws away lines that test left behind.
    rodezi::set_rezizodivi_logger(sink<0>, sink<1>, sink<2>, sink<3>);
    take();
  }
};

TEST_F(LoggerTest, EachLevelReachesItsSinkAsOneExactLine) {
  logger::logD("debug %d", 1);
  logger::logI("abc");
  logger::logW("warn %s", "w");
  logger::logE("error");
  auto lines = take();
  ASSERT_EQ(lines.size(), 4u);
  const std::string tid = std::to_string(logger::thread_id());
  const std::regex shape("\\[rezizodivi\\] \\[([DIWE])\\] \\[" + tid +
                         "\\] \\[\\d\\d:\\d\\d:\\d\\d:\\d{1,3}\\] (.*)");
  const std::vector<std::pair<int, std::string>> want = {
      {0, "D debug 1"}, {1, "I abc"}, {2, "W warn w"}, {3, "E error"}};
  for (size_t i = 0; i < want.size(); ++i) {
    std::smatch m;
    // The match must cover the whole line and the dot does not match a line break, so a trailing
    // newline would already fail here.
    ASSERT_TRUE(std::regex_match(lines[i].second, m, shape)) << lines[i].second;
    EXPECT_EQ(lines[i].first, want[i].first);
    EXPECT_EQ(m[1].str() + " " + m[2].str(), want[i].second);
    EXPECT_EQ(lines[i].second.back(), want[i].second.back()) << "no newline is added";
  }
}

TEST_F(LoggerTest, ArgumentsAreReadByTheirOwnTypes) {
  enum class Op : int32_t { kFull = 3 };
  int dummy = 0;
  struct Case {
    std::string got;
    std::string want;
  };
  // The letter picks the notation and the argument's type the width. 5000000000 under %d is not
  // cut to 32 bits, while int32_t(-1) under %u gives 4294967295, which is 2^32 - 1, and not a
  // 64-bit number. An enum prints as its underlying number, and null pointers have fixed texts.
  const std::vector<Case> cases = {
      {logger::detail::format("%d", int64_t(5000000000)), "5000000000"},
      {logger::detail::format("%u", int32_t(-1)), "4294967295"},
      {logger::detail::format("%lld %llu", int32_t(-7), uint32_t(7)), "-7 7"},
      {logger::detail::format("%zu", size_t(42)), "42"},
      {logger::detail::format("%08X", 255u), "000000FF"},
      {logger::detail::format("%g %f", 0.5f, 1.5), "0.5 1.500000"},
      {logger::detail::format("%d", Op::kFull), "3"},
      {logger::detail::format("%s", std::string("text")), "text"},
      {logger::detail::format("%s", static_cast<const char*>(nullptr)), "(null)"},
      {logger::detail::format("100%%"), "100%"},
      {logger::detail::format("%p", static_cast<void*>(nullptr)), "(nil)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // The address differs from run to run, so just its prefix is compared.
  EXPECT_EQ(logger::detail::format("%p", static_cast<void*>(&dummy)).substr(0, 2), "0x");
}

TEST_F(LoggerTest, AFormatTheArgumentsCannotSatisfyGivesALineThatQuotesIt) {
  for (const char* bad : {"missing %d", "lone %", "unknown %y"}) {
    logger::logE(bad);
    auto lines = take();
    ASSERT_EQ(lines.size(), 1u) << bad;
    EXPECT_EQ(lines[0].first, 3);
    const std::string text = message(lines[0].second);
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind(std::string("<logger>: bad log format \"") + bad + "\": ", 0), 0u) << text;
    // The fixed text around the quoted format has 29 characters, 26 before it and 3 after, so a
    // length above the format's plus 30 leaves at least two for a reason.
    EXPECT_GT(text.size(), std::strlen(bad) + 30) << "the reason follows";
  }
}

TEST_F(LoggerTest, ALongMessageArrivesWhole) {
  const std::string big(6000, 'x');
  logger::logI("%s|%s", big.c_str(), big.c_str());
  auto lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(message(lines[0].second), big + "|" + big);
}

TEST_F(LoggerTest, TheTimeFieldHasTwoDigitFieldsAndPlainMilliseconds) {
  const char* savedTz = std::getenv("TZ");
  // Copied before TZ is changed, as the pointer from getenv may not outlive a setenv.
  const std::string saved = savedTz ? savedTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // 2023-11-14 22:13:20 UTC, then 05:04:03.
  const int64_t base = 1700000000000000;
  const int64_t early = 1699938243000000;
  struct Case {
    int64_t micros;
    const char* text;
  };
  // Milliseconds are cut, not rounded, and carry no leading zeros: 7000 microseconds give 7, 999
  // give 0 and 999999 give 999. Hours, minutes and seconds keep two digits, as in 05:04:03.
  for (const Case& c : {Case{base + 7000, "22:13:20:7"}, Case{base + 999, "22:13:20:0"},
                        Case{base + 999999, "22:13:20:999"}, Case{early + 87000, "05:04:03:87"}}) {
    rtc::VirtualClock clock(c.micros);
    EXPECT_EQ(logger::current_time(), c.text);
  }
  {
    rtc::VirtualClock clock(base + 7000);
    logger::logI("abc");
    auto lines = take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].second.find("] [22:13:20:7] abc"), std::string::npos) << lines[0].second;
  }
  // A variable that was not set has to be removed again: an empty TZ is a setting of its own and
  // could change the local time of later tests.
  if (savedTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(LoggerTest, ReplacingTheSinksSplitsTheLinesAtTheCall) {
  for (int i = 0; i < 200; ++i) logger::logI("before %d", i);
  rodezi::set_rezizodivi_logger(sink<0>, otherSink<1>, sink<2>, sink<3>);
  for (int i = 0; i < 200; ++i) logger::logI("after %d", i);
  auto lines = take();
  ASSERT_EQ(lines.size(), 400u);
  for (int i = 0; i < 400; ++i) {
    const bool before = i < 200;
    EXPECT_EQ(lines[i].first, before ? 1 : 11);
    EXPECT_EQ(message(lines[i].second),
              (before ? "before " : "after ") + std::to_string(before ? i : i - 200));
  }
}

TEST_F(LoggerTest, InstallingTheSameSinksAgainDoesNotWait) {
  std::promise<void> entered;
  // The sinks below capture nothing, so they reach this test's local promises through static
  // pointers, which must be set before a line is logged.
  static std::promise<void>* gate;
  std::promise<void> release;
  gate = &release;
  static std::promise<void>* enteredGate;
  enteredGate = &entered;
  rodezi::set_rezizodivi_logger(sink<0>, [](const char*) {
    enteredGate->set_value();
    gate->get_future().wait();
  }, sink<2>, sink<3>);
  logger::logI("blocks the log thread");
  // Waits until the sink has really been entered; otherwise the timings below could be taken while
  // the log thread was still free.
  entered.get_future().wait();
  // The log thread is stuck in a sink: anything that waited for it would hang here.
  auto same = std::async(std::launch::async, [] {
    rodezi::set_rezizodivi_logger(sink<0>, nullptr, sink<2>, sink<3>);
  });
  auto again = std::async(std::launch::async, [] {
    logger::logW("queued behind");
  });
  EXPECT_EQ(again.wait_for(2s), std::future_status::ready) << "logging never waits for a sink";
  EXPECT_EQ(same.wait_for(200ms), std::future_status::timeout) << "a change waits for the queue";
  release.set_value();
  same.get();
  // Same pointers as now installed: returns without a task on the log thread.
  std::promise<void> entered2, release2;
  // A promise can be fulfilled once and its future taken once, so the second round gets a fresh
  // pair, put in place before the sink that uses it is installed.
  enteredGate = &entered2;
  gate = &release2;
  rodezi::set_rezizodivi_logger(sink<0>, [](const char*) {
    enteredGate->set_value();
    gate->get_future().wait();
  }, sink<2>, sink<3>);
  logger::logI("blocks again");
  entered2.get_future().wait();
  auto unchanged = std::async(std::launch::async, [] {
    rodezi::set_rezizodivi_logger(sink<0>, [](const char*) {}, sink<2>, sink<3>);
  });
  EXPECT_EQ(unchanged.wait_for(200ms), std::future_status::timeout);
  release2.set_value();
  unchanged.get();
  take();
}

TEST_F(LoggerTest, ANullSinkDropsItsLevel) {
  rodezi::set_rezizodivi_logger(nullptr, sink<1>, nullptr, sink<3>);
  logger::logD("gone");
  logger::logI("kept");
  logger::logW("gone too");
  logger::logE("kept too");
  auto lines = take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(message(lines[0].second), "kept");
  EXPECT_EQ(message(lines[1].second), "kept too");
}

TEST_F(LoggerTest, LinesOfManyThreadsKeepTheirOrderAndSinksNeverOverlap) {
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) logger::logI("%d %d", t, i);
    });
  }
  for (auto& t : threads) t.join();
  auto lines = take();
  ASSERT_EQ(lines.size(), size_t(kThreads * kLines)) << "every line is out after a flush";
  // The counter expected next from each thread. Lines of different threads may mix, so "0 0", "2
  // 0", "0 1" passes, but "0 1" ahead of "0 0" fails.
  std::vector<int> next(kThreads, 0);
  for (const auto& [which, line] : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(message(line).c_str(), "%d %d", &t, &i), 2);
    EXPECT_EQ(i, next[t]++);
  }
  // The flag is never reset, so this also speaks for the tests that ran earlier in the same
  // process.
  EXPECT_FALSE(delivered().overlapped);
}

// Flushing and replacing from inside a sink take effect at once.
std::atomic<int> gReentered{0};
void reentrantSink(const char* text) {
  // This runs in the middle of a delivery: a flush that waited for the queue here would wait for
  // itself.
  logger::flush();
  rodezi::set_rezizodivi_logger(sink<0>, otherSink<1>, sink<2>, sink<3>);
  ++gReentered;
  sink<1>(text);
}

TEST_F(LoggerTest, FlushAndReplaceFromInsideASinkReturnAtOnce) {
  rodezi::set_rezizodivi_logger(sink<0>, reentrantSink, sink<2>, sink<3>);
  logger::logI("first");
  logger::logI("second");
  auto lines = take();
  // The first line alone goes through the reentrant sink. By the time the second is delivered, the
  // sink it installed has taken over and stores 11.
  EXPECT_EQ(gReentered, 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, 1);
  EXPECT_EQ(lines[1].first, 11) << "the replacement made in the sink holds for the next line";
}

TEST(LoggerStartTest, LinesBeforeTheFirstInstallationAreNeverDelivered) {
  // In this style the child runs the test program afresh for this one test instead of continuing
  // from a fork, so no sinks of earlier tests are installed in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child can answer through its exit code alone: 0 means that exactly one line arrived and
  // that it was the one logged after the installation.
  EXPECT_EXIT(
      {
        logger::logE("too early");
        logger::flush();
        rodezi::set_rezizodivi_logger(sink<0>, sink<1>, sink<2>, sink<3>);
        logger::logE("in time");
        auto lines = take();
        std::exit(lines.size() == 1 && message(lines[0].second) == "in time" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
