// The topic protocol between two clients through the test broker on loopback: each client is a
// registry driven by the test's thread, ticks are called by hand, time-outs run on the virtual
// clock.
#include "mqzclient/topic_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mqzclient/mqz_frame.h"
#include "mqzclient/proto/mqz_comm.pb.h"
#include "mqzclient/tests/mqz_fixture.h"
#include "mqzclient/tests/mqz_test_broker.h"
#include "quic/test_tools/test_certificates.h"

namespace mqz_test {
namespace {

std::string Frame(uint64_t trans, mqz_comm::MqzMsgType type, const std::string& topic,
                  const std::vector<std::pair<uint64_t, uint64_t>>& sacks = {},
                  const std::string* payload = nullptr) {
  mqz_comm::MqzMsg msg;
  msg.set_trans(trans);
  msg.set_type(type);
  msg.mutable_topic()->set_name(topic);
  for (auto [first, last] : sacks) {
    auto* range = msg.mutable_option()->add_sacks();
    range->set_first(first);
    range->set_last(last);
  }
  mqz_client::FrameBuffer buffer;
  buffer.Encode(msg, payload != nullptr, payload ? payload->data() : nullptr,
                payload ? static_cast<uint32_t>(payload->size()) : 0);
  return std::string(buffer.data(), buffer.size());
}

std::vector<std::string> Numbered(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

class TopicNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.Start());
    a_ = std::make_unique<TestPeer>("room", broker_.Url(), 1);
    b_ = std::make_unique<TestPeer>("room", broker_.Url(), 2);
  }
  void SubscribeBoth() {
    ASSERT_TRUE(a_->SubscribeAndWait());
    ASSERT_TRUE(b_->SubscribeAndWait());
  }
  // One second of the virtual clock and a tick on both.
  void Second() {
    clock_.Advance(1000);
    a_->Tick();
    b_->Tick();
  }

  VirtualClock clock_;
  LogCapture log_;
  net::test::ScopedTrustedTestRoots roots_;
  MqzTestBroker broker_;
  std::unique_ptr<TestPeer> a_;
  std::unique_ptr<TestPeer> b_;
};

TEST_F(TopicNodeTest, PublicationsArriveInOrderAndAreAcknowledged) {
  SubscribeBoth();
  const auto sent = Numbered("m", 30);
  for (const auto& m : sent) a_->Publish(m, "bus://1", m == "m1");
  ASSERT_TRUE(b_->PumpUntil([&] { return b_->received.Data().size() == sent.size(); }));
  EXPECT_EQ(b_->received.Data(), sent);
  // The broker's acknowledgements empty the sender's record: only the subscribe is gone too.
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->node()->unacked_count() == 0; }));
  // The receiver acknowledges once per tick, whatever it took since the last one.
  b_->Tick();
  EXPECT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::PUBLISH) == 30; }));
  EXPECT_EQ(broker_.Publications("room"), sent);
  EXPECT_EQ(a_->received.Data(), std::vector<std::string>{}) << "no echo to the publisher";
}

TEST_F(TopicNodeTest, AWithheldAckedRequestIsResentEverySecondAndDuplicatesAreDropped) {
  SubscribeBoth();
  broker_.set_withhold_acks(true);
  a_->Publish("x1");
  a_->Publish("x2");
  ASSERT_TRUE(b_->PumpUntil([&] { return b_->received.Data().size() == 2; }));
  a_->Pump();
  EXPECT_EQ(a_->node()->unacked_count(), 2u);
  // Not yet a second old: nothing is resent.
  clock_.Advance(999);
  a_->Tick();
  clock_.Advance(1);
  a_->Tick();  // check: both resent, then a heartbeat
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() == 2; }));
  EXPECT_TRUE(log_.Has("<topic:room>: server ack timeout, re-send trans:2, type:2"));
  Second();
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() == 5; })) << "x1, x2 and the heartbeat";
  b_->Pump();
  EXPECT_EQ(b_->received.Data(), (std::vector<std::string>{"x1", "x2"}));
  broker_.set_withhold_acks(false);
  Second();
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->node()->unacked_count() == 0; }));
}

