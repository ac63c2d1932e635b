// The copies a connection keeps of the packets that ended it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/quic_connection.h"
#include "quic/core/tests/quic_connection_test_util.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace net {
namespace test {
namespace {

using Sim = QuicConnectionSimulator;

// Sends straight through the connection, past the session, so the caller must keep the offsets
// contiguous. Both loops below step by 4, the length of "chlo" and "data".
void SendOn(QuicConnection* connection, QuicStreamId id, QuicStreamOffset offset,
            const std::string& data) {
  QuicIOVectorEntry entry = {data.data(), data.size()};
  connection->SendStreamData(id, QuicIOVector(&entry, 1, data.size()), offset, NO_FIN, nullptr);
}

// Each case sends its packets, closes, and compares the kept copies with the link's own record.
// The expected count is the saved crypto packets plus one for a close packet; when that sum is 0
// the connection returns null, not an empty list.
TEST(QuicConnectionTerminationTest, PacketsKeptWhenTheConnectionEnds) {
  struct Case {
    const char* name;
    bool save_crypto;
    int crypto_packets;
    int data_packets;
    bool writer_blocked;
    ConnectionCloseBehavior behavior;
    size_t crypto_kept;
    bool close_kept;
  };
  const Case cases[] = {
      {"close with ack", false, 0, 0, false, CLOSE_WITH_PACKET, 0, true},
      {"close without ack", false, 0, 0, false, CLOSE_WITH_PACKET_WITHOUT_ACK, 0, true},
      {"silent close", false, 0, 0, false, CLOSE_SILENTLY, 0, false},
      {"blocked writer", false, 0, 0, true, CLOSE_WITH_PACKET, 0, true},
      {"crypto packets not saved by default", false, 3, 0, false, CLOSE_WITH_PACKET, 0, true},
      {"crypto packets saved", true, 3, 0, false, CLOSE_WITH_PACKET, 3, true},
      {"crypto packets saved, silent close", true, 3, 0, false, CLOSE_SILENTLY, 3, false},
      {"data packets never saved", true, 0, 3, false, CLOSE_WITH_PACKET, 0, true},
      {"many crypto packets, all saved", true, 150, 0, false, CLOSE_WITH_PACKET, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(Sim::Options{});
    QuicConnection* client = sim.client();
    // Has to come before the sends below, whose copies it is to keep.
    if (c.save_crypto) client->EnableSavingCryptoPackets();
    for (int i = 0; i < c.crypto_packets; ++i) SendOn(client, kCryptoStreamId, i * 4, "chlo");
    for (int i = 0; i < c.data_packets; ++i) SendOn(client, 5, i * 4, "data");
    const size_t sent_before_close = sim.traffic().size();
    // One packet per send is what lets traffic()[i] stand for crypto packet i further down.
    ASSERT_EQ(static_cast<size_t>(c.crypto_packets + c.data_packets), sent_before_close);
    // Blocked only now, so that the close packet alone meets a blocked writer.
    sim.set_client_write_blocked(c.writer_blocked);
    const int blocked_before = sim.client_session().write_blocked;
    client->CloseConnection(QUIC_PEER_GOING_AWAY, "leaving", c.behavior);
    ASSERT_FALSE(client->connected());

    const auto* kept = client->termination_packets();
    const size_t expected = c.crypto_kept + (c.close_kept ? 1 : 0);
    ASSERT_EQ(expected == 0, kept == nullptr);
    if (kept == nullptr) continue;
    ASSERT_EQ(expected, kept->size());
    // The crypto copies are the first packets that went out, byte for byte.
    for (size_t i = 0; i < c.crypto_kept; ++i) {
      const LinkRecord& wire = sim.traffic()[i];
      EXPECT_EQ(wire.bytes, std::string((*kept)[i]->data(), (*kept)[i]->length())) << i;
    }
    if (!c.close_kept) continue;
    const std::string close((*kept).back()->data(), (*kept).back()->length());
    // A blocked writer leaves nothing on the link to parse, so the kept bytes are wrapped in a
    // record by hand for HasFrame.
    LinkRecord as_sent{sim.clock().Now(), true, close, false};
    EXPECT_TRUE(HasFrame(as_sent, "close", QUIC_VERSION_39));
    if (c.writer_blocked) {
      // Neither written nor queued; the session hears that the writer is blocked.
      EXPECT_EQ(sent_before_close, sim.traffic().size());
      EXPECT_EQ(0u, client->NumQueuedPackets());
      EXPECT_GT(sim.client_session().write_blocked, blocked_before);
    } else {
      ASSERT_EQ(sent_before_close + 1, sim.traffic().size());
      EXPECT_EQ(sim.traffic().back().bytes, close);
    }
  }
}

// The close is silent, so nothing tells the server and it goes on sending.
TEST(QuicConnectionTerminationTest, NothingIsSentAfterTheCloseWhateverArrives) {
  Sim sim(Sim::Options{});
  sim.client_session().Send("hello", false);
  sim.RunFor(Ms(100));
  sim.client()->CloseConnection(QUIC_PEER_GOING_AWAY, "leaving", CLOSE_SILENTLY);
  // The server keeps talking to a client that has gone.
  sim.server_session().Send(std::string(20000, 's'), true);
  const size_t before = sim.traffic().size();
  sim.RunFor(Secs(2));
  // Without new traffic the loop below would pass without checking anything.
  ASSERT_GT(sim.traffic().size(), before);
  for (size_t i = before; i < sim.traffic().size(); ++i) {
    EXPECT_FALSE(sim.traffic()[i].from_client) << i;
  }
  EXPECT_EQ(1, sim.client_session().close_count);
  EXPECT_EQ(nullptr, sim.client()->termination_packets());
}

// Frames are handled in order while the datagram is still being processed, so the work that
// normally follows a datagram must not set an alarm again once a close frame has been seen. The
// datagram is built by hand to put the ack and the close together.
TEST(QuicConnectionTerminationTest, NoAlarmOutlivesACloseInTheMiddleOfADatagram) {
  struct Case {
    const char* name;
    bool with_ack;
  };
  const Case cases[] = {{"close alone", false}, {"ack, then close", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient feed({}, 0, QUIC_VERSION_39, /*encrypted=*/true);
    QuicConnection* client = feed.client();
    client->SendPing();
    client->SendPing();
    feed.sim().clock().AdvanceTime(Ms(20));
    QuicAckFrame ack;
    ack.largest_observed = 1;
    // The range end is exclusive: only packet 1 is acked. Packet 2 stays outstanding, which on an
    // open connection would call for a retransmission alarm.
    ack.packets.Add(1, 2);
    ack.ack_delay_time = QuicTime::Delta::Zero();
    QuicConnectionCloseFrame close;
    close.error_code = QUIC_PEER_GOING_AWAY;
    close.error_details = "bye";
    QuicFrames frames;
    // The frames hold pointers to the locals above, which must outlive Deliver. The ack goes
    // first, since a frame after the close would reach a closed connection.
    if (c.with_ack) frames.push_back(QuicFrame(&ack));
    frames.push_back(QuicFrame(&close));
    feed.Deliver(frames);
    ASSERT_FALSE(client->connected());
    for (QuicAlarm* alarm :
         {client->ack_alarm(), client->retransmission_alarm(), client->send_alarm(),
          client->resume_writes_alarm(), client->timeout_alarm(), client->ping_alarm(),
          client->mtu_discovery_alarm(), client->connection_sampler_alarm()}) {
      EXPECT_FALSE(alarm->IsSet());
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace net
