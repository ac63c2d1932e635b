// A connection on a recording socket, driven on the virtual clock: what it sends is parsed back
// and answered as a relay node would, at chosen times.
#include "livenet/p2p/connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/node.h"
#include "livenet/core/packet/frames/control_frame.h"
#include "livenet/core/packet/frames/feedback_frame.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/core/packet/packet.h"
#include "livenet/p2p/udp_port.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/recording_socket.h"
#include "platform/rtcbase/virtual_clock.h"

namespace {

using cricket::Connection;
using livenet_test::LogCapture;

constexpr uint64_t kLocalNode = 42;
constexpr uint64_t kRelayNode = 777;
// A connection id holds the node id in its low 48 bits and a per-connection part in the top 16.
// Changing only the top part gives the same relay node with a new connection.
constexpr uint64_t kRelayConnection = (uint64_t{0xBEEF} << 48) | kRelayNode;

// One datagram the connection sent, parsed.
struct Sent {
  // Stays -1 until stamp() fills it, as drain() leaves it alone. Packets without an RTT request
  // keep -1 even after that.
  int64_t at_ms = -1;  // the send time of a ping, from its timestamp
  uint32_t number = 0;
  uint64_t connection_id = 0;
  bool tracked = false;
  std::vector<zkrtn::FrameType> types;
  uint64_t rtt_timestamp = 0;  // of an RTT request or answer
  std::vector<std::string> transactions;
  bool has(zkrtn::FrameType type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
  }
  bool ping() const { return has(zkrtn::FRAME_RTT_REQ); }
};

std::vector<uint8_t> PacketOf(uint64_t connection_id, uint32_t number, bool tracked,
                              std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames) {
  // The packet is local, so its bytes are copied out before it goes. The frames are pushed in the
  // given order, which is the order in which the connection handles them, and a frame that does
  // not fit fails the test here instead of silently missing from the datagram.
  zkrtn::Packet packet(1500);
  packet.set_connection_id(connection_id);
  packet.set_packet_number(number);
  packet.set_feedback_tracked(tracked);
  for (auto& frame : frames) EXPECT_TRUE(packet.push_frame(frame));
  return std::vector<uint8_t>(packet.data(), packet.data() + packet.length());
}

// The connection computes a sample as its own time less the timestamp and less the delay, all in
// milliseconds. A delay larger than the elapsed time therefore gives a negative sample.
std::unique_ptr<zkrtn::BaseFrame> RttAck(uint64_t timestamp, uint32_t delay = 0) {
  auto frame = std::make_unique<zkrtn::RttAckFrame>();
  frame->timestamp = timestamp;
  frame->delay = delay;
  return frame;
}

std::unique_ptr<zkrtn::BaseFrame> RttReq(uint64_t timestamp) {
  auto frame = std::make_unique<zkrtn::RttReqFrame>();
  frame->timestamp = timestamp;
  return frame;
}

// A control frame as the relay node sends it.
std::unique_ptr<zkrtn::BaseFrame> Control(zkrtn::MsgType type, uint64_t node_id, uint64_t session,
                                          rtn::Direction direction, uint32_t op,
                                          const std::string& transaction) {
  zkrtn::Node node;
  node.role = 2;
  // The node id names the sender of the control. Passing the local id imitates a control reflected
  // back to us, which the connection has to ignore.
  node.id = node_id;
  auto frame = std::make_unique<zkrtn::ControlFrame>(type, node);
  frame->control_packet.rtn_msg.set_transaction(transaction);
  if (type == zkrtn::MSG_INBAND_SESSION_CONTROL) {
    auto body = std::make_unique<zkrtn::SessionControl>();
    body->proto().set_direction(direction);
    body->proto().set_session_id(session);
    body->proto().set_op(op);
    EXPECT_TRUE(frame->control_packet.set_msg(type, std::move(body)));
  } else {
    // An acknowledgement carries no operation, so `op` has no effect in this branch. What ties it
    // to its control is the transaction text set above.
    auto body = std::make_unique<zkrtn::SessionControlAck>();
    body->proto().set_direction(direction);
    body->proto().set_session_id(session);
    EXPECT_TRUE(frame->control_packet.set_msg(type, std::move(body)));
  }
  return frame;
}

std::unique_ptr<zkrtn::BaseFrame> SessionData(uint64_t session, const std::string& payload) {
  return zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_DOWN, 0, session,
                                   reinterpret_cast<const uint8_t*>(payload.data()),
                                   static_cast<uint16_t>(payload.size()));
}

struct Recorder : sigslot::has_slots {
  void OnState(Connection*, const cricket::ConnectionInfo& info) { reports.push_back(info); }
  void OnQuality(Connection*, cricket::TransportQuality q) { qualities.push_back(q); }
  void OnPrflx(Connection*, const cricket::Candidate& c) { prflx.push_back(c); }
  // Keeps only the session and the payload size, because the data pointer belongs to the caller
  // and is not held beyond the call.
  void OnRead(Connection*, uint64_t session, uint64_t, const uint8_t*, size_t size, int64_t) {
    reads.emplace_back(session, size);
  }
  std::vector<cricket::ConnectionInfo> reports;
  std::vector<cricket::TransportQuality> qualities;
  std::vector<cricket::Candidate> prflx;
  std::vector<std::pair<uint64_t, size_t>> reads;
};