TEST_F(TopicNodeTest, HeartbeatsGoOutEverySecondAndAreAcknowledged) {
  SubscribeBoth();
  for (int i = 0; i < 3; ++i) {
    a_->Tick();  // a quarter-second tick: no check yet
    Second();
  }
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::HEARTBEAT) == 6; }));
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->node()->unacked_count() == 0; }));
}

TEST_F(TopicNodeTest, AnUnacknowledgedSubscribeGivesUpAfterFifteenSeconds) {
  broker_.set_withhold_acks(true);
  a_->Subscribe();
  for (int i = 0; i < 14; ++i) Second();
  clock_.Advance(999);
  a_->Tick();
  a_->Pump();
  EXPECT_EQ(a_->received.Events(), std::vector<int>{});
  clock_.Advance(1);
  a_->Tick();
  EXPECT_EQ(a_->received.Events(), (std::vector<int>{1, 4}));
  EXPECT_TRUE(a_->node()->dead());
  EXPECT_EQ(a_->node()->connection_id(), 0u) << "the link is closed";
  // A dead node keeps what it is given but sends nothing and reports nothing more.
  a_->Publish("late");
  for (int i = 0; i < 20; ++i) Second();
  EXPECT_EQ(a_->received.Events(), (std::vector<int>{1, 4}));
}

TEST_F(TopicNodeTest, AnUnacknowledgedPublicationLosesTheConnection) {
  SubscribeBoth();
  broker_.set_withhold_acks(true);
  a_->Publish("p");
  for (int i = 0; i < 15; ++i) Second();
  EXPECT_EQ(a_->received.Events(), (std::vector<int>{0, 4}));
  EXPECT_TRUE(log_.Has("<topic:room>: mqz_ack_overtime connect timeout. trans:2"));
}

TEST_F(TopicNodeTest, AGapIsFilledByTheBrokersResendAndDeliveredInOrder) {
  SubscribeBoth();
  broker_.set_gaps(2, true);  // the broker leaves out its 2nd and 4th at first
  for (const auto& m : Numbered("g", 5)) a_->Publish(m);
  // b's selective acknowledgements, and at the latest its heartbeat, make the broker resend.
  ASSERT_TRUE(b_->PumpUntil([&] { return broker_.SelectiveAcks() > 0; }));
  Second();
  ASSERT_TRUE(b_->PumpUntil([&] { return b_->received.Data().size() == 5; }));
  EXPECT_EQ(b_->received.Data(), Numbered("g", 5));
  EXPECT_EQ(b_->node()->held_count(), 0u);
}

TEST_F(TopicNodeTest, AGapOfTenSecondsLosesTheConnection) {
  SubscribeBoth();
  broker_.set_gaps(2, false);  // the 2nd never comes
  for (const auto& m : Numbered("g", 3)) a_->Publish(m);
  ASSERT_TRUE(b_->PumpUntil([&] { return b_->node()->held_count() == 1; }));
  for (int i = 0; i < 9; ++i) Second();
  b_->Pump();
  EXPECT_EQ(b_->received.Events(), std::vector<int>{0});
  Second();
  EXPECT_EQ(b_->received.Events(), (std::vector<int>{0, 4}));
  EXPECT_TRUE(log_.Has("<topic:room>: send selective ack message: ack:1 sack:<3,3> "));
  EXPECT_TRUE(log_.Has("<topic:room>: wait retransmission timeout! abandon packets [2 -> 3)"));
  EXPECT_EQ(b_->received.Data(), std::vector<std::string>{"g1"});
}

