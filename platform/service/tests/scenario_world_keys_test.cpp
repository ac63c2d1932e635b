// The key exchange of an encrypted conference in the scenario world: the
// user's ask, the member's sealed answer, and the asks that get an error
// answer or none.
#include <gtest/gtest.h>
#include <sodium.h>

#include "platform/service/scenario_world.h"

namespace service {
namespace {

// Gives the first head with this key, or nullopt when there is none, so a test can tell a missing
// head from an empty one.
std::optional<std::string> head(const Heads& heads, const std::string& key) {
  for (const auto& [k, v] : heads)
    if (k == key) return v;
  return std::nullopt;
}

// A client's certificate and the secret that opens what is sealed for it.
struct Client {
  // libsodium has to be initialised before its other calls. sodium_init() gives 1 when that was
  // done already, so everything from 0 up is success.
  Client() {
    EXPECT_GE(sodium_init(), 0);
    crypto_box_keypair(publicKey, secretKey);
  }
  // The raw 32-byte public key as Base64 text, which is the form the body of an ask carries.
  std::string cert() const {
    return world_text::base64(std::string_view(reinterpret_cast<const char*>(publicKey), 32));
  }
  // Gives nullopt for text that is not Base64, for data too short to hold a message, and for a
  // seal made for another key pair.
  std::optional<std::string> open(const std::string& sealedText) const {
    const auto sealed = world_text::fromBase64(sealedText);
    // A sealed box is crypto_box_SEALBYTES longer than its message. Testing this first keeps the
    // subtraction below from wrapping around to a huge size.
    if (!sealed || sealed->size() <= crypto_box_SEALBYTES) return std::nullopt;
    std::string out(sealed->size() - crypto_box_SEALBYTES, '\0');
    // Opening takes the public key as well as the secret one, because the nonce of a sealed box is
    // derived from it.
    if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(out.data()),
                             reinterpret_cast<const unsigned char*>(sealed->data()),
                             sealed->size(), publicKey, secretKey) != 0)
      return std::nullopt;
    return out;
  }
  unsigned char publicKey[crypto_box_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_box_SECRETKEYBYTES];
};

// Adds the encrypted meeting 880300 to the default scenario. Only 10003 joins it, from "win", so
// answers to the user's asks are expected from that member and with that platform.
class WorldKeyTest : public ::testing::Test {
 protected:
  WorldKeyTest() : world(ScenarioWorld::withDefaultScenario()) {
    world->setPacketSink([this](const TcpPacket& p) { got.push_back(p); });
    world->run(R"(meeting 880300 安全评审 creator=10003 id=600123999 members=10001,10002,10003 video encrypt
join 880300 10003 plat=win)");
  }

  // Sends the user's "sync_key" and gives the notifies that follow its reply.
  std::vector<TcpPacket> sendSyncKey(Heads heads, std::string body) {
    got.clear();
    TcpCommand c;
    c.seq = ++seq;
    c.superCommand = "multimedia";
    c.command = "sync_key";
    c.version = "9.8";
    c.heads = std::move(heads);
    c.body = std::move(body);
    world->send(c);
    EXPECT_FALSE(got.empty());
    // EXPECT_FALSE does not leave the function, so this return keeps front() off an empty vector.
    if (got.empty()) return {};
    EXPECT_FALSE(got.front().notify);
    // The command itself is answered with 200 even when no key can be given; the outcome shows in
    // the notifies after it.
    EXPECT_EQ(got.front().code, 200);
    return {got.begin() + 1, got.end()};
  }
  // The heads of an ask by user 10001 on "mac". The conference id goes in twice, as cid and as
  // busi_info, and an empty syncId stands for an ask without one.
  Heads ask(const std::string& cid, const std::string& syncId = "sync-1") const {
    return {{"cid", cid},    {"plat", "mac"},         {"uid", "10001"},
            {"action", "ask"}, {"busi_type", "0"},    {"busi_info", cid},
            {"sync_from", "auto"}, {"sync_id", syncId}, {"md5", "00"},
            {"cert_type", "0"}};
  }

  std::unique_ptr<ScenarioWorld> world;
  std::vector<TcpPacket> got;
  int64_t seq = 0;
};

TEST_F(WorldKeyTest, TheMemberInTheMeetingSealsTheKeyForTheAskersCertificate) {
  // mediaKey is Base64 text for 32 bytes. That text, not the raw bytes, is what gets sealed, as
  // the comparison with open() further down shows.
  const std::string key = world->conference(880300)->mediaKey;
  ASSERT_EQ(world_text::fromBase64(key).value_or("").size(), 32u);
  const Client me;
  // The outbox may already hold packets from the set-up, so the test counts from here.
  const size_t before = world->outbox(10003).size();
  const auto notifies = sendSyncKey(ask("880300"), me.cert());
  ASSERT_EQ(notifies.size(), 1u);
  const TcpPacket& ack = notifies[0];
  EXPECT_EQ(ack.key(), "multimedia:sync_key_notify");
  EXPECT_EQ(head(ack.heads, "action"), "ack");
  EXPECT_EQ(head(ack.heads, "uid"), "10003");
  EXPECT_EQ(head(ack.heads, "plat"), "win");
  EXPECT_EQ(head(ack.heads, "busi_info"), "880300");
  EXPECT_EQ(head(ack.heads, "sync_id"), "sync-1");
  EXPECT_EQ(head(ack.heads, "sync_from"), "auto");
  EXPECT_EQ(head(ack.heads, "sync_to"), "10001");
  EXPECT_EQ(head(ack.heads, "sync_to_plat"), "mac");
  EXPECT_EQ(head(ack.heads, "reason"), "0");
  EXPECT_EQ(head(ack.heads, "md5")->size(), 32u);
  // The error answers in the next test carry this digest together with an empty body, so an answer
  // with a key must differ from it.
  EXPECT_NE(head(ack.heads, "md5"), "d41d8cd98f00b204e9800998ecf8427e");
  // Only the holder of the certificate opens it; the key is never sent bare.
  EXPECT_EQ(ack.body.find(key), std::string::npos);
  EXPECT_EQ(me.open(ack.body), key);
  EXPECT_EQ(Client().open(ack.body), std::nullopt);
  // The ask itself reached the member's client.
  ASSERT_EQ(world->outbox(10003).size(), before + 1);
  EXPECT_EQ(head(world->outbox(10003).back().heads, "action"), "ask");
  EXPECT_EQ(world->outbox(10003).back().body, me.cert());
}