class ConnectionTest : public ::testing::Test {
 protected:
  ConnectionTest()
      : thread(rtc::Thread::Create()),
        network("lo", "lo", rtc::IPAddress(0x7F000000u), 8, rtc::ADAPTER_TYPE_ETHERNET) {
    network.AddIP(rtc::IPAddress(0x7F000001u));
    // A machine up for a while: "never" (time 0) lies far behind.
    clock.Advance(std::chrono::hours(1));
    EXPECT_TRUE(thread->Start());
    // The port and connection are created and used on their own thread, so the fixture reaches
    // them only through Invoke. An ASSERT inside this lambda leaves the lambda alone: after a
    // failure the constructor goes on with a null connection.
    thread->Invoke([&] {
      port = std::make_unique<cricket::UDPPort>(thread.get(), &factory, &network, 0, 0);
      port->set_local_node_id(kLocalNode);
      ASSERT_TRUE(port->Init());
      port->PrepareAddress();
      socket = factory.last;
      cricket::Candidate relay(cricket::UDP_PROTOCOL_NAME,
                               rtc::SocketAddress(rtc::IPAddress(0x0A000009u), 9000),
                               cricket::LOCAL_PORT_TYPE, 0, 0);
      // Read just before the connection is made, with the virtual clock standing still, so the
      // first ping has a relative time of exactly 0.
      created_ms = rtc::TimeMillis();
      connection = port->CreateConnection(relay);
      ASSERT_NE(connection, nullptr);
      // Taken before the first check has run, because that check already changes the state shown
      // in the description. The signals are connected in the same Invoke, so no report can slip by
      // in between.
      description_at_creation = connection->ToString();
      connection->SignalStateChange.connect(&recorder, &Recorder::OnState);
      connection->SignalTransportQualityChange.connect(&recorder, &Recorder::OnQuality);
      connection->SignalPrflxCandidate.connect(&recorder, &Recorder::OnPrflx);
      connection->SignalReadPacket.connect(&recorder, &Recorder::OnRead);
    });
    // As a result each test starts with one ping already sent. A test that looks only at later
    // packets has to call drain() first.
    clock.Settle();  // the first check
  }
  ~ConnectionTest() override {
    // The port goes on its own thread while that thread still runs; stopping first would leave
    // nobody to carry out the Invoke. From here on the raw connection pointer is dangling.
    thread->Invoke([&] { port.reset(); });
    thread->Stop();
  }

  int64_t now() const { return rtc::TimeMillis() - created_ms; }

  // Runs `f` on the connection's thread and brings its result back. The result type must be
  // default constructible and assignable and cannot be void, so calls without a result use Invoke
  // directly. Capturing by reference works because Invoke returns only after the lambda has run.
  template <class F>
  auto on_thread(F f) {
    decltype(f()) result{};
    thread->Invoke([&] { result = f(); });
    return result;
  }


  // Parses what was sent since the last call.
  std::vector<Sent> drain() {
    std::vector<Sent> out;
    thread->Invoke([&] {
      // `drained` is an index into the socket's list, which is never cleared. Each datagram is
      // therefore handed out once, and one caller's drain() hides those packets from the next;
      // run() drains too.
      for (; drained < socket->sent.size(); ++drained) {
        const std::vector<uint8_t>& bytes = socket->sent[drained];
        zkrtn::Packet packet(1500);
        // The parse has to use up the whole datagram, so trailing bytes that belong to no frame
        // fail the test.
        EXPECT_EQ(packet.parse(bytes.data(), bytes.size()), bytes.size());
        Sent sent;
        sent.number = packet.packet_number;
        sent.connection_id = packet.connection_id;
        sent.tracked = packet.feedback_tracked;
        for (const auto& frame : packet.frames) {
          sent.types.push_back(frame->type);
          if (frame->type == zkrtn::FRAME_RTT_REQ) {
            sent.rtt_timestamp = static_cast<const zkrtn::RttReqFrame&>(*frame).timestamp;
          } else if (frame->type == zkrtn::FRAME_RTT_ACK) {
            sent.rtt_timestamp = static_cast<const zkrtn::RttAckFrame&>(*frame).timestamp;
          } else if (frame->type == zkrtn::FRAME_CONTROL) {
            sent.transactions.push_back(
                static_cast<const zkrtn::ControlFrame&>(*frame).control_packet.rtn_msg.transaction());
          }
        }
        out.push_back(sent);
      }
    });
    return out;
  }

  // Feeds frames in as if from the relay's usual connection id. Tests that need another id build
  // the datagram with PacketOf and call deliver() themselves.
  void deliverFrames(std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames, bool tracked = false,
                     uint32_t number = 0) {
    deliver(PacketOf(kRelayConnection, number, tracked, std::move(frames)));
  }
  template <class... Frames>
  void deliverOne(std::unique_ptr<zkrtn::BaseFrame> frame, bool tracked = false,
                  uint32_t number = 0) {
    std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames;
    frames.push_back(std::move(frame));
    deliverFrames(std::move(frames), tracked, number);
  }
  void deliver(const std::vector<uint8_t>& datagram) {
    // Hands the datagram straight to the connection, past the socket. The Settle afterwards lets
    // work that the packet queued finish without moving time, so callers can check state and
    // answers at once.
    thread->Invoke([&] {
      connection->OnReadPacket(reinterpret_cast<const char*>(datagram.data()), datagram.size(), 0);
    });
    clock.Settle();
  }
  // The relay's answer to a ping, in a packet numbered as the ping's.
  void answer(const Sent& ping, uint32_t delay = 0) {
    // Both the number and the timestamp of the ping are returned, since a recorded ping is found
    // by the pair. With another number the sample would still count for the RTT, but the ping
    // would stay unanswered in the loss record.
    std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames;
    frames.push_back(RttAck(ping.rtt_timestamp, delay));
    deliver(PacketOf(kRelayConnection, ping.number, false, std::move(frames)));
  }

  // An answer to no recorded ping, `rtt` ms after its timestamp.
  void ackRtt(int rtt, uint32_t number = 0) {
    std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames;
    // The timestamp is placed `rtt` ms in the past, so the sample is exact without moving the
    // clock. A negative `rtt` puts it in the future and yields a negative sample.
    frames.push_back(RttAck(static_cast<uint64_t>(rtc::TimeMillis() - rtt)));
    deliver(PacketOf(kRelayConnection, number, false, std::move(frames)));
  }
  // `ms` of 100 ms checks, each followed by an answer of `rtt`.
  void steady(int64_t ms, int rtt) {
    for (int64_t t = 0; t < ms; t += 100) {
      clock.RunFor(std::chrono::milliseconds(100));
      ackRtt(rtt);
    }
  }
  // Reports raised by answers that open RTT buckets: the first answer 100 ms, then 10 s
  // later 200 (125 carried on), 150 (131) and 300 (173).
  std::vector<size_t> bucketReports(bool selected) {
    thread->Invoke([&] { connection->set_selected(selected); });
    // Makes the connection writable, which raises a report of its own. That one is not counted, as
    // `before` is read later for each step.
    ackRtt(100);
    std::vector<size_t> counts;
    int value = 100;
    // Each estimate is three quarters old and one quarter new, cut to whole milliseconds: (3*100 +
    // 200)/4 = 125, (3*125 + 150)/4 = 131, (3*131 + 300)/4 = 173.
    for (const auto& [opening, result] : {std::pair{200, 125}, {150, 131}, {300, 173}}) {
      // Feeding the estimate back as the sample leaves it unchanged, (3v + v)/4 = v, so only the
      // opening answer moves it. These 9900 ms and the 100 ms below make the 10 s of a bucket.
      steady(9900, value);  // within the bucket
      clock.RunFor(std::chrono::milliseconds(100));
      const size_t before = recorder.reports.size();
      ackRtt(opening);
      counts.push_back(recorder.reports.size() - before);
      EXPECT_EQ(on_thread([&] { return connection->rtt(); }), result);
      value = result;
    }
    return counts;
  }

