// A QUIC connection and a message-bus subscription through the fault relay on loopback. Each row
// damages the path in its own way, from a fixed seed: the connection still comes up, the topic is
// subscribed, and every byte sent arrives once, whole and in order.
//
// The bus's time-outs run on the virtual clock, which the drive loop moves on with real time, so
// a request is resent after a second and nothing gives up early on a loaded machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mqzclient/mqz_frame.h"
#include "mqzclient/proto/mqz_comm.pb.h"
#include "mqzclient/tests/mqz_fixture.h"
#include "mqzclient/tests/mqz_test_broker.h"
#include "quic/client/api/qzqu_client.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"
#include "quic/test_tools/udp_relay.h"

namespace mqz_test {
namespace {

using net::test::UdpRelay;

// A topic name as long as a topic's can be, so that its subscribe travels in a datagram of a
// size of its own: the handshake's datagrams are far larger, a bare QUIC acknowledgement far
// smaller, and A's publications carry 300 bytes or more besides the name.
const std::string kTopic = "faulty-path/" + std::string(MQZ_TOPIC_NAME_SIZE - 1 - 12, 't');

// The subscribe's frame with QUIC's header, stream frame, tag and trailer, perhaps with an
// acknowledgement beside it.
std::pair<size_t, size_t> SubscribeDatagramSizes() {
  mqz_comm::MqzMsg msg;
  msg.set_trans(1);
  msg.mutable_topic()->set_name(kTopic);
  msg.set_type(mqz_comm::SUBSCRIBE);
  msg.set_topic_id(1);
  mqz_client::FrameBuffer frame;
  frame.Encode(msg, false, nullptr, 0);
  return {frame.size() + 25, frame.size() + 90};
}

enum class Special { kNone, kDamagedNonce, kLostSubscribe };

struct FaultCase {
  const char* name;
  double drop;
  double reorder;
  double duplicate;
  double flip;
  uint64_t seed;
  Special special;
};

std::vector<FaultCase> FaultCases() {
  return {
      {"a clean path", 0, 0, 0, 0, 1, Special::kNone},
      {"drops", 0.15, 0, 0, 0, 2, Special::kNone},
      {"reordering and duplicates", 0, 0.2, 0.1, 0, 3, Special::kNone},
      {"flipped bits", 0, 0, 0, 0.05, 4, Special::kNone},
      {"all of them", 0.1, 0.1, 0.05, 0.03, 5, Special::kNone},
      {"30% loss", 0.3, 0, 0, 0, 6, Special::kNone},
      {"a flipped bit in the first diversification nonce", 0, 0, 0, 0, 7, Special::kDamagedNonce},
      {"the subscribe lost, later requests through", 0, 0, 0, 0, 8, Special::kLostSubscribe},
  };
}

// Drops client datagrams of the subscribe's size while armed.
struct SubscribeHole {
  std::atomic<bool> armed{false};
  const std::pair<size_t, size_t> sizes = SubscribeDatagramSizes();
  UdpRelay::Tamper tamper() {
    return [this](std::string& datagram, bool to_server) {
      if (!armed.load() || !to_server) return UdpRelay::Verdict::kPass;
      if (datagram.size() < sizes.first || datagram.size() > sizes.second) {
        return UdpRelay::Verdict::kPass;
      }
      return UdpRelay::Verdict::kDrop;
    };
  }
};

UdpRelay::Fates FatesFor(const FaultCase& c, SubscribeHole* hole) {
  UdpRelay::Fates fates;
  fates.drop = c.drop;
  fates.reorder = c.reorder;
  fates.duplicate = c.duplicate;
  fates.flip = c.flip;
  fates.seed = c.seed;
  if (c.special == Special::kDamagedNonce) fates.tamper = net::test::FlipBitOfFirstNonce(77);
  if (c.special == Special::kLostSubscribe && hole != nullptr) fates.tamper = hole->tamper();
  return fates;
}

std::string Url(uint16_t port) { return "qzqu://127.0.0.1:" + std::to_string(port) + "/bus"; }

// Messages of many sizes, each one its own bytes: from one byte to several packets.
std::vector<std::string> Messages(const std::string& prefix, size_t min_size, int n) {
  std::vector<std::string> messages;
  for (int i = 0; i < n; ++i) {
    std::string m = prefix + std::to_string(i) + ":";
    const size_t size = min_size + static_cast<size_t>(i % 7) * 611 + static_cast<size_t>(i);
    while (m.size() < size) m.push_back(static_cast<char>('a' + (m.size() * 7 + i) % 26));
    messages.push_back(m);
  }
  return messages;
}

// Equal lists, told briefly when not: the messages are long.
::testing::AssertionResult SameMessages(const std::vector<std::string>& got,
                                        const std::vector<std::string>& want) {
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] != want[i]) {
      return ::testing::AssertionFailure()
             << "message " << i << " differs: \"" << got[i].substr(0, 16) << "...\" ("
             << got[i].size() << " bytes) for \"" << want[i].substr(0, 16) << "...\" ("
             << want[i].size() << " bytes)";
    }
  }
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " messages for " << want.size();
  }
  return ::testing::AssertionSuccess();
}