TEST_F(TopicNodeTest, ServerPublicationsOutOfOrderAreHeldAndSelectivelyAcknowledged) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  broker_.set_withhold_acks(true);
  for (uint64_t t : {1, 2, 4, 5, 3, 3, 1}) {
    const std::string payload = "s" + std::to_string(t);
    a_->Inject(Frame(t, mqz_comm::PUBLISH, "room", {}, &payload));
  }
  EXPECT_EQ(a_->received.Data(), (std::vector<std::string>{"s1", "s2", "s3", "s4", "s5"}));
  EXPECT_EQ(a_->node()->expected_trans(), 6u);
  EXPECT_EQ(a_->node()->held_count(), 0u);
  // A payload block that does not end the frame is dropped before the topic sees it.
  std::string bad = Frame(6, mqz_comm::PUBLISH, "room", {}, nullptr);
  a_->Inject(bad + std::string{'\0', '\0', '\0', '\x05', '\x02', 'a', 'b'});
  EXPECT_EQ(a_->node()->expected_trans(), 6u);
  EXPECT_TRUE(log_.Has("!= 4 + protoSizePlus1"));
  // An empty payload is a publication of length 0.
  const std::string empty;
  a_->Inject(Frame(6, mqz_comm::PUBLISH, "room", {}, &empty));
  EXPECT_EQ(a_->received.Data().back(), "");
}

TEST_F(TopicNodeTest, RepeatedAndSelectiveAcknowledgementsResendTheMissingRequests) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  broker_.set_withhold_acks(true);
  for (const auto& m : Numbered("r", 6)) a_->Publish(m);  // transactions 2..7
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::PUBLISH) == 6; }));
  // The broker's acknowledgement of the subscribe was the first 1.
  a_->Inject(Frame(1, mqz_comm::ACK, "room"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(broker_.Duplicates(), 0);
  a_->Inject(Frame(1, mqz_comm::ACK, "room"));  // the third time: 2 goes again
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() == 1; }));
  a_->Inject(Frame(1, mqz_comm::ACK, "room"));  // and at every further repetition
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() == 2; }));
  // 3 acknowledged, 5..6 and 8.. held by the server: 4 and 7 go again.
  a_->Inject(Frame(3, mqz_comm::ACK, "room", {{5, 6}, {8, 8}}));
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() == 4; }));
  EXPECT_TRUE(log_.Has("<topic:room>: resend message type:2 trans:4"));
  EXPECT_TRUE(log_.Has("<topic:room>: resend message type:2 trans:7"));
  EXPECT_EQ(a_->node()->unacked_count(), 4u);
}

// Lines of the capture from `from` on that hold `part`.
size_t CountFrom(LogCapture& log, size_t from, const std::string& part) {
  const auto lines = log.Lines();
  size_t n = 0;
  for (size_t i = from; i < lines.size(); ++i) n += lines[i].second.find(part) != std::string::npos;
  return n;
}

struct Ack {
  uint64_t trans;
  std::vector<std::pair<uint64_t, uint64_t>> sacks;
};

TEST_F(TopicNodeTest, ACumulativeAcknowledgementAnswersTheSubscribeOnce) {
  struct Case {
    const char* name;
    std::vector<Ack> acks;
    std::vector<int> events;
  };
  // The subscribe is 1, two publications 2 and 3.
  const std::vector<Case> cases = {
      {"its own acknowledgement", {{1, {}}}, {0}},
      {"its own acknowledgement repeated", {{1, {}}, {1, {}}, {1, {}}}, {0}},
      {"an acknowledgement past it", {{2, {}}}, {0}},
      // The broker took 2 and 3 but not the subscribe: it acknowledges 0 with their range,
      // then everything once the resent subscribe arrives.
      {"the subscribe lost, later requests taken", {{0, {{2, 3}}}, {3, {}}}, {0}},
      {"an acknowledgement of 0 alone", {{0, {}}}, {}},
      {"a stale acknowledgement after it", {{3, {}}, {1, {}}}, {0}},
  };
  broker_.set_withhold_acks(true);
  uint64_t topic_id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPeer peer("room", broker_.Url(), ++topic_id);
    peer.Subscribe();
    peer.Publish("p2");
    peer.Publish("p3");
    for (const Ack& ack : c.acks) peer.Inject(Frame(ack.trans, mqz_comm::ACK, "room", ack.sacks));
    peer.Pump();
    EXPECT_EQ(peer.received.Events(), c.events) << "no unsubscribe was sent: never event 2";
    uint64_t highest = 0;
    for (const Ack& ack : c.acks) highest = std::max(highest, ack.trans);
    EXPECT_EQ(peer.node()->unacked_count(), 3u - std::min<uint64_t>(3, highest));
  }
}