  // Runs the clock in 100 ms checks for `ms`; every ping is answered `rtt` ms after it went
  // (rtt below 0: never), as long as that stays within its check.
  std::vector<Sent> run(int64_t ms, int rtt) {
    std::vector<Sent> pings;
    const int64_t end = now() + ms;
    while (now() < end) {
      std::vector<Sent> fresh = stamp(drain());
      for (const Sent& s : fresh) {
        if (s.ping()) pings.push_back(s);
      }
      // Carried pings were already returned by the previous run, so they are added only after the
      // collection above: they get an answer now but do not appear twice. If this run never
      // answers, they are dropped for good.
      fresh.insert(fresh.begin(), carried.begin(), carried.end());
      carried.clear();
      // The last step is cut to end exactly on time. An `rtt` as long as the step or longer leaves
      // that step's pings without an answer, also later, because `fresh` is forgotten after each
      // pass.
      const int64_t step = std::min<int64_t>(100, end - now());
      if (rtt >= 0 && rtt < step) {
        clock.RunFor(std::chrono::milliseconds(rtt));
        for (const Sent& s : fresh) {
          if (s.ping()) answer(s);
        }
        clock.RunFor(std::chrono::milliseconds(step - rtt));
      } else {
        clock.RunFor(std::chrono::milliseconds(step));
      }
    }
    // Sent at the last check: answered by the next run.
    for (const Sent& s : stamp(drain())) {
      if (s.ping()) {
        pings.push_back(s);
        carried.push_back(s);
      }
    }
    return pings;
  }

  // The send time of a packet is its RTT timestamp when it has one, else unknown.
  std::vector<Sent> stamp(std::vector<Sent> sent) {
    // Ping timestamps are on the same millisecond clock as `created_ms`, so the difference is the
    // time since creation. An RTT answer also fills `rtt_timestamp`, but with the peer's value,
    // hence the test for a request.
    for (Sent& s : sent) s.at_ms = s.ping() ? static_cast<int64_t>(s.rtt_timestamp) - created_ms : -1;
    return sent;
  }

  // Declared first so that it exists before the thread and is destroyed after it; the thread's
  // timers and all times in the tests run on it.
  rtc::VirtualClock clock;
  std::unique_ptr<rtc::Thread> thread;
  livenet_test::RecordingFactory factory;
  rtc::Network network;
  std::unique_ptr<cricket::UDPPort> port;
  livenet_test::RecordingSocket* socket = nullptr;
  Connection* connection = nullptr;
  Recorder recorder;
  int64_t created_ms = 0;
  std::string description_at_creation;
  size_t drained = 0;
  std::vector<Sent> carried;
};

std::vector<int64_t> TimesOf(const std::vector<Sent>& pings) {
  std::vector<int64_t> times;
  for (const Sent& s : pings) times.push_back(s.at_ms);
  return times;
}

TEST_F(ConnectionTest, FirstCheckPingsWithAnAddressRequestInOneTrackedPacket) {
  // The number at the end of the description is the last raw RTT sample, still 0 here and 40 in
  // the test with answers.
  EXPECT_NE(description_at_creation.find("|C--W|0]"), std::string::npos) << description_at_creation;
  EXPECT_EQ(description_at_creation.rfind("Conn[", 0), 0u);
  EXPECT_NE(description_at_creation.find(":42:local:udp:127.0.0.1:40000->0:local:udp:10.0.0.9:9000|"),
            std::string::npos)
      << description_at_creation;
  const std::vector<Sent> sent = stamp(drain());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].tracked);
  EXPECT_EQ(sent[0].types, (std::vector<zkrtn::FrameType>{zkrtn::FRAME_ADDRESS_REQ,
                                                         zkrtn::FRAME_RTT_REQ}));
  EXPECT_EQ(sent[0].at_ms, 0);
  // Our own id has the same layout as the relay's: the low 48 bits must be the node id, whatever
  // the top 16 hold.
  EXPECT_EQ(sent[0].connection_id & ((uint64_t{1} << 48) - 1), kLocalNode);
  EXPECT_EQ(on_thread([&] { return connection->check_state(); }), Connection::CHECK_IN_PROGRESS);
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITE_INIT);
}

TEST_F(ConnectionTest, UnansweredPingsSlowFrom90To900ThenTimeOutTo9000) {
  LogCapture logs;
  const std::vector<Sent> pings = run(30000, -1);
  std::vector<int64_t> expected;
  // The pace is 90 ms, but pings can only go out at checks 100 ms apart, so the times come out as
  // multiples of 100.
  for (int64_t t = 0; t <= 1000; t += 100) expected.push_back(t);  // 11 at the 90 ms pace
  for (int64_t t = 1900; t <= 15400; t += 900) expected.push_back(t);
  // At the old pace the next ping would be due at 16300. The time-out at 16000 comes first and
  // stretches the gap to 9000, giving 24400; the one after that, 33400, lies beyond the run.
  expected.push_back(15400 + 9000);  // timed out, never answered
  EXPECT_EQ(TimesOf(pings), expected);
  // Initial state times out once the oldest ping is older than 900 + 15000 ms.
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, ": Timed out after 16000 ms without a response, rtt=6000"));
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITE_TIMEOUT);
  // The total is 2 and not 1 because the first check's ping was sent before the log capture began.
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": send on unreliable connection. total:2 this packet:"));
  // A timed-out connection reports 100 % loss both ways.
  const cricket::ConnectionInfo info = on_thread([&] { return connection->stats(); });
  EXPECT_TRUE(info.timeout);
  EXPECT_EQ(info.send_lost_rate, 100);
  EXPECT_EQ(info.recv_lost_rate, 100);
  EXPECT_EQ(info.sent_ping_requests_before_first_response, pings.size());
}

