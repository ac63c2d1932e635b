/*
 * Tests the null encrypter and decrypter, which protect a packet with a plain hash and no key. A
 * sealed packet is 12 hash bytes followed by the unchanged payload; the hash covers the associated
 * data, the payload and, from version 37 on, a label for the sending side. One test seals as a
 * client and opens as a server for several versions, the other probes lengths, buffer sizes and
 * keys at their limits.
 */
#include <gtest/gtest.h>

#include "quic/core/crypto/null_decrypter.h"
#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/quic_utils.h"

namespace net {
namespace {

TEST(NullCrypterTest, RoundTripAndHashByVersion) {
  struct Case {
    QuicVersion version;
    const char* label;  // hashed by the sender, or null for no label
  };
  const Case cases[] = {{QUIC_VERSION_35, nullptr},
                        {QUIC_VERSION_36, nullptr},
                        {QUIC_VERSION_37, "Client"},
                        {QUIC_VERSION_39, "Client"}};
  const std::string ad = "header";
  const std::string plaintext = "payload";
  for (const Case& c : cases) {
    NullEncrypter encrypter(Perspective::IS_CLIENT);
    char out[64];
    size_t len = 0;
    ASSERT_TRUE(encrypter.EncryptPacket(c.version, 1, ad, plaintext, out, &len, sizeof(out)));
    ASSERT_EQ(len, plaintext.size() + 12);
    // The expected hash is worked out apart from the encrypter, so a mistake shared by both
    // crypters would still show.
    uint128 hash = c.label ? QuicUtils::FNV1a_128_Hash_Three(ad, plaintext, c.label)
                           : QuicUtils::FNV1a_128_Hash_Two(ad, plaintext);
    uint8_t want[12];
    QuicUtils::SerializeUint128Short(hash, want);
    EXPECT_EQ(std::string(out, 12), std::string(reinterpret_cast<char*>(want), 12));
    EXPECT_EQ(std::string(out + 12, plaintext.size()), plaintext);

    NullDecrypter server(Perspective::IS_SERVER);
    char plain[64];
    size_t plain_len = 0;
    ASSERT_TRUE(server.DecryptPacket(c.version, 1, ad, base::StringPiece(out, len), plain,
                                     &plain_len, sizeof(plain)));
    EXPECT_EQ(std::string(plain, plain_len), plaintext);
    // A client expects the server's label from version 37 on.
    NullDecrypter same_side(Perspective::IS_CLIENT);
    // Versions 35 and 36 hash no label, so there a client even opens a client's packet.
    EXPECT_EQ(same_side.DecryptPacket(c.version, 1, ad, base::StringPiece(out, len), plain,
                                      &plain_len, sizeof(plain)),
              c.label == nullptr);
    // Any flipped byte is refused.
    out[13] ^= 1;
    EXPECT_FALSE(server.DecryptPacket(c.version, 1, ad, base::StringPiece(out, len), plain,
                                      &plain_len, sizeof(plain)));
  }
}

TEST(NullCrypterTest, Bounds) {
  NullEncrypter encrypter(Perspective::IS_SERVER);
  char out[32];
  size_t len;
  // Four bytes of payload and 12 of hash need 16 bytes of output, so 15 is one too few.
  EXPECT_TRUE(encrypter.EncryptPacket(QUIC_VERSION_39, 1, "ad", "abcd", out, &len, 16));
  EXPECT_FALSE(encrypter.EncryptPacket(QUIC_VERSION_39, 1, "ad", "abcd", out, &len, 15));
  EXPECT_EQ(encrypter.GetCiphertextSize(10), 22u);
  EXPECT_EQ(encrypter.GetMaxPlaintextSize(22), 10u);
  // Less than the 12 hash bytes leaves room for nothing; the result stops at 0 and does not wrap
  // around.
  EXPECT_EQ(encrypter.GetMaxPlaintextSize(5), 0u);
  EXPECT_TRUE(encrypter.SetKey(""));
  EXPECT_FALSE(encrypter.SetKey("k"));
  NullDecrypter decrypter(Perspective::IS_CLIENT);
  char plain[32];
  EXPECT_FALSE(decrypter.DecryptPacket(QUIC_VERSION_39, 1, "ad", base::StringPiece(out, 11), plain,
                                       &len, sizeof(plain)));
  // Exactly the hash of an empty payload opens to nothing.
  ASSERT_TRUE(encrypter.EncryptPacket(QUIC_VERSION_39, 1, "ad", "", out, &len, sizeof(out)));
  EXPECT_EQ(len, 12u);
  // Starts at 99 so that the 0 below must come from the call.
  size_t plain_len = 99;
  EXPECT_TRUE(decrypter.DecryptPacket(QUIC_VERSION_39, 1, "ad", base::StringPiece(out, 12), plain,
                                      &plain_len, sizeof(plain)));
  EXPECT_EQ(plain_len, 0u);
  ASSERT_TRUE(encrypter.EncryptPacket(QUIC_VERSION_39, 1, "ad", "abcd", out, &len, sizeof(out)));
  // The packet itself is good, but its 4 bytes of payload do not fit in 3.
  EXPECT_FALSE(decrypter.DecryptPacket(QUIC_VERSION_39, 1, "ad", base::StringPiece(out, len), plain,
                                       &plain_len, 3));
  EXPECT_STREQ(decrypter.cipher_name(), "NULL");
  EXPECT_FALSE(decrypter.SetPreliminaryKey("x"));
}

}  // namespace
}  // namespace net