TEST_F(TopicNodeTest, TheUnsubscribeIsAnsweredByAnAcknowledgementAtOrPastIt) {
  struct Case {
    const char* name;
    uint64_t ack;
    size_t answered;
  };
  // The subscribe is 1, the unsubscribe 2.
  const std::vector<Case> cases = {
      {"its own acknowledgement", 2, 1},
      {"an acknowledgement past it", 4, 1},
      {"one before it", 1, 0},
  };
  uint64_t topic_id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPeer peer("room", broker_.Url(), ++topic_id);
    ASSERT_TRUE(peer.SubscribeAndWait());
    broker_.set_withhold_acks(true);
    peer.Unsubscribe();
    const size_t from = log_.Lines().size();
    peer.InjectExpiring(Frame(c.ack, mqz_comm::ACK, "room"));
    peer.InjectExpiring(Frame(c.ack, mqz_comm::ACK, "room"));
    EXPECT_EQ(CountFrom(log_, from, "<topic:room>: receive unsubscribe ack message."), c.answered);
    EXPECT_EQ(CountFrom(log_, from, "<topic:room>: receive subscribe ack message."), 0u);
    broker_.set_withhold_acks(false);
  }
}

// A topic taken out of the registry calls its subscriber no more, also when the answer to its
// unsubscribe comes before the caller has closed its gate.
TEST_F(TopicNodeTest, AnUnsubscribedTopicsAnswerReachesNoCallback) {
  TestPeer peer("room", broker_.Url(), 30);
  ASSERT_TRUE(peer.SubscribeAndWait());
  const size_t from = log_.Lines().size();
  peer.UnsubscribeBeforeTheGateCloses();
  ASSERT_TRUE(peer.PumpUntil([&] {
    return CountFrom(log_, from, "<topic:room>: receive unsubscribe ack message.") == 1;
  }));
  peer.Pump();
  EXPECT_EQ(peer.received.Events(), std::vector<int>{0}) << "no event 2 after the unsubscribe";
}

TEST_F(TopicNodeTest, AResendBurstIsLoggedOnceWithItsCount) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  broker_.set_withhold_acks(true);
  constexpr int kPublications = 40;  // transactions 2..41
  for (const auto& m : Numbered("b", kPublications)) a_->Publish(m);
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::PUBLISH) == kPublications; }));
  clock_.Advance(1000);
  const size_t from = log_.Lines().size();
  a_->Tick();
  // Every request goes again, and the burst takes one warning.
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() == kPublications; }));
  EXPECT_EQ(CountFrom(log_, from, "server ack timeout, re-send"), 1u);
  EXPECT_EQ(CountFrom(log_, from,
                      "<topic:room>: server ack timeout, re-send trans:2, type:2 and 39 more, to "
                      "trans:41"),
            1u);
  EXPECT_EQ(CountFrom(log_, from, "<topic:room>: resend message type:2 trans:2"), 1u);
  EXPECT_EQ(CountFrom(log_, from, "resend message type:"), 1u);
  // The next check resends them again, with the heartbeat that followed, still in one line.
  clock_.Advance(1000);
  const size_t again = log_.Lines().size();
  a_->Tick();
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() == 2 * kPublications + 1; }));
  EXPECT_EQ(CountFrom(log_, again, "server ack timeout, re-send trans:2, type:2 and 40 more"), 1u);
  EXPECT_EQ(CountFrom(log_, again, "server ack timeout, re-send"), 1u);
}

TEST_F(TopicNodeTest, PacketsOfAnotherConnectionOrTopicAreDropped) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  const std::string payload = "p";
  const std::string frame = Frame(1, mqz_comm::PUBLISH, "room", {}, &payload);
  mqz_client::TransportEventBody event{};
  event.data = const_cast<char*>(frame.data());
  event.size = static_cast<uint32_t>(frame.size());
  event.connection_id = a_->node()->connection_id() + 1;
  a_->manager().on_transport_receipt(event);
  EXPECT_TRUE(log_.Has("on transport receipt: node cid "));
  a_->Inject(Frame(1, mqz_comm::PUBLISH, "elsewhere", {}, &payload));
  EXPECT_TRUE(log_.Has("on transport receipt: the node is not exist"));
  EXPECT_EQ(a_->received.Data(), std::vector<std::string>{});
}