TEST_F(WorldKeyTest, AsksThatCannotBeAnsweredGetAnErrorOrNothing) {
  const Client me;
  // Each conference lacks or has one thing: 880301 is encrypted but nobody joined, 700301 is an
  // encrypted call from 10004, and 880302 has a joined member but no encryption.
  world->run(R"(meeting 880301 无人会议 creator=10002 members=10001,10002 encrypt
call 700301 10004 10001 encrypt
meeting 880302 公开会议 creator=10002 members=10001,10002,10003
join 880302 10003)");
  struct Case {
    const char* what;
    std::string cid;
    std::string syncId;
    std::string body;
    std::optional<std::string> reason;  // none: no answer
  } cases[] = {
      {"no certificate", "880300", "s", "", "1"},
      {"no Base64", "880300", "s", "not a certificate!", "3"},
      {"a certificate of the wrong size", "880300", "s", "AAAAAAAAAAAAAAAAAAAAAA==", "3"},
      {"no sync id", "880300", "", me.cert(), std::nullopt},
      {"no such conference", "123", "s", me.cert(), std::nullopt},
      {"no number", "x880300", "s", me.cert(), std::nullopt},
      {"nobody joined who holds the key", "880301", "s", me.cert(), std::nullopt},
      {"not encrypted", "880302", "s", me.cert(), std::nullopt},
  };
  // A missing certificate and an unusable one get different reasons, 1 and 3, in an answer without
  // a body. Without a sync id, a known conference or a member who holds a key there is no notify
  // at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto notifies = sendSyncKey(ask(c.cid, c.syncId), c.body);
    if (!c.reason) {
      EXPECT_TRUE(notifies.empty());
      continue;
    }
    ASSERT_EQ(notifies.size(), 1u);
    // Both sides are optionals, so an answer that lacks the "reason" head fails as well.
    EXPECT_EQ(head(notifies[0].heads, "reason"), c.reason);
    EXPECT_EQ(notifies[0].body, "");
    EXPECT_EQ(head(notifies[0].heads, "md5"), "d41d8cd98f00b204e9800998ecf8427e");
  }
  // The caller of an encrypted call holds a key of its own and answers.
  const std::string callKey = world->conference(700301)->mediaKey;
  EXPECT_NE(callKey, world->conference(880300)->mediaKey);
  // No join was scripted for 700301: the caller 10004 counts as present from the start of the
  // call.
  const auto notifies = sendSyncKey(ask("700301"), me.cert());
  ASSERT_EQ(notifies.size(), 1u);
  EXPECT_EQ(head(notifies[0].heads, "uid"), "10004");
  EXPECT_EQ(me.open(notifies[0].body), callKey);
}

TEST_F(WorldKeyTest, TheUsersAnswerReachesTheMemberWhoAsked) {
  // The other direction: the user holds the key and 10002 asked. "sync_to" picks the receiver, so
  // the packet lands in that member's outbox and the user gets no notify.
  const auto notifies = sendSyncKey({{"cid", "880300"},
                                     {"uid", "10001"},
                                     {"plat", "mac"},
                                     {"action", "ack"},
                                     {"busi_info", "880300"},
                                     {"sync_from", "auto"},
                                     {"sync_id", "theirs"},
                                     {"sync_to", "10002"},
                                     {"reason", "0"}},
                                    "c2VhbGVk");
  EXPECT_TRUE(notifies.empty());
  ASSERT_FALSE(world->outbox(10002).empty());
  const TcpPacket& ack = world->outbox(10002).back();
  EXPECT_EQ(ack.key(), "multimedia:sync_key_notify");
  EXPECT_EQ(head(ack.heads, "uid"), "10001");
  EXPECT_EQ(head(ack.heads, "sync_id"), "theirs");
  EXPECT_EQ(ack.body, "c2VhbGVk");
  // An answer to nobody the world knows goes nowhere.
  const size_t before = world->outbox(10003).size();
  // 99999 is no user and "x" is no number. Both commands still get the 200 that sendSyncKey()
  // expects, so a bad receiver is not an error for the sender.
  sendSyncKey({{"action", "ack"}, {"sync_to", "99999"}}, "");
  sendSyncKey({{"action", "ack"}, {"sync_to", "x"}}, "");
  EXPECT_EQ(world->outbox(10003).size(), before);
}

}  // namespace
}  // namespace service
