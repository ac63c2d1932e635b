// The nine functions with the engine's own worker and timer threads, against the test broker on
// loopback. Time-outs run on the virtual clock; the real 250 ms ticks carry them out.
#include "mqzclient/api/mqz_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "mqzclient/mqz_alloc.h"
#include "mqzclient/mqz_process_worker.h"
#include "mqzclient/proto/mqz_comm.pb.h"
#include "mqzclient/tests/mqz_fixture.h"
#include "mqzclient/tests/mqz_test_broker.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/udp_relay.h"

namespace mqz_test {
namespace {

class MqzClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.Start());
    ASSERT_EQ(mqz_start(), MQZ_OK);
  }
  void TearDown() override {
    EXPECT_EQ(mqz_stop(), MQZ_OK);
    mqz_client::FailAllocationsForTesting(0);
  }
  MQZ_Topic Server(const std::string& name, uint64_t id) {
    return MakeTopic(name, broker_.Url(), 0, id);
  }
  // Subscribes a server topic and waits for its acknowledgement.
  void SubscribeAndWait(const MQZ_Topic& topic, Received* received) {
    ASSERT_EQ(mqz_subscribe(&topic, received, Received::Callbacks()), MQZ_OK);
    ASSERT_TRUE(Eventually([&] { return received->Events() == std::vector<int>{0}; }));
  }

  // Subscribers' records outlive the test body: callbacks may still come until TearDown stops
  // the client.
  Received& NewReceived() { return receivers_.emplace_back(); }

  VirtualClock clock_;
  LogCapture log_;
  net::test::ScopedTrustedTestRoots roots_;
  MqzTestBroker broker_;
  std::list<Received> receivers_;
};

