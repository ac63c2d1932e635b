/*
 * Checks on a virtual clock what a LoopbackTransport reports to its event sink. Subscriptions are
 * answered within the call, broadcasts are kept only between startRecord and stopRecord and played
 * back by loopback(), and resource requests are answered three seconds later. Time moves only when
 * a test moves it, so the delays are checked to the millisecond.
 */
#include "rezizodivi/sync/loopback_transport.h"

#include <gtest/gtest.h>

#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/tests/recording_transport_event.h"

namespace {

using namespace std::chrono_literals;
using synctest::RecordingTransportEvent;

// The order of the members matters: the clock and the sink are built before the transport that
// uses them and destroyed after it.
class LoopbackTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { svgtest::installLogCapture(); }
  rtc::VirtualClock clock_;
  RecordingTransportEvent sink_;
  LoopbackTransport transport_{&sink_};
};

TEST_F(LoopbackTransportTest, SubscriptionsSucceedAtOnceOnTheCallersThread) {
  EXPECT_EQ(transport_.init(), 0);
  transport_.subscribe("", "board");
  transport_.unsubscribe();
  auto heard = sink_.heard();
  ASSERT_EQ(sink_.whats(), (std::vector<std::string>{"subscribed", "unsubscribed"}));
  EXPECT_EQ(heard[0].thread, std::this_thread::get_id());
}

// The result of broadcast is the number of bytes kept, so it is 0 outside a recording, as it is
// again after stopRecord in the next test.
TEST_F(LoopbackTransportTest, WithoutRecordingNothingIsKeptOrPlayed) {
  EXPECT_EQ(transport_.broadcast("lost", false), 0u);
  transport_.loopback();
  clock_.RunFor(10s);
  EXPECT_TRUE(sink_.heard().empty());
  EXPECT_EQ(svgtest::messages('E'),
            std::vector<std::string>{"<Transport>: play back failed! empty message queue."});
}

TEST_F(LoopbackTransportTest, PlaybackKeepsTheRecordedSpacing) {
  transport_.startRecord();
  EXPECT_EQ(transport_.broadcast("first", false), 5u);
  clock_.Advance(100ms);
  EXPECT_EQ(transport_.broadcast("second", true), 6u);
  clock_.Advance(150ms);
  EXPECT_EQ(transport_.broadcast("third", false), 5u);
  transport_.stopRecord();
  EXPECT_EQ(transport_.broadcast("not kept", false), 0u);
  clock_.Advance(5s);

  // Taken after the idle five seconds, which must not show up in the playback: the messages were
  // recorded at 0, 100 and 250 ms and are heard at those distances from here.
  const int64_t start = rtc::TimeMillis();
  transport_.loopback();
  EXPECT_EQ(sink_.data(), std::vector<std::string>{"first"}) << "the first one at once";
  // Steps from one due time to the next until nothing is waiting, so the test needs no total
  // duration.
  while (clock_.RunToNextDue()) {
  }
  auto heard = sink_.heard();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(sink_.data(), (std::vector<std::string>{"first", "second", "third"}));
  const std::vector<int64_t> at = {heard[0].ms - start, heard[1].ms - start, heard[2].ms - start};
  EXPECT_EQ(at, (std::vector<int64_t>{0, 100, 250}));
  EXPECT_EQ(heard[0].thread, std::this_thread::get_id());
  EXPECT_NE(heard[1].thread, std::this_thread::get_id()) << "continued on wb-loopback";
  EXPECT_EQ(svgtest::messages('W'), (std::vector<std::string>{
                                        "<Transport>: start recording upstream messages.",
                                        "<Transport>: stop recording upstream messages.",
                                        "<Transport>: will play back, total messages count 3.",
                                        "<Transport>: play back done!.",
                                    }));
  // Playback consumed what it played.
  transport_.loopback();
  EXPECT_EQ(svgtest::messages('E'),
            std::vector<std::string>{"<Transport>: play back failed! empty message queue."});
}

TEST_F(LoopbackTransportTest, UploadsAreNamedByTheirDigestAfterThreeSeconds) {
  EXPECT_EQ(transport_.saveResourceToServer("abc", 3), 25294);
  EXPECT_EQ(transport_.saveResourceToServer("abc", 3), 25294);
  clock_.RunFor(2999ms);
  EXPECT_TRUE(sink_.heard().empty());
  clock_.RunFor(1ms);
  const std::string name = "mqz://res/900150983cd24fb0d6963f7d28e17f72";
  EXPECT_EQ(name.size(), 42u);
  EXPECT_EQ(sink_.data("resource 25294"), (std::vector<std::string>{name, name}));
  EXPECT_EQ(LoopbackTransport::resourceName("", 0), "mqz://res/d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(LoopbackTransportTest, DownloadsAnswerWithoutDataAfterThreeSeconds) {
  EXPECT_EQ(transport_.loadResourceFromServer("mqz://res/x", 11), 50080);
  clock_.RunFor(2999ms);
  EXPECT_TRUE(sink_.heard().empty());
  clock_.RunFor(1ms);
  auto heard = sink_.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].what, "resource 50080");
  // The answer does come, but with no data, which the sink keeps apart from the mere arrival.
  EXPECT_FALSE(heard[0].hasData);
}

// The inner block destroys the transport one second into the three-second wait. The clock then
// runs to six seconds, well past the due time, and the sink must still have heard nothing.
TEST(LoopbackTransportLifeTest, AnswersStillWaitingAreDroppedWithTheTransport) {
  rtc::VirtualClock clock;
  RecordingTransportEvent sink;
  {
    LoopbackTransport transport(&sink);
    transport.saveResourceToServer("abc", 3);
    clock.RunFor(1s);
  }
  clock.RunFor(5s);
  EXPECT_TRUE(sink.heard().empty());
}

}  // namespace
