/*
 * Drives crypto::HMAC through its life cycle: construct with a hash, call Init once with the key,
 * then Sign into a caller's buffer. The vectors reuse one key and message with both hashes, at
 * full and shortened lengths. The other tests break the order of calls or ask for too much, and
 * read the outcome from the return values and the captured log.
 */
#include "quic/crypto/hmac.h"

#include <gtest/gtest.h>

#include <cstring>

#include "quic/crypto/tests/hex.h"
#include "quic/crypto/tests/log_capture.h"

namespace {

using crypto_test::ToHex;

// A list of characters has no terminating zero, so sizeof gives the key length of 4.
const uint8_t kJefe[] = {'J', 'e', 'f', 'e'};
const char kData[] = "what do ya want for nothing?";

TEST(HmacTest, SignsWithEitherHashAndTruncates) {
  struct Case {
    crypto::HMAC::HashAlgorithm alg;
    size_t digest_length;
    size_t requested;
    const char* mac;
  } const cases[] = {
      {crypto::HMAC::SHA256, 32, 32,
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {crypto::HMAC::SHA256, 32, 16, "5bdcc146bf60754e6a042426089575c7"},
      {crypto::HMAC::SHA1, 20, 20, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {crypto::HMAC::SHA1, 20, 12, "effcdf6ae5eb2fa2d27416d5"},
  };
  for (const Case& c : cases) {
    crypto::HMAC hmac(c.alg);
    EXPECT_EQ(hmac.DigestLength(), c.digest_length);
    ASSERT_TRUE(hmac.Init(kJefe, sizeof(kJefe)));
    uint8_t out[64];
    // The fill value marks bytes that Sign must leave alone. The buffer has 64 bytes, so reading
    // out[c.requested] below stays inside it even for the longest request, 32.
    std::memset(out, 0xab, sizeof(out));
    ASSERT_TRUE(hmac.Sign(kData, out, c.requested));
    EXPECT_EQ(ToHex(out, c.requested), c.mac);
    EXPECT_EQ(out[c.requested], 0xab) << "wrote past the requested length";
  }
}

TEST(HmacTest, RefusesMisuse) {
  crypto_test::LogCapture log;
  uint8_t out[64];
  crypto::HMAC uninitialised(crypto::HMAC::SHA256);
  // Sign without Init fails by returning false and logs the check; it does not end the process.
  EXPECT_FALSE(uninitialised.Sign(kData, out, 32));
  EXPECT_TRUE(log.Contains("Check failed: initialized_. "));

  crypto::HMAC hmac(crypto::HMAC::SHA256);
  ASSERT_TRUE(hmac.Init(kJefe, sizeof(kJefe)));
  // The buffer has room for 33 bytes, so the refusal comes from the 32-byte digest length.
  EXPECT_FALSE(hmac.Sign(kData, out, 33)) << "longer than the digest";
  // An algorithm outside the enumeration cannot be made without undefined
  // behaviour (its values are 0 and 1 only), so that check is not driven here.
}

TEST(HmacTest, SecondInitIsLoggedAndTakesTheNewKey) {
  crypto_test::LogCapture log;
  crypto::HMAC hmac(crypto::HMAC::SHA256);
  const uint8_t other[] = {1, 2, 3};
  ASSERT_TRUE(hmac.Init(other, sizeof(other)));
  // The repeated Init is reported in the log yet still succeeds. The MAC below is the one for
  // kJefe, which shows that the first key was replaced and not mixed in.
  EXPECT_TRUE(hmac.Init(kJefe, sizeof(kJefe)));
  EXPECT_TRUE(log.Contains("Check failed: !initialized_. "));
  uint8_t out[32];
  ASSERT_TRUE(hmac.Sign(kData, out, 32));
  EXPECT_EQ(ToHex(out, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