TEST_F(MqzClientTest, ArgumentAndStateFailuresReturnTheirCodes) {
  const MQZ_Topic local = MakeTopic("local", "", 1, 0);
  const MQZ_Topic empty = MakeTopic("", "", 1, 0);
  Received& received = NewReceived();
  const char stream[MQZ_NAME_BUFFER_SIZE] = "s";
  EXPECT_EQ(mqz_subscribe(&empty, nullptr, Received::Callbacks()), MQZ_ERR_ARGUMENT);
  EXPECT_EQ(mqz_subscribe(nullptr, nullptr, Received::Callbacks()), MQZ_ERR_ARGUMENT);
  EXPECT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_OK);
  EXPECT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_ERR_REGISTRY);
  EXPECT_TRUE(log_.Has("node has already been added. topic:local"));
  EXPECT_EQ(mqz_publish("x", 0, &local, stream, 0), MQZ_ERR_ARGUMENT);
  EXPECT_EQ(mqz_publish(nullptr, 1, &local, stream, 0), MQZ_ERR_ARGUMENT);
  EXPECT_EQ(mqz_save_resource("x", 0, &local), MQZ_ERR_ARGUMENT);
  EXPECT_EQ(mqz_load_resource(&empty, stream), MQZ_ERR_ARGUMENT);
  EXPECT_EQ(mqz_change_server_url(&empty), MQZ_ERR_ARGUMENT);
  const MQZ_Topic other = MakeTopic("other", "", 1, 0);
  EXPECT_EQ(mqz_unsubscribe(&other), MQZ_ERR_REGISTRY);
  EXPECT_EQ(mqz_unsubscribe(&local), MQZ_OK);
  EXPECT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_OK) << "again at once";

  // Tokens count every request of every topic, an upload without memory too.
  EXPECT_EQ(mqz_save_resource("a", 1, &local), 1);
  EXPECT_EQ(mqz_load_resource(&other, stream), 2);
  mqz_client::FailAllocationsForTesting(1);
  EXPECT_EQ(mqz_save_resource("a", 1, &local), MQZ_ERR_NO_MEMORY);
  EXPECT_EQ(mqz_save_resource("a", 1, &local), 4);
  mqz_client::FailAllocationsForTesting(1);
  EXPECT_EQ(mqz_publish("x", 1, &local, stream, 0), MQZ_ERR_NO_MEMORY);
  EXPECT_TRUE(log_.Has("malloc 1 bytes memory failed when publish to topic:local"));

  // A second start only adds a reference.
  EXPECT_EQ(mqz_start(), MQZ_OK);
  EXPECT_EQ(mqz_stop(), MQZ_OK);
  EXPECT_EQ(mqz_publish("x", 1, &local, stream, 0), MQZ_OK);
  EXPECT_EQ(mqz_stop(), MQZ_OK);
  EXPECT_EQ(mqz_stop(), MQZ_OK) << "without an engine";
  EXPECT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_ERR_NOT_RUNNING);
  EXPECT_EQ(mqz_publish("x", 1, &local, stream, 0), MQZ_ERR_NOT_RUNNING);
  EXPECT_EQ(mqz_unsubscribe(&local), MQZ_ERR_NOT_RUNNING);
  EXPECT_EQ(mqz_change_server_url(&local), MQZ_ERR_NOT_RUNNING);
  EXPECT_EQ(mqz_save_resource("a", 1, &local), MQZ_ERR_NOT_RUNNING);
  EXPECT_EQ(mqz_load_resource(&local, stream), MQZ_ERR_NOT_RUNNING);
  EXPECT_EQ(mqz_publish("x", 1, &empty, stream, 0), MQZ_ERR_ARGUMENT) << "the name first";

  // An engine that cannot be made, or whose worker cannot, fails the start.
  mqz_client::FailAllocationsForTesting(1);
  EXPECT_EQ(mqz_start(), MQZ_ERR_START);
  EXPECT_TRUE(log_.Has("create engine failed"));
  mqz_client::FailAllocationsForTesting(1, 1);
  EXPECT_EQ(mqz_start(), MQZ_ERR_START);
  EXPECT_TRUE(log_.Has("create process worker failed"));
  EXPECT_TRUE(log_.Has("initialize engine failed"));
  EXPECT_EQ(mqz_publish("x", 1, &local, stream, 0), MQZ_ERR_NOT_RUNNING) << "nothing was left";
  ASSERT_EQ(mqz_start(), MQZ_OK) << "a new engine after the last stop";
  EXPECT_EQ(mqz_save_resource("a", 1, &local), 1) << "its tokens start again";
}

struct Blocked {
  std::promise<void> release;
  std::shared_future<void> released{release.get_future().share()};
  std::atomic<bool> entered{false};
  std::atomic<int> delivered{0};
  static void OnData(const char*, uint32_t, void* user) {
    auto* self = static_cast<Blocked*>(user);
    self->entered.store(true);
    self->released.wait();
    self->delivered.fetch_add(1);
  }
};

TEST_F(MqzClientTest, AFullWorkerQueueRefusesWithTheBacklogCode) {
  Blocked blocked;
  const MQZ_Topic local = MakeTopic("local", "", 1, 0);
  ASSERT_EQ(mqz_subscribe(&local, &blocked, {&Blocked::OnData, nullptr, nullptr}), MQZ_OK);
  int accepted = 0;
  int32_t result = MQZ_OK;
  while (accepted < 100000 && (result = mqz_publish("x", 1, &local, nullptr, 0)) == MQZ_OK) {
    ++accepted;
  }
  EXPECT_EQ(result, MQZ_ERR_BACKLOG);
  EXPECT_GT(accepted, 100);
  blocked.release.set_value();
  EXPECT_TRUE(Eventually([&] { return blocked.delivered.load() == accepted; }))
      << "every accepted publication arrives";
}

// Holds the worker in a callback of an in-process topic, so that what the test queues next waits
// behind it, as it may on a loaded machine.
void HoldTheWorker(Blocked* blocked, const char* name) {
  const MQZ_Topic local = MakeTopic(name, "", 1, 0);
  ASSERT_EQ(mqz_subscribe(&local, blocked, {&Blocked::OnData, nullptr, nullptr}), MQZ_OK);
  ASSERT_EQ(mqz_publish("x", 1, &local, nullptr, 0), MQZ_OK);
  ASSERT_TRUE(Eventually([&] { return blocked->entered.load(); }));
}

