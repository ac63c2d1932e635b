/*
 * Pins the keyed hashes that both ends of a connection must compute alike: payload cookies, the
 * trailer check byte, the connection id check code, proof cookies, client tokens and source
 * address token changes. Most tests vary one input at a time and expect a different value or a
 * named error. RecoverV and the hand-built proof cookie repeat the arithmetic in the test itself,
 * so they must change together with the layouts they mirror. A few literal values guard against
 * changes that would still agree with themselves.
 */
#include "quic/crypto/keyed_hashes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace keyed_hashes;

// Eight different bytes, so swapping the byte order or the halves gives another value.
constexpr uint64_t kCid = 0x0123456789abcdefull;

// A server reading a cookie recovers v from it; this is the check it makes.
uint16_t RecoverV(uint64_t cookie, uint64_t cid, uint16_t p, const MixKey& key) {
  // Unsigned arithmetic wraps modulo 2^64, so these subtractions undo the additions exactly, even
  // where a sum overflowed.
  const uint64_t field =
      cookie - PayloadCookieHash(cid, p, 0, 0, key) - (static_cast<uint64_t>(p) << 48) - p;
  const uint64_t low48 = (uint64_t{1} << 48) - 1;
  // v sits in bits 32 to 47. The mask drops whatever the subtraction borrowed into the top 16
  // bits, and the shift then discards the low 32.
  return static_cast<uint16_t>(
      ((field - (cid & 0xffffffffu) - PayloadCookieHash(cid, p, p, 1, key)) & low48) >> 32);
}

TEST(PayloadCookieTest, EveryInputChangesTheCookieAndVIsRecoverable) {
  const uint64_t base = GeneratePayloadCookie(kCid, 0x1234, 0xbeef);
  EXPECT_EQ(base, GeneratePayloadCookie(kCid, 0x1234, 0xbeef));
  struct Case {
    const char* name;
    uint64_t cid;
    uint16_t p, v;
  } const cases[] = {
      {"cid high half", kCid ^ (uint64_t{1} << 40), 0x1234, 0xbeef},
      {"cid low half", kCid ^ 1, 0x1234, 0xbeef},
      {"packet number", kCid, 0x1235, 0xbeef},
      {"payload bytes", kCid, 0x1234, 0xbeee},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t cookie = GeneratePayloadCookie(c.cid, c.p, c.v);
    EXPECT_NE(cookie, base);
    // The cookies were made without naming a key, so recovering v with kPayloadCookieKey also
    // shows that this is the default.
    EXPECT_EQ(RecoverV(cookie, c.cid, c.p, kPayloadCookieKey), c.v);
  }
  MixKey other = kPayloadCookieKey;
  other.seed_a ^= 1;
  EXPECT_NE(GeneratePayloadCookie(kCid, 0x1234, 0xbeef, other), base);
}

TEST(PayloadCookieTest, HashFlagAndInputsAreNotInterchangeable) {
  // The set drops duplicates, so a size of 5 means that no two of these hashes are equal. The
  // entries swap p with v, change the flag and reverse the bytes of the id.
  std::set<uint64_t> seen = {
      PayloadCookieHash(kCid, 1, 2, 0), PayloadCookieHash(kCid, 2, 1, 0),
      PayloadCookieHash(kCid, 1, 2, 1), PayloadCookieHash(__builtin_bswap64(kCid), 1, 2, 0),
      PayloadCookieHash(0, 0, 0, 0),
  };
  EXPECT_EQ(seen.size(), 5u);
}

TEST(PayloadCookieTest, ValuesStayFixedForThePeer) {
  // The server computes the same numbers (these were checked against a separate
  // port of the mix); a change here breaks every connection.
  EXPECT_EQ(PayloadCookieHash(0, 0, 0, 0), PayloadCookieHash(0, 0, 0, 0, kPayloadCookieKey));
  // RecoverV calls the same hash as the generator, so a changed mix could pass the tests above.
  // These literals would catch it.
  EXPECT_EQ(GeneratePayloadCookie(kCid, 7, 0x0102), 0x56b3dbb40bcc0911ull);
  EXPECT_EQ(ConnectionIdCheckCode(kCid), 137);
}