TEST_F(TopicNodeTest, AChangedAddressReconnectsWithNothingLostOrDeliveredTwice) {
  SubscribeBoth();
  a_->Publish("before");
  ASSERT_TRUE(b_->PumpUntil([&] { return b_->received.Data().size() == 1; }));
  const uint64_t old_id = a_->node()->connection_id();
  broker_.DropConnection("room", 1);
  ASSERT_TRUE(a_->PumpUntil([&] { return log_.Has("OnConnectionCloseEvent"); }));
  // Both sides publish while a is cut off.
  for (const auto& m : Numbered("a", 3)) a_->Publish(m);
  for (const auto& m : Numbered("b", 3)) b_->Publish(m);
  ASSERT_TRUE(b_->PumpUntil([&] { return broker_.Received(mqz_comm::PUBLISH) == 4; }));
  a_->ChangeUrl(broker_.Url());
  EXPECT_NE(a_->node()->connection_id(), old_id);
  EXPECT_NE(a_->node()->connection_id(), 0u);
  // At the next check a's unacknowledged requests go out on the new connection, and the
  // broker resends b's publications there.
  Second();
  ASSERT_TRUE(b_->PumpUntil([&] { return b_->received.Data().size() == 4; }));
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->received.Data().size() == 3; }));
  for (int i = 0; i < 3; ++i) {
    Second();
    a_->Pump();
    b_->Pump();
  }
  EXPECT_EQ(b_->received.Data(), (std::vector<std::string>{"before", "a1", "a2", "a3"}));
  EXPECT_EQ(a_->received.Data(), Numbered("b", 3));
  EXPECT_EQ(a_->received.Events(), std::vector<int>{0});
}

TEST_F(TopicNodeTest, PacketsQueuedFromTheOldConnectionAreDroppedAfterAChange) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  broker_.Publish("room", "x");
  // Arrived and queued for the worker, not yet taken.
  ASSERT_TRUE(Eventually([&] { return a_->Queued() == 1; }));
  const uint64_t old_id = a_->node()->connection_id();
  a_->ChangeUrl(broker_.Url());  // the same address: a new connection all the same
  EXPECT_NE(a_->node()->connection_id(), old_id);
  a_->Pump();
  EXPECT_TRUE(log_.Has("on transport receipt: node cid "));
  EXPECT_EQ(a_->received.Data(), std::vector<std::string>{});
  // The broker sends it again on the new connection once a's heartbeat arrives there.
  Second();
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->received.Data().size() == 1; }));
  Second();
  a_->Pump();
  EXPECT_EQ(a_->received.Data(), std::vector<std::string>{"x"});
}

TEST_F(TopicNodeTest, ResourcesAreSavedAndLoadedByTokenAndResentUntilAnswered) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  broker_.set_withhold_resource_answers(true);
  const std::string image(3000, 'i');
  a_->Save(1, image);
  Second();
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::SAVE_RESOURCE) == 1; }));
  clock_.Advance(1);  // more than a second after the first sending
  Second();
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::SAVE_RESOURCE) == 2; }));
  EXPECT_TRUE(log_.Has("<topic:room>: server ack timeout, re-send save image. token:1"));
  broker_.set_withhold_resource_answers(false);
  Second();
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->received.Resources().count(1) == 1; }));
  const std::string name = a_->received.Resources()[1];
  EXPECT_EQ(name, "res-1");
  a_->Load(2, name);
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->received.Resources().count(2) == 1; }));
  EXPECT_EQ(a_->received.Resources()[2], image);
  // A second answer for a token already answered, and an upload answer without a name.
  a_->Inject(Frame(2, mqz_comm::RESOURCE_ACK, "room", {}, &image));
  a_->Save(3, "x");
  a_->Inject(Frame(3, mqz_comm::RESOURCE_ACK, "room"));
  EXPECT_EQ(a_->received.Resources().size(), 3u);
  EXPECT_EQ(a_->received.Resources()[3], "");
  a_->Pump();
}

