/*
 * Checks the raw Curve25519 functions against the RFC 7748 values for two key pairs and makes sure
 * that both sides reach the same secret. It also covers peers that must be refused and the random
 * byte source.
 */
#include "quic/crypto/curve25519.h"

#include <gtest/gtest.h>

#include <cstring>

#include "quic/crypto/random.h"
#include "quic/crypto/ssl_error.h"
#include "quic/crypto/tests/hex.h"

namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::ToHex;

TEST(Curve25519Test, BaseAndScalarMultMatchRfc7748) {
  const Bytes alice = FromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Bytes bob = FromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  uint8_t alice_pub[32], bob_pub[32], shared_a[32], shared_b[32];
  // The functions take spans of exactly 32 bytes. The vectors have a run-time size, so the length
  // is stated here and must match what they hold.
  ASSERT_TRUE(crypto::curve25519::ScalarBaseMult(std::span<const uint8_t, 32>(alice.data(), 32),
                                                 alice_pub));
  ASSERT_TRUE(
      crypto::curve25519::ScalarBaseMult(std::span<const uint8_t, 32>(bob.data(), 32), bob_pub));
  EXPECT_EQ(ToHex(alice_pub, 32),
            "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  ASSERT_TRUE(crypto::curve25519::ScalarMult(std::span<const uint8_t, 32>(alice.data(), 32),
                                             bob_pub, shared_a));
  ASSERT_TRUE(crypto::curve25519::ScalarMult(std::span<const uint8_t, 32>(bob.data(), 32),
                                             alice_pub, shared_b));
  EXPECT_EQ(ToHex(shared_a, 32),
            "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  EXPECT_EQ(ToHex(shared_b, 32), ToHex(shared_a, 32));
}

TEST(Curve25519Test, SmallOrderPeerFailsAndLeavesOutputAlone) {
  // The scalar is clamped before use, which makes it a multiple of 8. That is why a point of small
  // order ends at zero for any private key.
  uint8_t priv[32] = {1};
  uint8_t out[32];
  // The fill pattern reveals any byte written in spite of the failure.
  std::memset(out, 0x77, sizeof(out));
  // 0 and 1 are of small order: every private key gives the zero point.
  for (uint8_t low : {0, 1}) {
    uint8_t peer[32] = {low};
    EXPECT_FALSE(crypto::curve25519::ScalarMult(priv, peer, out));
    for (uint8_t b : out) ASSERT_EQ(b, 0x77);
  }
  // The error queue belongs to the thread and outlives this test, so it is emptied for the tests
  // that run after it.
  qssl::ERR_clear_error();
}

TEST(RandBytesTest, FillsBuffers) {
  uint8_t a[32] = {}, b[32] = {};
  crypto::RandBytes(a, sizeof(a));
  crypto::RandBytes(b, sizeof(b));
  EXPECT_NE(ToHex(a, 32), ToHex(b, 32));
  // 64 zero digits are the 32 zero bytes the buffer started with, so equality would mean that
  // nothing was filled in.
  EXPECT_NE(ToHex(a, 32), std::string(64, '0'));
  crypto::RandBytes(nullptr, 0);  // nothing to fill
}

}  // namespace