TEST(TrailerTest, CheckByteDependsOnlyOnTheTopByteAndIsOneToOne) {
  std::set<uint8_t> bytes;
  for (int msb = 0; msb < 256; ++msb) {
    const uint64_t cookie = static_cast<uint64_t>(msb) << 56;
    // Compares all zeros with all ones in the low 56 bits, so none of them may leak into the check
    // byte.
    EXPECT_EQ(TrailerCheckByte(cookie), TrailerCheckByte(cookie | 0x00ffffffffffffffull));
    // The peer checks the plain top byte under the mask, nothing rotated.
    EXPECT_EQ(TrailerCheckByte(cookie), static_cast<uint8_t>(msb ^ 0xa7)) << "top byte " << msb;
    bytes.insert(TrailerCheckByte(cookie));
  }
  // XOR with a constant is one-to-one, so 256 top bytes must give 256 check bytes; top byte 0x00
  // gives 0xa7, for example.
  EXPECT_EQ(bytes.size(), 256u);
}

TEST(ConnectionIdCheckCodeTest, StaysBelowTheModulusAndVaries) {
  std::set<uint8_t> codes;
  for (uint64_t cid = 1; cid < 2000; cid += 7) {
    // The multiplier spreads the small counter over all 64 bits. It is odd, so the 286 ids tried
    // are all different.
    const uint8_t code = ConnectionIdCheckCode(cid * 0x9e3779b97f4a7c15ull);
    EXPECT_LT(code, kConnectionIdCheckModulus);
    codes.insert(code);
  }
  EXPECT_GT(codes.size(), 150u);
}

std::string Config(size_t n) {
  std::string s;
  // The cast keeps the low 8 bits. The step 31 is odd, so values repeat only after 256 bytes, and
  // the 200 used below are all different.
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 31 + 7));
  return s;
}

std::string Nonce() {
  std::string s;
  for (int i = 0; i < 32; ++i) s.push_back(static_cast<char>(0xa0 + i));
  return s;
}

TEST(ProofCookieTest, MadeCookieChecksAndEachFaultIsNamed) {
  const std::string config = Config(200), nonce = Nonce();
  const auto made = MakeProofCookie(config, 39, nonce, 0x5a5a);
  ASSERT_TRUE(made.has_value());
  ASSERT_EQ(made->size(), kProofSignatureLength);

  std::string changed_tail = config;
  changed_tail[150] ^= 1;  // beyond the 132 bytes that are hashed
  std::string changed_head = config;
  changed_head[0] ^= 1;
  std::string bad_r = *made;
  bad_r[9] ^= 1;
  std::string changed_nonce = nonce;
  changed_nonce[31] ^= 1;

  // A cookie whose version and siv are right but whose client token is not.
  const uint64_t h0 = *ProofCookieHash(kProofCookieLabel, config, nonce, 0, 0);
  // The siv takes part in this second hash, so a checker needs the right siv before it can unmask
  // the version and token.
  const uint64_t h1 = *ProofCookieHash(kProofCookieLabel, config, nonce, 0x5a5a, 1);
  // Bits 32 to 47 hold the right version, 39, while the low 32 bits differ from the first four
  // nonce bytes. That leaves the client token as the single wrong field.
  const uint64_t e = uint64_t{39} << 32 | 0x12345678;  // nonce starts a0a1a2a3
  // The siv fills the top 16 bits, and the masked sum fills the low 48. Without the mask, a carry
  // out of e + h1 would spoil the siv.
  const uint64_t d = uint64_t{0x5a5a} << 48 | ((e + h1) & ((uint64_t{1} << 48) - 1));
  std::string wrong_token(10, '\0');
  // Writes the sum with its highest byte first: i = 0 shifts by 56 and i = 7 by 0.
  for (int i = 0; i < 8; ++i) wrong_token[i] = static_cast<char>((d + h0) >> (56 - 8 * i));
  // The siv is repeated in clear in the last two bytes, to be compared with the copy unmasked from
  // the first eight. This is why flipping a bit of byte 9 gives kRandSivMismatch.
  wrong_token[8] = 0x5a;
  wrong_token[9] = 0x5a;

  // Each row changes one thing from the valid first row, except the last, where all is empty.
  // Version 39 + 0x10000 passes because its low 16 bits are still 39. The length rows sit one byte
  // under the minimum: 9 of 10, 31 of 32 and 131 of 132.
  struct Case {
    const char* name;
    std::string config;
    uint32_t version;
    std::string signature, nonce;
    ProofCookieResult want;
  } const cases[] = {
      {"as made", config, 39, *made, nonce, ProofCookieResult::kValid},
      {"bytes past 132 ignored", changed_tail, 39, *made, nonce, ProofCookieResult::kValid},
      {"only low 16 version bits", config, 39 + 0x10000, *made, nonce, ProofCookieResult::kValid},
      {"other version", config, 38, *made, nonce, ProofCookieResult::kVersionMismatch},
      {"config changed", changed_head, 39, *made, nonce, ProofCookieResult::kRandSivMismatch},
      {"siv changed", config, 39, bad_r, nonce, ProofCookieResult::kRandSivMismatch},
      {"nonce changed", config, 39, *made, changed_nonce, ProofCookieResult::kRandSivMismatch},
      {"client token", config, 39, wrong_token, nonce, ProofCookieResult::kClientTokenMismatch},
      {"signature of 9 bytes", config, 39, made->substr(0, 9), nonce,
       ProofCookieResult::kMalformed},
      {"nonce of 31 bytes", config, 39, *made, nonce.substr(0, 31), ProofCookieResult::kMalformed},
      {"config of 131 bytes", config.substr(0, 131), 39, *made, nonce,
       ProofCookieResult::kMalformed},
      {"empty everything", "", 39, "", "", ProofCookieResult::kMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckProofCookie(c.config, c.version, c.signature, c.nonce), c.want)
        << ProofCookieResultToString(CheckProofCookie(c.config, c.version, c.signature, c.nonce));
  }
  // The maker refuses the same short inputs as the checker, with an empty optional instead of
  // kMalformed.
  EXPECT_FALSE(MakeProofCookie(config.substr(0, 131), 39, nonce, 1).has_value());
  EXPECT_FALSE(MakeProofCookie(config, 39, nonce.substr(0, 31), 1).has_value());
  EXPECT_STREQ(ProofCookieResultToString(ProofCookieResult::kVersionMismatch),
               "quic_version mismatch");
}