class Answers : public net::NetEventCallback {
 public:
  void on_connect_event(int32_t error) override {
    std::lock_guard<std::mutex> lock(lock_);
    connects_.push_back(error);
  }
  void on_data_received(const char* data, int32_t length) override {
    std::lock_guard<std::mutex> lock(lock_);
    answers_.emplace_back(data, static_cast<size_t>(length));
  }
  void on_connection_closed_event(int32_t error) override {
    std::lock_guard<std::mutex> lock(lock_);
    closes_.push_back(error);
  }
  void on_backend_error_event(int32_t) override {}

  std::vector<int32_t> connects() {
    std::lock_guard<std::mutex> lock(lock_);
    return connects_;
  }
  std::vector<int32_t> closes() {
    std::lock_guard<std::mutex> lock(lock_);
    return closes_;
  }
  std::vector<std::string> answers() {
    std::lock_guard<std::mutex> lock(lock_);
    return answers_;
  }

 private:
  std::mutex lock_;
  std::vector<int32_t> connects_;
  std::vector<int32_t> closes_;
  std::vector<std::string> answers_;
};

class FaultyPathTest : public ::testing::Test {
 protected:
  // Pumps both peers and moves the virtual clock on with real time, ticking as the engine's
  // timer would, until `done` holds; false after `limit_ms` of real time.
  bool Drive(TestPeer& a, TestPeer& b, const std::function<bool()>& done, int limit_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
      a.Pump();
      b.Pump();
      if (done()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now > deadline) return false;
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
      if (elapsed.count() >= 50) {
        clock_.Advance(static_cast<uint64_t>(elapsed.count()));
        last = now;
        a.Tick();
        b.Tick();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  VirtualClock clock_;
  LogCapture log_;
  net::test::ScopedTrustedTestRoots roots_;
};

TEST_F(FaultyPathTest, AQuicConnectionComesUpAndCarriesEveryByte) {
  for (const FaultCase& c : FaultCases()) {
    SCOPED_TRACE(c.name);
    // Each row starts with a full handshake: nothing cached from the one before.
    qzqu::qzqu_global_destroy();
    qzqu::qzqu_global_create();
    net::test::TestUdpServer server;
    server.set_answer_on_new_stream(true);
    ASSERT_TRUE(server.Start());
    UdpRelay relay(server.address(), FatesFor(c, nullptr));
    ASSERT_TRUE(relay.Start());
    Answers events;
    qzqu::QzquClient client(Url(relay.address().port()), &events);
    client.enable_block_stream(false);
    client.set_mtu(1200);
    ASSERT_TRUE(client.init());
    client.connect(10000);
    ASSERT_EQ(events.connects(), std::vector<int32_t>{0});
    const std::vector<std::string> sent = Messages("q", 1, 24);
    for (const std::string& m : sent) client.send(m.data(), static_cast<int32_t>(m.size()));
    EXPECT_TRUE(Eventually([&] { return events.answers().size() >= sent.size(); }, 20000));
    // Answers come on streams of their own, in any order; each exactly once.
    std::vector<std::string> got = events.answers();
    std::vector<std::string> want = sent;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_TRUE(SameMessages(got, want));
    EXPECT_EQ(events.closes(), std::vector<int32_t>{});
    client.disconnect();
    const UdpRelay::Stats stats = relay.stats();
    if (c.drop > 0) EXPECT_GT(stats.dropped, 0u);
    if (c.flip > 0) EXPECT_GT(stats.flipped, 0u);
    if (c.duplicate > 0) EXPECT_GT(stats.duplicated, 0u);
    if (c.special == Special::kDamagedNonce) EXPECT_EQ(stats.tampered, 1u);
  }
}

TEST_F(FaultyPathTest, ABusSubscriptionComesUpAndDeliversEveryPublicationInOrder) {
  for (const FaultCase& c : FaultCases()) {
    SCOPED_TRACE(c.name);
    qzqu::qzqu_global_destroy();
    qzqu::qzqu_global_create();
    MqzTestBroker broker;
    ASSERT_TRUE(broker.Start());
    SubscribeHole hole;
    UdpRelay relay(broker.address(), FatesFor(c, &hole));
    ASSERT_TRUE(relay.Start());
    // B on the broker directly, A through the relay.
    TestPeer b(kTopic, broker.Url(), 2);
    TestPeer a(kTopic, Url(relay.address().port()), 1);
    b.Subscribe();
    ASSERT_TRUE(Drive(a, b, [&] { return b.received.Events() == std::vector<int>{0}; }));

    hole.armed = c.special == Special::kLostSubscribe;
    a.Subscribe();
    // A publishes at once: a publication needs only a sent subscribe.
    const std::vector<std::string> from_a = Messages("a", 300, 12);
    if (hole.armed) {
      ASSERT_TRUE(Eventually([&] { return relay.stats().tampered > 0; }));
    }
    for (const std::string& m : from_a) a.Publish(m);
    if (hole.armed) {
      // The broker takes the publications beyond the gap and acknowledges 0 with their
      // range, which makes A resend the subscribe; from then on it may pass.
      EXPECT_TRUE(Drive(
          a, b, [&] { return log_.Has("resend message type:1 trans:1"); }, 5000));
      hole.armed = false;
    }
    // What the project's own helpers wait for: the subscribe's success, and nothing else.
    ASSERT_TRUE(Drive(a, b, [&] { return !a.received.Events().empty(); }));
    EXPECT_EQ(a.received.Events(), std::vector<int>{0});

    const std::vector<std::string> from_b = Messages("b", 1, 12);
    for (const std::string& m : from_b) b.Publish(m);
    EXPECT_TRUE(Drive(a, b, [&] {
      return b.received.Count() >= from_a.size() && a.received.Count() >= from_b.size();
    }));
    // A few more seconds of ticks: nothing arrives twice, nothing is reported lost.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    Drive(a, b, [&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_TRUE(SameMessages(b.received.Data(), from_a));
    EXPECT_TRUE(SameMessages(a.received.Data(), from_b));
    EXPECT_EQ(a.received.Events(), std::vector<int>{0});
    EXPECT_EQ(b.received.Events(), std::vector<int>{0});
    if (c.special == Special::kDamagedNonce) EXPECT_EQ(relay.stats().tampered, 1u);
    if (c.special == Special::kLostSubscribe) EXPECT_GT(relay.stats().tampered, 0u);
  }
}

}  // namespace
}  // namespace mqz_test