// A publication queued before its topic's unsubscribe goes out on that topic's link before the
// unsubscribe, though the worker takes both after the caller has unsubscribed, and also when the
// caller subscribes the name again at once.
TEST_F(MqzClientTest, APublicationQueuedBeforeAnUnsubscribeGoesOutBeforeIt) {
  std::list<Blocked> held;
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "subscribed again" : "unsubscribed");
    const std::string name = again ? "again" : "gone";
    const MQZ_Topic topic = Server(name, 1);
    SubscribeAndWait(topic, &NewReceived());
    const int unsubscribes = broker_.Received(mqz_comm::UNSUBSCRIBE);
    ASSERT_NO_FATAL_FAILURE(HoldTheWorker(&held.emplace_back(), ("local-" + name).c_str()));
    // Until the worker goes on, nothing may end the test.
    EXPECT_EQ(mqz_publish("last", 4, &topic, nullptr, 1), MQZ_OK);
    EXPECT_EQ(mqz_unsubscribe(&topic), MQZ_OK);
    // The new subscription is another subscriber for the broker, which keeps what the old one
    // sent apart.
    const MQZ_Topic renewed = Server(name, 2);
    Received& next = NewReceived();
    if (again) EXPECT_EQ(mqz_subscribe(&renewed, &next, Received::Callbacks()), MQZ_OK);
    held.back().release.set_value();
    // The broker takes a subscriber's messages in their order: the unsubscribe comes after the
    // publication.
    ASSERT_TRUE(
        Eventually([&] { return broker_.Received(mqz_comm::UNSUBSCRIBE) == unsubscribes + 1; }));
    EXPECT_EQ(broker_.Publications(name), std::vector<std::string>{"last"});
    if (again) EXPECT_TRUE(Eventually([&] { return next.Events() == std::vector<int>{0}; }));
  }
}

// The last stop lets the worker carry out the publications and unsubscriptions queued before it,
// in their order, before the links close: a master that leaves its board at once still tells
// the others.
TEST_F(MqzClientTest, WhatWasQueuedToSendBeforeTheLastStopGoesOutBeforeTheLinksClose) {
  const MQZ_Topic room = Server("room", 1);
  SubscribeAndWait(room, &NewReceived());
  Blocked blocked;
  ASSERT_NO_FATAL_FAILURE(HoldTheWorker(&blocked, "local"));
  // Until the worker goes on, nothing may end the test.
  EXPECT_EQ(mqz_publish("last", 4, &room, nullptr, 1), MQZ_OK);
  EXPECT_EQ(mqz_unsubscribe(&room), MQZ_OK);
  auto stopped = std::async(std::launch::async, [] { return mqz_stop(); });
  // The worker is told to stop while it still holds; the stop waits for the callback.
  const bool told = Eventually([] {
    return mqz_client::CMQZProcessWorker::instance()->state() ==
           mqz_client::CMQZProcessWorker::kStopped;
  });
  blocked.release.set_value();
  ASSERT_TRUE(told);
  ASSERT_EQ(stopped.get(), MQZ_OK);
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::UNSUBSCRIBE) == 1; }));
  EXPECT_EQ(broker_.Publications("room"), std::vector<std::string>{"last"});
  ASSERT_EQ(mqz_start(), MQZ_OK);  // for TearDown
}

bool AThreadIsNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