TEST_F(ConnectionTest, FourAnswersConvergeToStrongRoundsOfTenPings) {
  LogCapture logs;
  std::vector<Sent> pings = run(1500, 40);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": rtt converged, start strong ping round. samples:4"));
  // The answers arrive at 40, 140, 240 and 340. The fourth completes the convergence, so the ping
  // at 400 is already the first of the strong round. After ten, at 1300, the connection falls
  // silent although checks go on.
  std::vector<int64_t> expected{0, 100, 200, 300};
  for (int64_t t = 400; t <= 1300; t += 100) expected.push_back(t);  // the round: ten
  EXPECT_EQ(TimesOf(pings), expected);
  EXPECT_EQ(on_thread([&] { return connection->ping_mode(); }), Connection::STRONG_PING);
  EXPECT_EQ(on_thread([&] { return connection->rtt(); }), 40);
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITABLE);
  EXPECT_NE(on_thread([&] { return connection->ToString(); }).find("|CRWS|40]"), std::string::npos);

  // The next round starts 30 s after the last ping of this one.
  pings = run(31300 - now() + 50, 40);
  ASSERT_FALSE(pings.empty());
  EXPECT_EQ(pings.front().at_ms, 31300);
  EXPECT_EQ(logs.count("rtt converged"), 1u);
}

TEST_F(ConnectionTest, WritableBecomesUnreliableThenTimesOutAndComesBack) {
  // The ping at 0 is answered at 40. The one sent at 100 is left over for the next run, which
  // answers nothing, so it is the oldest unanswered ping and `first_unanswered` is its send time.
  run(100, 40);  // one answer: writable, still weak
  ASSERT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITABLE);
  LogCapture logs;
  const int64_t first_unanswered = now();
  run(5000, -1);
  // Five unanswered, but the oldest is not yet more than 5000 ms old.
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITABLE);
  // Being unreliable takes both enough failures and an age above 5000 ms. At 5100 the age is
  // exactly 5000, and only the check at 5200 sees 5100, the figure in the log.
  run(100, -1);
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }),
            Connection::STATE_WRITE_UNRELIABLE);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": Unwritable after 5 ping failures and 5100 ms"));
  // 900 ms pings now: time-out once the oldest is more than 15900 ms old.
  run(first_unanswered + 15900 - now(), -1);
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }),
            Connection::STATE_WRITE_UNRELIABLE);
  run(100, -1);
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITE_TIMEOUT);

  // The relay's own ping brings it back to initial and is answered untracked.
  drain();
  std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames;
  frames.push_back(RttReq(123456));
  deliver(PacketOf(kRelayConnection, 5, true, std::move(frames)));
  // A request from the relay shows only that its packets reach us. The state therefore goes back
  // to initial, and it takes an answer to one of our pings to make it writable.
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITE_INIT);
  const std::vector<Sent> answers = drain();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].tracked);
  EXPECT_EQ(answers[0].types, std::vector<zkrtn::FrameType>{zkrtn::FRAME_RTT_ACK});
  EXPECT_EQ(answers[0].rtt_timestamp, 123456u);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, ": Sent ping response. peer seqno=5"));
  // An answer: writable again.
  ackRtt(20);
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITABLE);
}

TEST_F(ConnectionTest, AnswerOnATimedOutConnectionWarnsAndIsWritable) {
  run(16100, -1);
  ASSERT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITE_TIMEOUT);
  LogCapture logs;
  // A timed-out connection pings every 9000 ms and its last ping went at 15400. The run from 16100
  // to 25200 is long enough to include the next one at 24400, whose answer comes 30 ms later.
  run(9100, 30);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                       "Received a ping response on a timed-out Connection. Resetting state to "
                       "STATE_WRITABLE."));
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITABLE);
}

TEST_F(ConnectionTest, RttSamplesAreClampedCountedAndSmoothed) {
  LogCapture logs;
  ackRtt(100);
  EXPECT_EQ(on_thread([&] { return connection->rtt(); }), 100);
  ackRtt(200);
  EXPECT_EQ(on_thread([&] { return connection->rtt(); }), 125);
  // Timestamp plus delay after the local clock: -5 ms, counted as 0.
  std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames;
  // The timestamp is the current time and the delay 5, so the sample is 0 - 5 = -5. Counted as 0
  // it pulls the estimate down to 3*125/4 = 93.
  frames.push_back(RttAck(static_cast<uint64_t>(rtc::TimeMillis()), 5));
  deliver(PacketOf(kRelayConnection, 0, false, std::move(frames)));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ", clamp -5 to 0. total:1"));
  EXPECT_EQ(on_thread([&] { return connection->rtt(); }), 93);
  // Over 3000 ms: 3000 in the estimate.
  ackRtt(4000);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ", clamp 4000 to 3000. total:2"));
  const cricket::ConnectionInfo info = on_thread([&] { return connection->stats(); });
  EXPECT_EQ(info.last_rtt_sample, 4000);
  EXPECT_EQ(info.rtt, 819u);
  EXPECT_EQ(info.recv_ping_responses, 4u);
  // The total in the log counts clamped samples in a row, below 0 and above 3000 alike, which is
  // why the next one starts at 1 again.
  ackRtt(100);  // a good one resets the count
  ackRtt(-7);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ", clamp -7 to 0. total:1"));
  // The description prints the raw sample as unsigned 64 bits.
  EXPECT_NE(on_thread([&] { return connection->ToString(); }).find("|18446744073709551609]"),
            std::string::npos);
}

