/*
 * Checks how a node sorts learnt addresses into private and public, what it reports to its
 * callback, and how it turns into protobuf and text. Several tests rest on one rule: a node has
 * one slot for a private outer address and one for a public one, and the first address of each
 * class stays. from_proto fills the same slots as set_outer_addr, and to_proto and to_string read
 * them with the public one first. A callback has to outlive its node, because the node reports
 * once more while it is destroyed.
 */
#include "livenet/core/node.h"

#include <gtest/gtest.h>

#include <vector>

#include "livenet/core/packet/rtn.pb.h"

namespace zkrtn {
namespace {

struct Recorder : Node::Callback {
  void on_node_state(Node& node, ZkrtnNodeState state) override {
    states.push_back(state);
    // The id is copied during the call, since the last report comes from the node's destructor and
    // the reference is dead afterwards.
    ids.push_back(node.id);
  }
  std::vector<int> states;
  std::vector<uint64_t> ids;
};

TEST(NodeTest, PrivateRangesAtTheirEdges) {
  struct Case {
    const char* ip;
    bool isPrivate;
  };
  const Case cases[] = {
      {"10.0.0.0", true},        {"10.255.255.255", true}, {"11.0.0.0", false},
      {"9.255.255.255", false},  {"172.16.0.0", true},     {"172.31.255.255", true},
      {"172.15.255.255", false}, {"172.32.0.1", false},    {"192.168.0.0", true},
      {"192.168.255.255", true}, {"192.169.0.0", false},   {"100.64.0.1", true},
      {"100.127.255.255", true}, {"100.128.0.1", false},   {"100.63.255.255", false},
      {"127.0.0.1", true},       {"169.254.1.1", true},    {"169.255.0.0", false},
      {"203.0.113.5", false},    {"fe80::1", true},        {"febf::1", true},
      {"fec0::1", false},        {"fd12::1", true},        {"fc00::1", false},
      {"::1", true},             {"2001:db8::1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    rtc::IPAddress ip;
    ASSERT_TRUE(rtc::IPFromString(c.ip, &ip));
    EXPECT_EQ(IsPrivateOuterAddress(ip), c.isPrivate);
  }
  // An address that was never set has no family and counts as not private.
  EXPECT_FALSE(IsPrivateOuterAddress(rtc::IPAddress()));
}

TEST(NodeTest, OuterAddressIsLearntOncePerClass) {
  Recorder recorder;
  Node node;
  node.set_callback(&recorder);
  EXPECT_EQ(node.state(), ZKRTN_NODE_CREATED);
  EXPECT_TRUE(node.set_outer_addr(rtc::SocketAddress("192.168.1.5", 4000)));
  EXPECT_EQ(node.private_addr.ToString(), "192.168.1.5:4000");
  EXPECT_EQ(node.state(), ZKRTN_NODE_PRFLXED);
  // Moves the state off PRFLXED, so that a state change caused by the refused address below would
  // show.
  node.set_state(ZKRTN_NODE_REGISTERED);
  EXPECT_FALSE(node.set_outer_addr(rtc::SocketAddress("10.1.1.1", 1)));
  EXPECT_EQ(node.private_addr.ToString(), "192.168.1.5:4000");
  EXPECT_EQ(node.state(), ZKRTN_NODE_REGISTERED);
  EXPECT_TRUE(node.public_addr.IsNil());
  EXPECT_TRUE(node.set_outer_addr(rtc::SocketAddress("203.0.113.5", 443)));
  EXPECT_EQ(node.public_addr.ToString(), "203.0.113.5:443");
  // 5 is PRFLXED and 6 is REGISTERED. The refused private address adds no entry, while the
  // accepted public one takes a registered node back to PRFLXED and reports it.
  EXPECT_EQ(recorder.states, (std::vector<int>{5, 6, 5}));
}

TEST(NodeTest, CopiesNeverReport) {
  Recorder recorder;
  {
    Node original;
    original.id = 42;
    original.role = 1;
    original.opaque = 9;
    original.pruned = true;
    original.set_callback(&recorder);
    {
      Node copy(original);
      // The copy takes over id and opaque but neither state, callback nor pruned mark, so its
      // destruction at the end of the inner block leaves the recorder empty.
      EXPECT_EQ(copy.state(), ZKRTN_NODE_NONE);
      EXPECT_EQ(copy.id, 42u);
      EXPECT_EQ(copy.opaque, 9u);
      EXPECT_FALSE(copy.pruned);
      EXPECT_EQ(copy.last_answer_time, 0);
    }
    EXPECT_TRUE(recorder.states.empty());
  }
  // The original tells of its end while still whole.
  EXPECT_EQ(recorder.states, (std::vector<int>{4}));
  EXPECT_EQ(recorder.ids, (std::vector<uint64_t>{42}));
}

TEST(NodeTest, ToProtoSendsOuterAddressesOnly) {
  Node node;
  node.role = 1;
  node.id = 0;
  node.local_addr = rtc::SocketAddress("192.168.1.9", 5000);
  rtn::Node bare;
  node.to_proto(&bare);
  // An id of 0 is still written, while an opaque that was not set is left out.
  EXPECT_TRUE(bare.has_id());
  EXPECT_EQ(bare.addrs_size(), 0);
  EXPECT_FALSE(bare.has_opaque());
  // Only type and id: field 1 = 1, field 2 = 0.
  EXPECT_EQ(bare.SerializeAsString(), std::string("\x08\x01\x10\x00", 4));

  node.set_outer_addr(rtc::SocketAddress("10.0.0.2", 443));
  node.set_outer_addr(rtc::SocketAddress("2001:db8::1", 443));
  node.opaque = 77;
  rtn::Node full;
  // to_proto appends to the list, so an entry already in the message stays in front.
  full.add_addrs("kept");
  node.to_proto(&full);
  ASSERT_EQ(full.addrs_size(), 3);
  EXPECT_EQ(full.addrs(0), "kept");
  // The public address goes out first although the private one was learnt before it.
  EXPECT_EQ(full.addrs(1), "[2001:db8::1]:443");
  EXPECT_EQ(full.addrs(2), "10.0.0.2:443");
  EXPECT_EQ(full.opaque(), 77u);
}

TEST(NodeTest, FromProtoFilesAddressesAndSkipsBadOnes) {
  rtn::Node proto;
  proto.set_type(rtn::RELAY);
  proto.set_id(99);
  proto.add_addrs("not an address:x");
  proto.add_addrs("203.0.113.5:443");
  proto.add_addrs("10.0.0.2:443");
  proto.add_addrs("198.51.100.1:443");
  proto.add_addrs("192.168.0.1:443");
  proto.set_opaque(5);
  Node node = Node::from_proto(proto);
  EXPECT_EQ(node.role, 2);
  EXPECT_EQ(node.id, 99u);
  EXPECT_EQ(node.public_addr.ToString(), "203.0.113.5:443");
  EXPECT_EQ(node.private_addr.ToString(), "10.0.0.2:443");
  EXPECT_EQ(node.opaque, 5u);

  // A text that is not "ip:port" must not take a slot and push out the address after it.
  for (const char* bad_text : {"[::1", "1.2.3.4", "garbage", "localhost:80", "9.9.9.9:0"}) {
    SCOPED_TRACE(bad_text);
    rtn::Node bad;
    bad.set_type(rtn::RELAY);
    bad.add_addrs(bad_text);
    bad.add_addrs("203.0.113.7:1");
    Node second = Node::from_proto(bad);
    EXPECT_EQ(second.public_addr.ToString(), "203.0.113.7:1");
    EXPECT_TRUE(second.private_addr.IsNil());
  }
}

TEST(NodeTest, Texts) {
  Node relay;
  relay.role = 2;
  relay.id = 7;
  relay.local_addr = rtc::SocketAddress("1.1.1.1", 1);
  EXPECT_EQ(relay.to_string(), "Node[7|relay|1.1.1.1:1]");
  // A relay prints a single address: the public one if known, else the private one, else the local
  // one.
  relay.set_outer_addr(rtc::SocketAddress("10.0.0.2", 443));
  EXPECT_EQ(relay.to_string(), "Node[7|relay|10.0.0.2:443]");
  relay.set_outer_addr(rtc::SocketAddress("203.0.113.5", 443));
  EXPECT_EQ(relay.to_string(), "Node[7|relay|203.0.113.5:443]");

  Node own;
  own.role = 1;
  own.id = 12;
  own.local_addr = rtc::SocketAddress("192.168.1.9", 5000);
  EXPECT_EQ(own.to_string(), "Node[12|sdk|192.168.1.9:5000]");
  own.pruned = true;
  own.set_outer_addr(rtc::SocketAddress("203.0.113.5", 6000));
  cricket::Candidate candidate("udp", own.local_addr, "local", 3, 10);
  candidate.set_network_type(64);
  candidate.set_network_name("wwan0");
  own.local_candidate = candidate;
  // With a candidate set, an own node prints both outer slots, an empty one as ":0". The tail is
  // network type, adapter name and the candidate's last two constructor arguments, so 64, "wwan0",
  // 3 and 10 give "2G:wwan0:3:10".
  EXPECT_EQ(own.to_string(),
            "Node[pruned|12|sdk|local 192.168.1.9:5000|prflx public 203.0.113.5:6000"
            "|prflx private :0|2G:wwan0:3:10]");
  // Candidate texts name the same adapter in full.
  EXPECT_EQ(candidate.ToString(), "Cand[0:udp:192.168.1.9:5000:local:Cellular2G:wwan0:3:10]");
  EXPECT_EQ(own.to_simple_string(), "Node[12]");

  Node other;
  other.role = 5;
  other.local_candidate = candidate;
  other.local_candidate->set_network_type(32);
  EXPECT_EQ(other.to_string(), "Node[0|invalid|Wildcard:wwan0:3:10]");
}

}  // namespace
}  // namespace zkrtn