// A stop whose wait runs out while the worker is inside a call (here a subscriber's callback;
// in use also a connect to a broker that does not answer) still ends: the worker leaves once the
// call returns, the stop returns only then, with the subscriber's data still in use until it
// does, and the next start works.
TEST_F(MqzClientTest, AStopWhoseWaitRunsOutEndsOnceTheWorkersCallReturns) {
  const MQZ_Topic room = Server("room", 1);
  SubscribeAndWait(room, &NewReceived());
  mqz_client::CMQZProcessWorker::SetStopWaitForTesting(std::chrono::milliseconds(100));
  Blocked blocked;
  ASSERT_NO_FATAL_FAILURE(HoldTheWorker(&blocked, "local"));
  EXPECT_EQ(mqz_publish("late", 4, &room, nullptr, 1), MQZ_OK);
  auto stopped = std::async(std::launch::async, [] { return mqz_stop(); });
  EXPECT_TRUE(Eventually([&] {
    return log_.Has("worker thread still busy after 100 ms, waiting for its call to return");
  })) << "the wait ran out";
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the stop waits for the callback";
  EXPECT_TRUE(AThreadIsNamed("MQZ-Worker"));
  blocked.release.set_value();
  // A stop that never returns leaves the test to the run's time-out.
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(stopped.get(), MQZ_OK);
  EXPECT_EQ(blocked.delivered.load(), 1);
  EXPECT_TRUE(log_.Has("stop worker thread failed"));
  EXPECT_FALSE(AThreadIsNamed("MQZ-Worker"));
  EXPECT_EQ(mqz_client::CMQZProcessWorker::instance(), nullptr);
  mqz_client::CMQZProcessWorker::SetStopWaitForTesting(
      rodezi_tekl::comm_base::CBaseThread::kStopWait);

  ASSERT_EQ(mqz_start(), MQZ_OK);
  EXPECT_TRUE(AThreadIsNamed("MQZ-Worker"));
  const MQZ_Topic again = Server("again", 2);
  SubscribeAndWait(again, &NewReceived());
  EXPECT_EQ(mqz_publish("next", 4, &again, nullptr, 1), MQZ_OK);
  EXPECT_TRUE(Eventually([&] { return broker_.Publications("again").size() == 1; }));
}

// However many publications of a topic wait for their acknowledgement, the next one is taken;
// only a full worker queue refuses, for a moment.
TEST_F(MqzClientTest, UnacknowledgedPublicationsHaveNoBound) {
  const MQZ_Topic room = Server("room", 1);
  SubscribeAndWait(room, &NewReceived());
  broker_.set_withhold_acks(true);
  for (int i = 0; i < 12000; ++i) {
    int32_t result = MQZ_ERR_BACKLOG;
    for (int tries = 0; tries < 5000 && result == MQZ_ERR_BACKLOG; ++tries) {
      result = mqz_publish("p", 1, &room, nullptr, 0);
      if (result == MQZ_ERR_BACKLOG) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(result, MQZ_OK) << "publication " << i;
  }
  EXPECT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::PUBLISH) == 12000; }));
}

TEST_F(MqzClientTest, ALogSinkThatCannotBeCreatedReturnsItsCodeAndLevelsFilterLines) {
  static std::vector<int> levels;
  static std::mutex levels_lock;
  auto sink = [](int32_t level, const char*, const char* text, void*) {
    std::lock_guard<std::mutex> lock(levels_lock);
    levels.push_back(level);
    EXPECT_EQ(text[0], '[');
  };
  mqz_client::FailAllocationsForTesting(1);
  EXPECT_EQ(mqz_set_log_callback(sink, 3, nullptr), MQZ_ERR_LOG_SINK);
  EXPECT_EQ(mqz_set_log_callback(sink, 3, nullptr), MQZ_OK);
  const MQZ_Topic local = MakeTopic("local", "", 1, 0);
  Received& received = NewReceived();
  ASSERT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_OK);
  ASSERT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_ERR_REGISTRY);
  const MQZ_Topic server = Server("room", 1);
  SubscribeAndWait(server, &received);
  {
    std::lock_guard<std::mutex> lock(levels_lock);
    EXPECT_FALSE(levels.empty());
    for (int level : levels) EXPECT_LE(level, 3);
    EXPECT_NE(std::find(levels.begin(), levels.end(), 1), levels.end()) << "the error line";
    levels.clear();
  }
  EXPECT_EQ(mqz_set_log_callback(sink, 0, nullptr), MQZ_OK);
  EXPECT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_ERR_REGISTRY);
  {
    std::lock_guard<std::mutex> lock(levels_lock);
    EXPECT_TRUE(levels.empty());
  }
  EXPECT_EQ(mqz_set_log_callback(nullptr, 4, nullptr), MQZ_OK);
}

