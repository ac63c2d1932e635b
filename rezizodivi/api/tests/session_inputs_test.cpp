/*
 * Checks, with plain calls and no session, how texts from the host and the conference are read,
 * how a frame rate becomes a paint interval, and when the schedule says the next tick is due. A
 * reader is judged by two things together, the value it returns and the reason it leaves in the
 * error string. The schedule carries its deadlines from one nextDelay call to the next, so its
 * calls must follow a start and their order matters.
 */
#include "rezizodivi/api/session_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rezizodivi/api/builders.h"

namespace {

using rodezi::readConferenceNtpDiff;
using rodezi::readPermissionText;

TEST(SessionInputsTest, PermissionTextsReadWhatTheBuilderWrites) {
  // The builder's own text is the one a host sends.
  const rodezi::PermissionFlags saved = rodezi::gPermissionAttr;
  rodezi::PermissionBuilder b;
  b.setCanManipulateOthersElement(true).setShowNickNameWhenIDrawing(false).setShowNickNameWhenOthersDrawing(true);
  std::string error;
  const std::string text = b.build();
  // Put back ahead of the assertions: a failing ASSERT leaves the test at once, and the flags
  // would stay changed for the tests after it.
  rodezi::gPermissionAttr = saved;
  auto p = readPermissionText(text, &error);
  ASSERT_TRUE(p) << error;
  EXPECT_TRUE(p->CanManipulateOthersElement);
  EXPECT_FALSE(p->ShowNickNameWhenIDrawing);
  EXPECT_TRUE(p->ShowNickNameWhenOthersDrawing);

  // The keys stand in another order, an unknown key is added, and all three flags are the reverse
  // of the first text, so a value left over from the first read would be noticed.
  p = readPermissionText(
      R"({"ShowNickNameWhenOthersDrawing":false,"CanManipulateOthersElement":false,"ShowNickNameWhenIDrawing":true,"x":1})",
      &error);
  ASSERT_TRUE(p) << error;
  EXPECT_FALSE(p->CanManipulateOthersElement);
  EXPECT_TRUE(p->ShowNickNameWhenIDrawing);
  EXPECT_FALSE(p->ShowNickNameWhenOthersDrawing);
}

TEST(SessionInputsTest, BadPermissionTextsGiveNothingAndTheReason) {
  // Empty, cut-off, array and bare boolean texts share one reason, as none of them is an object.
  // Within an object the reason names the key at fault. Nothing is converted: neither the number 1
  // nor the string "true" counts as a boolean.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "not a JSON object"},
      {"{", "not a JSON object"},
      {"[true,true,true]", "not a JSON object"},
      {"true", "not a JSON object"},
      {R"({"CanManipulateOthersElement":true,"ShowNickNameWhenIDrawing":true})", "missing ShowNickNameWhenOthersDrawing"},
      {R"({"CanManipulateOthersElement":1,"ShowNickNameWhenIDrawing":true,"ShowNickNameWhenOthersDrawing":true})",
       "CanManipulateOthersElement is not a boolean"},
      {R"({"CanManipulateOthersElement":true,"ShowNickNameWhenIDrawing":"true","ShowNickNameWhenOthersDrawing":true})",
       "ShowNickNameWhenIDrawing is not a boolean"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so a reason cannot be left over from the case before.
    std::string error;
    EXPECT_FALSE(readPermissionText(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.reason) << c.text;
  }
}

TEST(SessionInputsTest, ConferenceDataGivesTheClockOffsetOrTheReason) {
  // The offset must fit 32 signed bits with both ends included: 2147483647 is taken and 2147483648
  // refused. Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12. An array is a
  // valid JSON text without the key, so it is reported as missing ntpDiff and not as bad JSON.
  const struct {
    const char* text;
    std::optional<int32_t> offset;
    const char* reason;
  } cases[] = {
      {R"({"ntpDiff":-250})", -250, ""},
      {R"({"ntpDiff":1200,"other":"x"})", 1200, ""},
      {R"({"ntpDiff":2147483647})", 2147483647, ""},
      {R"({"ntpDiff":-2147483648})", -2147483648LL, ""},
      {R"({"ntpDiff":12.9})", 12, ""},
      {R"({"ntpDiff":-12.9})", -12, ""},
      {R"({"ntpDiff":2147483648})", std::nullopt, "ntpDiff is out of range"},
      {R"({"ntpDiff":-2147483649})", std::nullopt, "ntpDiff is out of range"},
      {R"({"ntpDiff":1e300})", std::nullopt, "ntpDiff is out of range"},
      {R"({"ntpDiff":"5"})", std::nullopt, "ntpDiff is not a number"},
      {R"({"ntpDiff":null})", std::nullopt, "ntpDiff is not a number"},
      {R"({"other":5})", std::nullopt, "missing ntpDiff"},
      {R"([5])", std::nullopt, "missing ntpDiff"},
      {"ntpDiff", std::nullopt, "not a JSON text"},
      {"", std::nullopt, "not a JSON text"},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::string text = c.text;
    EXPECT_EQ(readConferenceNtpDiff(text.data(), text.size(), &error), c.offset) << c.text;
    // For the texts that read, the expected reason is empty: success must leave the error string
    // untouched.
    EXPECT_EQ(error, c.reason) << c.text;
  }
  // Bytes from the wire need no terminator.
  const char bytes[] = {'{', '"', 'n', 't', 'p', 'D', 'i', 'f', 'f', '"', ':', '7', '}', '9'};
  // The array has 14 characters and the size passed is 13, which leaves out the last 9. A reader
  // that looked past the size would meet stray text after the closing brace. The null error
  // pointer shows that a caller may do without the reason.
  EXPECT_EQ(readConferenceNtpDiff(bytes, sizeof bytes - 1, nullptr), 7);
  EXPECT_FALSE(readConferenceNtpDiff(nullptr, 0, nullptr));
}

TEST(SessionInputsTest, PaintIntervalsFollowTheFrameRateWhenRenderingForTheHost) {
  // The interval is 1000 / fps to the nearest millisecond: 60 gives 16.67 and so 17, 30 gives 33,
  // and 3000 gives 0.33 and so 0. With front rendering a rate of zero or less falls back to 17 and
  // says so. Without it the rate plays no part, and the result is -1 with no default reported,
  // even for a rate of 0.
  const struct {
    bool front;
    int32_t fps;
    int interval;
    bool defaulted;
  } cases[] = {
      {true, 60, 17, false}, {true, 30, 33, false}, {true, 25, 40, false}, {true, 1, 1000, false},
      {true, 3000, 0, false}, {true, 0, 17, true},  {true, -5, 17, true},  {false, 60, -1, false},
      {false, 0, -1, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of what is expected, so the function has to write the flag in every
    // case to pass.
    bool defaulted = !c.defaulted;
    EXPECT_EQ(rodezi::configuredPaintInterval(c.front, c.fps, &defaulted), c.interval) << c.front << " " << c.fps;
    EXPECT_EQ(defaulted, c.defaulted) << c.front << " " << c.fps;
  }
}

TEST(SessionInputsTest, TheNextTickWaitsTheIntervalLessTheTick) {
  // Every tick of a fresh 16 ms schedule that starts at 0 and ends `tickMs` later.
  const struct {
    int interval;
    int64_t tickMs;
    int64_t delayMs;
  } cases[] = {{16, 20, 0}, {16, 5, 11}, {16, 0, 16}, {16, 16, 0},
               {16, -40, 16},  // a clock that stepped back cannot push the tick past one interval
               {0, 3, 0}};
  for (const auto& c : cases) {
    auto schedule = rodezi::PaintSchedule::everyMilliseconds(c.interval);
    schedule.start(0);
    // The schedule counts in microseconds, hence the factors of 1000. A tick of 5 ms leaves 16000
    // - 5000 = 11000, and one of 20 ms leaves 0 rather than a negative delay.
    EXPECT_EQ(schedule.nextDelay(c.tickMs * 1000), c.delayMs * 1000) << c.interval << " " << c.tickMs;
  }
}

TEST(SessionInputsTest, SixtyTicksASecondAreDueOnTheSixtiethsOfASecond) {
  auto schedule = rodezi::PaintSchedule::perSecond(60);
  // The reported period is rounded, so deadlines cannot be sums of it: 60 times 16667 is 1000020,
  // which would drift by 20 microseconds a second.
  EXPECT_EQ(schedule.periodMicros(), 16667);
  schedule.start(5'000'000);
  // Ticks that take no time: tick n is due at n * 1,000,000 / 60 microseconds, rounded down.
  int64_t now = 5'000'000;
  std::vector<int64_t> due;
  for (int n = 1; n <= 60; ++n) {
    // The delays vary by a microsecond to stay on the rounded deadlines: first 16666, then 33333 -
    // 16666 = 16667, then 50000 - 33333 = 16667.
    now += schedule.nextDelay(now);
    due.push_back(now - 5'000'000);
  }
  EXPECT_EQ(std::vector<int64_t>(due.begin(), due.begin() + 6),
            (std::vector<int64_t>{16666, 33333, 50000, 66666, 83333, 100000}));
  EXPECT_EQ(due.back(), 1'000'000) << "the sixtieth tick after the start is one second later";

  // A tick that ends after the next one was due is followed at once; one more than a whole
  // period late starts the deadlines again from its end, instead of a burst that catches up.
  schedule.start(0);
  EXPECT_EQ(schedule.nextDelay(20'000), 0);       // tick 1 was due at 16,666
  EXPECT_EQ(schedule.nextDelay(20'000), 13'333);  // tick 2 at 33,333
  schedule.start(0);
  EXPECT_EQ(schedule.nextDelay(40'000), 0);  // more than a period after 16,666
  // The deadlines now count from 40,000, so the next is at 56,666. On the old count the tick due
  // at 33,333 would have followed at once as well.
  EXPECT_EQ(schedule.nextDelay(40'000), 16'666);
}

}  // namespace
