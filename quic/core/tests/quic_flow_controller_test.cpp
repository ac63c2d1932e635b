#include "quic/core/quic_flow_controller.h"

#include <gtest/gtest.h>

#include "quic/core/tests/quic_session_test_util.h"

namespace net {
namespace test {
namespace {

constexpr QuicStreamOffset kWindow = 61440;

// A controller on the client's connection; what it sends reaches the server's frame log.
class FlowControllerTest : public ::testing::Test {
 protected:
  QuicFlowController Make(QuicStreamId id, bool auto_tune = false,
                          QuicFlowControllerInterface* partner = nullptr) {
    return QuicFlowController(pair_.sim().client(), id, Perspective::IS_CLIENT, kWindow, kWindow,
                              auto_tune, partner);
  }
  std::vector<std::pair<QuicStreamId, QuicStreamOffset>> Updates() {
    pair_.Run(100);
    return pair_.server_frames().window_updates;
  }
  SessionPair pair_;
};

TEST_F(FlowControllerTest, WindowUpdateOnceLessThanHalfIsLeft) {
  QuicFlowController fc = Make(5);
  ASSERT_TRUE(fc.UpdateHighestReceivedOffset(kWindow));
  EXPECT_FALSE(fc.FlowControlViolation());
  fc.AddBytesConsumed(30720);
  EXPECT_TRUE(Updates().empty()) << "30720 left is not below the threshold";
  fc.AddBytesConsumed(1);
  EXPECT_EQ(fc.receive_window_offset(), 30721 + kWindow);
  EXPECT_EQ(Updates(), (std::vector<std::pair<QuicStreamId, QuicStreamOffset>>{{5, 92161}}));
  // A smaller absolute count changes nothing but still decides.
  fc.SetBytesConsumed(10);
  EXPECT_EQ(fc.bytes_consumed(), 30721u);
}

// The controller reports a violation and leaves the close to its caller; consumption past the
// window is counted as it comes (saturated, never wrapped) and asks for no window update.
TEST_F(FlowControllerTest, ViolationIsReportedAndConsumptionPastTheWindowCounted) {
  QuicFlowController fc = Make(5);
  EXPECT_FALSE(fc.UpdateHighestReceivedOffset(0));
  ASSERT_TRUE(fc.UpdateHighestReceivedOffset(kWindow + 1));
  EXPECT_TRUE(fc.FlowControlViolation());
  fc.AddBytesConsumed(kWindow + 5);
  EXPECT_EQ(fc.bytes_consumed(), kWindow + 5);
  fc.AddBytesConsumed(UINT64_MAX);
  EXPECT_EQ(fc.bytes_consumed(), UINT64_MAX);
  EXPECT_EQ(fc.receive_window_offset(), kWindow);
  EXPECT_TRUE(Updates().empty());
  EXPECT_TRUE(pair_.sim().client()->connected());
}

// A total is taken as it is, past the window too: no window update follows from it, and the
// caller's violation check closes the connection (a total cannot wrap the count).
TEST_F(FlowControllerTest, SetBytesConsumedTakesTheLargerTotal) {
  QuicFlowController fc = Make(5);
  fc.SetBytesConsumed(kWindow);
  EXPECT_EQ(fc.bytes_consumed(), kWindow);
  EXPECT_EQ(Updates(), (std::vector<std::pair<QuicStreamId, QuicStreamOffset>>{{5, 2 * kWindow}}));
  fc.SetBytesConsumed(10);
  EXPECT_EQ(fc.bytes_consumed(), kWindow);
  fc.SetBytesConsumed(UINT64_MAX - 3);
  EXPECT_EQ(fc.bytes_consumed(), UINT64_MAX - 3);
  EXPECT_EQ(fc.receive_window_offset(), 2 * kWindow);
  EXPECT_EQ(Updates().size(), 1u);
  EXPECT_TRUE(pair_.sim().client()->connected());
}

TEST_F(FlowControllerTest, OneBlockedFramePerSendWindow) {
  QuicFlowController fc = Make(5);
  fc.AddBytesSent(kWindow);
  EXPECT_TRUE(fc.IsBlocked());
  fc.MaybeSendBlocked();
  fc.MaybeSendBlocked();
  pair_.Run(100);
  EXPECT_EQ(pair_.server_frames().blocked, std::vector<QuicStreamId>{5});
  EXPECT_FALSE(fc.UpdateSendWindowOffset(kWindow)) << "not larger";
  EXPECT_TRUE(fc.UpdateSendWindowOffset(kWindow + 100)) << "it was blocked";
  EXPECT_EQ(fc.SendWindowSize(), 100u);
  EXPECT_FALSE(fc.UpdateSendWindowOffset(kWindow + 200)) << "not blocked any more";
  fc.AddBytesSent(200);
  fc.MaybeSendBlocked();
  pair_.Run(100);
  EXPECT_EQ(pair_.server_frames().blocked, (std::vector<QuicStreamId>{5, 5}));
}

TEST_F(FlowControllerTest, SendingPastTheWindowClosesWithTheExcess) {
  QuicFlowController fc = Make(5);
  fc.AddBytesSent(kWindow - 10);
  fc.AddBytesSent(110);
  EXPECT_EQ(fc.bytes_sent(), kWindow);
  EXPECT_FALSE(pair_.sim().client()->connected());
  EXPECT_EQ(pair_.client().error(), QUIC_FLOW_CONTROL_SENT_TOO_MUCH_DATA);
}

TEST_F(FlowControllerTest, AutoTuningDoublesAndRaisesThePartner) {
  QuicFlowController connection_level = Make(0);
  QuicFlowController fc = Make(5, /*auto_tune=*/true, &connection_level);
  QuicFlowController plain = Make(7);
  EXPECT_TRUE(fc.auto_tune_enabled());
  EXPECT_FALSE(plain.auto_tune_enabled());
  RttStats* rtt = const_cast<RttStats*>(pair_.sim().client()->sent_packet_manager().GetRttStats());
  rtt->UpdateRtt(QuicTime::Delta::FromMilliseconds(100), QuicTime::Delta::Zero(),
                 pair_.sim().clock().Now());
  // The initial window counts as an update just now: this one comes within two RTTs.
  for (QuicFlowController* c : {&fc, &plain}) {
    c->UpdateHighestReceivedOffset(kWindow);
    c->AddBytesConsumed(40000);
  }
  EXPECT_EQ(fc.receive_window_size(), 2 * kWindow);
  EXPECT_EQ(fc.receive_window_offset(), 40000 + 2 * kWindow);
  EXPECT_EQ(plain.receive_window_size(), kWindow) << "tuning off";
  EXPECT_EQ(connection_level.receive_window_size(), 2 * kWindow)
      << "asked for 1.5 times the new size, it doubles once";
  // Updates two RTTs apart are slow enough: no growth.
  pair_.sim().clock().AdvanceTime(QuicTime::Delta::FromMilliseconds(200));
  fc.UpdateHighestReceivedOffset(fc.receive_window_offset());
  fc.AddBytesConsumed(fc.receive_window_offset() - fc.bytes_consumed() - 1000);
  EXPECT_EQ(fc.receive_window_size(), 2 * kWindow);
  const auto updates = Updates();
  EXPECT_NE(std::find(updates.begin(), updates.end(),
                      std::pair<QuicStreamId, QuicStreamOffset>(0, kWindow + kWindow)),
            updates.end())
      << "the partner announced its grown window";
}

TEST_F(FlowControllerTest, ReceiveWindowSizeChangesOnlyBeforeTheFirstUpdate) {
  QuicFlowController fc = Make(5);
  fc.UpdateReceiveWindowSize(2 * kWindow);
  EXPECT_EQ(fc.receive_window_offset(), 2 * kWindow);
  fc.UpdateHighestReceivedOffset(2 * kWindow);
  fc.AddBytesConsumed(kWindow + 1);
  fc.UpdateReceiveWindowSize(3 * kWindow);
  EXPECT_EQ(fc.receive_window_size(), 2 * kWindow);
}

}  // namespace
}  // namespace test
}  // namespace net
