#include "casting/link/srp6a.h"

#include <gtest/gtest.h>
#include <tommath.h>

namespace casting::srp {
namespace {

// RFC 5054 Appendix B, in the 1024-bit group.
struct Vectors {
  Bytes salt = fromHex("BEB25379 D1A8581E B5A72767 3A2441EE");
  Bytes k = fromHex("7556AA04 5AEF2CDD 07ABAF0F 665C3E81 8913186F");
  Bytes x = fromHex("94B7555A ABE9127C C58CCF49 93DB6CF8 4D16C124");
  Bytes v = fromHex(
      "7E273DE8 696FFC4F 4E337D05 B4B375BE B0DDE156 9E8FA00A 9886D812 9BADA1F1 822223CA 1A605B53"
      "0E379BA4 729FDC59 F105B478 7E5186F5 C671085A 1447B52A 48CF1970 B4FB6F84 00BBF4CE BFBB1681"
      "52E08AB5 EA53D15C 1AFF87B2 B9DA6E04 E058AD51 CC72BFC9 033B564E 26480D78 E955A5E2 9E7AB245"
      "DB2BE315 E2099AFB");
  Bytes a = fromHex("60975527 035CF2AD 1989806F 0407210B C81EDC04 E2762A56 AFD529DD DA2D4393");
  Bytes b = fromHex("E487CB59 D31AC550 471E81F0 0F6928E0 1DDA08E9 74A004F4 9E61F5D1 05284D20");
  Bytes A = fromHex(
      "61D5E490 F6F1B795 47B0704C 436F523D D0E560F0 C64115BB 72557EC4 4352E890 3211C046 92272D8B"
      "2D1A5358 A2CF1B6E 0BFCF99F 921530EC 8E393561 79EAE45E 42BA92AE ACED8251 71E1E8B9 AF6D9C03"
      "E1327F44 BE087EF0 6530E69F 66615261 EEF54073 CA11CF58 58F0EDFD FE15EFEA B349EF5D 76988A36"
      "72FAC47B 0769447B");
  Bytes B = fromHex(
      "BD0C6151 2C692C0C B6D041FA 01BB152D 4916A1E7 7AF46AE1 05393011 BAF38964 DC46A067 0DD125B9"
      "5A981652 236F99D9 B681CBF8 7837EC99 6C6DA044 53728610 D0C6DDB5 8B318885 D7D82C7F 8DEB75CE"
      "7BD4FBAA 37089E6F 9C6059F3 88838E7A 00030B33 1EB76840 910440B1 B27AAEAE EB4012B7 D7665238"
      "A8E3FB00 4B117B58");
  Bytes u = fromHex("CE38B959 3487DA98 554ED47D 70A7AE5F 462EF019");
  Bytes S = fromHex(
      "B0DC82BA BCF30674 AE450C02 87745E79 90A3381F 63B387AA F271A10D 233861E3 59B48220 F7C4693C"
      "9AE12B0A 6F67809F 0876E2D0 13800D6C 41BB59B6 D5979B5C 00A172B4 A2A5903A 0BDCAF8A 709585EB"
      "2AFAFA8F 3499B200 210DCC1F 10EB3394 3CD67FC8 8A2F39A4 BE5BEC4E C0A3212D C346D7E4 74B29EDE"
      "8A469FFE CA686E5A");
};

TEST(Srp6aTest, Rfc5054AppendixB) {
  Vectors t;
  const Group& g = group1024();
  EXPECT_EQ(toHex(computeK(g)), toHex(t.k));
  EXPECT_EQ(toHex(computeX(t.salt, "alice", "password123")), toHex(t.x));
  EXPECT_EQ(toHex(computeVerifier(g, t.x)), toHex(t.v));
  EXPECT_EQ(toHex(computePublicA(g, t.a)), toHex(t.A));
  EXPECT_EQ(toHex(computePublicB(g, t.v, t.b)), toHex(t.B));
  EXPECT_EQ(toHex(computeU(g, t.A, t.B)), toHex(t.u));
  EXPECT_EQ(toHex(clientPremaster(g, t.B, t.x, t.a, t.u)), toHex(t.S));
  EXPECT_EQ(toHex(serverPremaster(g, t.A, t.v, t.u, t.b)), toHex(t.S));

  Client client;
  ASSERT_TRUE(client.setUsername("alice"));
  ASSERT_TRUE(client.setParams(g, t.salt));
  ASSERT_TRUE(client.setPassword("password123"));
  ASSERT_EQ(client.genPub(t.a), t.A);
  ASSERT_TRUE(client.computeKey(t.B));
  EXPECT_EQ(client.K(), interleaveKey(t.S));
  EXPECT_EQ(client.K().size(), 40u);
  auto M1 = client.respond();
  ASSERT_TRUE(M1);
  EXPECT_EQ(*M1, proofM1(g, "alice", t.salt, t.A, t.B, client.K()));
  EXPECT_TRUE(client.verify(proofM2(t.A, *M1, client.K())));
  Bytes wrong = proofM2(t.A, *M1, client.K());
  wrong[0] ^= 1;
  EXPECT_FALSE(client.verify(wrong));
}

TEST(Srp6aTest, TheLinkGroupIsASafePrime) {
  const Group& g = group2048();
  ASSERT_EQ(g.N.size(), 256u);
  mp_int n, q;
  ASSERT_EQ(mp_init_multi(&n, &q, nullptr), MP_OKAY);
  ASSERT_EQ(mp_from_ubin(&n, g.N.data(), g.N.size()), MP_OKAY);
  mp_bool prime = MP_NO;
  ASSERT_EQ(mp_prime_is_prime(&n, 16, &prime), MP_OKAY);
  EXPECT_EQ(prime, MP_YES);
  ASSERT_EQ(mp_sub_d(&n, 1, &q), MP_OKAY);
  ASSERT_EQ(mp_div_2(&q, &q), MP_OKAY);
  ASSERT_EQ(mp_prime_is_prime(&q, 16, &prime), MP_OKAY);
  EXPECT_EQ(prime, MP_YES);
  mp_clear_multi(&n, &q, nullptr);
}

TEST(Srp6aTest, RefusesUnsafeBoxValues) {
  const Group& g = group2048();
  Client client;
  client.setUsername("TOLM_USER");
  client.setParams(g, Bytes(16, 1));
  client.setPassword("123456");
  ASSERT_TRUE(client.genPub());
  EXPECT_FALSE(client.computeKey(g.N));  // N itself: 0 mod N
  Bytes twoN(g.N.size() + 1, 0);         // 2N
  int carry = 0;
  for (size_t i = g.N.size(); i-- > 0;) {
    int v = g.N[i] * 2 + carry;
    twoN[i + 1] = static_cast<uint8_t>(v & 0xff);
    carry = v >> 8;
  }
  twoN[0] = static_cast<uint8_t>(carry);
  EXPECT_FALSE(client.computeKey(twoN));
  EXPECT_FALSE(client.respond());
}

// The salt, the password and the box's value may be of any length, empty
// salt and password included: both sides still agree on the key.
TEST(Srp6aTest, ShortValuesEmptySaltAndEmptyPasswordAgree) {
  const Group& g = group2048();
  Client client;
  ASSERT_TRUE(client.setUsername("TOLM_USER"));
  ASSERT_TRUE(client.setParams(g, {}));
  ASSERT_TRUE(client.setPassword(""));
  const Bytes b(1, 3);  // the box's secret
  const Bytes v = computeVerifier(g, computeX({}, "TOLM_USER", ""));
  const Bytes B = computePublicB(g, v, b);
  ASSERT_TRUE(client.genPub());
  ASSERT_TRUE(client.computeKey(B));
  const Bytes u = computeU(g, client.A(), B);
  EXPECT_EQ(client.K(), interleaveKey(serverPremaster(g, client.A(), v, u, b)));
  // A value of a few bytes is no multiple of N either.
  Client small;
  small.setUsername("TOLM_USER");
  small.setParams(g, Bytes(16, 1));
  small.setPassword("123456");
  ASSERT_TRUE(small.genPub());
  EXPECT_TRUE(small.computeKey(Bytes(31, 7)));
  EXPECT_TRUE(small.respond());
}

}  // namespace
}  // namespace casting::srp
