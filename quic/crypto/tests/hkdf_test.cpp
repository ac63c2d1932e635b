/*
 * Checks how crypto::HKDF derives one run of bytes and cuts it into consecutive views: client key,
 * server key, client IV, server IV and subkey secret. The RFC 5869 outputs pin both the bytes and
 * that order, and the later tests cover empty salt, rounding up to whole blocks and the limit of
 * 255 blocks. The constructor has no return value, so a failed derivation is seen through empty
 * views and a captured log record.
 */
#include "quic/crypto/hkdf.h"

#include <gtest/gtest.h>

#include "quic/crypto/tests/hex.h"
#include "quic/crypto/tests/log_capture.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Range;
using crypto_test::Repeat;
using crypto_test::ToHex;

// Points into b without copying, so the vector must outlive the piece.
base::StringPiece View(const Bytes& b) {
  return base::StringPiece(reinterpret_cast<const char*>(b.data()), b.size());
}

struct Rfc5869Case {
  const char* name;
  Bytes ikm, salt, info;
  const char* okm;
};

TEST(HkdfTest, ViewsCutRfc5869OutputInOrder) {
  const Rfc5869Case cases[] = {
      {"1", Repeat(0x0b, 22), Range(0x00, 0x0c), Range(0xf0, 0xf9),
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"2", Range(0x00, 0x4f), Range(0x60, 0xaf), Range(0xb0, 0xff),
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e"
       "590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"3", Repeat(0x0b, 22), Bytes{}, Bytes{},
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const Rfc5869Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t total = std::string(c.okm).size() / 2;
    // Uneven lengths, so a view cut at the wrong offset shows.
    const size_t client_key = 16, server_key = 15, client_iv = 4, server_iv = 3;
    // The subkey takes what the other four lengths, 38 bytes together, leave over: 4 bytes of the
    // 42 in cases 1 and 3, and 44 of the 82 in case 2.
    const size_t subkey = total - client_key - server_key - client_iv - server_iv;
    crypto::HKDF hkdf(View(c.ikm), View(c.salt), View(c.info), client_key, server_key, client_iv,
                      server_iv, subkey);
    // Joined in the order in which the views are cut. Two views swapped or overlapping would give
    // a string that differs from the RFC output.
    const std::string joined =
        hkdf.client_write_key().as_string() + hkdf.server_write_key().as_string() +
        hkdf.client_write_iv().as_string() + hkdf.server_write_iv().as_string() +
        hkdf.subkey_secret().as_string();
    EXPECT_EQ(ToHex(joined), c.okm);
    EXPECT_EQ(hkdf.server_write_key().size(), server_key);
    EXPECT_EQ(hkdf.subkey_secret().size(), subkey);
  }
}

TEST(HkdfTest, EmptySaltEqualsThirtyTwoZeroBytes) {
  const Bytes secret = Range(1, 40);
  // HMAC pads a short key with zeros to its block size, so an empty salt and 32 zero bytes give
  // the same extract key.
  const std::string zeros(32, '\0');
  crypto::HKDF a(View(secret), "", "info", 32, 4, 32);
  crypto::HKDF b(View(secret), zeros, "info", 32, 4, 32);
  EXPECT_EQ(a.client_write_key(), b.client_write_key());
  EXPECT_EQ(a.subkey_secret(), b.subkey_secret());
  // Still 32 bytes long, but with a last byte of 1, so the salt's value is shown to count.
  crypto::HKDF c(View(secret), std::string(31, '\0') + "\x01", "info", 32, 4, 32);
  EXPECT_NE(a.client_write_key(), c.client_write_key());
}

TEST(HkdfTest, WholeBlocksAreDerived) {
  struct Case {
    size_t key, iv, subkey, blocks;
  } const cases[] = {{32, 4, 0, 3}, {32, 4, 32, 4}, {0, 0, 0, 0}, {16, 0, 0, 1}, {16, 0, 1, 2}};
  for (const Case& c : cases) {
    crypto::HKDF hkdf("secret", "salt", "info", c.key, c.iv, c.subkey);
    // Key and IV lengths are doubled, one set for each direction, and the sum is rounded up to
    // 32-byte blocks. 32/4/0 needs 72 bytes and so 3 blocks; 16/0/0 fills exactly 1, and one
    // subkey byte more makes it 2.
    EXPECT_EQ(hkdf.output_size(), c.blocks * 32) << c.key << "/" << c.iv << "/" << c.subkey;
    EXPECT_EQ(hkdf.client_write_key().size(), c.key);
    EXPECT_EQ(hkdf.server_write_iv().size(), c.iv);
    EXPECT_EQ(hkdf.subkey_secret().size(), c.subkey);
  }
}

TEST(HkdfTest, DirectionsGetDistinctBytes) {
  crypto::HKDF hkdf("premaster", "nonces", "QUIC key expansion", 32, 4, 0);
  EXPECT_NE(hkdf.client_write_key(), hkdf.server_write_key());
  EXPECT_NE(hkdf.client_write_iv(), hkdf.server_write_iv());
  EXPECT_TRUE(hkdf.subkey_secret().empty());
}

TEST(HkdfTest, MoreThan255BlocksGivesEmptyViewsAndLogs) {
  // Has to exist before the HKDF object, because the failed check is logged during construction.
  crypto_test::LogCapture log;
  crypto::HKDF hkdf("secret", "salt", "info", 4000, 100, 200);  // 8400 bytes > 255 blocks
  EXPECT_TRUE(hkdf.client_write_key().empty());
  EXPECT_TRUE(hkdf.subkey_secret().empty());
  EXPECT_TRUE(log.Contains("Check failed: n < 256u. "));
  // Two keys of 4000 and two IVs of 80 make 8160 bytes, the largest output allowed.
  crypto::HKDF at_limit("secret", "salt", "info", 4000, 80, 0);  // exactly 255 blocks
  EXPECT_EQ(at_limit.output_size(), 255u * 32);
  EXPECT_EQ(at_limit.server_write_iv().size(), 80u);
}

}  // namespace
