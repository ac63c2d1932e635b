#include "casting/link/session_cipher.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>

#include "casting/link/pairing.h"
#include "casting/link/srp6a.h"

namespace casting {
namespace {

using srp::fromHex;

Bytes seq(uint8_t from, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

TEST(SessionCipherTest, ChaChaBlockFunctionMatchesRfc8439) {
  // RFC 8439 2.4.2: a 32-bit counter of 1 and nonce 00000000 0000004a 00000000
  // are, in the 64-bit layout, block 1 and nonce 00 00 00 4a 00 00 00 00.
  std::string text =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  Bytes key = seq(0, 32), nonce = {0, 0, 0, 0x4a, 0, 0, 0, 0};
  Bytes out(text.size());
  chacha20_xor_from_block(out.data(), reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                          nonce.data(), 1, key.data());
  EXPECT_EQ(out, fromHex("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
                         "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
                         "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
                         "5af90bbf74a35be6b40b8eedf2785e42874d"));
}

TEST(SessionCipherTest, Poly1305MatchesRfc8439) {
  Bytes key = fromHex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  std::string msg = "Cryptographic Forum Research Group";
  Bytes tag(16);
  crypto_onetimeauth_poly1305(tag.data(), reinterpret_cast<const uint8_t*>(msg.data()), msg.size(),
                              key.data());
  EXPECT_EQ(tag, fromHex("a8061dc1305136c6c22b8baf0c0127a9"));
}

TEST(SessionCipherTest, SealingTakesItsPolyKeyFromAFreshBlock) {
  // RFC 8439 2.6.2: block 0 of key 80..9f, nonce 00 01 .. 07 gives this key.
  Bytes key = seq(0x80, 32), nonce = seq(0, 8);
  Bytes polyKey = fromHex("8ad5a08b905f81cc815040274ab29471a833b637e3fd0da508dbb8e2fdd1a646");
  ChachaContext ctx(ssl_chacha_setup(key.data(), 32, nonce.data()));
  ASSERT_TRUE(ctx);
  Bytes msg = {'h', 'e', 'l', 'l', 'o'};
  Bytes data = msg, tag(16), expectedTag(16);
  ASSERT_EQ(ssl_chacha_encrypt(ctx.get(), data.data(), 5, tag.data(), 16), 0);
  crypto_onetimeauth_poly1305(expectedTag.data(), msg.data(), msg.size(), polyKey.data());
  EXPECT_EQ(tag, expectedTag);
  Bytes expectedCipher(5);
  chacha20_xor_from_block(expectedCipher.data(), msg.data(), 5, nonce.data(), 1, key.data());
  EXPECT_EQ(data, expectedCipher);
}

TEST(SessionCipherTest, TwoSealsUseBlocksZeroToThreeAndOpenOnlyInOrder) {
  Bytes key = seq(1, 32), nonce = seq(9, 8);
  ChachaContext send(ssl_chacha_setup(key.data(), 32, nonce.data()));
  Bytes m1(10, 'a'), m2(10, 'b'), t1(16), t2(16);
  Bytes c1 = m1, c2 = m2;
  ASSERT_EQ(ssl_chacha_encrypt(send.get(), c1.data(), 10, t1.data(), 16), 0);
  EXPECT_EQ(ssl_chacha_block_counter(send.get()), 2u);
  ASSERT_EQ(ssl_chacha_encrypt(send.get(), c2.data(), 10, t2.data(), 16), 0);
  EXPECT_EQ(ssl_chacha_block_counter(send.get()), 4u);
  Bytes e1(10), e2(10);
  chacha20_xor_from_block(e1.data(), m1.data(), 10, nonce.data(), 1, key.data());
  chacha20_xor_from_block(e2.data(), m2.data(), 10, nonce.data(), 3, key.data());
  EXPECT_EQ(c1, e1);
  EXPECT_EQ(c2, e2);

  ChachaContext wrongOrder(ssl_chacha_setup(key.data(), 32, nonce.data()));
  Bytes x = c2;
  EXPECT_EQ(ssl_chacha_decrypt(wrongOrder.get(), x.data(), 10, t2.data()), -1);

  ChachaContext receive(ssl_chacha_setup(key.data(), 32, nonce.data()));
  Bytes o1 = c1, o2 = c2;
  EXPECT_EQ(ssl_chacha_decrypt(receive.get(), o1.data(), 10, t1.data()), 0);
  EXPECT_EQ(ssl_chacha_decrypt(receive.get(), o2.data(), 10, t2.data()), 0);
  EXPECT_EQ(o1, m1);
  EXPECT_EQ(o2, m2);
  // A message of 65 bytes takes one key block and two data blocks.
  Bytes long65(65, 1), t(16);
  ASSERT_EQ(ssl_chacha_encrypt(send.get(), long65.data(), 65, t.data(), 16), 0);
  EXPECT_EQ(ssl_chacha_block_counter(send.get()), 7u);
}

TEST(SessionCipherTest, RefusesBadArguments) {
  Bytes key = seq(1, 32), nonce = seq(0, 8);
  EXPECT_FALSE(ssl_chacha_setup(key.data(), 16, nonce.data()));
  // A longer key is used by its first 32 bytes.
  Bytes longKey = key;
  longKey.resize(64, 0xEE);
  ChachaContext fromLong(ssl_chacha_setup(longKey.data(), 64, nonce.data()));
  ASSERT_TRUE(fromLong);
  ChachaContext ctx(ssl_chacha_setup(key.data(), 32, nonce.data()));
  Bytes a(8, 'm'), b(8, 'm'), ta(16), tb(16);
  ASSERT_EQ(ssl_chacha_encrypt(fromLong.get(), a.data(), 8, ta.data(), 16), 0);
  ChachaContext same(ssl_chacha_setup(key.data(), 32, nonce.data()));
  ASSERT_EQ(ssl_chacha_encrypt(same.get(), b.data(), 8, tb.data(), 16), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ta, tb);
  Bytes d(4), tag(16);
  EXPECT_EQ(ssl_chacha_encrypt(ctx.get(), d.data(), 0, tag.data(), 16), -1);
  EXPECT_EQ(ssl_chacha_encrypt(ctx.get(), d.data(), 4, tag.data(), 15), -1);
  EXPECT_EQ(ssl_chacha_encrypt(nullptr, d.data(), 4, tag.data(), 16), -1);
  EXPECT_EQ(ssl_chacha_decrypt(ctx.get(), d.data(), 0, tag.data()), -1);
}

TEST(SessionCipherTest, DerivationsHashInOppositeOrders) {
  Bytes in = seq(0, 32);
  const char* label = "TOLM-IDENTITY-KEY";
  Bytes a(32), b(32), full(64);
  ASSERT_EQ(hdkf_sha512(in.data(), 32, reinterpret_cast<const uint8_t*>(label), 17, a.data(), 32),
            1);
  ASSERT_EQ(
      derive_shared_key(in.data(), 32, reinterpret_cast<const uint8_t*>(label), 17, b.data(), 32),
      1);
  EXPECT_NE(a, b);
  Bytes cat = in;
  cat.insert(cat.end(), label, label + 17);
  crypto_hash_sha512(full.data(), cat.data(), cat.size());
  EXPECT_EQ(a, Bytes(full.begin(), full.begin() + 32));
  EXPECT_EQ(hdkf_sha512(in.data(), 32, reinterpret_cast<const uint8_t*>(label), 17, a.data(), 65),
            0);
  EXPECT_EQ(hdkf_sha512(nullptr, 32, reinterpret_cast<const uint8_t*>(label), 17, a.data(), 32), 0);
  EXPECT_EQ(
      derive_shared_key(in.data(), -1, reinterpret_cast<const uint8_t*>(label), 17, a.data(), 32),
      0);
  EXPECT_EQ(
      derive_shared_key(in.data(), 32, reinterpret_cast<const uint8_t*>(label), 17, nullptr, 32),
      0);
}

TEST(SessionCipherTest, MediaKeyIsMaskedMd5) {
  Bytes out(16);
  ASSERT_EQ(generate_hash_key_with_mask(out.data(), 16, "abc", 3, 0x0F), 1);
  Bytes md5 = fromHex("900150983cd24fb0d6963f7d28e17f72");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], md5[i] ^ 0x0F);
  EXPECT_EQ(generate_hash_key_with_mask(out.data(), 15, "abc", 3, 0), 0);
  EXPECT_EQ(generate_hash_key_with_mask(out.data(), 16, "abc", 0, 0), 0);
  Bytes key(16), iv(16);
  EXPECT_EQ(icrypt_get_key_iv("1700000000", 10, "30205", 5, key.data(), 16, iv.data(), 16), 1);
  EXPECT_NE(key, iv);
}

TEST(SessionCipherTest, AesCbcChainsTheIv) {
  Bytes key = seq(0, 16), iv(16, 0), in(32, 0x41), out(32);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  ASSERT_EQ(mbedtls_aes_setkey_enc(&aes, key.data(), 128), 0);
  Bytes ivCopy = iv;
  ASSERT_EQ(mv_aes_crypt_cbc(&aes, key.data(), ivCopy.data(), in.data(), 32, out.data()), 1);
  EXPECT_EQ(Bytes(out.end() - 16, out.end()), ivCopy);  // the IV is the last cipher block
  Bytes back(32);
  ASSERT_TRUE(aes128Cbc(false, key.data(), iv.data(), out.data(), back.data(), 32));
  EXPECT_EQ(back, in);
  EXPECT_EQ(mv_aes_crypt_cbc(&aes, nullptr, ivCopy.data(), in.data(), 32, out.data()), 0);
  mbedtls_aes_free(&aes);
}

}  // namespace
}  // namespace casting
