// A peer that shows up at a new address, and a server whose own address changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/quic_connection.h"
#include "quic/core/quic_flags.h"
#include "quic/core/tests/quic_connection_test_util.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace net {
namespace test {
namespace {

using Sim = QuicConnectionSimulator;

// Takes IPv4 and IPv6 text alike. A host that does not parse fails the running test but does not
// stop it, since a fatal ASSERT cannot be used in a function that returns a value.
QuicSocketAddress Address(const std::string& host, uint16_t port) {
  QuicIpAddress ip;
  EXPECT_TRUE(ip.FromString(host)) << host;
  return QuicSocketAddress(ip, port);
}

// Builds an ack without gaps. The end of the added range is exclusive, hence the + 1: AckUpTo(1)
// covers packet 1 alone, AckUpTo(3) covers 1, 2 and 3.
QuicAckFrame AckUpTo(QuicPacketNumber largest) {
  QuicAckFrame ack;
  ack.largest_observed = largest;
  ack.packets.Add(1, largest + 1);
  ack.ack_delay_time = QuicTime::Delta::Zero();
  return ack;
}

// Each row feeds the client two packets, the second from the row's address, then checks three
// things that must agree: the migrations the session was told of, the peer address the connection
// holds, and where its next packet goes.
TEST(QuicConnectionMigrationTest, ThePeerMovesOnlyOnANewerAuthenticatedPacket) {
  struct Case {
    const char* name;
    bool encrypted;
    QuicSocketAddress from;
    bool reordered;
    // Compared whole with what the session recorded, so a repeated notification fails too. Empty
    // means no move, and the peer must still be ServerAddress().
    std::vector<PeerAddressChangeType> migrations;
  };
  const Case cases[] = {
      {"same address", true, Address("127.0.0.1", 443), false, {}},
      {"new port", true, Address("127.0.0.1", 444), false, {PORT_CHANGE}},
      {"same subnet", true, Address("127.0.0.9", 443), false, {IPV4_SUBNET_CHANGE}},
      {"new host", true, Address("10.1.2.3", 443), false, {IPV4_TO_IPV4_CHANGE}},
      {"to IPv6", true, Address("::1", 443), false, {IPV4_TO_IPV6_CHANGE}},
      // A late packet from the old path's other end moves nothing.
      {"reordered packet", true, Address("10.1.2.3", 443), true, {}},
      // Anyone who has seen the connection id can forge an unencrypted packet.
      {"unencrypted packet", false, Address("10.1.2.3", 443), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient feed({}, 0, QUIC_VERSION_39, c.encrypted);
    QuicConnection* client = feed.client();
    // Packet 5 sets the highest number received so far. Against it, 6 counts as newer and 3 as
    // late, which is the sole difference between the "new host" and "reordered packet" rows.
    feed.DeliverNumbered(5, PingFrames());
    feed.DeliverNumbered(c.reordered ? 3 : 6, PingFrames(), c.from);
    EXPECT_TRUE(client->connected());
    EXPECT_EQ(c.migrations, feed.sim().client_session().migrations);
    const QuicSocketAddress expected_peer = c.migrations.empty() ? ServerAddress() : c.from;
    EXPECT_EQ(expected_peer, client->peer_address());
    // No ack has been delivered since the move, so the migration is still under way and its type
    // can be read here.
    EXPECT_EQ(c.migrations.empty() ? NO_CHANGE : c.migrations[0],
              client->active_peer_migration_type());
    // What the client sends next goes to the peer it now believes in.
    const size_t before = feed.sim().traffic().size();
    client->SendPing();
    ASSERT_EQ(before + 1, feed.sim().traffic().size());
    EXPECT_EQ(expected_peer, feed.sim().traffic().back().to);
  }
}

// The last two rows both ack packet 1 alone and differ just in the address the ack comes from, so
// the third shows that a further address is ignored during a migration.
TEST(QuicConnectionMigrationTest, AMigrationEndsWhenThePeerAcksAPacketSentAfterIt) {
  struct Case {
    const char* name;
    bool ack_new_packet;
    bool third_address;
    PeerAddressChangeType still_active;
  };
  const Case cases[] = {
      {"ack of a packet sent after the move", true, false, NO_CHANGE},
      {"ack of older packets only", false, false, PORT_CHANGE},
      {"another move while one is under way", false, true, PORT_CHANGE},
  };
  const QuicSocketAddress moved = Address("127.0.0.1", 444);
  const QuicSocketAddress moved_again = Address("10.9.9.9", 443);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient feed({}, 0, QUIC_VERSION_39, /*encrypted=*/true);
    QuicConnection* client = feed.client();
    client->SendPing();  // packet 1, before the move
    feed.Deliver(PingFrames(), moved);
    ASSERT_EQ(PORT_CHANGE, client->active_peer_migration_type());
    client->SendPing();
    const QuicPacketNumber after_move = client->sent_packet_manager().GetLargestSentPacket();
    // Without this the two choices of ack below could cover the same packets, and the first row
    // would prove nothing.
    ASSERT_GT(after_move, 1u);
    feed.sim().clock().AdvanceTime(Ms(20));
    QuicAckFrame ack = AckUpTo(c.ack_new_packet ? after_move : 1);
    // The frame holds a pointer to the ack, so the local must outlive this call.
    feed.Deliver({QuicFrame(&ack)}, c.third_address ? moved_again : moved);
    EXPECT_EQ(c.still_active, client->active_peer_migration_type());
    EXPECT_EQ(moved, client->peer_address());
    // Still the one notification from the first move: neither the ack nor the third address adds
    // another.
    EXPECT_EQ(1u, feed.sim().client_session().migrations.size());
  }
}

// A real change of address is accepted when flag and permission are both set; either one alone
// closes the connection. The IPv4-mapped form of the same host counts as no change, so it passes
// with both off and makes no acceptance call.
TEST(QuicConnectionMigrationTest, ServerSelfAddressChange) {
  struct Case {
    const char* name;
    QuicSocketAddress to;
    bool flag;
    bool allowed;
    bool accepted;
    int accepted_calls;
  };
  const QuicSocketAddress own = Address("127.0.0.1", 443);
  const Case cases[] = {
      {"same address", own, false, false, true, 0},
      {"same host in IPv6 form", Address("::ffff:127.0.0.1", 443), false, false, true, 0},
      {"new port", Address("127.0.0.1", 8443), false, true, false, 0},
      {"new port, flag but not allowed", Address("127.0.0.1", 8443), true, false, false, 0},
      {"new port, flag and allowed", Address("127.0.0.1", 8443), true, true, true, 1},
      {"new host, flag and allowed", Address("10.0.0.1", 443), true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFlag<bool> flag(&FLAGS_quic_reloadable_flag_quic_allow_one_address_change, c.flag);
    Sim sim(Sim::Options{});
    sim.server()->allow_self_address_change = c.allowed;
    sim.client_session().Send("first", false);
    sim.RunFor(Ms(100));
    // The server must have settled on its own address first, or the next packet would not count as
    // a change.
    ASSERT_EQ(own, sim.server()->self_address());
    // The next client packet reaches the server at another of its addresses.
    sim.set_drop_filter([](const LinkRecord& r) { return r.from_client; });
    sim.client_session().Send("second", false);
    // The filter keeps this packet from the server, yet the traffic log still has it. The bytes
    // are copied because the received packet refers to them, and the log may grow while the server
    // answers.
    const std::string bytes = sim.traffic().back().bytes;
    sim.server()->ProcessUdpPacket(
        c.to, sim.client_address(),
        QuicReceivedPacket(bytes.data(), bytes.size(), sim.clock().Now()));
    EXPECT_EQ(c.accepted, sim.server()->connected());
    EXPECT_EQ(c.accepted_calls, sim.server()->self_address_changes_accepted);
    if (c.accepted) {
      EXPECT_EQ(c.to, sim.server()->self_address());
      EXPECT_EQ("firstsecond", sim.server_session().received);
    } else {
      EXPECT_EQ(QUIC_ERROR_MIGRATING_ADDRESS, sim.server_session().close_error);
      EXPECT_EQ("Self address migration is not supported at the server.",
                sim.server_session().close_details);
      // The refused packet's stream data never reaches the session.
      EXPECT_EQ("first", sim.server_session().received);
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace net
