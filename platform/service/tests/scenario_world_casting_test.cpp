// Meeting-room invitations from the casting side, against the default world.
#include <gtest/gtest.h>

#include "platform/service/scenario_world.h"

namespace service {
namespace {

// Gives the value of the first head with this key. An absent head gives nullopt, which differs
// from a head with an empty value.
std::optional<std::string> head(const Heads& heads, const std::string& key) {
  for (const auto& [k, v] : heads)
    if (k == key) return v;
  return std::nullopt;
}

// One room with two devices, which is why a successful invitation leads to two acknowledgements.
constexpr char kRoom[] =
    "<conference><inviter imid=\"10001\" lid=\"\" name=\"\"/><room_info room_id=\"7\" display_name=\"Dev Room\" "
    "location=\"3F\"><device imid=\"90001\" plat=\"tv\" phone_type=\"0\" phone=\"0\" lid=\"\" name=\"\"/>"
    "<device imid=\"90002\" plat=\"box\" phone_type=\"0\" phone=\"0\" lid=\"\" name=\"\"/></room_info></conference>";

class ScenarioWorldCastingTest : public ::testing::Test {
 protected:
  ScenarioWorldCastingTest() : world(ScenarioWorld::withDefaultScenario()) {
    // Packets are copied into got in the order the world delivers them, so a reply and its
    // notifies can be told apart by position.
    world->setPacketSink([this](const TcpPacket& p) { got.push_back(p); });
    world->setClock([] { return int64_t{1'700'000'000'000}; });
  }
  // Empties got before sending, so the reply comes first and its notifies follow. The returned
  // reference points into got and dies with the next send(); tests that go on sending keep a copy.
  const TcpPacket& send(const std::string& cmd, Heads heads, std::string body = {}) {
    TcpCommand c;
    c.seq = ++seq;
    c.superCommand = "multimedia";
    c.command = cmd;
    c.version = "9.8";
    c.heads = std::move(heads);
    c.body = std::move(body);
    got.clear();
    world->send(c);
    EXPECT_FALSE(got.empty());
    EXPECT_FALSE(got.front().notify);
    return got.front();
  }
  static Heads invite(const std::string& cid) {
    return {{"uid", "10001"}, {"plat", "mac"}, {"cid", cid}, {"invite_id", "inv-1"}, {"pin", "42"},
            {"refer_from", "miracast"}};
  }
  const WorldMember* member(int64_t uid) const { return world->conference(880001)->member(uid); }

  std::unique_ptr<ScenarioWorld> world;
  std::vector<TcpPacket> got;
  int64_t seq = 0;
};

TEST_F(ScenarioWorldCastingTest, InvitedDevicesJoinAndAcknowledgeAndAWithdrawalLetsThemGo) {
  // The user has to be in the conference to invite to it: the same invitation without this join
  // gets 403 in the test below.
  ASSERT_EQ(send("join", {{"plat", "mac"}, {"cid", "880001"}}).code, 200);
  const TcpPacket answer = send("invite", invite("880001"), kRoom);
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(head(answer.heads, "cid"), "880001");
  EXPECT_EQ(head(answer.heads, "invite_id"), "inv-1");
  EXPECT_EQ(head(answer.heads, "refer_from"), "miracast");
  // The room is written anew rather than echoed: lid and phone_type drop out, and each device
  // gains state="1".
  EXPECT_EQ(answer.body,
            "<conference><inviter imid=\"10001\" name=\"\"/><room_info room_id=\"7\" display_name=\"Dev Room\" "
            "location=\"3F\"><device imid=\"90001\" plat=\"tv\" phone=\"0\" state=\"1\"/><device imid=\"90002\" "
            "plat=\"box\" phone=\"0\" state=\"1\"/></room_info></conference>");
  // Flattens each acknowledgement to "action uid cid invite_id", so one comparison checks content,
  // number and order. A missing head shows up as a gap.
  std::vector<std::string> acks;
  for (const auto& p : got) {
    if (!p.notify) continue;
    EXPECT_EQ(p.key(), "multimedia:invite_ack");
    acks.push_back(head(p.heads, "action").value_or("") + " " + head(p.heads, "uid").value_or("") + " " +
                   head(p.heads, "cid").value_or("") + " " + head(p.heads, "invite_id").value_or(""));
  }
  EXPECT_EQ(acks, (std::vector<std::string>{"join 90001 880001 inv-1", "join 90002 880001 inv-1"}));
  ASSERT_NE(member(90001), nullptr);
  EXPECT_EQ(member(90001)->state, MemberState::joined);

  // Withdraws just one of the two devices; the other has to stay joined.
  const TcpPacket cancel = send("manage", {{"cid", "880001"}, {"action", "cancel_add"}},
                                "<conference><member_set><member imid=\"90001\"/></member_set></conference>");
  EXPECT_EQ(cancel.code, 200);
  EXPECT_NE(cancel.body.find("imid=\"90001\" code=\"0\""), std::string::npos) << cancel.body;
  EXPECT_EQ(member(90001)->state, MemberState::left);
  EXPECT_EQ(member(90002)->state, MemberState::joined);

  // Without a conference the devices still acknowledge, with cid 0.
  const TcpPacket alone = send("invite", invite("0"), kRoom);
  EXPECT_EQ(alone.code, 200);
  // The reply and one acknowledgement for each of the two devices.
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(head(got.back().heads, "cid"), "0");
}

TEST_F(ScenarioWorldCastingTest, MalformedOrForeignInvitationsAreRefused) {
  const std::string noImid =
      "<conference><room_info room_id=\"7\"><device imid=\"\" plat=\"tv\"/></room_info></conference>";
  const std::string twoRooms = "<conference><room_info/><room_info/></conference>";
  // In order: a cid that is no number, no room, a device without imid, two rooms, an unknown
  // conference, and a valid invitation from a user who has not joined.
  const std::tuple<std::string, std::string, int64_t> cases[] = {
      {"x", kRoom, 400},   {"880001", "<conference/>", 400}, {"880001", noImid, 400},
      {"880001", twoRooms, 400}, {"777", kRoom, 404},          {"880001", kRoom, 403}};
  for (const auto& [cid, body, code] : cases) {
    const TcpPacket answer = send("invite", invite(cid), body);
    EXPECT_EQ(answer.code, code) << cid << " " << body;
    // One packet means the reply alone, so a refused invitation reached no device.
    EXPECT_EQ(got.size(), 1u) << "no acknowledgement";
  }
}

}  // namespace
}  // namespace service
