#include "quic/crypto/x25519.h"

#include <gtest/gtest.h>

#include "quic/crypto/ssl_error.h"
#include "quic/crypto/tests/hex.h"

namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::ToHex;

Bytes Mult(const Bytes& scalar, const Bytes& u) {
  Bytes out(32);
  EXPECT_EQ(qssl::X25519(out.data(), out.size(), scalar.data(), scalar.size(), u.data(), u.size()),
            1);
  return out;
}

TEST(X25519Test, ScalarMultMatchesRfc7748) {
  struct Case {
    const char* scalar;
    const char* u;
    const char* out;
  } const cases[] = {
      {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
       "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
       "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
      {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
       "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
       "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
      // Alice's private key with Bob's public value, and the other way round.
      {"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
       "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f",
       "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
      {"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
       "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a",
       "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scalar);
    EXPECT_EQ(ToHex(Mult(FromHex(c.scalar), FromHex(c.u))), c.out);
  }
}

TEST(X25519Test, PublicFromPrivateMatchesRfc7748) {
  struct Case {
    const char* priv;
    const char* pub;
  } const cases[] = {
      {"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
       "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"},
      {"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
       "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"},
  };
  for (const Case& c : cases) {
    const Bytes priv = FromHex(c.priv);
    Bytes pub(32);
    ASSERT_EQ(qssl::X25519_public_from_private(pub.data(), 32, priv.data(), 32), 1);
    EXPECT_EQ(ToHex(pub), c.pub);
  }
}

// With the key pair's public value beside the private key, the shared keys of RFC 7748 section
// 6.1 come out the same; only the private key enters them, and the checks are the same.
TEST(X25519Test, SharedKeyWithTheOwnPublicValueMatchesRfc7748) {
  const Bytes alice = FromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Bytes alice_pub =
      FromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  const Bytes bob = FromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  const Bytes bob_pub = FromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const char kShared[] = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
  auto shared = [](const Bytes& priv, const Bytes& pub, const Bytes& peer, size_t out_len = 32,
                   size_t pub_len = 32) {
    Bytes out(33, 0);
    const int ok = qssl::X25519_with_public_value(out.data(), out_len, priv.data(), priv.size(),
                                                  pub.data(), pub_len, peer.data(), peer.size());
    out.resize(32);
    return ok == 1 ? ToHex(out) : std::string("refused");
  };
  EXPECT_EQ(shared(alice, alice_pub, bob_pub), kShared);
  EXPECT_EQ(shared(bob, bob_pub, alice_pub), kShared);
  Bytes padded = alice_pub;
  padded.push_back(0);
  EXPECT_EQ(shared(alice, alice_pub, Bytes(32, 0)), "refused") << "small-order peer";
  EXPECT_EQ(shared(alice, padded, bob_pub, 32, 33), "refused") << "33-byte public value";
  EXPECT_EQ(shared(alice, alice_pub, bob_pub, 33), "refused") << "33-byte output";
  qssl::ERR_clear_error();
}

TEST(X25519Test, IteratedLadderMatchesRfc7748) {
  Bytes k = FromHex("0900000000000000000000000000000000000000000000000000000000000000");
  Bytes u = k;
  for (int i = 1; i <= 1000; ++i) {
    Bytes next = Mult(k, u);
    u = k;
    k = next;
    if (i == 1)
      EXPECT_EQ(ToHex(k), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
  }
  EXPECT_EQ(ToHex(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

TEST(X25519Test, KeypairAgreesWithPeer) {
  Bytes pub_a(32), priv_a(32), pub_b(32), priv_b(32);
  ASSERT_EQ(qssl::X25519_keypair(pub_a.data(), 32, priv_a.data(), 32), 1);
  ASSERT_EQ(qssl::X25519_keypair(pub_b.data(), 32, priv_b.data(), 32), 1);
  EXPECT_NE(priv_a, priv_b);
  EXPECT_EQ(Mult(priv_a, pub_b), Mult(priv_b, pub_a));
}

TEST(X25519Test, SmallOrderPeerAndWrongSizesFail) {
  const Bytes priv = FromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Bytes peer = FromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const Bytes zero(32, 0);
  Bytes out(33, 0x5a);
  struct Case {
    const char* name;
    size_t out_len, priv_len, peer_len;
    const Bytes* peer;
  } const cases[] = {
      {"zero peer value", 32, 32, 32, &zero},
      {"31-byte peer", 32, 32, 31, &peer},
      {"31-byte private key", 32, 31, 32, &peer},
      {"33-byte output", 33, 32, 32, &peer},
  };
  Bytes padded_priv = priv;
  padded_priv.push_back(0);
  Bytes padded_peer = peer;
  padded_peer.push_back(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes& p = c.peer == &zero ? zero : padded_peer;
    EXPECT_EQ(
        qssl::X25519(out.data(), c.out_len, padded_priv.data(), c.priv_len, p.data(), c.peer_len),
        0);
    EXPECT_EQ(out, Bytes(33, 0x5a)) << "output must be left untouched";
    EXPECT_FALSE(qssl::DrainErrors().empty());
  }
  EXPECT_EQ(qssl::X25519_public_from_private(out.data(), 32, priv.data(), 16), 0);
  EXPECT_EQ(qssl::X25519_public_from_private(nullptr, 32, priv.data(), 32), 0);
  qssl::ERR_clear_error();
}

}  // namespace
