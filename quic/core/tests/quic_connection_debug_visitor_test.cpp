// What a debug visitor hears, the packet writer swapped under a live
// connection, and where the connection's alarms live.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "quic/core/quic_connection.h"
#include "quic/core/tests/quic_connection_test_util.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/event/epoll_server.h"
#include "quic/event/quic_epoll_alarm_factory.h"
#include "quic/event/quic_epoll_connection_helper.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace net {
namespace test {
namespace {

using Sim = QuicConnectionSimulator;

// Turns each callback into a short string and keeps the strings in call order, so a test can
// compare a whole sequence at once. Where a number or name matters it follows the hook's name
// after a space, as in "header 2".
class RecordingDebugVisitor : public QuicConnectionDebugVisitor {
 public:
  // Hooks left off the record.
  std::set<std::string> ignored;
  // Holds the hooks in the order they were called, without the ignored ones. A test may clear it
  // midway to look only at what follows.
  std::vector<std::string> heard;

  void OnPacketLoss(QuicPacketNumber, TransmissionType, QuicTime) override { Add("packet_loss"); }
  void OnPacketAcked(QuicPacketNumber, QuicTime::Delta) override { Add("packet_acked"); }
  void OnIncomingAck(const QuicAckFrame&, QuicTime, QuicPacketNumber, bool,
                     QuicPacketNumber) override {
    Add("incoming_ack");
  }
  void OnPacketSent(const SerializedPacket&, QuicPacketNumber, TransmissionType,
                    QuicTime) override {
    Add("packet_sent");
  }
  void OnPingSent() override { Add("ping_sent"); }
  void OnPacketReceived(const QuicSocketAddress&, const QuicSocketAddress&,
                        const QuicEncryptedPacket&) override {
    Add("packet_received");
  }
  void OnUnauthenticatedHeader(const QuicPacketHeader&) override { Add("unauthenticated_header"); }
  void OnIncorrectConnectionId(QuicConnectionId id) override {
    Add("incorrect_connection_id " + std::to_string(id));
  }
  void OnUndecryptablePacket() override { Add("undecryptable"); }
  void OnDuplicatePacket(QuicPacketNumber n) override { Add("duplicate " + std::to_string(n)); }
  void OnProtocolVersionMismatch(QuicVersion) override { Add("version_mismatch"); }
  void OnPacketHeader(const QuicPacketHeader& h) override {
    Add("header " + std::to_string(h.packet_number));
  }
  void OnStreamFrame(const QuicStreamFrame&) override { Add("stream"); }
  void OnAckFrame(const QuicAckFrame&) override { Add("ack"); }
  void OnStopWaitingFrame(const QuicStopWaitingFrame&) override { Add("stop_waiting"); }
  void OnPaddingFrame(const QuicPaddingFrame&) override { Add("padding"); }
  void OnPingFrame(const QuicPingFrame&) override { Add("ping"); }
  void OnGoAwayFrame(const QuicGoAwayFrame&) override { Add("goaway"); }
  void OnRstStreamFrame(const QuicRstStreamFrame&) override { Add("rst"); }
  void OnConnectionCloseFrame(const QuicConnectionCloseFrame&) override { Add("close_frame"); }
  void OnWindowUpdateFrame(const QuicWindowUpdateFrame&) override { Add("window_update"); }
  void OnBlockedFrame(const QuicBlockedFrame&) override { Add("blocked"); }
  void OnPublicResetPacket(const QuicPublicResetPacket&) override { Add("public_reset"); }
  void OnVersionNegotiationPacket(const QuicVersionNegotiationPacket&) override {
    Add("version_negotiation");
  }
  // The source is part of the string because the same error code can come from either end: a close
  // frame from the peer gives "by peer", while a local CloseConnection gives "by self".
  void OnConnectionClosed(QuicErrorCode error, const std::string&,
                          ConnectionCloseSource source) override {
    Add(std::string("closed ") + QuicErrorCodeToString(error) +
        (source == ConnectionCloseSource::CLOSED_BY_PEER ? " by peer" : " by self"));
  }
  void OnSuccessfulVersionNegotiation(const QuicVersion& v) override {
    Add("negotiated " + QuicVersionToString(v));
  }
  void OnSendConnectionState(const CachedNetworkParameters&) override { Add("send_state"); }
  void OnReceiveConnectionState(const CachedNetworkParameters&) override { Add("receive_state"); }
  void OnSetFromConfig(const QuicConfig&) override { Add("set_from_config"); }
  void OnRttChanged(QuicTime::Delta) override { Add("rtt_changed"); }
  void OnConnectionStats(const QuicConnectionStats&) override { Add("stats"); }
  void OnConnectionSampled() override { Add("sampled"); }