std::array<uint8_t, 32> RandomNonce(uint8_t seed) {
  std::array<uint8_t, 32> n;
  // Repeatable despite the name: seed 3 starts 51, 152, 253, 98, wrapping at 256.
  for (size_t i = 0; i < n.size(); ++i) n[i] = static_cast<uint8_t>(seed * 17 + i * 101);
  return n;
}

std::string AsString(const std::array<uint8_t, 32>& n) {
  // The explicit length keeps zero bytes, which would otherwise end the string early.
  return std::string(reinterpret_cast<const char*>(n.data()), n.size());
}

TEST(ClientTokenTest, SealedTokenChecksUntilItIsTooOld) {
  const uint64_t made_at = 1766100000;
  auto nonce = RandomNonce(3);
  const auto tail_before = AsString(nonce).substr(4);
  // Seals in place, overwriting the start of the nonce, so the tail had to be copied beforehand.
  SealClientToken(0x1122334455667788ull, 0xabcd, made_at, nonce);
  EXPECT_EQ(AsString(nonce).substr(4), tail_before) << "only the first four bytes change";
  struct Case {
    const char* name;
    std::string nonce;
    uint64_t rand_count;
    uint16_t token_key;
    uint64_t now;
    int want;
    const char* error;
  } const cases[] = {
      {"at once", AsString(nonce), 0x1122334455667788ull, 0xabcd, made_at, 0, ""},
      {"120 s later", AsString(nonce), 0x1122334455667788ull, 0xabcd, made_at + 120, 0, ""},
      {"121 s later", AsString(nonce), 0x1122334455667788ull, 0xabcd, made_at + 121, 1,
       "client token timeout"},
      {"other token key", AsString(nonce), 0x1122334455667788ull, 0xabce, made_at, 1,
       "client_token_key mismatch"},
      {"31-byte nonce", AsString(nonce).substr(0, 31), 0x1122334455667788ull, 0xabcd, made_at, 1,
       "client token malformed"},
      {"33-byte nonce, read as its first 32", AsString(nonce) + "x", 0x1122334455667788ull,
       0xabcd, made_at, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a success must leave it empty and no message carries over.
    std::string error;
    EXPECT_EQ(CheckClientToken(c.nonce, c.rand_count, c.token_key, c.now, &error), c.want);
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // With rand_count one higher, only the refusal is checked and not the message.
  EXPECT_EQ(CheckClientToken(AsString(nonce), 0x1122334455667789ull, 0xabcd, made_at, &error), 1);
}

TEST(ClientTokenTest, HashCoversEveryInput) {
  const auto n = RandomNonce(9);
  // The hash reads from the fifth byte on, since the first four are where the sealed token goes.
  const uint8_t* tail = n.data() + 4;
  auto other_tail = n;
  other_tail[31] ^= 0x80;
  auto other_label = kClientTokenLabel;
  other_label[0] ^= 1;
  // Each entry differs from the first in one input. The value 1 << 33 | 1 has the same low 32 bits
  // as 1, so it shows that the upper half of rand_count counts too.
  std::set<uint32_t> seen = {
      ClientTokenHash(kClientTokenLabel, 1, tail, 100, 0),
      ClientTokenHash(kClientTokenLabel, 2, tail, 100, 0),
      ClientTokenHash(kClientTokenLabel, uint64_t{1} << 33 | 1, tail, 100, 0),
      ClientTokenHash(kClientTokenLabel, 1, other_tail.data() + 4, 100, 0),
      ClientTokenHash(kClientTokenLabel, 1, tail, 101, 0),
      ClientTokenHash(kClientTokenLabel, 1, tail, 100, 1),
      ClientTokenHash(other_label, 1, tail, 100, 0),
  };
  EXPECT_EQ(seen.size(), 7u);
}

TEST(SourceAddressTokenTest, CounterAndConnectionIdFollowTheLengthRules) {
  auto token = [](size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i);
    return s;
  };
  std::string t12 = token(12);
  // Bytes 10 and 11 form a counter with the high byte first. From 0xffff it wraps to 0 without a
  // carry into byte 9; in the 100-byte case 0x0a0b becomes 0x0a0c.
  t12[10] = '\xff';
  t12[11] = '\xff';
  struct Case {
    const char* name;
    std::string in, want;
  } const cookie_cases[] = {
      {"11 bytes unchanged", token(11), token(11)},
      {"12 bytes, counter wraps", t12, t12.substr(0, 10) + std::string(2, '\0')},
      {"100 bytes cut to 12", token(100), token(10) + "\x0a\x0c"},
      {"101 bytes unchanged", token(101), token(101)},
  };
  for (const Case& c : cookie_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StkCookie(c.in), c.want);
  }
  // 0x00000002_00000001 byte-swapped is 0x01000000_02000000, added to bytes 0-7;
  // its high half 0x00000002 byte-swapped is 0x02000000, added to bytes 8-11.
  std::string mixed = token(20);
  // Byte 0 goes from 0 to 1, byte 4 from 4 to 6 and byte 8 from 8 to 10. No carry arises, and
  // bytes 12 to 19 stay as they were.
  mixed[0] = static_cast<char>(mixed[0] + 1);
  mixed[4] = static_cast<char>(mixed[4] + 2);
  mixed[8] = static_cast<char>(mixed[8] + 2);
  // The upper bound differs from StkCookie: 100 bytes are cut there but left alone here.
  const Case mix_cases[] = {
      {"11 bytes unchanged", token(11), token(11)},
      {"20 bytes mixed", token(20), mixed},
      {"100 bytes unchanged", token(100), token(100)},
  };
  for (const Case& c : mix_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StkWithConnectionId(c.in, 0x0000000200000001ull), c.want);
  }
  // Both sums wrap: all ones plus one in each part.
  EXPECT_EQ(StkWithConnectionId(std::string(12, '\xff'), 0x0100000000000000ull),
            std::string(12, '\0'));
}

TEST(SourceAddressTokenTest, GatewayMarkNeedsNineBytes) {
  EXPECT_FALSE(HasGatewayMark(""));
  // Eight bytes of 0xff still fail because the mark is the top bit of the ninth byte, as 0x80
  // against 0x7f shows below.
  EXPECT_FALSE(HasGatewayMark(std::string(8, '\xff')));
  EXPECT_TRUE(HasGatewayMark(std::string(8, '\0') + "\x80"));
  EXPECT_FALSE(HasGatewayMark(std::string(8, '\0') + "\x7f"));
}

}  // namespace