TEST_F(TopicNodeTest, AnUnsubscribedTopicFinishesForThreeSecondsThenGoes) {
  SubscribeBoth();
  a_->Unsubscribe();
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::UNSUBSCRIBE) == 1; }));
  EXPECT_EQ(a_->manager().expiring_count(), 1u);
  // Publications to the expiring node are still taken but reach no callback.
  b_->Publish("after");
  ASSERT_TRUE(
      a_->PumpUntil([&] { return log_.Has("on transport receipt: the node is expiring"); }));
  for (int i = 0; i < 3; ++i) Second();
  EXPECT_EQ(a_->manager().expiring_count(), 1u);
  clock_.Advance(1);
  a_->Tick();
  EXPECT_EQ(a_->manager().expiring_count(), 0u);
  EXPECT_TRUE(log_.Has("<topic:room>: dtor."));
  EXPECT_EQ(a_->received.Data(), std::vector<std::string>{});
}

TEST_F(TopicNodeTest, AClientThatCannotBeInitialisedIsTriedAgainAtTheNextSend) {
  TestPeer peer("room", "qzqu://localhost:1/bus", 3);  // host names are not resolved
  peer.Subscribe();
  EXPECT_TRUE(log_.Has("<topic:room>: initialize bransk client failed!"));
  EXPECT_EQ(peer.node()->connection_id(), 0u);
  const size_t before = log_.Lines().size();
  Second();
  peer.Tick();  // the heartbeat's send tries again
  bool again = false;
  const auto lines = log_.Lines();
  for (size_t i = before; i < lines.size(); ++i) {
    again |= lines[i].second.find("initialize bransk client failed!") != std::string::npos;
  }
  EXPECT_TRUE(again);
  // The QUIC library's own lines come through the message bus's sink.
  EXPECT_TRUE(log_.Has("[MQZ-BRANSK]:"));
  EXPECT_TRUE(log_.Has("AssignFromIPLiteral"));
}

TEST_F(TopicNodeTest, ASubscriptionAgainAtOnceTakesOverTheName) {
  SubscribeBoth();
  a_->Unsubscribe();
  a_->Subscribe();
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->received.Events() == std::vector<int>{0, 0}; }));
  EXPECT_EQ(a_->manager().expiring_count(), 1u);
  b_->Publish("to the new one");
  ASSERT_TRUE(a_->PumpUntil([&] { return a_->received.Data().size() == 1; }));
  EXPECT_EQ(a_->received.Data()[0], "to the new one");
  // The old node's answers fail the connection check; it goes after 3 s all the same.
  for (int i = 0; i < 4; ++i) Second();
  a_->Pump();
  EXPECT_EQ(a_->manager().expiring_count(), 0u);
  EXPECT_EQ(a_->received.Events(), (std::vector<int>{0, 0}));
}

TEST_F(TopicNodeTest, AGoAwayWithACodeIsLogged) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  broker_.SendGoAway("1003");
  EXPECT_TRUE(
      Eventually([&] { return log_.Has("<topic:room>: OnBackendErrorEvent: error:1003"); }));
}

// Publications beyond a gap are held however many come; only the gap's 10 s bound them.
TEST_F(TopicNodeTest, PublicationsBeyondAGapAreAllHeld) {
  ASSERT_TRUE(a_->SubscribeAndWait());
  const std::string payload = "h";
  for (uint64_t t = 2; t <= 12002; ++t) {
    a_->Inject(Frame(t, mqz_comm::PUBLISH, "room", {}, &payload));
  }
  EXPECT_EQ(a_->node()->held_count(), 12001u);
  a_->Inject(Frame(1, mqz_comm::PUBLISH, "room", {}, &payload));
  EXPECT_EQ(a_->node()->held_count(), 0u);
  EXPECT_EQ(a_->received.Data().size(), 12002u) << "the gap filled, everything is delivered";
}

}  // namespace
}  // namespace mqz_test
