#include "casting/link/pairing.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

#include "casting/link/link_settings.h"
#include "casting/link/srp6a.h"
#include "casting/link/tlv_box.h"
#include "casting/session/tests/session_fixture.h"
#include "casting/test_tools/box/box_pairing.h"

namespace casting {
namespace {

// The types of a TLV buffer in wire order, and one value.
std::vector<int32_t> wireTypes(const Bytes& b) {
  std::vector<int32_t> types;
  size_t off = 0;
  while (off + 8 <= b.size()) {
    int32_t t, n;
    std::memcpy(&t, b.data() + off, 4);
    std::memcpy(&n, b.data() + off + 4, 4);
    types.push_back(t);
    off += 8 + static_cast<size_t>(n);
  }
  return types;
}

Bytes valueOf(const Bytes& b, int32_t type) {
  tlv_box* box = tlv_box_parse_mv(b.data(), static_cast<int32_t>(b.size()));
  const uint8_t* p = nullptr;
  int32_t n = 0;
  Bytes out;
  if (box && tlv_box_get_bytes_mv_ptr(box, type, &p, &n) == 0) out.assign(p, p + n);
  tlv_box_destroy_mv(box);
  return out;
}

class PairingTest : public ::testing::Test {
 protected:
  testing::DefaultsDirectory defaults_;
  std::string defaultPassword_ = LinkSettings::current().defaultPairingPassword;
};

// Runs the sender's three steps against the box; returns the step that
// failed (0 when paired).
int pairEcdh(PairSession& s, box::BoxPairing& box, ChachaContext* ctx, ChachaContext* dctx) {
  auto r1 = box.handleSetup(*MVShakeHandsTool::shakeHandsEcdhM1Client(s));
  if (!r1 || !MVShakeHandsTool::shakeHandsEcdhM1Server(s, *r1)) return 1;
  auto r2 = box.handleVerify(*MVShakeHandsTool::shakeHandsEcdhM2Client(s));
  if (!r2 || !MVShakeHandsTool::shakeHandsEcdhM2Server(s, *r2)) return 2;
  auto r3 = box.handleVerifySecond(*MVShakeHandsTool::shakeHandsEcdhM3Client(s));
  if (!r3 || !MVShakeHandsTool::shakeHandsEcdhM3Server(s, *r3, ctx, dctx)) return 3;
  return 0;
}

int pairSrp(SrpAuthSession& s, box::BoxPairing& box, ChachaContext* ctx, ChachaContext* dctx) {
  auto r1 = box.handleSetup(*MVAuthHandsTool::shakeHandsSrpM1Client(s));
  if (!r1 || !MVAuthHandsTool::shakeHandsSrpM1Server(s, *r1)) return 1;
  auto r2 = box.handleVerify(*MVAuthHandsTool::shakeHandsSrpM2Client(s));
  if (!r2 || !MVAuthHandsTool::shakeHandsSrpM2Server(s, *r2)) return 2;
  auto body = MVAuthHandsTool::shakeHandsSrpM3Client(s);
  if (!body) return 3;
  auto r3 = box.handleVerifySecond(*body);
  if (!r3 || !MVAuthHandsTool::shakeHandsSrpM3Server(s, *r3, ctx, dctx)) return 3;
  return 0;
}

// Both ends hold working contexts: what one seals the other opens.
void expectSameChannel(ChachaContext& senderSend, box::BoxPairing& box) {
  ChachaContext boxReceive = box.takeReceiveContext();
  ASSERT_TRUE(senderSend && boxReceive);
  Bytes m = {'h', 'i'}, tag(16);
  ASSERT_EQ(ssl_chacha_encrypt(senderSend.get(), m.data(), 2, tag.data(), 16), 0);
  EXPECT_EQ(ssl_chacha_decrypt(boxReceive.get(), m.data(), 2, tag.data()), 0);
  EXPECT_EQ(m, (Bytes{'h', 'i'}));
}

TEST_F(PairingTest, EcdhSetupBodyLayout) {
  PairSession s;
  auto body = MVShakeHandsTool::shakeHandsEcdhM1Client(s);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->size(), 102u);
  EXPECT_EQ(wireTypes(*body), (std::vector<int32_t>{3, 2, 1, 0}));
  EXPECT_EQ(valueOf(*body, 0), (Bytes{0, 1, 0, 1}));
  EXPECT_EQ(valueOf(*body, 1), Bytes{1});
  Bytes key = valueOf(*body, 3);
  ASSERT_EQ(key.size(), 64u);
  EXPECT_TRUE(std::equal(key.begin(), key.begin() + 32, s.clientEdPublic.begin()));
  EXPECT_TRUE(std::equal(key.begin() + 32, key.end(), s.clientSeed.begin()));
}

TEST_F(PairingTest, SrpSetupBodyPicksThePassword) {
  struct Case {
    int64_t mode;
    uint8_t m;
    bool screenCode;
  } cases[] = {{1, 1, true}, {2, 2, true}, {0, 0, false}, {3, 0, false}};
  for (auto& c : cases) {
    SrpAuthSession s;
    std::strcpy(s.password.data(), "482913");
    s.passwordMode = c.mode;
    auto body = MVAuthHandsTool::shakeHandsSrpM1Client(s);
    ASSERT_TRUE(body);
    EXPECT_EQ(valueOf(*body, 0), (Bytes{0, 2, c.m, 1})) << c.mode;
    EXPECT_EQ(valueOf(*body, 1), Bytes{2});
    EXPECT_EQ(valueOf(*body, 3), (Bytes{'p', 'i', 'n', 0}));
    EXPECT_STREQ(s.user.data(), "TOLM_USER");
    EXPECT_EQ(std::string(s.password.data()), c.screenCode ? "482913" : defaultPassword_);
  }
}

TEST_F(PairingTest, EcdhPairsWithTheBox) {
  PairSession s;
  box::BoxPairing box("", defaultPassword_);
  ChachaContext ctx, dctx;
  ASSERT_EQ(pairEcdh(s, box, &ctx, &dctx), 0);
  ASSERT_TRUE(dctx);
  expectSameChannel(ctx, box);
}

// The session key and nonce written out with SHA-512 alone: t = H(cs | bs),
// then t = H(secret | t) twice, key = H(t | key label), nonce = H(t | nonce
// label), each cut to 32 bytes. The box derives its contexts with the same
// helper as the sender, so only this shows the helper follows the rule.
Bytes sha512Cut(const Bytes& first, const Bytes& second) {
  Bytes all = first;
  all.insert(all.end(), second.begin(), second.end());
  Bytes out(64);
  crypto_hash_sha512(out.data(), all.data(), all.size());
  out.resize(32);
  return out;
}

void expectContextsFromTheRule(ChachaContext& ctx, ChachaContext& dctx, const Bytes& clientSeed,
                               const Bytes& boxSeed, const Bytes& secret,
                               const std::string& keyLabel, const std::string& nonceLabel) {
  Bytes t = sha512Cut(clientSeed, boxSeed);
  t = sha512Cut(secret, t);
  t = sha512Cut(secret, t);
  Bytes key = sha512Cut(t, Bytes(keyLabel.begin(), keyLabel.end()));
  Bytes nonce = sha512Cut(t, Bytes(nonceLabel.begin(), nonceLabel.end()));
  for (ChachaContext* c : {&ctx, &dctx}) {
    ASSERT_TRUE(*c);
    ChachaContext reference(ssl_chacha_setup(key.data(), 32, nonce.data()));
    Bytes mine(40, 'm'), theirs(40, 'm'), tagMine(16), tagTheirs(16);
    ASSERT_EQ(ssl_chacha_encrypt(c->get(), mine.data(), 40, tagMine.data(), 16), 0);
    ASSERT_EQ(ssl_chacha_encrypt(reference.get(), theirs.data(), 40, tagTheirs.data(), 16), 0);
    EXPECT_EQ(mine, theirs) << keyLabel;
    EXPECT_EQ(tagMine, tagTheirs) << keyLabel;
  }
}

TEST_F(PairingTest, SessionContextsFollowTheHashingRule) {
  PairSession e;
  box::BoxPairing ecdhBox("", defaultPassword_);
  ChachaContext ctx, dctx;
  ASSERT_EQ(pairEcdh(e, ecdhBox, &ctx, &dctx), 0);
  expectContextsFromTheRule(ctx, dctx, Bytes(e.clientSeed.begin(), e.clientSeed.end()),
                            Bytes(e.boxSeed.begin(), e.boxSeed.end()),
                            Bytes(e.sharedSecret.begin(), e.sharedSecret.end()),
                            "TOLM-IDENTITY-KEY", "TOLM-IDENTITY-NONCE");

  SrpAuthSession s;
  std::strcpy(s.password.data(), "482913");
  s.passwordMode = 1;
  box::BoxPairing srpBox("482913", defaultPassword_);
  ChachaContext sctx, sdctx;
  ASSERT_EQ(pairSrp(s, srpBox, &sctx, &sdctx), 0);
  ASSERT_EQ(s.K.size(), 40u);
  // SRP's secret is the first 32 of the 40 bytes of K.
  expectContextsFromTheRule(sctx, sdctx, Bytes(s.clientSeed.begin(), s.clientSeed.end()),
                            Bytes(s.boxSeed.begin(), s.boxSeed.end()),
                            Bytes(s.K.begin(), s.K.begin() + 32), "TOLM-AUTH_IDENTITY-KEY",
                            "TOLM-AUTH_IDENTITY-NONCE");
}

TEST_F(PairingTest, EcdhFaultsFailTheirStep) {
  {
    PairSession s;
    box::BoxPairing box("", defaultPassword_, {.signOtherOrder = true});
    EXPECT_EQ(pairEcdh(s, box, nullptr, nullptr), 2);
  }
  {
    PairSession s;
    box::BoxPairing box("", defaultPassword_, {.wrongLastSeed = true});
    ChachaContext ctx, dctx;
    EXPECT_EQ(pairEcdh(s, box, &ctx, &dctx), 3);
    EXPECT_FALSE(ctx);
    EXPECT_FALSE(dctx);
  }
}

// A box whose X25519 key is of small order gives the all-zero shared secret;
// the check passes on the box's signature alone, as there is no identity to
// hold the box to.
TEST_F(PairingTest, EcdhTakesASmallOrderBoxKeyWithAnAllZeroSecret) {
  PairSession s;
  ASSERT_TRUE(MVShakeHandsTool::shakeHandsEcdhM1Client(s));
  uint8_t boxPublic[32], boxPrivate[64], seed[32];
  randombytes_buf(seed, sizeof seed);
  crypto_sign_seed_keypair(boxPublic, boxPrivate, seed);
  Bytes setup(boxPublic, boxPublic + 32);
  setup.insert(setup.end(), 32, 7);  // the box seed
  ASSERT_TRUE(
      MVShakeHandsTool::shakeHandsEcdhM1Server(s, *buildTlv({{1, {1}}, {2, {2}}, {3, setup}})));
  ASSERT_TRUE(MVShakeHandsTool::shakeHandsEcdhM2Client(s));
  const uint8_t zero[32] = {};  // the point of order 1 in its plain encoding
  uint8_t message[64], signature[64], key[16], iv[16], sealed[64];
  std::memcpy(message, zero, 32);
  std::memcpy(message + 32, s.clientXPublic.data(), 32);
  crypto_sign_detached(signature, nullptr, message, 64, boxPrivate);
  ASSERT_TRUE(deriveLabelled(zero, 32, "TOLM-VERIFY_SIGNATURE-KEY", key, 16));
  ASSERT_TRUE(deriveLabelled(zero, 32, "TOLM-VERIFY-SIGNATURE-NONCE", iv, 16));
  ASSERT_TRUE(aes128Cbc(true, key, iv, signature, sealed, 64));
  Bytes verify(zero, zero + 32);
  verify.insert(verify.end(), sealed, sealed + 64);
  EXPECT_TRUE(
      MVShakeHandsTool::shakeHandsEcdhM2Server(s, *buildTlv({{1, {1}}, {2, {4}}, {4, verify}})));
  EXPECT_EQ(s.sharedSecret, decltype(s.sharedSecret){});
}

TEST_F(PairingTest, SrpPairsWithTheScreenCodeOrTheDefaultPassword) {
  for (int64_t mode : {1, 0}) {
    SrpAuthSession s;
    std::strcpy(s.password.data(), "482913");
    s.passwordMode = mode;
    box::BoxPairing box("482913", defaultPassword_);
    ChachaContext ctx, dctx;
    ASSERT_EQ(pairSrp(s, box, &ctx, &dctx), 0) << mode;
    EXPECT_EQ(box.password(), mode == 1 ? "482913" : defaultPassword_);
    EXPECT_EQ(s.K.size(), 40u);
    expectSameChannel(ctx, box);
  }
}

TEST_F(PairingTest, SrpWithAWrongCodeFailsTheBoxProof) {
  SrpAuthSession s;
  std::strcpy(s.password.data(), "000000");
  s.passwordMode = 1;
  box::BoxPairing box("482913", defaultPassword_);
  EXPECT_EQ(pairSrp(s, box, nullptr, nullptr), 2);
}

TEST_F(PairingTest, ReplyChecksRefuseMalformedBodies) {
  Bytes noStage = *buildTlv({{1, {1}}, {3, Bytes(64, 1)}});
  Bytes noPayload = *buildTlv({{1, {1}}, {2, {2}}});
  Bytes tooBig = *buildTlv({{1, {1}}, {2, {2}}, {3, Bytes(65, 1)}});
  Bytes garbage = {1, 2, 3};
  for (auto& body : {noStage, noPayload, tooBig, garbage}) {
    PairSession s;
    EXPECT_FALSE(MVShakeHandsTool::shakeHandsEcdhM1Server(s, body));
    SrpAuthSession a;
    EXPECT_FALSE(MVAuthHandsTool::shakeHandsSrpM1Server(a, body));
  }
  // A short B passes the setup check; the key confirmation, which takes its
  // first 32 bytes, then has no body to send.
  SrpAuthSession a;
  MVAuthHandsTool::shakeHandsSrpM1Client(a);
  EXPECT_TRUE(MVAuthHandsTool::shakeHandsSrpM1Server(
      a, *buildTlv({{1, {2}}, {2, {2}}, {5, Bytes(16, 9)}, {6, Bytes(16, 1)}})));
  EXPECT_EQ(a.B, Bytes(16, 9));
  EXPECT_TRUE(MVAuthHandsTool::shakeHandsSrpM2Client(a));
  EXPECT_FALSE(MVAuthHandsTool::shakeHandsSrpM3Client(a));
}

// A sender whose public value is g itself (a = 1) sends an A of one byte; the
// box refuses its key confirmation, which takes the first 32 bytes of A.
TEST_F(PairingTest, BoxRefusesAShortPublicValueOfTheSender) {
  SrpAuthSession s;
  std::strcpy(s.password.data(), "482913");
  s.passwordMode = 1;
  box::BoxPairing box("482913", defaultPassword_);
  auto r1 = box.handleSetup(*MVAuthHandsTool::shakeHandsSrpM1Client(s));
  ASSERT_TRUE(r1 && MVAuthHandsTool::shakeHandsSrpM1Server(s, *r1));
  srp::Client client;
  ASSERT_TRUE(client.setUsername(kSrpUser) && client.setParams(srp::group2048(), s.salt) &&
              client.setPassword("482913"));
  auto A = client.genPub(Bytes{1});
  ASSERT_TRUE(A);
  ASSERT_EQ(*A, Bytes{2});
  ASSERT_TRUE(client.computeKey(s.B));
  auto M1 = client.respond();
  ASSERT_TRUE(M1);
  ASSERT_TRUE(box.handleVerify(*buildTlv({{1, {2}}, {2, {3}}, {5, *A}, {8, *M1}})));
  // A confirmation sealed with the right key, so only A's length is wrong.
  uint8_t key[32], nonce[32];
  ASSERT_TRUE(deriveLabelled(client.K().data(), static_cast<int>(client.K().size()),
                             "TOLM-VERIFY_ATV-KEY", key, 32));
  ASSERT_TRUE(deriveLabelled(client.K().data(), static_cast<int>(client.K().size()),
                             "TOLN-VERIFY-ATV-NONCE", nonce, 32));
  ChachaContext seal(ssl_chacha_setup(key, 32, nonce));
  Bytes sealed(64, 7), tag(16);
  ASSERT_EQ(ssl_chacha_encrypt(seal.get(), sealed.data(), 64, tag.data(), 16), 0);
  EXPECT_FALSE(box.handleVerifySecond(
      *buildTlv({{1, {2}}, {2, {5}}, {9, sealed}, {10, tag}, {11, Bytes(32, 3)}})));
  EXPECT_FALSE(box.paired());
}

// With a code mode but no screen code the password is empty, and the
// exchange goes on with it.
TEST_F(PairingTest, SrpPairsWithAnEmptyScreenCode) {
  SrpAuthSession s;
  s.passwordMode = 2;
  box::BoxPairing box("", defaultPassword_);
  ChachaContext ctx, dctx;
  ASSERT_EQ(pairSrp(s, box, &ctx, &dctx), 0);
  EXPECT_EQ(box.password(), "");
  expectSameChannel(ctx, box);
}

}  // namespace
}  // namespace casting