 private:
  void Add(const std::string& hook) {
    // The kind is the text before the first space, so "header 1" and "header 2" are both left out
    // by ignoring "header". A hook without a space is its own kind, since find then returns npos
    // and substr takes the whole string.
    const std::string kind = hook.substr(0, hook.find(' '));
    if (ignored.count(kind) == 0) heard.push_back(hook);
  }
};

// Loss, ack and congestion hooks depend on the sender's state; rows that are
// about frames leave them off.
const std::set<std::string> kSenderHooks = {"packet_acked", "incoming_ack", "rtt_changed",
                                            "packet_loss", "packet_sent"};

std::string Corrupted(std::string bytes) {
  // XOR with a nonzero value is certain to change the byte. Changing the last byte leaves the
  // header readable and makes only decryption fail. The string must not be empty, because back()
  // needs at least one byte.
  bytes.back() ^= 0x55;
  return bytes;
}

// Each row performs one action on a new client and lists the exact hooks it should cause, in
// order. An extra, missing or moved call fails the row, so a change in the connection's callback
// order shows up here.
TEST(QuicConnectionDebugVisitorTest, HooksHeardPerInput) {
  struct Case {
    const char* name;
    std::set<std::string> ignored;
    std::function<void(HandFedClient&)> act;
    std::vector<std::string> heard;
  };
  const QuicConnectionId id = Sim::Options{}.connection_id;
  // The frames are declared outside the table because the row that uses them captures by reference
  // and hands over their addresses. They must live until the loop below has run.
  QuicAckFrame ack_of_1;
  ack_of_1.largest_observed = 1;
  // The range is half open: Add(1, 2) covers packet 1 alone, which agrees with the largest
  // observed number set above it.
  ack_of_1.packets.Add(1, 2);
  ack_of_1.ack_delay_time = QuicTime::Delta::Zero();
  QuicStopWaitingFrame stop_waiting;
  stop_waiting.least_unacked = 1;
  QuicStreamFrame stream(5, false, 0, base::StringPiece("hi"));
  QuicRstStreamFrame rst(7, QUIC_STREAM_CANCELLED, 0);
  QuicWindowUpdateFrame window(5, 100000);
  QuicBlockedFrame blocked(5);
  QuicGoAwayFrame goaway(QUIC_PEER_GOING_AWAY, 0, "bye");
  QuicConnectionCloseFrame close;
  close.error_code = QUIC_PEER_GOING_AWAY;
  close.error_details = "done";
  // The sequences show where processing stops. A foreign connection id ends it before the header
  // is reported, a failed decryption ends it after the unauthenticated header, and only a
  // decrypted packet reaches "header" and its frames. Version negotiation is announced once, with
  // the first such packet. In the last row 450 ms hold two ticks of the 200 ms sampler, at 200 and
  // 400.
  const Case cases[] = {
      {"first packet",
       {},
       [](HandFedClient& f) { f.Deliver(PingFrames()); },
       {"packet_received", "unauthenticated_header", "header 1", "negotiated QUIC_VERSION_39",
        "ping"}},
      {"second packet",
       {},
       [](HandFedClient& f) {
         f.Deliver(PingFrames());
         // The second pinging packet completes the pair that calls for an ack, which is why this
         // row ends with "packet_sent" and the one before it does not.
         f.Deliver({QuicFrame(QuicPingFrame()), QuicFrame(QuicPaddingFrame(10))});
       },
       {"packet_received", "unauthenticated_header", "header 1", "negotiated QUIC_VERSION_39",
        "ping", "packet_received", "unauthenticated_header", "header 2", "ping", "padding",
        "packet_sent"}},
      {"foreign connection id",
       {},
       [](HandFedClient& f) { DeliverToClient(f.sim(), ServerPacket(999, 1, PingFrames())); },
       {"packet_received", "incorrect_connection_id 999"}},
      {"duplicate",
       {"packet_received", "unauthenticated_header", "header", "negotiated", "ping"},
       [id](HandFedClient& f) {
         // The packet is built once and delivered twice, so both copies have the same number. The
         // ignored kinds remove what an ordinary first delivery causes, leaving only the report of
         // the duplicate.
         const std::string bytes = ServerPacket(id, 1, PingFrames());
         DeliverToClient(f.sim(), bytes);
         DeliverToClient(f.sim(), bytes);
       },
       {"duplicate 1"}},
      {"undecryptable after forward-secure keys",
       {},
       [id](HandFedClient& f) {
         DeliverToClient(f.sim(), Corrupted(ServerPacket(id, 1, PingFrames())));
       },
       {"packet_received", "unauthenticated_header", "undecryptable"}},
      {"public reset",
       {},
       [id](HandFedClient& f) {
         QuicPublicResetPacket reset;
         // The reset must name this connection's id, or it would be treated as a packet for
         // another connection. The close that follows is "by peer" and, unlike a local close, is
         // expected to bring neither statistics nor an outgoing packet.
         reset.public_header.connection_id = id;
         reset.public_header.reset_flag = true;
         reset.nonce_proof = 7;
         const std::unique_ptr<QuicEncryptedPacket> bytes =
             QuicFramer::BuildPublicResetPacket(reset);
         // The length is passed explicitly because the packet is binary and may hold zero bytes,
         // at which a plain C string would end.
         DeliverToClient(f.sim(), std::string(bytes->data(), bytes->length()));
       },
       {"packet_received", "public_reset", "closed QUIC_PUBLIC_RESET by peer"}},
      {"version negotiation without a common version",
       {},
       [id](HandFedClient& f) {
         // The peer offers only a version that this client does not speak, so the client ends the
         // connection itself. That is why statistics and a sent packet come before a close marked
         // "by self".
         const std::unique_ptr<QuicEncryptedPacket> bytes =
             QuicFramer::BuildVersionNegotiationPacket(id, {QUIC_VERSION_35});
         DeliverToClient(f.sim(), std::string(bytes->data(), bytes->length()));
       },
       {"packet_received", "version_negotiation", "stats", "packet_sent",
        "closed QUIC_INVALID_VERSION by self"}},
      {"every frame kind",
       kSenderHooks,
       [&](HandFedClient& f) {
         // The ping gives the client a packet number 1 to have acknowledged. Without it, the ack
         // frame below would cover a packet that was not yet sent.
         f.client()->SendPing();
         // Frames are heard in the order in which they are packed. The close frame comes last
         // because it ends the connection, and the "closed" hook follows it at once.
         f.Deliver({QuicFrame(&ack_of_1), QuicFrame(&stop_waiting), QuicFrame(&stream),
                    QuicFrame(&rst), QuicFrame(&window), QuicFrame(&blocked), QuicFrame(&goaway),
                    QuicFrame(&close)});
       },
       {"ping_sent", "packet_received", "unauthenticated_header", "header 1",
        "negotiated QUIC_VERSION_39", "ack", "stop_waiting", "stream", "rst", "window_update",
        "blocked", "goaway", "close_frame", "closed QUIC_PEER_GOING_AWAY by peer"}},
      {"ping sent",
       {},
       [](HandFedClient& f) { f.client()->SendPing(); },
       {"packet_sent", "ping_sent"}},
      {"close",
       {},
       [](HandFedClient& f) {
         // Statistics are reported first, then the close packet goes out, and only then is the
         // connection reported as closed. The silent variant in the next row keeps this order but
         // leaves out the packet.
         f.client()->CloseConnection(QUIC_PEER_GOING_AWAY, "bye", CLOSE_WITH_PACKET);
       },
       {"stats", "packet_sent", "closed QUIC_PEER_GOING_AWAY by self"}},
      {"silent close",
       {},
       [](HandFedClient& f) {
         f.client()->CloseConnection(QUIC_PEER_GOING_AWAY, "bye", CLOSE_SILENTLY);
       },
       {"stats", "closed QUIC_PEER_GOING_AWAY by self"}},
      {"configuration before the handshake",
       {},
       [](HandFedClient& f) { ApplyClientOptions(f.client(), {}); },
       {"rtt_changed"}},
      {"negotiated configuration",
       {},
       [](HandFedClient& f) { NegotiateClient(f.client(), {}, 30); },
       {"rtt_changed", "set_from_config"}},
      {"connection state",
       {},
       [](HandFedClient& f) {
         CachedNetworkParameters params;
         f.client()->OnSendConnectionState(params);
         f.client()->OnReceiveConnectionState(params);
       },
       {"send_state", "receive_state"}},
      {"samples", {}, [](HandFedClient& f) { f.sim().RunFor(Ms(450)); }, {"sampled", "sampled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each row keeps packet numbers, version negotiation and the closed state
    // from leaking into the next one; "header 1" relies on this.
    HandFedClient feed({}, 0, QUIC_VERSION_39, /*encrypted=*/true);
    RecordingDebugVisitor visitor;
    visitor.ignored = c.ignored;
    feed.client()->set_debug_visitor(&visitor);
    c.act(feed);
    EXPECT_EQ(c.heard, visitor.heard);
    // The visitor is declared after the client and is therefore destroyed first. Detaching it here
    // keeps the connection from calling a dead object while it is torn down.
    feed.client()->set_debug_visitor(nullptr);
  }
}

TEST(QuicConnectionDebugVisitorTest, SenderHooks) {
  // Packets 1 to 5 sent, 1 and 5 acked: 2 is lost by the reordering
  // threshold, and the ack moves the RTT.
  HandFedClient feed({}, 0, QUIC_VERSION_39, /*encrypted=*/true);
  RecordingDebugVisitor visitor;
  feed.client()->set_debug_visitor(&visitor);
  // Five pings give packets 1 to 5 and nothing is acked yet, so the ack below is the first event
  // that can bring an RTT sample or a loss.
  for (int i = 0; i < 5; ++i) feed.client()->SendPing();
  // Only the clock moves, by 30 ms. As the ack reports zero delay, the whole 30 ms count as
  // round-trip time and the RTT hook must fire.
  feed.sim().clock().AdvanceTime(Ms(30));
  QuicAckFrame ack;
  ack.largest_observed = 5;
  ack.packets.Add(1, 2);
  // Packets 2, 3 and 4 are left unacked. With 5 as the largest, packet 2 is three behind and
  // reaches the reordering threshold, while 3 and 4 are only two and one behind, so exactly one
  // loss is expected.
  ack.packets.Add(5, 6);
  ack.ack_delay_time = QuicTime::Delta::Zero();
  // Clearing here drops the hooks of the five pings, so the counts below belong to the ack alone.
  visitor.heard.clear();
  feed.Deliver({QuicFrame(&ack)});
  const std::vector<std::string>& heard = visitor.heard;
  // Only the number of calls is compared, not their order, since this test is about which sender
  // hooks an ack sets off and how often.
  auto count = [&](const std::string& hook) {
    return std::count(heard.begin(), heard.end(), hook);
  };
  EXPECT_EQ(1, count("incoming_ack"));
  EXPECT_EQ(2, count("packet_acked"));
  EXPECT_EQ(1, count("packet_loss"));
  EXPECT_EQ(1, count("rtt_changed"));
  feed.client()->set_debug_visitor(nullptr);
}

// A writer that counts its datagrams and says when it is destroyed.
class CountingWriter : public QuicPacketWriter {
 public:
  // The flag belongs to the caller and must outlive the writer, because the destructor writes to
  // it.
  explicit CountingWriter(bool* destroyed) : destroyed_(destroyed) {}
  ~CountingWriter() override { *destroyed_ = true; }
  WriteResult WritePacket(const char*, size_t buf_len, const QuicIpAddress&,
                          const QuicSocketAddress&, PerPacketOptions*) override {
    ++written;
    // Claims that the full length was written, so the connection regards the packet as sent
    // although nothing leaves the writer.
    return WriteResult(WRITE_STATUS_OK, static_cast<int>(buf_len));
  }
  bool IsWriteBlockedDataBuffered() const override { return false; }
  bool IsWriteBlocked() const override { return false; }
  void SetWritable() override {}
  size_t GetMaxPacketSize(const QuicSocketAddress&) const override { return kMaxPacketSize; }
  int written = 0;

 private:
  bool* destroyed_;
};

TEST(QuicConnectionDebugVisitorTest, SwappingThePacketWriter) {
  struct Case {
    const char* name;
    bool first_owned;
    bool offer_null;
    bool first_destroyed_by_swap;
  };
  // A swap deletes the old writer only if the connection owned it. When null is offered the swap
  // does not happen: the first writer stays in use, still owned, and is deleted only together with
  // the connection.
  const Case cases[] = {
      {"owned writer replaced", true, false, true},
      {"borrowed writer replaced", false, false, false},
      {"null writer refused", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool first_destroyed = false;
    bool second_destroyed = false;
    auto* first = new CountingWriter(&first_destroyed);
    auto* second = new CountingWriter(&second_destroyed);
    {
      // The simulator lives in an inner scope so that its connections are gone before the checks
      // after it. Those checks see what the connection's destructor did with its writer.
      Sim sim(Sim::Options{});
      // The simulator's own writer goes with the first swap; its link stays quiet.
      sim.client()->SetQuicPacketWriter(first, c.first_owned);
      sim.client()->SendPing();
      EXPECT_EQ(1, first->written);
      sim.client()->SetQuicPacketWriter(c.offer_null ? nullptr : second, true);
      EXPECT_EQ(c.first_destroyed_by_swap, first_destroyed);
      // The second ping shows which writer is really in use: the first one reaches 2 if null was
      // refused, otherwise the second one reaches 1.
      sim.client()->SendPing();
      if (c.offer_null) {
        EXPECT_EQ(first, sim.client()->writer());
        EXPECT_EQ(2, first->written);
      } else {
        EXPECT_EQ(second, sim.client()->writer());
        EXPECT_EQ(1, second->written);
      }
      EXPECT_TRUE(sim.traffic().empty());
    }
    // The connection deletes the writer it owns when it goes.
    EXPECT_EQ(c.first_owned || c.offer_null, first_destroyed);
    if (c.offer_null) {
      EXPECT_FALSE(second_destroyed);
      // A refused swap does not hand over the second writer, so it still belongs to the test and
      // must be deleted here. In the other rows the connection has already deleted it.
      delete second;
    } else {
      EXPECT_TRUE(second_destroyed);
    }
    // A borrowed writer stays with the caller even after it has been replaced. Deleting the first
    // one in the owned rows would free it twice.
    if (!c.first_owned) delete first;
  }
}

// A writer that answers every write with one fixed result.
class FixedResultWriter : public QuicPacketWriter {
 public:
  explicit FixedResultWriter(WriteResult result) : result_(result) {}
  WriteResult WritePacket(const char*, size_t, const QuicIpAddress&, const QuicSocketAddress&,
                          PerPacketOptions*) override {
    return result_;
  }
  bool IsWriteBlockedDataBuffered() const override { return false; }
  // Reports that it is not blocked even when its fixed result says so, which lets the connection
  // go on to call WritePacket and look at the result.
  bool IsWriteBlocked() const override { return false; }
  void SetWritable() override {}
  size_t GetMaxPacketSize(const QuicSocketAddress&) const override { return kMaxPacketSize; }

 private:
  WriteResult result_;
};

TEST(QuicConnectionDebugVisitorTest, AWriteStillPendingMustBeReportedAsBlocked) {
  struct Case {
    const char* name;
    WriteResult result;
    bool reported;
  };
  // Only the pairing of an error status with the pending code -1 trips the check. The same code
  // with a blocked status is correct, and -5 is an ordinary error for which the status is allowed.
  const Case cases[] = {
      {"pending reported as an error", WriteResult(WRITE_STATUS_ERROR, -1), true},
      {"pending reported as blocked", WriteResult(WRITE_STATUS_BLOCKED, -1), false},
      {"another error", WriteResult(WRITE_STATUS_ERROR, -5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    sim.client()->SetQuicPacketWriter(new FixedResultWriter(c.result), true);
    // The log is captured only from here on, so a message found below comes from the ping and not
    // from setting up the simulator.
    crypto_test::LogCapture log;
    sim.client()->SendPing();
    EXPECT_EQ(c.reported, log.Contains("Check failed: WRITE_STATUS_BLOCKED == result.status"));
  }
}

// The debug visitor hears of a sent packet before the statistics count it.
class SentCountVisitor : public QuicConnectionDebugVisitor {
 public:
  explicit SentCountVisitor(QuicConnection* connection) : connection_(connection) {}
  void OnPacketSent(const SerializedPacket&, QuicPacketNumber, TransmissionType,
                    QuicTime) override {
    // Reads the statistics from inside the callback, the only moment at which the order of
    // reporting and counting can be observed.
    counted.push_back(connection_->GetStats().packets_sent);
  }
  std::vector<QuicPacketCount> counted;

 private:
  QuicConnection* connection_;
};

TEST(QuicConnectionDebugVisitorTest, ASentPacketIsHeardBeforeItIsCounted) {
  Sim sim(Sim::Options{});
  SentCountVisitor visitor(sim.client());
  sim.client()->set_debug_visitor(&visitor);
  sim.client()->SendPing();
  sim.client()->SendPing();
  // The first ping is reported while the count is still 0 and the second while it is 1. If
  // counting came first, the list would read 1, 2; the total afterwards is 2 either way.
  EXPECT_EQ((std::vector<QuicPacketCount>{0, 1}), visitor.counted);
  EXPECT_EQ(2u, sim.client()->GetStats().packets_sent);
  // The visitor is destroyed before the simulator, being declared later, so the connection must
  // drop its pointer first.
  sim.client()->set_debug_visitor(nullptr);
}

bool Inside(const void* object, const QuicConnection* connection) {
  const char* p = static_cast<const char*>(object);
  const char* begin = reinterpret_cast<const char*>(connection);
  // The range is half open: the address just past the object does not count as inside. A null
  // pointer falls outside it too. An alarm allocated separately on the heap would fail this test.
  return p >= begin && p < begin + sizeof(QuicConnection);
}

// Collects the connection's alarms for the placement check. An alarm added to QuicConnection must
// be added here too, or its place goes unchecked.
std::vector<QuicAlarm*> AlarmsOf(QuicConnection* c) {
  return {c->ack_alarm(),           c->retransmission_alarm(),    c->send_alarm(),
          c->resume_writes_alarm(), c->timeout_alarm(),           c->ping_alarm(),
          c->mtu_discovery_alarm(), c->connection_sampler_alarm()};
}

TEST(QuicConnectionDebugVisitorTest, AlarmsLiveInsideTheConnection) {
  // The simulator's alarms.
  {
    Sim sim(Sim::Options{});
    for (QuicAlarm* alarm : AlarmsOf(sim.client())) EXPECT_TRUE(Inside(alarm, sim.client()));
    // They still work from there: the sampler fires every 200 ms.
    sim.RunFor(Ms(1000));
    // The sampler fires at 200, 400, 600, 800 and 1000 ms, and each tick records one RTT value.
    // The last tick falls exactly at the end of the run and is included, hence 5.
    EXPECT_EQ(5u, sim.client()->GetStats().recorded_rtt.size());
  }
  // The event loop's alarms.
  EpollServer epoll_server;
  QuicEpollConnectionHelper helper(&epoll_server, QuicAllocator::SIMPLE);
  QuicEpollAlarmFactory alarm_factory(&epoll_server);
  // Declared before the connection because the connection owns the writer and deletes it when it
  // is destroyed, at which point the writer still sets this flag.
  bool destroyed = false;
  QuicConnection connection(42, QuicSocketAddress(QuicIpAddress::Loopback4(), 443), &helper,
                            &alarm_factory, new CountingWriter(&destroyed), true,
                            Perspective::IS_CLIENT, {QUIC_VERSION_39});
  for (QuicAlarm* alarm : AlarmsOf(&connection)) {
    EXPECT_TRUE(Inside(alarm, &connection));
    EXPECT_FALSE(alarm == nullptr);
  }
  // The event loop has not run at all, so the sampler must have been armed by the constructor
  // itself.
  EXPECT_TRUE(connection.connection_sampler_alarm()->IsSet());
}

}  // namespace
}  // namespace test
}  // namespace net