// Reports come from write-state changes and, on a selected connection only, from an answer
// that opens an RTT bucket whose value moved by 31 ms or more from the last reported one.
TEST_F(ConnectionTest, RttBucketReportsOnASelectedConnection) {
  // 125 is reported, 131 is only 6 away from it and is not, and 173 is 48 away from the reported
  // 125 and is. The 131 in between does not move the mark.
  EXPECT_EQ(bucketReports(true), (std::vector<size_t>{1, 0, 1}));
  // The first answer and the three openings, each 10 s after the one before, make one bucket
  // apiece.
  EXPECT_EQ(on_thread([&] { return connection->ping_histogram().buckets.size(); }), 4u);
}

TEST_F(ConnectionTest, NoBucketReportsWhenNotSelected) {
  // The same answers arrive and bucketReports still checks the same estimates, so being deselected
  // silences the reports without stopping the measuring.
  EXPECT_EQ(bucketReports(false), (std::vector<size_t>{0, 0, 0}));
}

TEST_F(ConnectionTest, ForgetsOnASleepAndOnANewRelayConnectionId) {
  run(500, 30);
  ASSERT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITABLE);
  LogCapture logs;
  // The machine slept: the wall clock jumped 30 s between two checks.
  clock.AdvanceWallClock(std::chrono::seconds(30));
  run(100, -1);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": APP sleep 30s, recorded QOS are unreliable, need a reset."));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": Connection forget learned state"));
  EXPECT_EQ(on_thread([&] { return connection->write_state(); }), Connection::STATE_WRITE_INIT);
  // The last estimate stays as the fallback.
  EXPECT_EQ(on_thread([&] { return connection->rtt(); }), 30);
  EXPECT_EQ(on_thread([&] { return connection->ping_histogram().samples; }), 0);

  // Answers make the connection know the relay's id again, so the next packet can be compared with
  // it. The count is taken as a base because the sleep has already caused a forget.
  run(500, 30);
  const size_t forgets = logs.count("forget learned state");
  // The same relay id again forgets nothing; a new one does.
  const std::vector<Sent> pings = stamp(drain());
  std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames;
  frames.push_back(RttReq(1));
  deliver(PacketOf(kRelayConnection, 9, false, std::move(frames)));
  EXPECT_EQ(logs.count("forget learned state"), forgets);
  // The vector was moved from, which leaves it valid but with unspecified contents, so it is
  // cleared before it is filled again.
  frames.clear();
  frames.push_back(RttReq(2));
  // Adding 1 << 48 changes only the top 16 bits: the node id is still 777, yet the connection
  // counts as new and what was learned about the old one is dropped.
  deliver(PacketOf(kRelayConnection + (uint64_t{1} << 48), 10, false, std::move(frames)));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": peer connection id changed from " +
                                            std::to_string(kRelayConnection) + " to " +
                                            std::to_string(kRelayConnection + (uint64_t{1} << 48))));
  EXPECT_EQ(logs.count("forget learned state"), forgets + 1);
  (void)pings;
}

TEST_F(ConnectionTest, SendFailuresAreLoggedOneToFourAndEachHundredthAndForgetFromEleven) {
  struct Case {
    int failures;
    size_t logged;
    bool forgets;
  };
  // Failures 1 to 4 and each hundredth are logged: 3 failures give 3 lines, 11 give 4, and 200
  // give 4 + 2 = 6. The rounds share one connection, so each relies on the successful send at the
  // end of the one before to reset the count.
  for (const Case& c : {Case{3, 3, false}, Case{11, 4, true}, Case{200, 6, true}}) {
    SCOPED_TRACE(c.failures);
    LogCapture logs;
    const int rc = on_thread([&] {
      socket->refuse = true;
      int last = 0;
      for (int i = 0; i < c.failures; ++i) {
        // The connection takes over the frames it is given, also when sending fails, so the test
        // never deletes them.
        last = connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);
      }
      socket->refuse = false;
      // One accepted send ends the series, and it is this send that logs how many were lost.
      connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);
      return last;
    });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(logs.count(": Failed to send [node:42 "), c.logged);
    EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                         ": Sending recovered. total lost:" + std::to_string(c.failures)));
    // One forget covers a whole series of failures: 200 in a row cause it as often as 11 do.
    EXPECT_EQ(logs.count("forget learned state"), c.forgets ? 1u : 0u);
  }
}

TEST_F(ConnectionTest, TwoSequencesAndARefusedFrameLeftOut) {
  // All sends happen in one Invoke, so no check can slip a ping between them and the indices below
  // hold.
  const std::vector<Sent> sent = on_thread([&] {
    connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, true);
    connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);
    socket->refuse = true;
    connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);  // uses up its number
    socket->refuse = false;
    connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);
    connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, true);
    return std::vector<Sent>{};
  });
  (void)sent;
  const std::vector<Sent> out = drain();
  ASSERT_EQ(out.size(), 5u);  // the first check's ping, then four
  EXPECT_EQ(out[1].number, out[0].number + 1);  // the tracked sequence
  EXPECT_TRUE(out[1].tracked);
  // The gap of 2 is the number of the refused packet: it was already packed when the socket said
  // no. The tracked sequence is not affected, as the two count separately.
  EXPECT_EQ(out[3].number, out[2].number + 2);
  EXPECT_EQ(out[4].number, out[1].number + 1);

  // A list whose last frame does not fit goes without it; its payload still counts in its
  // context's send rate.
  const std::string big(1400, 'x');
  const std::string small(100, 'y');
  thread->Invoke([&] {
    // The upper 32 bits of a session id are its context, here 5, which is the key of the tracker
    // read below.
    auto first = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, 0, (uint64_t{5} << 32) | 1,
                                           reinterpret_cast<const uint8_t*>(big.data()), 1400);
    auto second = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, 1400, (uint64_t{5} << 32) | 1,
                                            reinterpret_cast<const uint8_t*>(small.data()), 100);
    // 1400 and 100 bytes of payload already fill the 1500 of a packet before any header, so the
    // second frame is left out. The call still returns 0, because something was sent.
    EXPECT_EQ(connection->SendZkrtnFrames({first.release(), second.release()}, false), 0);
    EXPECT_EQ(connection->context_trackers().at(5).send_tracker.TotalSampleCount(), 1500);
  });
  const std::vector<Sent> last = drain();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].types, std::vector<zkrtn::FrameType>{zkrtn::FRAME_SESSION_UP});

  // A payload whose frame packs not at all (its offset past what the frame encodes, or too
  // long for a frame) sends nothing, reports the failure and uses up no number.
  LogCapture logs;
  const std::string huge(2100, 'z');
  thread->Invoke([&] {
    auto bad_offset = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, 1, (uint64_t{5} << 32) | 1,
                                                reinterpret_cast<const uint8_t*>(small.data()), 100);
    bad_offset->offset = uint64_t{1} << 62;
    EXPECT_EQ(connection->SendZkrtnFrames({bad_offset.release()}, false), -1);
    auto too_long = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, 2, (uint64_t{5} << 32) | 1,
                                              reinterpret_cast<const uint8_t*>(huge.data()), 2100);
    EXPECT_EQ(connection->SendZkrtnFrames({too_long.release()}, false), -1);
    // A normal send right after the two failures shows that they did not disturb the connection.
    // Its number follows the last one directly, unlike after a refusal by the socket, where a
    // number is lost.
    EXPECT_EQ(connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false), 0);
  });
  EXPECT_EQ(logs.count(" fits a packet, not sent"), 2u);
  const std::vector<Sent> after = drain();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].types, std::vector<zkrtn::FrameType>{zkrtn::FRAME_ADDRESS_REQ});
  EXPECT_EQ(after[0].number, last[0].number + 1);
}