TEST_F(MqzClientTest, InProcessPublicationsReachTheSubscriberOnTheWorkerThread) {
  const MQZ_Topic local = MakeTopic("conf_2_rezizodivi", "", 1, 0);
  Received& received = NewReceived();
  ASSERT_EQ(mqz_subscribe(&local, &received, Received::Callbacks()), MQZ_OK);
  ASSERT_EQ(mqz_publish("hello", 5, &local, nullptr, 0), MQZ_OK);
  ASSERT_TRUE(Eventually([&] { return received.Data().size() == 1; }));
  EXPECT_EQ(received.Data()[0], "hello");
  {
    std::lock_guard<std::mutex> lock(received.lock);
    EXPECT_NE(received.threads[0], std::this_thread::get_id());
  }
  EXPECT_EQ(broker_.Connections(), 0) << "nothing goes to the network";
  EXPECT_TRUE(log_.Has("[MQZ-API]:will start engine. version: V1.0.5-"));
  EXPECT_TRUE(log_.Has("[MQZ-API]:start engine done"));
  // Publishing on a topic nobody subscribed is accepted and dropped by the worker.
  const MQZ_Topic none = MakeTopic("none", "", 1, 0);
  EXPECT_EQ(mqz_publish("x", 1, &none, nullptr, 0), MQZ_OK);
  EXPECT_TRUE(Eventually([&] { return log_.Has("node is not exist. topic:none"); }));
}

TEST_F(MqzClientTest, TwoClientsExchangePublicationsThroughTheBroker) {
  const MQZ_Topic topic = Server("room", 1);
  Received& received = NewReceived();
  SubscribeAndWait(topic, &received);
  TestPeer peer("room", broker_.Url(), 2);
  ASSERT_TRUE(peer.SubscribeAndWait());
  std::vector<std::string> sent;
  char stream[MQZ_NAME_BUFFER_SIZE] = "bus://1";
  for (int i = 0; i < 20; ++i) {
    sent.push_back("publication " + std::to_string(i));
    ASSERT_EQ(mqz_publish(sent.back().data(), static_cast<uint32_t>(sent.back().size()), &topic,
                          stream, i % 2),
              MQZ_OK);
  }
  ASSERT_TRUE(peer.PumpUntil([&] { return peer.received.Data().size() == sent.size(); }));
  EXPECT_EQ(peer.received.Data(), sent);
  for (const std::string& m : {"r1", "r2", "r3"}) peer.Publish(m);
  ASSERT_TRUE(Eventually([&] { return received.Data().size() == 3; }));
  EXPECT_EQ(received.Data(), (std::vector<std::string>{"r1", "r2", "r3"}));
  // Heartbeats every second of the clock, carried out by the real ticks.
  const int before = broker_.Received(mqz_comm::HEARTBEAT);
  clock_.Advance(1000);
  EXPECT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::HEARTBEAT) > before; }));
}

