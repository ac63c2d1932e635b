/*
 * Checks the status that StartKAVAppPlayThroughSync returns against a fake helper service: a
 * replied code is passed through, a failed exchange gives 1 and a time-out gives 2. The time-out
 * tests run the call on a second thread and advance the virtual clock only after ClockWaitWatch
 * has seen that thread enter its wait.
 */
#include <gtest/gtest.h>

#include <future>

#include "audio/relay/kav_companion_link.h"
#include "audio/relay/kav_types.h"
#include "clock_wait_watch.h"
#include "platform/coreaudio/harness/bootstrap_directory.h"
#include "platform/coreaudio/harness/fake_helper_service.h"
#include "platform/coreaudio/mach.h"

namespace {

using Answer = ca::FakeHelperService::Answer;
using relay_test::ClockWaitWatch;

// Must match part of the line logged before the wait; without a match the watch counts no reads
// and waitUntilWaiting returns false.
constexpr const char* kWaitNotice = "Waiting for KAVApp to tell us the output device is ready";

class CompanionLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ca::setHostClock(&clock); }
  void TearDown() override { ca::setHostClock(nullptr); }
  ca::TestDirectory bootstrap{ca::TestDirectory::Use::Bootstrap};
  relay_test::WatchedHostClock clock;
};

TEST_F(CompanionLinkTest, StatusesComeFromTheReplyOrTheLinkItself) {
  struct Case {
    Answer answer;
    int64_t code;
    UInt64 status;
  } cases[] = {{Answer::Code, 0, 0},
               {Answer::Code, 5, 5},
               {Answer::Code, 9, 9},
               {Answer::NoErrorObject, 0, 1},
               {Answer::Hangup, 0, 1}};
  // Each pass builds its own service, so its call list starts empty and a size of 1 means one ask.
  for (const auto& c : cases) {
    ca::FakeHelperService service(kKAVHelperMachServiceName);
    service.answerWith(c.answer, c.code);
    EXPECT_EQ(StartKAVAppPlayThroughSync(false), c.status) << c.code;
    ASSERT_EQ(service.calls().size(), 1u);
    EXPECT_EQ(service.calls()[0].args, std::vector<uint8_t>{0});
  }
  // Nobody serves the name.
  EXPECT_EQ(StartKAVAppPlayThroughSync(true), 1u);
}

TEST_F(CompanionLinkTest, ThirtySecondsWithoutAnAnswerIsStatusTwo) {
  ca::FakeHelperService service(kKAVHelperMachServiceName);
  service.answerWith(Answer::Silence);
  ClockWaitWatch watch(clock, kWaitNotice);
  auto status = std::async(std::launch::async, [] { return StartKAVAppPlayThroughSync(true); });
  ASSERT_TRUE(service.waitForCalls(1));
  EXPECT_EQ(service.calls()[0].args, std::vector<uint8_t>{1});
  ASSERT_TRUE(watch.waitUntilWaiting());
  // One nanosecond short of the limit the call must still block; the 30 ms of real time give a
  // thread that woke too early the chance to return.
  clock.advance(kKAVAppPlayThroughTimeoutNanos - 1);
  EXPECT_EQ(status.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  clock.advance(1);
  EXPECT_EQ(status.get(), 2u);
}

TEST_F(CompanionLinkTest, TheThirtySecondsCountFromTheWaitNotFromTheAsk) {
  ca::FakeHelperService service(kKAVHelperMachServiceName);
  service.answerWith(Answer::Silence);
  // Ten seconds pass between the ask and the wait.
  ClockWaitWatch watch(clock, kWaitNotice, 10'000'000'000ull);
  auto status = std::async(std::launch::async, [] { return StartKAVAppPlayThroughSync(false); });
  ASSERT_TRUE(watch.waitUntilWaiting());
  // The deadline lies at 10 s plus the time-out. One counted from the ask would already have
  // passed here.
  clock.advance(kKAVAppPlayThroughTimeoutNanos - 1);
  EXPECT_EQ(status.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  clock.advance(1);
  EXPECT_EQ(status.get(), 2u);
}

}  // namespace