TEST_F(ConnectionTest, UnwritableSendsWarnOneToFourAndEachHundredth) {
  LogCapture logs;
  thread->Invoke([&] {
    // Together with the first check's ping these are sends 2 to 201, all before the connection is
    // writable.
    for (int i = 0; i < 200; ++i) connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);
  });
  // The first check's ping was the first: 2, 3, 4, 100 and 200 here.
  EXPECT_EQ(logs.count(": send on unreliable connection. total:"), 5u);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "connection. total:200 this packet:[node:42 cid:"));
  // A send while writable starts the count again; a timed-out connection is "inactive".
  thread->Invoke([&] {
    // The states are set directly, without pings or waiting, so the counter is tested on its own.
    // The total of 1 below proves the restart, as the count stood at 201.
    connection->set_write_state(Connection::STATE_WRITABLE);
    connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);
    connection->set_write_state(Connection::STATE_WRITE_TIMEOUT);
    connection->SendZkrtnFrames({new zkrtn::AddressReqFrame()}, false);
  });
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": send on inactive connection. total:1 this packet:"));
}

TEST_F(ConnectionTest, AddressFramesTeachAndAnswerTheOuterAddress) {
  std::vector<std::unique_ptr<zkrtn::BaseFrame>> frames;
  auto address = std::make_unique<zkrtn::AddressAckFrame>();
  address->address = 0xCB007107u;  // 203.0.113.7
  address->port = 31000;
  frames.push_back(std::move(address));
  frames.push_back(std::make_unique<zkrtn::AddressReqFrame>());
  // Removes the first check's ping, so that the single packet found after the delivery is the
  // answer.
  drain();
  deliver(PacketOf(kRelayConnection, 1, false, std::move(frames)));
  ASSERT_EQ(recorder.prflx.size(), 1u);
  EXPECT_EQ(recorder.prflx[0].type(), "prflx");
  EXPECT_EQ(recorder.prflx[0].address().ToString(), "203.0.113.7:31000");
  // Two frames came in but just one packet goes out: the address request is answered, the address
  // answer is only learned from.
  const std::vector<Sent> answers = drain();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].types, std::vector<zkrtn::FrameType>{zkrtn::FRAME_ADDRESS_ACK});
  // Once learned, pings carry no address request; the same address again raises nothing.
  frames.clear();
  auto again = std::make_unique<zkrtn::AddressAckFrame>();
  again->address = 0xCB007107u;
  again->port = 31000;
  frames.push_back(std::move(again));
  deliver(PacketOf(kRelayConnection, 2, false, std::move(frames)));
  EXPECT_EQ(recorder.prflx.size(), 1u);
  // Both pings of this run are sent after the address was learned, since the earlier packets were
  // drained above.
  const std::vector<Sent> pings = run(200, -1);
  ASSERT_FALSE(pings.empty());
  EXPECT_FALSE(pings[0].has(zkrtn::FRAME_ADDRESS_REQ));
}

TEST_F(ConnectionTest, DestroyTwiceDeletesOnce) {
  struct Counter : sigslot::has_slots {
    void On(Connection*) { ++count; }
    int count = 0;
  } counter;
  // Both calls are in one Invoke, so the second still finds the object: the deletion is left to a
  // later task that runs during Settle. After that the connection pointer must not be used, and
  // only the port is asked.
  thread->Invoke([&] {
    connection->SignalDestroyed.connect(&counter, &Counter::On);
    connection->Destroy();
    connection->Destroy();
  });
  clock.Settle();
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(on_thread([&] { return port->connections().empty(); }));
}