TEST_F(MqzClientTest, GiveUpTimesRunOnTheClientsClock) {
  broker_.set_withhold_acks(true);
  const MQZ_Topic topic = Server("room", 1);
  Received& received = NewReceived();
  ASSERT_EQ(mqz_subscribe(&topic, &received, Received::Callbacks()), MQZ_OK);
  ASSERT_TRUE(Eventually([&] { return broker_.Received(mqz_comm::SUBSCRIBE) == 1; }));
  clock_.Advance(1000);
  ASSERT_TRUE(Eventually([&] { return broker_.Duplicates() >= 1; })) << "resent after a second";
  clock_.Advance(13999);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(received.Events(), std::vector<int>{}) << "14999 ms after the sending";
  // The checks run once a second of the clock: the next one finds it 15 s old or more.
  clock_.Advance(1001);
  ASSERT_TRUE(Eventually([&] { return received.Events().size() == 2; }));
  EXPECT_EQ(received.Events(), (std::vector<int>{1, 4}));
}

TEST_F(MqzClientTest, AChangedServerAddressReconnectsWithNothingLostOrDeliveredTwice) {
  const MQZ_Topic topic = Server("room", 1);
  Received& received = NewReceived();
  SubscribeAndWait(topic, &received);
  TestPeer peer("room", broker_.Url(), 2);
  ASSERT_TRUE(peer.SubscribeAndWait());
  broker_.DropConnection("room", 1);
  ASSERT_TRUE(Eventually([&] { return log_.Has("OnConnectionCloseEvent"); }));
  for (const std::string m : {"a1", "a2"}) {
    ASSERT_EQ(mqz_publish(m.data(), 2, &topic, nullptr, 0), MQZ_OK);
  }
  peer.Publish("b1");
  ASSERT_EQ(mqz_change_server_url(&topic), MQZ_OK);
  ASSERT_TRUE(Eventually([&] { return log_.Has("<topic:room>: change server url from"); }));
  clock_.Advance(1000);
  ASSERT_TRUE(peer.PumpUntil([&] { return peer.received.Data().size() == 2; }));
  ASSERT_TRUE(Eventually([&] { return received.Data().size() == 1; }));
  for (int i = 0; i < 2; ++i) {
    clock_.Advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    peer.Pump();
  }
  EXPECT_EQ(peer.received.Data(), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(received.Data(), std::vector<std::string>{"b1"});
  EXPECT_EQ(received.Events(), std::vector<int>{0});
}

TEST_F(MqzClientTest, ASlowConnectHoldsUpNoCaller) {
  // Every datagram to and from the broker takes 200 ms: the handshake takes 800 ms or more.
  net::test::UdpRelay::Fates fates;
  fates.delay = std::chrono::milliseconds(200);
  net::test::UdpRelay slow(broker_.address(), fates);
  ASSERT_TRUE(slow.Start());
  const MQZ_Topic far =
      MakeTopic("far", "qzqu://127.0.0.1:" + std::to_string(slow.address().port()) + "/bus", 0, 1);
  Received& far_received = NewReceived();
  ASSERT_EQ(mqz_subscribe(&far, &far_received, Received::Callbacks()), MQZ_OK);
  ASSERT_TRUE(Eventually([&] { return log_.Has("finished to initialize client."); }));
  // The worker is inside the connect now; the registry is free all the same.
  const auto t0 = std::chrono::steady_clock::now();
  const MQZ_Topic other = MakeTopic("near", "", 1, 0);
  Received& near_received = NewReceived();
  EXPECT_EQ(mqz_subscribe(&other, &near_received, Received::Callbacks()), MQZ_OK);
  EXPECT_EQ(mqz_unsubscribe(&other), MQZ_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
  EXPECT_EQ(far_received.Events(), std::vector<int>{}) << "still connecting";
  ASSERT_TRUE(Eventually([&] { return far_received.Events() == std::vector<int>{0}; }, 10000));
}

TEST_F(MqzClientTest, ResourcesAreSavedAndLoadedByToken) {
  const MQZ_Topic topic = Server("room", 1);
  Received& received = NewReceived();
  SubscribeAndWait(topic, &received);
  const std::string image(20000, 'q');
  const int32_t save = mqz_save_resource(image.data(), static_cast<uint32_t>(image.size()), &topic);
  ASSERT_EQ(save, 1);
  ASSERT_TRUE(Eventually([&] { return received.Resources().count(1) == 1; }));
  char name[MQZ_NAME_BUFFER_SIZE] = {};
  std::strcpy(name, received.Resources()[1].c_str());
  EXPECT_EQ(mqz_load_resource(&topic, name), 2);
  ASSERT_TRUE(Eventually([&] { return received.Resources().count(2) == 1; }));
  EXPECT_EQ(received.Resources()[2], image);
}

// on_data calls the interface while another thread unsubscribes the same topic.
struct Reentrant {
  MQZ_Topic server;
  std::promise<void> entered;
  std::promise<int32_t> saved;
  static void OnData(const char*, uint32_t, void* user) {
    auto* self = static_cast<Reentrant*>(user);
    self->entered.set_value();
    // Long enough for the other thread to be inside mqz_unsubscribe.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    self->saved.set_value(mqz_save_resource("img", 3, &self->server));
  }
};

TEST_F(MqzClientTest, ACallbackMayCallTheInterfaceWhileAnotherThreadUnsubscribes) {
  Reentrant reentrant;
  reentrant.server = Server("room", 1);
  Received& server_received = NewReceived();
  SubscribeAndWait(reentrant.server, &server_received);
  const MQZ_Topic local = MakeTopic("local", "", 1, 0);
  ASSERT_EQ(mqz_subscribe(&local, &reentrant, {&Reentrant::OnData, nullptr, nullptr}), MQZ_OK);
  ASSERT_EQ(mqz_publish("x", 1, &local, nullptr, 0), MQZ_OK);
  reentrant.entered.get_future().wait();
  auto unsubscribed = std::async(std::launch::async, [&] { return mqz_unsubscribe(&local); });
  auto saved = reentrant.saved.get_future();
  ASSERT_EQ(saved.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "deadlock";
  ASSERT_EQ(unsubscribed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(saved.get(), 1);
  EXPECT_EQ(unsubscribed.get(), MQZ_OK);
  // Nothing reaches the unsubscribed topic's callbacks any more (a second call would break
  // its promise).
  ASSERT_EQ(mqz_publish("y", 1, &local, nullptr, 0), MQZ_OK);
  EXPECT_TRUE(Eventually([&] { return log_.Has("node is not exist. topic:local"); }));
}

// on_data calls the interface while another thread stops the client.
struct Stopping {
  std::promise<void> entered;
  std::promise<int32_t> result;
  std::atomic<bool> go{false};
  MQZ_Topic topic;
  static void OnData(const char*, uint32_t, void* user) {
    auto* self = static_cast<Stopping*>(user);
    self->entered.set_value();
    while (!self->go.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    self->result.set_value(mqz_save_resource("img", 3, &self->topic));
  }
};

TEST_F(MqzClientTest, ACallbackMayCallTheInterfaceWhileAnotherThreadStopsTheClient) {
  Stopping stopping;
  stopping.topic = MakeTopic("local", "", 1, 0);
  ASSERT_EQ(mqz_subscribe(&stopping.topic, &stopping, {&Stopping::OnData, nullptr, nullptr}),
            MQZ_OK);
  ASSERT_EQ(mqz_start(), MQZ_OK);  // TearDown's stop finds one reference left
  ASSERT_EQ(mqz_publish("x", 1, &stopping.topic, nullptr, 0), MQZ_OK);
  stopping.entered.get_future().wait();
  auto stopped = std::async(std::launch::async, [] { return mqz_stop() + mqz_stop(); });
  ASSERT_TRUE(Eventually([&] { return log_.Has("will destroy mqz engine"); }));
  stopping.go.store(true);
  auto result = stopping.result.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "deadlock";
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "deadlock";
  EXPECT_EQ(result.get(), MQZ_ERR_NOT_RUNNING);
  EXPECT_EQ(stopped.get(), MQZ_OK);
  ASSERT_EQ(mqz_start(), MQZ_OK);  // for TearDown
}

}  // namespace
}  // namespace mqz_test
