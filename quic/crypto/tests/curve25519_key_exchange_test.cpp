/*
 * Checks the key exchange object built on Curve25519: creation from a private key, the shared key
 * against RFC 7748 values, and new key pairs drawn from a random source. Two freshly made pairs
 * must agree on one secret, and unusable peer values must be refused without touching the output.
 */
#include "quic/crypto/curve25519_key_exchange.h"

#include <gtest/gtest.h>

#include <memory>

#include "quic/crypto/tests/fake_random.h"
#include "quic/crypto/tests/hex.h"

namespace net {
namespace {

using crypto_test::FromHex;
using crypto_test::ToHex;

std::string AsString(const crypto_test::Bytes& b) { return std::string(b.begin(), b.end()); }

const char kAlicePrivate[] = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const char kAlicePublic[] = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
const char kBobPublic[] = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
const char kShared[] = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

TEST(Curve25519KeyExchangeTest, NewNeedsExactly32Bytes) {
  const std::string key = AsString(FromHex(kAlicePrivate));
  for (size_t size : {0u, 31u, 33u}) {
    std::string k = key;
    // resize cuts the key for 0 and 31 and pads it with 'x' for 33, so the content is otherwise a
    // valid key.
    k.resize(size, 'x');
    EXPECT_EQ(Curve25519KeyExchange::New(k), nullptr) << size;
  }
  std::unique_ptr<Curve25519KeyExchange> ka(Curve25519KeyExchange::New(key));
  ASSERT_NE(ka, nullptr);
  EXPECT_EQ(ToHex(ka->public_value().as_string()), kAlicePublic);
  EXPECT_EQ(ka->tag(), MakeQuicTag('C', '2', '5', '5'));
}

TEST(Curve25519KeyExchangeTest, SharedKeyMatchesRfc7748AndBadPeersAreRefused) {
  std::unique_ptr<Curve25519KeyExchange> ka(
      Curve25519KeyExchange::New(AsString(FromHex(kAlicePrivate))));
  ASSERT_NE(ka, nullptr);
  std::string shared = "unchanged";
  ASSERT_TRUE(ka->CalculateSharedKey(AsString(FromHex(kBobPublic)), &shared));
  EXPECT_EQ(ToHex(shared), kShared);

  const std::string bob = AsString(FromHex(kBobPublic));
  // Three peers have the wrong length. The last has the right length but yields an all-zero secret
  // whatever the private key is, so it must be refused after the computation.
  struct Case {
    const char* name;
    std::string peer;
  } const cases[] = {
      {"31 bytes", bob.substr(0, 31)},
      {"33 bytes", bob + "x"},
      {"empty", ""},
      {"small order point", std::string(32, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "unchanged";
    EXPECT_FALSE(ka->CalculateSharedKey(c.peer, &out));
    EXPECT_EQ(out, "unchanged");
  }
}

TEST(Curve25519KeyExchangeTest, KeyPairsComeFromTheRandomSourceAndAgree) {
  crypto_test::FakeRandom rand(7);
  const std::string drawn = Curve25519KeyExchange::NewPrivateKey(&rand);
  ASSERT_EQ(drawn.size(), 32u);
  // The source counts up from 7, so byte 31 is 7 + 31 = 38. The first byte is still 7, which shows
  // that the key is returned as drawn: clamping would have cleared its low three bits.
  EXPECT_EQ(static_cast<uint8_t>(drawn[0]), 7);
  EXPECT_EQ(static_cast<uint8_t>(drawn[31]), 38);

  std::unique_ptr<Curve25519KeyExchange> seed(
      Curve25519KeyExchange::New(AsString(FromHex(kAlicePrivate))));
  crypto_test::FakeRandom rand_a(7), rand_b(100);
  // seed only serves to call NewKeyPair; the new pairs take their keys from the random sources
  // passed in.
  std::unique_ptr<KeyExchange> a(seed->NewKeyPair(&rand_a));
  std::unique_ptr<KeyExchange> b(seed->NewKeyPair(&rand_b));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // rand_a starts at 7 like rand did, so a must hold the private key in drawn and show the same
  // public value.
  std::unique_ptr<Curve25519KeyExchange> same_as_a(Curve25519KeyExchange::New(drawn));
  EXPECT_EQ(a->public_value(), same_as_a->public_value());
  EXPECT_NE(a->public_value(), b->public_value());
  std::string ab, ba;
  ASSERT_TRUE(a->CalculateSharedKey(b->public_value(), &ab));
  ASSERT_TRUE(b->CalculateSharedKey(a->public_value(), &ba));
  EXPECT_EQ(ab, ba);
  EXPECT_EQ(ab.size(), 32u);
}

}  // namespace
}  // namespace net