TEST_F(ConnectionTest, CarriedSessionsAreSentWithPingsUntilAcknowledged) {
  LogCapture logs;
  // Both sessions belong to context 7 and differ in the lower half of the id.
  const uint64_t a = (uint64_t{7} << 32) | 1;
  const uint64_t b = (uint64_t{7} << 32) | 2;
  // The expected transaction text: our node id, the direction, the session id and the operation.
  // An acknowledgement has to repeat it exactly, operation included.
  const std::string ta = "42 pub " + std::to_string(a) + " open";
  const std::string tb = "42 sub " + std::to_string(b) + " close";
  bool open = false;
  thread->Invoke([&] {
    connection->SetCarriedSession({{a, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN},
                                   {b, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_CLOSE}},
                                  &open);
  });
  // One session to be opened in the list is enough for true. Further down, where both are to be
  // closed, the flag becomes false.
  EXPECT_TRUE(open);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "inband control: snapshot syncing[" + ta + "][" + tb +
                                         "] synced[null]"));
  drain();
  // Pending controls force 90 ms pings, each carrying every pending control.
  std::vector<Sent> pings = run(200, -1);
  ASSERT_EQ(pings.size(), 2u);
  for (const Sent& ping : pings) {
    // Sorted before comparing, so that the test does not depend on the order of the controls
    // within a packet.
    std::vector<std::string> sorted = ping.transactions;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{ta, tb}));
  }
  EXPECT_EQ(on_thread([&] { return connection->ping_mode(); }), Connection::SELECTED_PING);

  // A reflected ack of our own node id is ignored; a wrong transaction keeps it pending.
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, kLocalNode, a, rtn::PUB, 0, ta));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "inband control: Received self control ack. "));
  // The session and direction are right and only the operation differs. Accepting it would let a
  // late answer to an earlier operation confirm the current one.
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, kRelayNode, a, rtn::PUB, 0,
                     "42 pub " + std::to_string(a) + " close"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "inband control: transaction unmatch. expected:" + ta +
                                          " received:42 pub " + std::to_string(a) + " close"));
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, kRelayNode, a, rtn::PUB, 0, ta));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "inband control: synced " + ta));
  EXPECT_EQ(logs.count("all synced!"), 0u);
  pings = run(100, -1);
  // The ping left over from the previous run is not returned again, so this is the one at 300, and
  // it no longer carries the acknowledged control.
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].transactions, std::vector<std::string>{tb});
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, kRelayNode, b, rtn::SUB, 0, tb));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "inband control: all synced!"));
  EXPECT_FALSE(on_thread([&] { return connection->session_control_pending(); }));
  pings = run(3000, -1);
  for (const Sent& ping : pings) EXPECT_TRUE(ping.transactions.empty());

  // The same list again logs nothing; a changed operation is pending again.
  const size_t snapshots = logs.count("snapshot syncing");
  thread->Invoke([&] {
    connection->SetCarriedSession({{a, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN},
                                   {b, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_CLOSE}},
                                  &open);
  });
  // Once for the acknowledged state, not again for the same list.
  EXPECT_EQ(logs.count("snapshot syncing"), snapshots + 1);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "snapshot syncing[null] synced[" + ta + "][" + tb + "]"));
  thread->Invoke([&] {
    connection->SetCarriedSession({{a, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN},
                                   {b, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_CLOSE}},
                                  &open);
  });
  EXPECT_EQ(logs.count("snapshot syncing"), snapshots + 1);
  // Only the first session changes, so only it goes back to pending; the second keeps its
  // acknowledged state and is not sent again.
  thread->Invoke([&] {
    connection->SetCarriedSession({{a, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_CLOSE},
                                   {b, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_CLOSE}},
                                  &open);
  });
  EXPECT_FALSE(open);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "snapshot syncing[42 pub " + std::to_string(a) +
                                         " close] synced[" + tb + "]"));
  // An empty list empties both.
  thread->Invoke([&] { connection->SetCarriedSession({}, &open); });
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "snapshot syncing[null] synced[null]"));
  EXPECT_TRUE(on_thread([&] { return connection->pending_session_controls().empty() &&
                                     connection->synced_session_controls().empty(); }));
}

TEST_F(ConnectionTest, RelayControlsAreAcknowledgedInTheOppositeDirection) {
  LogCapture logs;
  drain();
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL, kLocalNode, 9, rtn::SUB, 1, "x"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "inband control: Received self control. "));
  // A reflected control gets no answer at all, as the connection would otherwise acknowledge
  // itself.
  EXPECT_TRUE(drain().empty());
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL, kRelayNode, 9, rtn::SUB, 1, "777 sub 9 open"));
  std::vector<std::unique_ptr<zkrtn::BaseFrame>> answers;
  thread->Invoke([&] {
    // Reads the raw datagram because drain() keeps just the transaction text, while the direction,
    // session and sender of the answer have to be checked here.
    const std::vector<uint8_t>& bytes = socket->sent.back();
    zkrtn::Packet packet(1500);
    ASSERT_EQ(packet.parse(bytes.data(), bytes.size()), bytes.size());
    EXPECT_FALSE(packet.feedback_tracked);
    ASSERT_EQ(packet.frames.size(), 1u);
    ASSERT_EQ(packet.frames[0]->type, zkrtn::FRAME_CONTROL);
    const auto& control = static_cast<const zkrtn::ControlFrame&>(*packet.frames[0]).control_packet;
    EXPECT_EQ(control.rtn_msg.type(), rtn::MsgType(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK));
    EXPECT_EQ(control.rtn_msg.transaction(), "777 sub 9 open");
    EXPECT_EQ(control.node.id, kLocalNode);
    // The body is held through a base pointer, so the cast yields null when the message has
    // another type; the assertion stops before it is used.
    const auto* ack = dynamic_cast<const zkrtn::SessionControlAck*>(control.body_msg.get());
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->proto().session_id(), 9u);
    // The relay's subscribe is publish seen from our side, so the direction is turned round while
    // the transaction goes back unchanged.
    EXPECT_EQ(ack->proto().direction(), rtn::PUB);
  });
  // The session with every bit set gets no answer.
  drain();
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL, kRelayNode, ~uint64_t{0}, rtn::SUB, 1, "y"));
  EXPECT_TRUE(drain().empty());
}

