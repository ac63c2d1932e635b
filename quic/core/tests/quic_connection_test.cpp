/*
 * Exercises a connection from both ends: transfer over bad links, closing, timeouts, packet size
 * probes, version negotiation, receive checks, logging and write failures. Many tests join a
 * client and a server by a simulated link, step simulated time with RunFor or RunUntil, and then
 * read the sessions and the link's traffic record. Others build packets by hand and feed them to
 * one end, which allows input that a real peer would not send. With default settings a client
 * closes after 9 idle seconds, or at 15 seconds without a finished handshake, and the run times
 * are chosen around those limits.
 */
#include "quic/core/quic_connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/crypto/quic_decrypter.h"
#include "quic/core/crypto/quic_encrypter.h"
#include "quic/core/quic_data_writer.h"
#include "quic/core/tests/quic_connection_test_util.h"
#include "quic/crypto/crypto_utils.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace net {
namespace test {
namespace {

using Sim = QuicConnectionSimulator;

// The payload repeats the alphabet, so misplaced or repeated pieces show up in the comparison and
// not just a wrong length. At 20,000 kbit/s the 1.6 Mbit take at least 80 ms; the 8 s limit leaves
// room for recovery and stays under the 9 s idle limit.
TEST(QuicConnectionTest, TransfersDataOverImpairedLinks) {
  struct Case {
    const char* name;
    double loss, reorder, duplicate;
  };
  const Case cases[] = {
      {"clean", 0, 0, 0},
      {"5% loss", 0.05, 0, 0},
      {"20% reordered", 0, 0.2, 0},
      {"20% duplicated", 0, 0, 0.2},
      {"everything", 0.03, 0.1, 0.1},
  };
  std::string data;
  for (int i = 0; i < 200000; ++i) data.push_back(static_cast<char>('a' + i % 26));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(20000);
    options.link.loss = c.loss;
    options.link.reorder = c.reorder;
    options.link.duplicate = c.duplicate;
    Sim sim(options);
    sim.client_session().Send(data, true);
    ASSERT_TRUE(sim.RunUntil([&] { return sim.server_session().fin_received; }, Secs(8)))
        << sim.server_session().received.size();
    EXPECT_EQ(data, sim.server_session().received);
    EXPECT_TRUE(sim.client()->connected());
    EXPECT_TRUE(sim.server()->connected());
    // Only loss is sure to force a retransmission; in the other cases a count of zero would be
    // just as right.
    if (c.loss > 0) {
      EXPECT_GT(sim.client()->GetStats().packets_retransmitted, 0u);
    }
  }
}

// Each case lets data flow, closes one end and checks three things in turn: what the closer
// reports and sends at once, what the peer has learned 200 ms later, and that the closer stays
// silent afterwards.
TEST(QuicConnectionTest, ConnectionCloseScenarios) {
  struct Case {
    const char* name;
    bool client_closes;
    ConnectionCloseBehavior behavior;
    bool packet_sent;
    bool peer_closed;
  };
  const Case cases[] = {
      {"client with packet", true, CLOSE_WITH_PACKET, true, true},
      {"client without ack", true, CLOSE_WITH_PACKET_WITHOUT_ACK, true, true},
      {"client silently", true, CLOSE_SILENTLY, false, false},
      {"server with packet", false, CLOSE_WITH_PACKET, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    // Some traffic first, so both ends know each other.
    sim.client_session().Send("hello", false);
    sim.RunFor(Ms(200));
    ASSERT_EQ("hello", sim.server_session().received);
    // Counted just before the close. CloseConnection writes its packet during the call, so the
    // difference is exactly what the close sent: one packet, or none when silent.
    const size_t before = sim.traffic().size();
    QuicConnection* closer = c.client_closes ? sim.client() : sim.server();
    RecordingSession& closer_session =
        c.client_closes ? sim.client_session() : sim.server_session();
    RecordingSession& peer_session = c.client_closes ? sim.server_session() : sim.client_session();
    closer->CloseConnection(QUIC_PEER_GOING_AWAY, "going away", c.behavior);
    EXPECT_FALSE(closer->connected());
    EXPECT_TRUE(closer_session.closed);
    EXPECT_EQ(ConnectionCloseSource::CLOSED_BY_SELF, closer_session.close_source);
    const size_t sent = sim.traffic().size() - before;
    EXPECT_EQ(c.packet_sent ? 1u : 0u, sent);
    if (sent > 0) {
      const LinkRecord& close = sim.traffic().back();
      EXPECT_EQ(c.client_closes, close.from_client);
      const std::vector<std::string> frames = FramesOf(close, QUIC_VERSION_39);
      EXPECT_EQ("close", frames.back());
      // With the ack bundled, the close packet starts with it.
      EXPECT_EQ(c.behavior == CLOSE_WITH_PACKET, frames.front() == "ack");
    }
    sim.RunFor(Ms(200));
    EXPECT_EQ(c.peer_closed, peer_session.closed);
    if (c.peer_closed) {
      EXPECT_EQ(QUIC_PEER_GOING_AWAY, peer_session.close_error);
      EXPECT_EQ("going away", peer_session.close_details);
      EXPECT_EQ(ConnectionCloseSource::CLOSED_BY_PEER, peer_session.close_source);
    }
    // A closed connection ignores datagrams and refuses writes.
    const size_t after = sim.traffic().size();
    closer_session.Send("more", true);
    sim.RunFor(Ms(200));
    // After a silent close the peer may still be sending, so the loop looks only at direction.
    // With client_closes true, from_client must be false on every later record.
    for (size_t i = after; i < sim.traffic().size(); ++i) {
      EXPECT_NE(c.client_closes, sim.traffic()[i].from_client) << i;
    }
  }
}

// The second call brings another error and asks for a close packet, yet the session must hear of
// one close only, with the first error. Both closes are made locally, but a stateless reject is
// credited to the peer: the source follows the error code, not the caller.
TEST(QuicConnectionTest, CloseRunsOnceAndNamesItsSource) {
  struct Case {
    QuicErrorCode error;
    ConnectionCloseSource source;
  };
  const Case cases[] = {
      {QUIC_PEER_GOING_AWAY, ConnectionCloseSource::CLOSED_BY_SELF},
      {QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT, ConnectionCloseSource::CLOSED_BY_PEER},
  };
  for (const Case& c : cases) {
    Sim sim(Sim::Options{});
    sim.client_session().Send("x", false);
    sim.client()->CloseConnection(c.error, "closing", CLOSE_SILENTLY);
    sim.client()->CloseConnection(QUIC_INTERNAL_ERROR, "again", CLOSE_WITH_PACKET);
    EXPECT_EQ(1, sim.client_session().close_count);
    EXPECT_EQ(c.error, sim.client_session().close_error);
    EXPECT_EQ(c.source, sim.client_session().close_source);
    // An alarm left set would fire on a closed connection, so the close has to cancel each of
    // these.
    for (QuicAlarm* alarm : {sim.client()->ack_alarm(), sim.client()->retransmission_alarm(),
                             sim.client()->timeout_alarm(), sim.client()->ping_alarm(),
                             sim.client()->send_alarm(), sim.client()->mtu_discovery_alarm()}) {
      EXPECT_FALSE(alarm->IsSet());
    }
  }
}

// Nothing is sent before the timeout in either case, so the idle clock runs from creation. By
// default the client tells the server with one close packet; after negotiating a silent close it
// sends nothing at all, and the server is left to find out by itself.
TEST(QuicConnectionTest, IdleTimeout) {
  struct Case {
    const char* name;
    bool silent;
    int64_t expected_close_secs;
  };
  const Case cases[] = {{"with close packet", false, 9}, {"silent", true, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    if (c.silent) {
      QuicConfig config;
      config.SetSilentClose(true);
      // Negotiates without a peer: the config writes its own offer into a hello, the idle limit in
      // it is replaced by 5 s, and the result is read back as if the server had answered.
      // SetSilentClose has to come first so that the offer carries it.
      CryptoHandshakeMessage hello;
      config.ToHandshakeMessage(&hello);
      hello.SetValue(kICSL, uint32_t{5});
      std::string detail;
      ASSERT_EQ(QUIC_NO_ERROR, config.ProcessPeerHello(hello, SERVER_HELLO, &detail));
      sim.client()->SetFromConfig(config);
    }
    const QuicTime start = sim.clock().Now();
    ASSERT_TRUE(sim.RunUntil([&] { return sim.client_session().closed; }, Secs(60)));
    EXPECT_EQ(QUIC_NETWORK_IDLE_TIMEOUT, sim.client_session().close_error);
    EXPECT_EQ("No recent network activity.", sim.client_session().close_details);
    const int64_t waited = (sim.clock().Now() - start).ToSeconds();
    if (c.silent) {
      // Negotiated 5 s, less the client's one second.
      EXPECT_EQ(4, waited);
      EXPECT_TRUE(sim.traffic().empty());
    } else {
      EXPECT_EQ(c.expected_close_secs, waited);
      // No data went out earlier, so the close is the one packet on the link.
      ASSERT_EQ(1u, sim.traffic().size());
      EXPECT_TRUE(HasFrame(sim.traffic()[0], "close", QUIC_VERSION_39));
      sim.RunFor(Ms(100));
      EXPECT_TRUE(sim.server_session().closed);
      EXPECT_EQ(ConnectionCloseSource::CLOSED_BY_PEER, sim.server_session().close_source);
    }
  }
}

// The close, time-out and negotiation steps say what they do in the log.
TEST(QuicConnectionTest, ClosingTimeoutsAndNegotiationAreLogged) {
  // The log level is global, so it is saved here and put back at the end for the tests that
  // follow.
  const int level = logging::GetMinLogLevel();
  logging::SetMinLogLevel(-1);
  {
    // Nothing arrives: the alarm fires once 9 s after creation, when both activity times are
    // the creation time.
    Sim sim(Sim::Options{});
    // The debugging value counts microseconds: 9 s later is start + 9000000, and the logged text
    // must show exactly that number.
    const int64_t start = sim.clock().Now().ToDebuggingValue();
    crypto_test::LogCapture log;
    ASSERT_TRUE(sim.RunUntil([&] { return sim.client_session().closed; }, Secs(60)));
    EXPECT_TRUE(log.Contains("Client: last packet " + std::to_string(start) +
                             " now:" + std::to_string(start + 9000000) +
                             " idle_duration:9s idle_network_timeout: 9s"));
    EXPECT_TRUE(log.Contains("Client: Cancelling all QuicConnection alarms."));
    // Closing again, or with no details, is only noted.
    sim.client()->CloseConnection(QUIC_INTERNAL_ERROR, "", ConnectionCloseBehavior::CLOSE_SILENTLY);
    EXPECT_TRUE(log.Contains("Check failed: !error_details.empty(). "));
    EXPECT_TRUE(log.Contains("Client: Connection is already closed."));
  }
  {
    // With pings every 2 s the connection is not idle when the alarm first fires at 9 s.
    Sim sim(Sim::Options{});
    sim.client()->set_ping_timeout(Secs(2));
    sim.client_session().Send("x", false);
    crypto_test::LogCapture log;
    ASSERT_TRUE(sim.RunUntil([&] { return sim.client_session().closed; }, Secs(60)));
    EXPECT_TRUE(log.Contains("Client: connection time: 9s handshake timeout: 15s"));
  }
  struct Case {
    QuicVersionVector server_versions;
    const char* line;
  };
  const Case cases[] = {
      {{QUIC_VERSION_39}, "Server: Sending version negotiation packet: {QUIC_VERSION_39}"},
      {{QUIC_VERSION_39, QUIC_VERSION_35}, "Server: version negotiated 35"},
  };
  for (const Case& c : cases) {
    Sim::Options options;
    options.encrypted = false;
    options.server_versions = c.server_versions;
    Sim sim(options);
    crypto_test::LogCapture log;
    // The packet claims version 35. A server that knows only 39 answers with its list; one that
    // also knows 35 adopts it, although 39 comes first in its own list.
    const std::string bytes =
        ClientPacket(options.connection_id, 1, PingFrames(), true, QUIC_VERSION_35);
    // The receiver's own address comes first, then the sender's.
    sim.server()->ProcessUdpPacket(
        sim.server_address(), sim.client_address(),
        QuicReceivedPacket(bytes.data(), bytes.size(), sim.clock().Now()));
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
  logging::SetMinLogLevel(level);
}

// Pings every 2 s keep traffic flowing, so the idle limit of 9 s is not reached and the handshake
// limit, which traffic does not extend, ends the connection. Without the pings the close would
// come earlier and carry the idle error.
TEST(QuicConnectionTest, HandshakeTimeoutEvenWithTraffic) {
  Sim sim(Sim::Options{});
  sim.client()->set_ping_timeout(Secs(2));
  sim.client_session().Send("x", false);
  ASSERT_TRUE(sim.RunUntil([&] { return sim.client_session().closed; }, Secs(60)));
  EXPECT_EQ(QUIC_HANDSHAKE_TIMEOUT, sim.client_session().close_error);
  EXPECT_EQ("Handshake timeout expired.", sim.client_session().close_details);
}

TEST(QuicConnectionTest, PingKeepsAnIdleConnectionAlive) {
  struct Case {
    int64_t ping_secs;
    int64_t run_secs;
    int min_pings;
    bool alive;
  };
  const Case cases[] = {{2, 8, 3, true}, {15, 8, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ping_secs);
    Sim sim(Sim::Options{});
    // Negotiated idle limit 60 s (59 for the client) so only the handshake limit is off.
    QuicConfig config;
    CryptoHandshakeMessage hello;
    config.ToHandshakeMessage(&hello);
    std::string detail;
    // An idle limit of 4 s becomes 3 s on the client, which gives up a second early. Pings every 2
    // s fall inside that, and at least three fit in the 8 s run. A ping interval of 15 s is too
    // long, so the client goes idle and closes.
    hello.SetValue(kICSL, uint32_t{4});
    ASSERT_EQ(QUIC_NO_ERROR, config.ProcessPeerHello(hello, SERVER_HELLO, &detail));
    // Both ends take the same settings, and take them before any data is sent, so the shorter
    // limit covers the whole run.
    sim.client()->SetFromConfig(config);
    sim.server()->SetFromConfig(config);
    sim.client()->set_ping_timeout(Secs(c.ping_secs));
    sim.client_session().Send("start", false);
    sim.RunFor(Secs(c.run_secs));
    const int pings = CountPacketsWith(sim, true, "ping", QUIC_VERSION_39);
    EXPECT_GE(pings, c.min_pings);
    EXPECT_EQ(c.alive, sim.client()->connected());
    // The acks must be at least as many as the pings, not equal to them, because the first data
    // packet is acknowledged too.
    if (c.alive) {
      // Each ping is acknowledged by the server.
      EXPECT_GE(CountPacketsWith(sim, false, "ack", QUIC_VERSION_39), pings);
    } else {
      EXPECT_EQ(QUIC_NETWORK_IDLE_TIMEOUT, sim.client_session().close_error);
    }
  }
}

// Sets a target of 1450 and watches whether the packet size follows. A link of 1452 bytes carries
// the first probe, and the size rises to 1450. A link of 1400 drops each probe: the client stops
// after three and stays at 1350. The transfer must finish either way, so a lost probe must not
// hold up the data.
TEST(QuicConnectionTest, PathMtuDiscovery) {
  struct Case {
    const char* name;
    size_t link_mtu;
    QuicByteCount expected_max;
    QuicPacketCount expected_probes;
  };
  const Case cases[] = {
      {"path carries the probe", 1452, 1450, 1},
      {"path drops the probe", 1400, 1350, 3},
  };
  // This makes over 1,100 packets of 1350 bytes, enough traffic for the second case to use up all
  // three probes.
  std::string data(1500000, 'm');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(50000);
    options.link.mtu = c.link_mtu;
    Sim sim(options);
    sim.client()->SetMtuDiscoveryTarget(1450);
    sim.client_session().Send(data, true);
    // Kept below the 15 s handshake limit, since no handshake is completed here.
    ASSERT_TRUE(sim.RunUntil([&] { return sim.server_session().fin_received; }, Secs(14)));
    EXPECT_EQ(c.expected_max, sim.client()->max_packet_length());
    EXPECT_EQ(c.expected_probes, sim.client()->mtu_probe_count());
    size_t probes_on_link = 0;
    for (const LinkRecord& r : sim.traffic()) {
      // Once 1450 is accepted, ordinary data packets can have that size too, so a probe is
      // recognised by its padding and by having at most two frames. Probes that the link dropped
      // are in the record as well; the second case depends on that.
      if (r.from_client && r.bytes.size() == 1450 && HasFrame(r, "padding", QUIC_VERSION_39) &&
          FramesOf(r, QUIC_VERSION_39).size() <= 2) {
        ++probes_on_link;
      }
    }
    EXPECT_GE(probes_on_link, c.expected_probes);
  }
}

// A writer that takes every datagram and carries at most `max_size` bytes.
class SizedWriter : public QuicPacketWriter {
 public:
  explicit SizedWriter(size_t max_size) : max_size_(max_size) {}
  WriteResult WritePacket(const char*, size_t buf_len, const QuicIpAddress&,
                          const QuicSocketAddress&, PerPacketOptions*) override {
    // Reports the full length as written, so that the connection goes on as if the datagram had
    // left.
    return WriteResult(WRITE_STATUS_OK, static_cast<int>(buf_len));
  }
  bool IsWriteBlockedDataBuffered() const override { return false; }
  bool IsWriteBlocked() const override { return false; }
  void SetWritable() override {}
  // The value that matters in this test: it caps the packet size the connection may use with this
  // writer.
  size_t GetMaxPacketSize(const QuicSocketAddress&) const override { return max_size_; }

 private:
  size_t max_size_;
};

// A probe target that the current writer no longer carries is reported when the probe goes out.
TEST(QuicConnectionTest, AProbeBeyondTheWritersLimitIsReported) {
  struct Case {
    const char* name;
    size_t writer_max;
    bool reported;
  };
  const Case cases[] = {{"writer carries the target", 1452, false},
                        {"writer shrank below it", 1400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    // The order matters. The target is accepted while the writer still carries 1450 bytes, and
    // only then is the writer exchanged. Set afterwards, the target would already be limited to
    // 1400 and there would be nothing to report.
    sim.client()->SetMtuDiscoveryTarget(1450);
    ASSERT_EQ(1450u, sim.client()->mtu_discovery_target());
    // The connection takes ownership of the new writer, so nothing here deletes it.
    sim.client()->SetQuicPacketWriter(new SizedWriter(c.writer_max), true);
    crypto_test::LogCapture log;
    // The probe goes out in both cases: the failed check is logged and does not stop the send, so
    // the probe count is 1 either way.
    sim.client()->DiscoverMtu();
    EXPECT_EQ(1u, sim.client()->mtu_probe_count());
    EXPECT_EQ(c.reported,
              log.Contains("Check failed: target_mtu == GetLimitedMaxPacketSize(target_mtu)"));
  }
}

// The client starts with its first version. If the server does not know it, the server answers
// with its list and the client picks a version that both know: from {39, 38} and {38, 37} that is
// 38. With no common version the client closes, and its version still reads 39.
TEST(QuicConnectionTest, VersionNegotiation) {
  struct Case {
    const char* name;
    QuicVersionVector client, server;
    bool transfers;
    QuicVersion expected_version;
    QuicErrorCode client_error;
  };
  const Case cases[] = {
      {"same version", {QUIC_VERSION_39}, {QUIC_VERSION_39}, true, QUIC_VERSION_39, QUIC_NO_ERROR},
      {"server older",
       {QUIC_VERSION_39, QUIC_VERSION_38},
       {QUIC_VERSION_38, QUIC_VERSION_37},
       true,
       QUIC_VERSION_38,
       QUIC_NO_ERROR},
      {"no common version",
       {QUIC_VERSION_39},
       {QUIC_VERSION_37},
       false,
       QUIC_VERSION_39,
       QUIC_INVALID_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.client_versions = c.client;
    options.server_versions = c.server;
    Sim sim(options);
    sim.client_session().Send("negotiate", true);
    sim.RunFor(Secs(1));
    EXPECT_EQ(c.transfers, sim.server_session().fin_received);
    EXPECT_EQ(c.expected_version, sim.client()->version());
    if (c.transfers) {
      EXPECT_EQ("negotiate", sim.server_session().received);
      EXPECT_EQ(NEGOTIATED_VERSION, sim.client()->version_negotiation_state());
      // The session is told exactly once, whether the first offer was accepted or a second was
      // needed.
      ASSERT_EQ(1u, sim.client_session().negotiated_versions.size());
      EXPECT_EQ(c.expected_version, sim.client_session().negotiated_versions[0]);
    } else {
      EXPECT_TRUE(sim.client_session().closed);
      EXPECT_EQ(c.client_error, sim.client_session().close_error);
    }
    // True when the first choices differ, which in this table means that the client's first packet
    // was turned away.
    const bool negotiated = c.client[0] != c.server[0];
    if (negotiated && c.transfers) {
      EXPECT_EQ(c.server, sim.client()->server_supported_versions());
      // The first client packet went unanswered but for the version list.
      ASSERT_GE(sim.traffic().size(), 3u);
      EXPECT_TRUE(sim.traffic()[0].from_client);
      EXPECT_FALSE(sim.traffic()[1].from_client);
      // One flag byte, an 8-byte connection id and 4 bytes per version: two versions make 17
      // bytes.
      EXPECT_EQ(1u + 8 + 4 * c.server.size(), sim.traffic()[1].bytes.size());
    }
  }
}

// Feeds a fresh client one packet. Having received nothing yet, it takes number 5000 and closes on
// 5001, so the first two cases pin the limit from both sides. The third packet has a good number
// but acks 50 packets when the client has sent none.
TEST(QuicConnectionTest, PeerInputThatClosesTheConnection) {
  struct Case {
    const char* name;
    QuicPacketNumber number;
    bool ack_unsent;
    bool closes;
    QuicErrorCode error;
    const char* details;
  };
  const Case cases[] = {
      {"packet 5000 accepted", 5000, false, false, QUIC_NO_ERROR, ""},
      {"packet 5001 out of bounds", 5001, false, true, QUIC_INVALID_PACKET_HEADER,
       "Packet number out of bounds."},
      {"ack of an unsent packet", 1, true, true, QUIC_INVALID_ACK_DATA,
       "Largest observed too high."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.encrypted = false;
    Sim sim(options);
    QuicFrames frames;
    // Declared outside the branch because the frame list keeps a pointer to it until the packet is
    // built. The range end is exclusive: Add(1, 51) covers 1 to 50, in step with largest_observed.
    QuicAckFrame ack;
    if (c.ack_unsent) {
      ack.largest_observed = 50;
      ack.packets.Add(1, 51);
      ack.ack_delay_time = QuicTime::Delta::Zero();
      frames.push_back(QuicFrame(&ack));
    } else {
      frames.push_back(QuicFrame(QuicPingFrame()));
    }
    DeliverToClient(sim, ServerPacket(options.connection_id, c.number, frames));
    EXPECT_EQ(!c.closes, sim.client()->connected());
    if (c.closes) {
      EXPECT_EQ(c.error, sim.client_session().close_error);
      EXPECT_EQ(c.details, sim.client_session().close_details);
      ASSERT_FALSE(sim.traffic().empty());
      EXPECT_TRUE(HasFrame(sim.traffic().back(), "close", QUIC_VERSION_39));
    }
  }
}

// The receive path's checks on what a server sends before and during the handshake.
// A server packet sealed with an initial-level key the client may not have yet.
std::string SealedServerPacket(QuicConnectionId id, QuicPacketNumber number,
                               const QuicFrames& frames, const std::string& key,
                               const std::string& nonce_prefix) {
  // The framer takes the server's part, so the header has the form a client expects to receive.
  QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  QuicEncrypter* encrypter = QuicEncrypter::Create(kCC20);
  EXPECT_TRUE(encrypter->SetKey(key));
  EXPECT_TRUE(encrypter->SetNoncePrefix(nonce_prefix));
  framer.SetEncrypter(ENCRYPTION_INITIAL, encrypter);
  QuicPacketHeader header;
  header.public_header.connection_id = id;
  // Six bytes hold every number used here in full, whatever the client has received before.
  header.public_header.packet_number_length = PACKET_6BYTE_PACKET_NUMBER;
  header.packet_number = number;
  char buffer[kMaxPacketSize];
  // Built to at most 1200 bytes in a larger buffer, because sealing in place adds a tag and needs
  // the spare room.
  const size_t length = framer.BuildDataPacket(header, frames, buffer, 1200);
  // The bytes before the start offset are the header, which stays readable. The number passed here
  // also goes into the nonce, so it must be the one in the header or the client could not open the
  // packet. A result of 0 means that nothing was sealed.
  const size_t sealed = framer.EncryptInPlace(ENCRYPTION_INITIAL, number,
                                              GetStartOfEncryptedData(QUIC_VERSION_39, header),
                                              length, kMaxPacketSize, buffer);
  EXPECT_NE(0u, sealed);
  return std::string(buffer, sealed);
}

// Each case gets its own client that has already sent two packets, runs a delivery script against
// it, and then checks whether the connection stayed open and, if not, with which error. A null
// details field means that the text is not checked.
TEST(QuicConnectionTest, ReceivePathEdgeCases) {
  struct Case {
    const char* name;
    // Server packets, delivered in this order: (number, frames).
    std::function<void(HandFedClient&)> deliver;
    QuicErrorCode error;  // QUIC_NO_ERROR: stays connected
    const char* details;
  };
  // Returns an ack of 1 to `largest` with no gaps. It is allocated so that it outlives this lambda
  // while a frame list points to it; the caller owns it.
  auto ack = [](QuicPacketNumber largest) {
    auto* frame = new QuicAckFrame();
    frame->largest_observed = largest;
    frame->packets.Add(1, largest + 1);
    frame->ack_delay_time = QuicTime::Delta::Zero();
    return frame;
  };
  // The length is given because the embedded zero would otherwise end the string after "REJ"; 3 +
  // 1 + 4 bytes make 8.
  const std::string rej_bytes("REJ\0rest", 8);
  const std::string key(32, 'k'), nonce_prefix(4, 'n');
  const Case cases[] = {
      {"unencrypted stream data",
       [](HandFedClient& c) {
         QuicStreamFrame frame(3, false, 0, base::StringPiece("abcd"));
         c.Deliver({QuicFrame(&frame)});
       },
       QUIC_UNENCRYPTED_STREAM_DATA, nullptr},
      {"REJ in unencrypted stream data is corruption",
       [&](HandFedClient& c) {
         // Same stream and offset as in the case above. Only the payload differs, and that alone
         // changes the error reported.
         QuicStreamFrame frame(3, false, 0, rej_bytes);
         c.Deliver({QuicFrame(&frame)});
       },
       QUIC_MAYBE_CORRUPTED_MEMORY, nullptr},
      {"an ack in an older packet is ignored unchecked",
       [&](HandFedClient& c) {
         // An ack of 40 would be fatal if it were checked, as only two packets were sent. It
         // arrives in packet 4, after the ack in packet 5, so it counts as out of date and the
         // connection stays open.
         std::unique_ptr<QuicAckFrame> newer(ack(2)), older(ack(40));
         c.DeliverNumbered(5, {QuicFrame(newer.get())});
         c.DeliverNumbered(4, {QuicFrame(older.get())});
       },
       QUIC_NO_ERROR, nullptr},
      {"undecryptable packets are processed once keys arrive",
       [&](HandFedClient& c) {
         const QuicConnectionId id = c.client()->connection_id();
         // The two frames are consecutive halves of one stream, at offsets 0 and 4, so the
         // received text also shows that the queue was drained in order.
         QuicStreamFrame early(5, false, 0, base::StringPiece("abcd"));
         QuicStreamFrame later(5, false, 4, base::StringPiece("efgh"));
         const std::string first =
             SealedServerPacket(id, 3, {QuicFrame(&early)}, key, nonce_prefix);
         const std::string second =
             SealedServerPacket(id, 4, {QuicFrame(&later)}, key, nonce_prefix);
         DeliverToClient(c.sim(), first);
         DeliverToClient(c.sim(), second);
         EXPECT_EQ(2u, c.client()->NumUndecryptablePackets());
         // Read before the keys are installed. The later rise of 3 is packet 5 plus the two queued
         // ones.
         const uint64_t processed = c.client()->GetStats().packets_processed;
         QuicDecrypter* decrypter = QuicDecrypter::Create(kCC20);
         ASSERT_TRUE(decrypter->SetKey(key));
         ASSERT_TRUE(decrypter->SetNoncePrefix(nonce_prefix));
         QuicEncrypter* encrypter = QuicEncrypter::Create(kCC20);
         ASSERT_TRUE(encrypter->SetKey(key));
         ASSERT_TRUE(encrypter->SetNoncePrefix(nonce_prefix));
         c.client()->SetDecrypter(ENCRYPTION_INITIAL, decrypter);
         c.client()->SetEncrypter(ENCRYPTION_INITIAL, encrypter);
         c.client()->SetDefaultEncryptionLevel(ENCRYPTION_INITIAL);
         // The next packet that opens drains the queue, in arrival order.
         DeliverToClient(c.sim(), SealedServerPacket(id, 5, PingFrames(), key, nonce_prefix));
         EXPECT_EQ(0u, c.client()->NumUndecryptablePackets());
         EXPECT_EQ(processed + 3, c.client()->GetStats().packets_processed);
         EXPECT_EQ("abcdefgh", c.sim().client_session().received);
         // Each frame is seen while its own datagram is the current packet.
         EXPECT_EQ(second, c.sim().client_session().packet_with_last_stream_frame);
       },
       QUIC_NO_ERROR, nullptr},
      {"a packet that cannot be sealed closes once, without a close packet",
       [&](HandFedClient& c) {
         c.Deliver(PingFrames());
         // The level is then raised to one without a key, so the ping cannot be sealed. A close
         // packet would need the same key, which is why the traffic count must not move and the
         // session must hear of a single close.
         const size_t sent = c.sim().traffic().size();
         c.client()->SetDefaultEncryptionLevel(ENCRYPTION_INITIAL);  // no key for it
         c.client()->SendPing();
         EXPECT_EQ(1, c.sim().client_session().close_count);
         EXPECT_EQ(sent, c.sim().traffic().size());
       },
       QUIC_FAILED_TO_SERIALIZE_PACKET, nullptr},
      {"largest observed too low",
       [&](HandFedClient& c) {
         std::unique_ptr<QuicAckFrame> first(ack(2)), second(ack(1));
         // The packets arrive in rising order, so neither ack is skipped as old. The second one
         // takes back packet 2, which had already been acked, and that closes the connection.
         c.DeliverNumbered(5, {QuicFrame(first.get())});
         c.DeliverNumbered(6, {QuicFrame(second.get())});
       },
       QUIC_INVALID_ACK_DATA, "Largest observed too low."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient client({}, 0);
    // Two client packets for the acks to name.
    client.client()->SendPing();
    client.sim().RunFor(Ms(10));
    client.client()->SendPing();
    client.sim().RunFor(Ms(10));
    c.deliver(client);
    const bool closes = c.error != QUIC_NO_ERROR;
    EXPECT_EQ(!closes, client.client()->connected());
    if (closes) {
      EXPECT_EQ(c.error, client.sim().client_session().close_error);
      if (c.details != nullptr) EXPECT_EQ(c.details, client.sim().client_session().close_details);
    }
  }
}

// Whether a line captured so far holds `first`, and `then` somewhere after it.
bool Logged(const std::string& first, const std::string& then = "") {
  for (const std::string& line : crypto_test::LogCapture::Lines()) {
    const size_t at = line.find(first);
    // Searching from the end of `first` keeps the two parts in order and stops them from sharing
    // characters. It lets a caller skip over text it cannot predict, such as the size of a packet
    // that failed to be written.
    if (at != std::string::npos && line.find(then, at + first.size()) != std::string::npos)
      return true;
  }
  return false;
}

// What the receive path tells the log about each frame and each refusal.
TEST(QuicConnectionTest, ReceivedFramesAndRefusalsAreLogged) {
  struct Case {
    const char* name;
    // Runs with detailed logging on, and must itself deliver whatever triggers the expected line.
    std::function<void(HandFedClient&)> deliver;
    // A function of the connection id, for the lines that name it.
    std::function<std::string(QuicConnectionId)> line;
  };
  auto ack = [](QuicPacketNumber largest) {
    auto* frame = new QuicAckFrame();
    frame->largest_observed = largest;
    frame->packets.Add(1, largest + 1);
    frame->ack_delay_time = QuicTime::Delta::Zero();
    return frame;
  };
  // Owned by the caller, like the ack above.
  auto stop_waiting = [](QuicPacketNumber least_unacked) {
    auto* frame = new QuicStopWaitingFrame();
    frame->least_unacked = least_unacked;
    return frame;
  };
  // Rebuilds the printed header exactly, line break included. Only the id and the number vary,
  // because the headers compared here all have 8-byte ids, 6-byte numbers and no flags set.
  auto header_text = [](QuicConnectionId id, QuicPacketNumber number) {
    return "{ connection_id: " + std::to_string(id) +
           ", connection_id_length: 8, packet_number_length: 6, reset_flag: 0, version_flag: 0, "
           "packet_number: " +
           std::to_string(number) + " }\n";
  };
  const std::string key(32, 'k'), nonce_prefix(4, 'n');
  const Case cases[] = {
      {"the header of an accepted packet", [](HandFedClient& c) { c.Deliver(PingFrames()); },
       [&](QuicConnectionId id) {
         return "Client: Received packet header: " + header_text(id, 1);
       }},
      {"an ack",
       [&](HandFedClient& c) {
         std::unique_ptr<QuicAckFrame> frame(ack(2));
         c.Deliver({QuicFrame(frame.get())});
       },
       [](QuicConnectionId) {
         return std::string("Client: OnAckFrame: { largest_observed: 2, ack_delay_time: 0, ");
       }},
      {"a reset stream",
       [](HandFedClient& c) {
         QuicRstStreamFrame frame(5, QUIC_STREAM_CANCELLED, 0);
         c.Deliver({QuicFrame(&frame)});
       },
       [](QuicConnectionId) {
         return std::string(
             "Client: RST_STREAM_FRAME received for stream: 5 with error: QUIC_STREAM_CANCELLED");
       }},
      {"a goaway",
       [](HandFedClient& c) {
         QuicGoAwayFrame frame(QUIC_PEER_GOING_AWAY, 7, "bye now");
         c.Deliver({QuicFrame(&frame)});
       },
       [](QuicConnectionId) {
         return std::string(
             "Client: GOAWAY_FRAME received with last good stream: 7 and error: "
             "QUIC_PEER_GOING_AWAY and reason: bye now");
       }},
      {"a window update",
       [](HandFedClient& c) {
         QuicWindowUpdateFrame frame(5, 256);
         c.Deliver({QuicFrame(&frame)});
       },
       [](QuicConnectionId) {
         return std::string(
             "Client: WINDOW_UPDATE_FRAME received for stream: 5 with byte offset: 256");
       }},
      {"a blocked frame",
       [](HandFedClient& c) {
         QuicBlockedFrame frame(9);
         c.Deliver({QuicFrame(&frame)});
       },
       [](QuicConnectionId) {
         return std::string("Client: BLOCKED_FRAME received for stream: 9");
       }},
      {"least unacked above the packet",
       [](HandFedClient& c) {
         // A delta of 5 in packet 3: no framer writes it, so the frame is put in by hand.
         const QuicConnectionId id = c.client()->connection_id();
         QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
         QuicPacketHeader header;
         header.public_header.connection_id = id;
         header.public_header.packet_number_length = PACKET_6BYTE_PACKET_NUMBER;
         header.packet_number = 3;
         char buffer[kMaxPacketSize];
         const size_t header_length = GetStartOfEncryptedData(QUIC_VERSION_39, header);
         // The packet is first built around a one-byte ping, and this assertion confirms that the
         // payload is that single byte. The 7-byte frame then overwrites it, so sealing has to be
         // given the new length, header plus 7, and not the one the framer returned.
         ASSERT_EQ(header_length + 1, framer.BuildDataPacket(header, PingFrames(), buffer, 1200));
         // Packet number 3 less a delta of 5 wraps round in 64 bits to 2^64 - 2, which is the
         // value in the expected line.
         const char frame[] = {0x06, 0, 0, 0, 0, 0, 5};
         std::memcpy(buffer + header_length, frame, sizeof(frame));
         const size_t sealed =
             framer.EncryptInPlace(ENCRYPTION_NONE, 3, header_length, header_length + sizeof(frame),
                                   kMaxPacketSize, buffer);
         DeliverToClient(c.sim(), std::string(buffer, sealed));
         EXPECT_EQ(QUIC_INVALID_STOP_WAITING_DATA, c.sim().client_session().close_error);
       },
       [](QuicConnectionId) {
         return std::string(
             "Client: Peer sent least_unacked:18446744073709551614 greater than the enclosing "
             "packet number:3");
       }},
      {"least unacked below the last one",
       [&](HandFedClient& c) {
         // The second frame travels in a newer packet than the first, so the drop from 3 to 2 is
         // judged and not skipped as old news.
         std::unique_ptr<QuicStopWaitingFrame> first(stop_waiting(3)), second(stop_waiting(2));
         c.DeliverNumbered(5, {QuicFrame(first.get())});
         c.DeliverNumbered(6, {QuicFrame(second.get())});
       },
       [](QuicConnectionId) {
         return std::string("Client: Peer's sent low least_unacked: 2 vs 3");
       }},
      {"largest observed going down",
       [&](HandFedClient& c) {
         // Packet 5 acks up to 2 and packet 6 only up to 1; the expected line names both values
         // and both packets.
         std::unique_ptr<QuicAckFrame> first(ack(2)), second(ack(1));
         c.DeliverNumbered(5, {QuicFrame(first.get())});
         c.DeliverNumbered(6, {QuicFrame(second.get())});
       },
       [](QuicConnectionId id) {
         return "Client: Peer's largest_observed packet decreased:1 vs 2 packet_number:6 largest "
                "seen with ack:5 connection_id: " +
                std::to_string(id);
       }},
      {"unencrypted block stream data",
       [](HandFedClient& c) {
         QuicBlockStreamFrame frame(7, BLOCK_TYPE_P1, 3, 0, true, false, 0, 0, "data");
         c.Deliver({QuicFrame(&frame)});
       },
       [](QuicConnectionId) {
         return std::string(
             "Client: Received an unencrypted data frame: closing connection packet_number:1 "
             "stream_id:3 received_packets:1");
       }},
      {"a close for a multipath flag",
       [](HandFedClient& c) {
         QuicConnectionCloseFrame frame;
         frame.error_code = QUIC_BAD_MULTIPATH_FLAG;
         frame.error_details = "mp";
         c.Deliver({QuicFrame(&frame)});
       },
       [&](QuicConnectionId id) {
         return "Client: Unexpected QUIC_BAD_MULTIPATH_FLAG error. last_received_header: " +
                header_text(id, 1) + " encryption_level: 0";
       }},
      {"a queued packet opened later",
       [&](HandFedClient& c) {
         const QuicConnectionId id = c.client()->connection_id();
         // Sealed with a key the client does not have yet, so this packet is queued instead of
         // processed.
         DeliverToClient(c.sim(), SealedServerPacket(id, 3, PingFrames(), key, nonce_prefix));
         QuicDecrypter* decrypter = QuicDecrypter::Create(kCC20);
         ASSERT_TRUE(decrypter->SetKey(key));
         ASSERT_TRUE(decrypter->SetNoncePrefix(nonce_prefix));
         c.client()->SetDecrypter(ENCRYPTION_INITIAL, decrypter);
         QuicEncrypter* encrypter = QuicEncrypter::Create(kCC20);
         ASSERT_TRUE(encrypter->SetKey(key));
         ASSERT_TRUE(encrypter->SetNoncePrefix(nonce_prefix));
         c.client()->SetEncrypter(ENCRYPTION_INITIAL, encrypter);
         c.client()->SetDefaultEncryptionLevel(ENCRYPTION_INITIAL);
         // Earlier lines are cleared, so both messages that are checked must come from the next
         // delivery, which opens and so sets off the queued packet.
         crypto_test::LogCapture::Lines().clear();
         DeliverToClient(c.sim(), SealedServerPacket(id, 4, PingFrames(), key, nonce_prefix));
         EXPECT_TRUE(Logged("Client: Attempting to process undecryptable packet"));
       },
       [](QuicConnectionId) { return std::string("Client: Processed undecryptable packet!"); }},
  };
  const int level = logging::GetMinLogLevel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient client({}, 0);
    // Two client packets for the acks to name.
    client.client()->SendPing();
    client.sim().RunFor(Ms(10));
    client.client()->SendPing();
    client.sim().RunFor(Ms(10));
    // The level is lowered around the delivery alone. The setup above stays out of the capture,
    // and the level is back to normal before the checks run.
    logging::SetMinLogLevel(-1);
    crypto_test::LogCapture log;
    c.deliver(client);
    logging::SetMinLogLevel(level);
    EXPECT_TRUE(log.Contains(c.line(client.client()->connection_id())))
        << c.line(client.client()->connection_id());
  }

  // A server drops a foreign connection id too, but notes that only a client expects to.
  Sim::Options options;
  options.encrypted = false;
  Sim sim(options);
  crypto_test::LogCapture log;
  // With the version flag set, the foreign id is what sets this packet apart from a first packet
  // that the server would accept.
  const std::string foreign = ClientPacket(999, 1, PingFrames(), true);
  sim.server()->ProcessUdpPacket(
      sim.server_address(), sim.client_address(),
      QuicReceivedPacket(foreign.data(), foreign.size(), sim.clock().Now()));
  EXPECT_EQ(1u, sim.server()->GetStats().packets_dropped);
  EXPECT_TRUE(log.Contains("Check failed: Perspective::IS_SERVER != perspective_"));
}

// A foreign packet must leave no trace but the drop count: the largest number stays 0 and no ack
// goes out. The same number under the client's own id is then accepted once, and its repeat raises
// the drop count from 1 to 2.
TEST(QuicConnectionTest, ForeignConnectionIdsAndDuplicatesAreDropped) {
  Sim::Options options;
  options.encrypted = false;
  Sim sim(options);
  QuicFrames frames;
  frames.push_back(QuicFrame(QuicPingFrame()));
  const QuicSocketAddress self(QuicIpAddress::Loopback4(), 40000);
  const QuicSocketAddress peer(QuicIpAddress::Loopback4(), 443);
  const std::string foreign = ServerPacket(999, 1, frames);
  sim.client()->ProcessUdpPacket(
      self, peer, QuicReceivedPacket(foreign.data(), foreign.size(), sim.clock().Now()));
  EXPECT_EQ(1u, sim.client()->GetStats().packets_dropped);
  EXPECT_EQ(0u, sim.client()->GetStats().largest_received_packet_number);
  sim.RunFor(Ms(100));
  EXPECT_TRUE(sim.traffic().empty());
  const std::string own = ServerPacket(options.connection_id, 1, PingFrames());
  for (int i = 0; i < 2; ++i) DeliverToClient(sim, own);
  EXPECT_EQ(2u, sim.client()->GetStats().packets_dropped);
  EXPECT_TRUE(sim.client()->connected());
  // The ping asks for an acknowledgement; the duplicate adds none.
  sim.RunFor(Ms(100));
  EXPECT_EQ(1, CountPacketsWith(sim, true, "ack", QUIC_VERSION_39));
}

// Damages 15 packets with different numbers, so that none is a duplicate of another. The queue
// grows with the first 10 and then stays at 10: packets 11 to 15 neither enlarge it nor close the
// connection.
TEST(QuicConnectionTest, UndecryptablePacketsAreBounded) {
  Sim::Options options;
  options.encrypted = false;
  Sim sim(options);
  QuicFrames frames;
  frames.push_back(QuicFrame(QuicPingFrame()));
  const QuicSocketAddress self(QuicIpAddress::Loopback4(), 40000);
  const QuicSocketAddress peer(QuicIpAddress::Loopback4(), 443);
  for (QuicPacketNumber n = 1; n <= 15; ++n) {
    std::string bytes = ServerPacket(options.connection_id, n, frames);
    bytes.back() ^= 0x55;  // breaks the null hash
    sim.client()->ProcessUdpPacket(
        self, peer, QuicReceivedPacket(bytes.data(), bytes.size(), sim.clock().Now()));
    EXPECT_EQ(std::min<size_t>(n, 10), sim.client()->NumUndecryptablePackets());
  }
  EXPECT_TRUE(sim.client()->connected());
}

TEST(QuicConnectionTest, EncryptedPacketsCarryThePayloadCookie) {
  for (bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted);
    Sim::Options options;
    options.encrypted = encrypted;
    Sim sim(options);
    sim.client_session().Send(std::string(5000, 'c'), true);
    sim.RunFor(Ms(300));
    ASSERT_FALSE(sim.traffic().empty());
    // Only the client is handed the options that carry the cookie.
    for (const LinkRecord& r : sim.traffic()) {
      EXPECT_EQ(encrypted && r.from_client, r.has_payload_cookie);
    }
    if (!encrypted) continue;
    // The first client packet: number 1 in one byte after a 14-byte header.
    const LinkRecord& first = sim.traffic()[0];
    ASSERT_TRUE(first.from_client);
    const auto* bytes = reinterpret_cast<const uint8_t*>(first.bytes.data());
    // The 14 bytes are flags (1), connection id (8), version (4) and packet number (1), so the
    // payload starts at index 14. Its first two bytes are joined with the high byte first: 0x12
    // and 0x34 would give 0x1234.
    const uint16_t payload_start = static_cast<uint16_t>((bytes[14] << 8) | bytes[15]);
    // The cookie can be worked out again from the connection id, the packet number and those two
    // payload bytes. The record holds it in the opposite byte order, hence the swap.
    EXPECT_EQ(__builtin_bswap64(
                  CryptoUtils::generate_payload_cookie(options.connection_id, 1, payload_start)),
              first.payload_cookie);
    // 5000 bytes need several packets, so the second record is the client's as well; its own
    // number and payload give it another cookie.
    EXPECT_NE(sim.traffic()[0].payload_cookie, sim.traffic()[1].payload_cookie);
  }
}

// 3000 bytes make three packets, all stuck behind the refusing writer. Cancelling the stream
// removes them and leaves just the reset: 1 queued, and no stream data arrives.
// QUIC_STREAM_NO_ERROR keeps them and adds the reset: 4 queued, and all 3000 bytes still arrive.
TEST(QuicConnectionTest, ResetDropsTheStreamFromQueuedPackets) {
  for (QuicRstStreamErrorCode error : {QUIC_STREAM_CANCELLED, QUIC_STREAM_NO_ERROR}) {
    SCOPED_TRACE(error);
    Sim sim(Sim::Options{});
    sim.set_client_write_refused(true);
    sim.client_session().Send(std::string(3000, 'r'), false);
    ASSERT_EQ(3u, sim.client()->NumQueuedPackets());
    sim.client()->SendRstStream(5, error, 3000);
    EXPECT_EQ(error == QUIC_STREAM_NO_ERROR ? 4u : 1u, sim.client()->NumQueuedPackets());
    sim.set_client_write_refused(false);
    // Tells the connection that it can write again, which sends whatever is still queued.
    sim.client()->OnCanWrite();
    sim.client_session().pending_data.clear();
    sim.RunFor(Ms(300));
    ASSERT_EQ(1u, sim.server_session().resets.size());
    EXPECT_EQ(error, sim.server_session().resets[0]);
    EXPECT_EQ(error == QUIC_STREAM_NO_ERROR ? 3000u : 0u, sim.server_session().received.size());
  }
}

// The 4000-byte block does not fit in one packet. One call must still take all of it, and the
// total the peer counts must match, with no byte left out or counted twice.
TEST(QuicConnectionTest, BlockStreamDataReachesThePeer) {
  struct Case {
    size_t length;
    QuicBlockType type;
  };
  const Case cases[] = {{500, BLOCK_TYPE_P0}, {4000, BLOCK_TYPE_P0}, {800, BLOCK_TYPE_P1}};
  for (const Case& c : cases) {
    Sim sim(Sim::Options{});
    const std::string block(c.length, 'b');
    QuicIOVectorEntry entry = {block.data(), block.size()};
    QuicConsumedData consumed = sim.client()->SendBlockStreamData(
        1, 1, c.type, 7, QuicIOVector(&entry, 1, block.size()), 0, 0, FIN, nullptr, block.size());
    EXPECT_EQ(c.length, consumed.bytes_consumed);
    sim.RunFor(Ms(300));
    EXPECT_EQ(c.length, sim.server_session().block_bytes);
  }
}

// The lowest bit of the first byte says that the packet carries a version. The client sets it
// before OnHandshakeComplete, as its first packet shows, and must leave it clear in each packet it
// sends afterwards.
TEST(QuicConnectionTest, HandshakeCompleteStopsSendingTheVersion) {
  Sim sim(Sim::Options{});
  sim.client_session().Send("before", false);
  sim.RunFor(Ms(100));
  const size_t before = sim.traffic().size();
  sim.client()->OnHandshakeComplete();
  sim.client_session().Send("after", false);
  sim.RunFor(Ms(100));
  ASSERT_TRUE(sim.traffic()[0].from_client);
  EXPECT_EQ(0x01, sim.traffic()[0].bytes[0] & 0x01);
  // Counts the client packets looked at, so that the loop cannot pass by finding only server
  // packets.
  size_t checked = 0;
  for (size_t i = before; i < sim.traffic().size(); ++i) {
    if (!sim.traffic()[i].from_client) continue;
    EXPECT_EQ(0, sim.traffic()[i].bytes[0] & 0x01) << i;
    ++checked;
  }
  EXPECT_GT(checked, 0u);
  EXPECT_EQ("beforeafter", sim.server_session().received);
}

// A writer whose every write fails with one error code.
class FailingWriter : public QuicPacketWriter {
 public:
  explicit FailingWriter(int error_code) : error_code_(error_code) {}
  WriteResult WritePacket(const char*, size_t, const QuicIpAddress&, const QuicSocketAddress&,
                          PerPacketOptions*) override {
    return WriteResult(WRITE_STATUS_ERROR, error_code_);
  }
  bool IsWriteBlockedDataBuffered() const override { return false; }
  // Not blocked, so a failed write counts as an error and not as a reason to wait.
  bool IsWriteBlocked() const override { return false; }
  void SetWritable() override {}
  size_t GetMaxPacketSize(const QuicSocketAddress&) const override { return kMaxPacketSize; }

 private:
  const int error_code_;
};

TEST(QuicConnectionTest, TheSendPathIsLogged) {
  Sim sim(Sim::Options{});
  sim.client_session().Send("x", false);
  sim.RunFor(Ms(100));
  const int level = logging::GetMinLogLevel();
  // Lowered for this one send and restored straight after, as the lines checked include a dump of
  // the packet's bytes.
  logging::SetMinLogLevel(-2);
  crypto_test::LogCapture log;
  // Worked out before the send: numbers rise by one, so the next packet is the largest sent so far
  // plus one. The dump has to carry that number.
  const QuicPacketNumber next = sim.client()->sent_packet_manager().GetLargestSentPacket() + 1;
  sim.client_session().Send("y", false);
  logging::SetMinLogLevel(level);
  EXPECT_TRUE(Logged("Client: time we began writing last sent packet: ",
                     std::to_string(sim.clock().Now().ToDebuggingValue())));
  EXPECT_TRUE(log.Contains("Client: SetRetransmissionAlarm "));
  EXPECT_TRUE(log.Contains("Client: packet(" + std::to_string(next) + "): 0x0000:  "));

  // A write that fails is reported with its size and both ends; the packet is not done with.
  sim.client()->SetQuicPacketWriter(new FailingWriter(-5), true);
  sim.client_session().Send("z", false);
  EXPECT_FALSE(sim.client()->connected());
  EXPECT_EQ(QUIC_PACKET_WRITE_ERROR, sim.client_session().close_error);
  EXPECT_TRUE(Logged("Client: failed writing ",
                     " bytes from host 127.0.0.1 to address 127.0.0.1:443 with error code -5"));
  EXPECT_EQ(1u, sim.client()->NumQueuedPackets());
}

// However many packets wait for a refusing writer, they wait; none is dropped and the
// connection stays.
TEST(QuicConnectionTest, QueuedPacketsWaitForTheWriter) {
  Sim sim(Sim::Options{});
  sim.set_client_write_refused(true);
  // At 1350 bytes each this comes to over 2,200 packets. The check below asks for more than 1,000
  // and leaves the exact number open, as it depends on the packet size.
  sim.client_session().Send(std::string(3000000, 'q'), true);
  EXPECT_TRUE(sim.client()->connected());
  EXPECT_GT(sim.client()->NumQueuedPackets(), 1000u);
}

// The first exchange runs over an open writer, so the queue that follows is due to the refusal
// alone. OnCanWrite must empty the queue during the call, before simulated time moves on; the peer
// then sees "second" follow "first" with nothing lost or doubled.
TEST(QuicConnectionTest, BlockedWriterQueuesAndResumes) {
  Sim sim(Sim::Options{});
  sim.client_session().Send("first", false);
  sim.RunFor(Ms(100));
  sim.set_client_write_refused(true);
  sim.client_session().Send("second", true);
  EXPECT_GT(sim.client()->NumQueuedPackets(), 0u);
  sim.set_client_write_refused(false);
  sim.client()->OnCanWrite();
  EXPECT_EQ(0u, sim.client()->NumQueuedPackets());
  ASSERT_TRUE(sim.RunUntil([&] { return sim.server_session().fin_received; }, Secs(2)));
  EXPECT_EQ("firstsecond", sim.server_session().received);
}

// The counters are read straight after the send, with no simulated time passing, so nothing can
// have been retransmitted yet. A block is counted once for each packet that carries part of it:
// 3000 bytes of P0 give a count of 3 and 3000 bytes. P1 leaves both pairs of counters at 0.
TEST(QuicConnectionTest, BlockCountersPerSentPacket) {
  struct Case {
    const char* name;
    QuicBlockType type;
    size_t length;
    uint32_t data_blocks;
    uint64_t data_bytes;
    uint32_t fec_blocks;
    uint64_t fec_bytes;
  };
  const Case cases[] = {
      {"P0 block", BLOCK_TYPE_P0, 500, 1, 500, 0, 0},
      {"P0 block over several packets", BLOCK_TYPE_P0, 3000, 3, 3000, 0, 0},
      {"P1 block is not counted", BLOCK_TYPE_P1, 800, 0, 0, 0, 0},
      {"FEC block", BLOCK_TYPE_FEC, 600, 0, 0, 1, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    const std::string block(c.length, 'b');
    QuicIOVectorEntry entry = {block.data(), block.size()};
    sim.client()->SendBlockStreamData(1, 1, c.type, 7, QuicIOVector(&entry, 1, block.size()), 0, 0,
                                      FIN, nullptr, block.size());
    const QuicConnectionStats& stats = sim.client()->GetStats();
    EXPECT_EQ(c.data_blocks, stats.data_block_sent);
    EXPECT_EQ(c.data_bytes, stats.data_block_bytes_sent);
    EXPECT_EQ(c.fec_blocks, stats.fec_block_sent);
    EXPECT_EQ(c.fec_bytes, stats.fec_block_bytes_sent);
    EXPECT_EQ(0u, stats.retransmitted_data_blocks);
  }
}

// The client keeps sending and must still time out as idle, because after an arrival only the
// first send restarts the clock. If each send did, the trickle of data would hold the idle limit
// off until the 15 s handshake limit closed the connection with another error.
TEST(QuicConnectionTest, OnlyTheFirstSendAfterAReceiptRestartsTheIdleClock) {
  struct Case {
    const char* name;
    int64_t link_dies_after_ms;  // 0: nothing ever gets through
  };
  const Case cases[] = {{"peer never answers", 0}, {"peer goes quiet", 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    const QuicTime start = sim.clock().Now();
    // With 0 this is the start itself, so packets are dropped in both directions from the
    // beginning; with 2000 the first two seconds are normal.
    const QuicTime dies = start + Ms(c.link_dies_after_ms);
    sim.set_drop_filter([dies](const LinkRecord& r) { return r.time >= dies; });
    // A steady trickle of data keeps the client retransmitting all along.
    sim.client_session().Send(std::string(3000, 'i'), false);
    // Twenty steps of 500 ms cover 10 s, past the point where the first case closes. The loop
    // stops early once the connection is gone.
    for (int i = 0; i < 20 && !sim.client_session().closed; ++i) {
      sim.RunFor(Ms(500));
      sim.client_session().Send("more", false);
    }
    ASSERT_TRUE(sim.RunUntil([&] { return sim.client_session().closed; }, Secs(20)));
    // Before the 15 s handshake limit.
    EXPECT_EQ(QUIC_NETWORK_IDLE_TIMEOUT, sim.client_session().close_error);
    QuicTime last_arrival = start;
    for (const LinkRecord& r : sim.traffic()) {
      // Packets are recorded at the time they are sent; 25 ms are added to get the time the client
      // received them.
      if (!r.from_client && !r.dropped) last_arrival = r.time + Ms(25);
    }
    // The close packet went out when the time-out fired.
    ASSERT_TRUE(HasFrame(sim.traffic().back(), "close", QUIC_VERSION_39));
    const QuicTime closed_at = sim.traffic().back().time;
    const QuicTime::Delta quiet = closed_at - last_arrival;
    if (c.link_dies_after_ms == 0) {
      // Idle 10 s less the client's second, from the first packets; the
      // retransmissions after them do not count.
      EXPECT_GE(closed_at - start, Secs(9));
      EXPECT_LT(closed_at - start, Secs(10));
    } else {
      // The clock restarts at the first send after the last arrival, and a new send comes at least
      // every 500 ms. The close falls 9 s after that send, so it stays within 10 s of the arrival.
      EXPECT_GE(quiet, Secs(9));
      EXPECT_LE(quiet, Secs(10));
    }
  }
}

// The odd numbers from 1 to 5999 are 3000 packets, and no two of them touch. Below the largest,
// 5999, that leaves 2999 numbers not received, and the stats must account for every one.
TEST(QuicConnectionTest, APeerSkippingNumbersHasEveryNumberCounted) {
  HandFedClient feed({}, 0, QUIC_VERSION_39, /*encrypted=*/true);
  // Every other packet number, each asking for an ack.
  for (QuicPacketNumber n = 1; n < 6000; n += 2) feed.DeliverNumbered(n, PingFrames());
  feed.sim().RunFor(Ms(50));
  ASSERT_TRUE(feed.client()->connected());
  const QuicConnectionStats& stats = feed.client()->GetStats();
  EXPECT_EQ(stats.received_packet_numbers.Size(), 3000u);
  EXPECT_EQ(2999u, stats.down_loss_packet_count());
  // Its acks list a bounded number of ranges too.
  size_t most_ranges = 0;
  for (const LinkRecord& r : feed.sim().traffic()) {
    // An ack that listed each odd number by itself could need up to 3000 ranges. The highest count
    // over all the client's acks must stay within 256, although the stats above keep every number.
    for (const QuicAckFrame& ack : Parse(r, QUIC_VERSION_39).acks) {
      most_ranges = std::max<size_t>(most_ranges, ack.packets.NumIntervals());
    }
  }
  // Shows that acks were found at all, since a count of 0 would pass the upper limit too.
  EXPECT_GT(most_ranges, 0u);
  EXPECT_LE(most_ranges, 256u);
}

// The server starts with 1000-byte packets and moves up to 1350 when larger unencrypted packets
// arrive from the client. Small hand-built pings and large encrypted packets both leave it at
// 1000.
TEST(QuicConnectionTest, ServerChecksOnReceivedPackets) {
  struct Case {
    const char* name;
    bool encrypted;
    bool hand_built;
    bool version_flag;
    bool connected;
    QuicByteCount server_max_packet_length;
  };
  const Case cases[] = {
      {"first packet with the version", false, true, true, true, 1000},
      {"first packet without the version", false, true, false, false, 1000},
      {"large unencrypted client packets", false, false, true, true, 1350},
      {"large encrypted client packets", true, false, true, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.encrypted = c.encrypted;
    Sim sim(options);
    ASSERT_EQ(1000u, sim.server()->max_packet_length());
    // Built by hand because the client itself sets the version flag until its handshake completes,
    // so it would not produce a first packet without one.
    if (c.hand_built) {
      const std::string bytes =
          ClientPacket(options.connection_id, 1, PingFrames(), c.version_flag);
      sim.server()->ProcessUdpPacket(
          sim.server_address(), sim.client_address(),
          QuicReceivedPacket(bytes.data(), bytes.size(), sim.clock().Now()));
    } else {
      // 3000 bytes on the crypto stream fill whole packets, larger than the 1000 bytes the server
      // starts with.
      const std::string hello(3000, 'h');
      QuicIOVectorEntry entry = {hello.data(), hello.size()};
      sim.client()->SendStreamData(kCryptoStreamId, QuicIOVector(&entry, 1, hello.size()), 0,
                                   NO_FIN, nullptr);
      sim.RunFor(Ms(100));
    }
    EXPECT_EQ(c.connected, sim.server()->connected());
    EXPECT_EQ(c.server_max_packet_length, sim.server()->max_packet_length());
    if (c.connected) {
      EXPECT_EQ(NEGOTIATED_VERSION, sim.server()->version_negotiation_state());
    } else {
      EXPECT_EQ(QUIC_INVALID_VERSION, sim.server_session().close_error);
      EXPECT_EQ("Server: Packet 1 without version flag before version negotiated.",
                sim.server_session().close_details);
    }
  }
}

// The session keeps the current packet it sees when a stream frame arrives. That must be the
// datagram exactly as delivered, and GetCurrentPacket must be empty before and after, since it
// covers only the time of processing.
TEST(QuicConnectionTest, TheCurrentPacketIsTheDatagramBeingProcessed) {
  HandFedClient feed({}, 0, QUIC_VERSION_39, /*encrypted=*/true);
  EXPECT_TRUE(feed.client()->GetCurrentPacket().empty());
  QuicStreamFrame frame(5, false, 0, base::StringPiece("payload"));
  const std::string bytes =
      ServerPacket(feed.client()->connection_id(), 1, QuicFrames{QuicFrame(&frame)});
  DeliverToClient(feed.sim(), bytes);
  EXPECT_EQ("payload", feed.sim().client_session().received);
  EXPECT_EQ(bytes, feed.sim().client_session().packet_with_last_stream_frame);
  EXPECT_TRUE(feed.client()->GetCurrentPacket().empty());
}

TEST(QuicConnectionTest, PerPacketOptionsSetByTheClient) {
  struct Case {
    const char* name;
    bool replace;
    bool null;
  };
  const Case cases[] = {{"default", false, false}, {"replaced", true, false}, {"none", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    QuicPerPacketOptions* options = sim.client()->per_packet_options();
    if (c.replace) {
      options = c.null ? nullptr : new QuicPerPacketOptions(sim.client()->connection_id());
      sim.client()->set_per_packet_options(options);
    }
    EXPECT_EQ(options, sim.client()->per_packet_options());
    // Each ping is written during the call, so record 0 is the client's and record 1 the server's.
    sim.client()->SendPing();
    ASSERT_EQ(1u, sim.traffic().size());
    // A connection handed no options, as the server's here, sends no cookie.
    EXPECT_EQ(nullptr, sim.server()->per_packet_options());
    sim.server()->SendPing();
    ASSERT_EQ(2u, sim.traffic().size());
    EXPECT_FALSE(sim.traffic()[1].has_payload_cookie);
    EXPECT_EQ(!c.null, sim.traffic()[0].has_payload_cookie);
    if (options != nullptr) {
      EXPECT_TRUE(options->has_payload_cookie());
      // The cookie of the latest packet stays in the options object. The client has sent only its
      // ping, so the two must agree; another client packet in between would have changed the
      // stored value.
      EXPECT_EQ(options->get_payload_cookie(), sim.traffic()[0].payload_cookie);
    }
  }
}

// The packet number length is sized from our least unacked packet, not from the lowest packet
// the peer's last ack still lists.
TEST(QuicConnectionTest, PacketNumberLengthFollowsTheLeastUnackedPacket) {
  HandFedClient feed({}, 0, QUIC_VERSION_39, /*encrypted=*/true);
  // Seventy packets make the two ways of counting differ. Measured from packet 1, a span of about
  // 71 times four is 284, too much for one byte; measured from the least unacked packet it is only
  // a few.
  for (int i = 0; i < 70; ++i) {
    feed.client()->SendPing();
    feed.sim().RunFor(Ms(1));
  }
  ASSERT_EQ(70u, feed.client()->sent_packet_manager().GetLargestSentPacket());
  QuicAckFrame ack;
  ack.largest_observed = 70;
  // Covers 1 to 70, all that was sent, so the least unacked becomes 71 although the ack still
  // lists packet 1.
  ack.packets.Add(1, 71);
  ack.ack_delay_time = QuicTime::Delta::Zero();
  feed.Deliver({QuicFrame(&ack)});
  ASSERT_EQ(71u, feed.client()->sent_packet_manager().GetLeastUnacked());
  feed.client()->SendPing();
  feed.sim().RunFor(Ms(1));
  feed.client()->SendPing();
  // Bits 4 and 5 of its first byte give the length of the packet number; 0 stands for one byte.
  const LinkRecord& last = feed.sim().traffic().back();
  ASSERT_TRUE(last.from_client);
  // Packet 72 after 71 with one unacked: four times the packets in flight fit one byte.
  EXPECT_EQ(0, (static_cast<uint8_t>(last.bytes[0]) >> 4) & 0x03);
}

// The bundler that began the batch ends it, even when the connection closed inside its scope.
TEST(QuicConnectionTest, ABundlerEndsItsBatchAfterACloseInsideIt) {
  struct Case {
    const char* name;
    bool close_inside;
  };
  const Case cases[] = {{"open throughout", false}, {"closed inside", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    {
      // The constructor starts the batch and the destructor ends it at the close of this block, so
      // the check after the block sees the state the destructor left behind.
      QuicConnection::ScopedPacketBundler bundler(sim.client(), SEND_NO_ACK);
      EXPECT_TRUE(sim.client()->packet_generator().InBatchMode());
      if (c.close_inside) {
        sim.client()->CloseConnection(QUIC_PEER_GOING_AWAY, "going away", CLOSE_SILENTLY);
      }
    }
    EXPECT_FALSE(sim.client()->packet_generator().InBatchMode());
  }
  // No connection: nothing at all.
  { QuicConnection::ScopedPacketBundler nothing(nullptr, SEND_ACK); }
}

// The check code must depend on the connection id alone: setting a cookie in between does not
// change it, and a second object with the same id gives the same code. Clone returns null, so a
// caller must not expect a copy.
TEST(QuicConnectionTest, PerPacketOptionsCloneNothingAndCheckOnlyTheConnectionId) {
  QuicPerPacketOptions options(0x1122334455667788ull);
  EXPECT_EQ(nullptr, options.Clone());
  const uint8_t code = options.GetCheckCode();
  options.set_payload_cookie(true, 0xabcdef);
  EXPECT_EQ(code, options.GetCheckCode());
  EXPECT_EQ(code, QuicPerPacketOptions(0x1122334455667788ull).GetCheckCode());
  EXPECT_LT(code, 251);
}

}  // namespace
}  // namespace test
}  // namespace net
