/*
 * Runs published HMAC, SHA-256 and HKDF vectors, plus limit and null-argument cases, through the
 * qssl digest functions. Inputs are built as byte vectors by the hex helpers, and outputs are
 * turned into lowercase hex so that a mismatch prints readably. Success is judged first by the
 * return value, a pointer for HMAC and SHA256 and 1 or 0 for the HKDF calls, and the bytes are
 * compared after that. The refusal tests also read the error queue through DrainErrors, so what
 * earlier calls left on that queue matters to them.
 */
#include "quic/crypto/digest.h"

#include <gtest/gtest.h>

#include "quic/crypto/ssl_error.h"
#include "quic/crypto/tests/hex.h"

namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::FromText;
using crypto_test::Range;
using crypto_test::Repeat;
using crypto_test::ToHex;

struct HmacCase {
  const char* name;
  Bytes key;
  Bytes data;
  const char* mac;  // may be a prefix of the full digest (truncation case)
};

TEST(DigestTest, HmacSha256MatchesRfc4231) {
  const HmacCase cases[] = {
      {"1", Repeat(0x0b, 20), FromText("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2", FromText("Jefe"), FromText("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", Repeat(0xaa, 20), Repeat(0xdd, 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", Range(0x01, 0x19), Repeat(0xcd, 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"5", Repeat(0x0c, 20), FromText("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
      {"6", Repeat(0xaa, 131), FromText("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7", Repeat(0xaa, 131),
       FromText("This is a test using a larger than block-size key and a larger than block-size "
                "data. The key needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const HmacCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t out[qssl::kMaxDigestLength];
    unsigned int len = 0;
    // On success HMAC returns the output pointer it was given, so comparing with out tests both
    // for success and for use of the caller's buffer. A failed ASSERT leaves the test before unset
    // bytes are read.
    ASSERT_EQ(qssl::HMAC(qssl::EVP_sha256(), c.key.data(), c.key.size(), c.data.data(),
                         c.data.size(), out, &len),
              out);
    ASSERT_EQ(len, 32u);
    const std::string want = c.mac;
    // Half the hex length is the number of bytes to compare. Case 5 has 32 hex digits, so 16 of
    // the 32 output bytes are checked; HMAC itself does not truncate and still reports 32 above.
    EXPECT_EQ(ToHex(out, want.size() / 2), want);
  }
}

TEST(DigestTest, Sha1AndSha256Known) {
  struct Case {
    Bytes data;
    const char* sha256;
  } const cases[] = {
      {FromText(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {FromText("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    uint8_t out[32];
    // The empty text gives a vector whose data() may be null, so null with length 0 has to be
    // accepted here. NullArgumentsAreRefused covers the other side, null with length 3.
    ASSERT_EQ(qssl::SHA256(c.data.data(), c.data.size(), out), out);
    EXPECT_EQ(ToHex(out, 32), c.sha256);
  }
  EXPECT_EQ(qssl::DigestLength(qssl::EVP_sha1()), 20u);
  EXPECT_EQ(qssl::DigestLength(qssl::EVP_sha256()), 32u);
  // RFC 2202 case 2 for HMAC-SHA1.
  uint8_t out[20];
  unsigned int len = 0;
  const Bytes data = FromText("what do ya want for nothing?");
  ASSERT_NE(qssl::HMAC(qssl::EVP_sha1(), "Jefe", 4, data.data(), data.size(), out, &len), nullptr);
  EXPECT_EQ(len, 20u);
  EXPECT_EQ(ToHex(out, 20), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

struct HkdfCase {
  const char* name;
  Bytes ikm;
  Bytes salt;
  Bytes info;
  const char* prk;
  const char* okm;
};

TEST(DigestTest, HkdfMatchesRfc5869) {
  const HkdfCase cases[] = {
      {"1", Repeat(0x0b, 22), Range(0x00, 0x0c), Range(0xf0, 0xf9),
       "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"2", Range(0x00, 0x4f), Range(0x60, 0xaf), Range(0xb0, 0xff),
       "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e"
       "590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"3", Repeat(0x0b, 22), Bytes{}, Bytes{},
       "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const HkdfCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t prk[qssl::kMaxDigestLength];
    size_t prk_len = 0;
    ASSERT_EQ(qssl::HKDF_extract(prk, &prk_len, qssl::EVP_sha256(), c.ikm.data(), c.ikm.size(),
                                 c.salt.data(), c.salt.size()),
              1);
    // The HKDF call below starts again from ikm and salt and does not use this prk. Checking it
    // separately tells a fault in the extract step from one in the expand step.
    EXPECT_EQ(ToHex(prk, prk_len), c.prk);
    const Bytes want = FromHex(c.okm);
    // The wanted output fixes the requested length. Cases 1 and 3 ask for 42 bytes, one whole
    // 32-byte block and 10 bytes of a second; case 2 asks for 82, three blocks with the last cut
    // to 18.
    Bytes okm(want.size());
    ASSERT_EQ(qssl::HKDF(okm.data(), okm.size(), qssl::EVP_sha256(), c.ikm.data(), c.ikm.size(),
                         c.salt.data(), c.salt.size(), c.info.data(), c.info.size()),
              1);
    EXPECT_EQ(ToHex(okm), c.okm);
  }
}

TEST(DigestTest, HkdfExpandRefusesMoreThan255Blocks) {
  const Bytes prk = Repeat(1, 32);
  // HKDF numbers its blocks with a single byte, so 255 blocks of 32 bytes, 8160 in all, is the
  // most SHA-256 can give. The buffer holds 8161, so it serves both the call at the limit and the
  // one a byte over.
  Bytes out(255 * 32 + 1);
  EXPECT_EQ(qssl::HKDF_expand(out.data(), 255 * 32, qssl::EVP_sha256(), prk.data(), prk.size(),
                              nullptr, 0),
            1);
  // Empties the queue so that the last check sees what the refused call reported and nothing
  // older.
  qssl::ERR_clear_error();
  EXPECT_EQ(qssl::HKDF_expand(out.data(), out.size(), qssl::EVP_sha256(), prk.data(), prk.size(),
                              nullptr, 0),
            0);
  EXPECT_FALSE(qssl::DrainErrors().empty());
}

TEST(DigestTest, NullArgumentsAreRefused) {
  uint8_t out[32];
  EXPECT_EQ(qssl::HMAC(nullptr, "k", 1, out, 1, out, nullptr), nullptr);
  EXPECT_EQ(qssl::HMAC(qssl::EVP_sha256(), nullptr, 4, out, 1, out, nullptr), nullptr);
  EXPECT_EQ(qssl::HMAC(qssl::EVP_sha256(), "k", 1, nullptr, 3, out, nullptr), nullptr);
  EXPECT_EQ(qssl::SHA256(nullptr, 3, out), nullptr);
  size_t len = 0;
  EXPECT_EQ(qssl::HKDF_expand(out, 32, qssl::EVP_sha256(), nullptr, 32, nullptr, 0), 0);
  EXPECT_EQ(qssl::HKDF_expand(out, 32, qssl::EVP_sha256(), out, 32, nullptr, 5), 0);
  EXPECT_EQ(qssl::HKDF_extract(out, &len, qssl::EVP_sha256(), nullptr, 9, nullptr, 0), 0);
  // Seven calls were refused above, one error for each: three HMAC, one SHA256, two HKDF_expand
  // and one HKDF_extract. Another refusal added to this test must raise the number.
  EXPECT_EQ(qssl::DrainErrors().size(), 7u);
}

}  // namespace