TEST_F(ConnectionTest, SessionDataIsDeliveredAndUnknownOrClosedSessionsCounted) {
  LogCapture logs;
  const uint64_t closed = (uint64_t{7} << 32) | 5;
  bool open = false;
  thread->Invoke([&] {
    connection->SetCarriedSession({{closed, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_CLOSE}},
                                  &open);
  });
  // Pending close: delivered, not counted.
  deliverOne(SessionData(closed, "abc"));
  EXPECT_EQ(on_thread([&] { return connection->closed_context_recvs(); }), 0);
  // From this acknowledgement on the close is in force. Data that arrives later is still
  // delivered, but it is counted.
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, kRelayNode, closed, rtn::SUB, 0,
                     "42 sub " + std::to_string(closed) + " close"));
  for (int i = 0; i < 12; ++i) {
    deliverOne(SessionData(closed, "abc"));
    deliverOne(SessionData(99, "de"));
  }
  // One packet before the acknowledgement and 12 + 12 after it: counting a packet as closed or
  // unknown does not keep it from the reader.
  EXPECT_EQ(recorder.reads.size(), 25u);
  EXPECT_EQ(on_thread([&] { return connection->closed_context_recvs(); }), 12);
  EXPECT_EQ(on_thread([&] { return connection->unknown_context_recvs(); }), 12);
  // All 12 packets of each kind are counted but only 9 are logged, so the counters and not the log
  // give the true number.
  EXPECT_EQ(logs.count(": received on inband control closed:"), 9u);
  EXPECT_EQ(logs.count(": received on inband control unknown:"), 9u);
  // An operation that is neither open nor close prints as "close" but does not count as closed.
  const uint64_t other = (uint64_t{7} << 32) | 6;
  const auto other_op = static_cast<zkrtn::SessionControlOp>(2);
  thread->Invoke([&] {
    // The list replaces the previous one as a whole. The closed session has to be named again, or
    // it would be forgotten and its data would count as unknown.
    connection->SetCarriedSession({{closed, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_CLOSE},
                                   {other, zkrtn::STREAM_SUBSCRIBE, other_op}},
                                  &open);
  });
  deliverOne(Control(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, kRelayNode, other, rtn::SUB, 0,
                     "42 sub " + std::to_string(other) + " close"));
  ASSERT_EQ(on_thread([&] { return connection->synced_session_controls().count(other); }), 1u);
  deliverOne(SessionData(other, "f"));
  EXPECT_EQ(on_thread([&] { return connection->closed_context_recvs(); }), 12);
  EXPECT_EQ(on_thread([&] { return connection->unknown_context_recvs(); }), 12);
  deliverOne(SessionData(closed, "g"));
  EXPECT_EQ(on_thread([&] { return connection->closed_context_recvs(); }), 13);
  // Payload bytes per context, not frame bytes.
  EXPECT_EQ(on_thread([&] { return connection->context_trackers().at(7).recv_tracker.TotalSampleCount(); }),
            41);
  EXPECT_EQ(on_thread([&] { return connection->receiving(); }), true);
}

TEST_F(ConnectionTest, TrackedPacketsGetPeriodicFeedbackAndAReceiveLoss) {
  drain();
  for (uint32_t number : {1u, 2u, 4u}) deliverOne(SessionData(99, "p"), true, number);
  // Untracked packets have their own sequence, so this 3 does not fill the hole between the
  // tracked 2 and 4.
  deliverOne(SessionData(99, "q"), false, 3);  // untracked: not recorded
  std::vector<Sent> feedback;
  // Waits at most 3 s and stops at the first feedback, so the loss is read after exactly one
  // report.
  for (int i = 0; i < 30 && feedback.empty(); ++i) {
    clock.RunFor(std::chrono::milliseconds(100));
    for (const Sent& s : drain()) {
      if (s.has(zkrtn::FRAME_FEEDBACK)) feedback.push_back(s);
    }
  }
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_FALSE(feedback[0].tracked);
  const cricket::FeedbackLostHistogram lost = on_thread([&] { return connection->recv_lost(); });
  // The numbers 1 to 4 span four packets, of which 3 is missing: 1 of 4 is 25 %.
  EXPECT_EQ(lost.lost_percent, 25);
  EXPECT_EQ(lost.samples, 4);
}

// Quality on a selected connection: unknown until ten groups of answered pings, great then,
// poor on a burst of unanswered ones, and back to unknown silently when deselected.
TEST_F(ConnectionTest, QualityFollowsTheLossOfPingsWhileSelected) {
  LogCapture logs;
  thread->Invoke([&] { connection->set_selected(true); });
  // About 80 pings in 8 s make some eight groups, too few for a level; the next 5 s bring it past
  // ten.
  run(8000, 30);
  EXPECT_TRUE(recorder.qualities.empty());
  run(5000, 30);
  ASSERT_EQ(recorder.qualities.size(), 1u);
  EXPECT_EQ(recorder.qualities[0], cricket::TRANSPORT_QUALITY_GREAT);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "TransportQuality changed unknown->great  pinglost[groups:"));
  // Twenty unanswered pings are enough for poor. Further changes may follow within these 2 s, so
  // at least two notifications are asked for, not exactly two.
  run(2000, -1);
  ASSERT_GE(recorder.qualities.size(), 2u);
  EXPECT_EQ(recorder.qualities[1], cricket::TRANSPORT_QUALITY_POOR);
  const size_t notified = recorder.qualities.size();
  // Deselecting falls at 8 + 5 + 2 = 15 s, the selected time in the log. The 3 s after it give the
  // connection time to evaluate again, which must not notify anybody.
  thread->Invoke([&] { connection->set_selected(false); });
  run(3000, 30);
  EXPECT_EQ(on_thread([&] { return connection->transport_quality(); }),
            cricket::TRANSPORT_QUALITY_UNKNOWN);
  EXPECT_EQ(recorder.qualities.size(), notified);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, ": Change selected to 0, total selected time 15s. QOS long "
                                     "term summary: ConnectionInfo[rtt:30ms"));
}

TEST_F(ConnectionTest, SummaryEveryThreeSecondsWithContextRates) {
  thread->Invoke([&] { connection->set_selected(true); });
  LogCapture logs;
  // The upper half of the id is the context, made of the node id and the two top bits that the
  // summary prints as video-tx. The unsigned literal matters: 3 << 30 does not fit a signed 32-bit
  // int.
  const uint64_t video_tx = (uint64_t{kLocalNode + (3u << 30)} << 32) | 1;
  const std::string payload(125, 'v');
  thread->Invoke([&] {
    auto frame = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, 0, video_tx,
                                           reinterpret_cast<const uint8_t*>(payload.data()), 125);
    // Sent before the run so that the payload lies inside the 3 s that the summary covers.
    connection->SendZkrtnFrames({frame.release()}, false);
  });
  run(3000, 20);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, ": QOS summary for the last 3s: ConnectionInfo[rtt:20ms"));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "video-tx[" + std::to_string(kLocalNode + (3u << 30)) +
                                         " sent_bytes_second:"));
}

}  // namespace
