#include "quic/crypto/aead.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "quic/crypto/ssl_error.h"
#include "quic/crypto/tests/hex.h"

namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::FromText;
using crypto_test::Range;
using crypto_test::ToHex;

// RFC 8439, section 2.8.2.
const char kPlaintext[] =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
    "sunscreen would be it.";
const char kCiphertext[] =
    "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92"
    "728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b"
    "4831d7bc3ff4def08e4b7a9de576d26586cec64b6116";
const char kTag[] = "1ae10b594f09e26a7e902ecbd0600691";

Bytes Key() { return Range(0x80, 0x9f); }
Bytes Nonce() { return FromHex("070000004041424344454647"); }
Bytes Aad() { return FromHex("50515253c0c1c2c3c4c5c6c7"); }

class AeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qssl::ERR_clear_error();
    const Bytes key = Key();
    ASSERT_EQ(qssl::EVP_AEAD_CTX_init(ctx_.get(), qssl::EVP_aead_chacha20_poly1305(), key.data(),
                                      key.size(), 12, nullptr),
              1);
  }

  Bytes Seal(const Bytes& nonce, const Bytes& plain, const Bytes& ad) {
    Bytes out(plain.size() + 12);
    size_t len = 0;
    EXPECT_EQ(
        qssl::EVP_AEAD_CTX_seal(ctx_.get(), out.data(), &len, out.size(), nonce.data(),
                                nonce.size(), plain.data(), plain.size(), ad.data(), ad.size()),
        1);
    out.resize(len);
    return out;
  }

  bool Open(const Bytes& nonce, const Bytes& sealed, const Bytes& ad, Bytes* plain) {
    plain->assign(sealed.size(), 0xee);
    size_t len = 0;
    if (qssl::EVP_AEAD_CTX_open(ctx_.get(), plain->data(), &len, plain->size(), nonce.data(),
                                nonce.size(), sealed.data(), sealed.size(), ad.data(),
                                ad.size()) != 1) {
      return false;
    }
    plain->resize(len);
    return true;
  }

  qssl::ScopedEVPAEADCtx ctx_;
};

TEST_F(AeadTest, SealMatchesRfc8439WithTagCutToTwelveBytes) {
  const Bytes sealed = Seal(Nonce(), FromText(kPlaintext), Aad());
  EXPECT_EQ(ToHex(sealed), std::string(kCiphertext) + std::string(kTag).substr(0, 24));
  Bytes plain;
  ASSERT_TRUE(Open(Nonce(), sealed, Aad(), &plain));
  EXPECT_EQ(plain, FromText(kPlaintext));
}

TEST(AeadFullTagTest, DefaultTagLengthGivesTheWholeTag) {
  qssl::ScopedEVPAEADCtx ctx;
  const Bytes key = Key(), nonce = Nonce(), ad = Aad(), plain = FromText(kPlaintext);
  ASSERT_EQ(qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), key.data(),
                                    key.size(), qssl::kAeadDefaultTagLength, nullptr),
            1);
  Bytes out(plain.size() + 16);
  size_t len = 0;
  ASSERT_EQ(qssl::EVP_AEAD_CTX_seal(ctx.get(), out.data(), &len, out.size(), nonce.data(),
                                    nonce.size(), plain.data(), plain.size(), ad.data(), ad.size()),
            1);
  EXPECT_EQ(ToHex(out), std::string(kCiphertext) + kTag);
}

TEST_F(AeadTest, KeptContextSealsManyPacketsWithFreshNonces) {
  // The context is keyed once; each packet only changes the nonce, so every
  // packet must still open and match a context keyed just for it.
  for (uint8_t n = 0; n < 5; ++n) {
    Bytes nonce = Nonce();
    nonce[11] = n;
    const Bytes plain(100 + n, n);
    const Bytes sealed = Seal(nonce, plain, Aad());
    qssl::ScopedEVPAEADCtx fresh;
    const Bytes key = Key();
    ASSERT_EQ(qssl::EVP_AEAD_CTX_init(fresh.get(), qssl::EVP_aead_chacha20_poly1305(), key.data(),
                                      key.size(), 12, nullptr),
              1);
    Bytes again(sealed.size());
    size_t len = 0;
    ASSERT_EQ(qssl::EVP_AEAD_CTX_seal(fresh.get(), again.data(), &len, again.size(), nonce.data(),
                                      nonce.size(), plain.data(), plain.size(), Aad().data(), 12),
              1);
    EXPECT_EQ(again, sealed);
    Bytes opened;
    ASSERT_TRUE(Open(nonce, sealed, Aad(), &opened));
    EXPECT_EQ(opened, plain);
  }
}

// Seals one message under a cipher context set up for it alone, with OpenSSL directly: the
// reference that a kept context must match.
Bytes ReferenceSeal(const Bytes& key, const Bytes& nonce, const Bytes& plain, const Bytes& ad) {
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  Bytes out(plain.size() + 16);
  int len = 0;
  int tail = 0;
  const bool ok =
      EVP_EncryptInit_ex(c, EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data()) == 1 &&
      (ad.empty() ||
       EVP_EncryptUpdate(c, nullptr, &len, ad.data(), static_cast<int>(ad.size())) == 1) &&
      EVP_EncryptUpdate(c, out.data(), &len, plain.data(), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(c, out.data() + len, &tail) == 1 &&
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + plain.size()) == 1;
  EVP_CIPHER_CTX_free(c);
  if (!ok) return {};
  out.resize(plain.size() + 12);
  return out;
}

TEST_F(AeadTest, KeptContextMatchesAFreshSetUpAcrossFailuresWithEitherWayOfSettingTheNonce) {
  // Whichever way the context takes each packet's nonce, every message after any earlier one,
  // a rejected open included, must be sealed and opened as under a context set up for it.
  struct Step {
    const char* name;
    uint8_t nonce_byte;
    size_t plain_len;
    bool with_ad;
    bool tamper;
  } const steps[] = {
      {"first", 1, 100, true, false},    {"second", 2, 1300, true, false},
      {"tampered", 3, 64, true, true},   {"after the rejected", 4, 64, true, false},
      {"empty plaintext", 5, 0, true, false}, {"no associated data", 6, 33, false, false},
      {"tampered again", 7, 10, false, true}, {"last", 8, 1, true, false},
  };
  const bool by_parameter = ctx_.get()->nonce_by_parameter;
  for (const bool use_parameter : {false, true}) {
    if (use_parameter && !by_parameter) continue;  // this cipher only takes a full set-up
    SCOPED_TRACE(use_parameter ? "nonce as a parameter" : "nonce by a full set-up");
    ctx_.get()->nonce_by_parameter = use_parameter;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      Bytes nonce = Nonce();
      nonce[11] = step.nonce_byte;
      Bytes plain(step.plain_len);
      for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i + step.nonce_byte);
      const Bytes ad = step.with_ad ? Aad() : Bytes{};
      const Bytes sealed = Seal(nonce, plain, ad);
      EXPECT_EQ(sealed, ReferenceSeal(Key(), nonce, plain, ad));
      Bytes opened;
      if (step.tamper) {
        Bytes bad = sealed;
        bad.back() ^= 0x80;
        EXPECT_FALSE(Open(nonce, bad, ad, &opened));
        qssl::ERR_clear_error();
        continue;
      }
      ASSERT_TRUE(Open(nonce, sealed, ad, &opened));
      EXPECT_EQ(opened, plain);
    }
  }
  ctx_.get()->nonce_by_parameter = by_parameter;
}

TEST_F(AeadTest, TamperedPacketIsRejectedAndPlaintextWiped) {
  const Bytes plain = FromText(kPlaintext);
  const Bytes sealed = Seal(Nonce(), plain, Aad());
  struct Case {
    const char* name;
    Bytes nonce, sealed, ad;
  };
  auto flip = [](Bytes b, size_t i) {
    b[i] ^= 0x01;
    return b;
  };
  const Case cases[] = {
      {"ciphertext first byte", Nonce(), flip(sealed, 0), Aad()},
      {"ciphertext last byte", Nonce(), flip(sealed, plain.size() - 1), Aad()},
      {"tag", Nonce(), flip(sealed, sealed.size() - 1), Aad()},
      {"nonce", flip(Nonce(), 11), sealed, Aad()},
      {"associated data", Nonce(), sealed, flip(Aad(), 0)},
      {"associated data dropped", Nonce(), sealed, Bytes{}},
      {"truncated by one", Nonce(), Bytes(sealed.begin(), sealed.end() - 1), Aad()},
      {"shorter than the tag", Nonce(), Bytes(sealed.begin(), sealed.begin() + 11), Aad()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_FALSE(Open(c.nonce, c.sealed, c.ad, &out));
    // Unauthenticated plaintext must not be left behind.
    EXPECT_EQ(std::search(out.begin(), out.end(), plain.begin(), plain.begin() + 16), out.end());
    EXPECT_FALSE(qssl::DrainErrors().empty());
  }
}

TEST_F(AeadTest, SealsAndOpensInPlace) {
  const Bytes plain = FromText(kPlaintext);
  Bytes buf(plain.size() + 12);
  std::memcpy(buf.data(), plain.data(), plain.size());
  size_t len = 0;
  const Bytes nonce = Nonce(), ad = Aad();
  ASSERT_EQ(qssl::EVP_AEAD_CTX_seal(ctx_.get(), buf.data(), &len, buf.size(), nonce.data(), 12,
                                    buf.data(), plain.size(), ad.data(), ad.size()),
            1);
  EXPECT_EQ(ToHex(buf).substr(0, 20), std::string(kCiphertext).substr(0, 20));
  ASSERT_EQ(qssl::EVP_AEAD_CTX_open(ctx_.get(), buf.data(), &len, buf.size(), nonce.data(), 12,
                                    buf.data(), buf.size(), ad.data(), ad.size()),
            1);
  EXPECT_EQ(len, plain.size());
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), plain);
}

TEST_F(AeadTest, WrongSizesAreRefusedWithAnError) {
  const Bytes plain(64, 7), ad = Aad();
  Bytes nonce = Nonce();
  Bytes out(plain.size() + 12);
  Bytes big(256);
  size_t len = 99;
  struct Case {
    const char* name;
    uint8_t* out;
    size_t max_out;
    size_t nonce_len;
    const uint8_t* in;
    size_t in_len;
  };
  const Case seal_cases[] = {
      {"output one byte short", out.data(), out.size() - 1, 12, plain.data(), plain.size()},
      {"nonce of 11 bytes", out.data(), out.size(), 11, plain.data(), plain.size()},
      {"nonce of 13 bytes", out.data(), out.size(), 13, plain.data(), plain.size()},
      {"output partly over input", big.data() + 1, 100, 12, big.data(), 64},
      {"null output", nullptr, 76, 12, plain.data(), plain.size()},
  };
  for (const Case& c : seal_cases) {
    SCOPED_TRACE(c.name);
    nonce.resize(13);
    EXPECT_EQ(qssl::EVP_AEAD_CTX_seal(ctx_.get(), c.out, &len, c.max_out, nonce.data(), c.nonce_len,
                                      c.in, c.in_len, ad.data(), ad.size()),
              0);
    EXPECT_EQ(len, 99u);
    EXPECT_FALSE(qssl::DrainErrors().empty());
  }
  // Opening into a buffer smaller than the plaintext.
  nonce.resize(12);
  const Bytes sealed = Seal(nonce, plain, ad);
  Bytes small(plain.size() - 1);
  EXPECT_EQ(qssl::EVP_AEAD_CTX_open(ctx_.get(), small.data(), &len, small.size(), nonce.data(), 12,
                                    sealed.data(), sealed.size(), ad.data(), ad.size()),
            0);
  EXPECT_EQ(len, 99u);
  EXPECT_FALSE(qssl::DrainErrors().empty());
  // A missing input with a length is refused before anything is read.
  EXPECT_EQ(qssl::EVP_AEAD_CTX_open(ctx_.get(), small.data(), &len, small.size(), nonce.data(), 12,
                                    nullptr, 12, ad.data(), ad.size()),
            0);
  EXPECT_EQ(qssl::EVP_AEAD_CTX_seal(ctx_.get(), out.data(), &len, out.size(), nonce.data(), 12,
                                    nullptr, 5, ad.data(), ad.size()),
            0);
  EXPECT_EQ(len, 99u);
  EXPECT_EQ(qssl::DrainErrors().size(), 2u);
}

TEST(AeadInitTest, BadKeysAndTagLengthsAreRefused) {
  const Bytes key = Key();
  struct Case {
    const char* name;
    size_t key_len;
    size_t tag_len;
    bool ok;
  } const cases[] = {
      {"31-byte key", 31, 12, false}, {"33-byte key", 33, 12, false},
      {"17-byte tag", 32, 17, false}, {"16-byte tag", 32, 16, true},
      {"1-byte tag", 32, 1, true},
  };
  Bytes padded = key;
  padded.push_back(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qssl::ScopedEVPAEADCtx ctx;
    EXPECT_EQ(qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), padded.data(),
                                      c.key_len, c.tag_len, nullptr),
              c.ok ? 1 : 0);
    EXPECT_EQ(qssl::DrainErrors().empty(), c.ok);
    EXPECT_EQ(ctx.get()->aead != nullptr, c.ok);
  }
  EXPECT_EQ(qssl::EVP_AEAD_key_length(qssl::EVP_aead_chacha20_poly1305()), 32u);
  EXPECT_EQ(qssl::EVP_AEAD_nonce_length(qssl::EVP_aead_chacha20_poly1305()), 12u);
  EXPECT_EQ(qssl::EVP_AEAD_max_overhead(qssl::EVP_aead_chacha20_poly1305()), 16u);
}

TEST(AeadInitTest, ReKeyingReplacesTheKeyAndAFailedReKeyLeavesNone) {
  qssl::ScopedEVPAEADCtx ctx;
  const Bytes key_a(32, 0xa), key_b(32, 0xb), nonce = Nonce(), plain(40, 1);
  auto seal = [&](const qssl::EVP_AEAD_CTX* c) {
    Bytes out(plain.size() + 12);
    size_t len = 0;
    const int ok = qssl::EVP_AEAD_CTX_seal(c, out.data(), &len, out.size(), nonce.data(), 12,
                                           plain.data(), plain.size(), nullptr, 0);
    return ok ? out : Bytes{};
  };
  ASSERT_EQ(qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), key_a.data(), 32,
                                    12, nullptr),
            1);
  const Bytes with_a = seal(ctx.get());
  ASSERT_EQ(qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), key_b.data(), 32,
                                    12, nullptr),
            1);
  const Bytes with_b = seal(ctx.get());
  EXPECT_FALSE(with_b.empty());
  EXPECT_NE(with_a, with_b);
  EXPECT_EQ(qssl::EVP_AEAD_CTX_init(ctx.get(), qssl::EVP_aead_chacha20_poly1305(), key_b.data(), 16,
                                    12, nullptr),
            0);
  EXPECT_TRUE(seal(ctx.get()).empty()) << "no key is left after a failed re-key";
  qssl::ERR_clear_error();
}

TEST(AeadInitTest, UnkeyedContextRefusesToSeal) {
  qssl::ScopedEVPAEADCtx ctx;
  uint8_t out[32];
  size_t len = 0;
  const Bytes nonce = Nonce();
  EXPECT_EQ(qssl::EVP_AEAD_CTX_seal(ctx.get(), out, &len, sizeof(out), nonce.data(), 12, out, 4,
                                    nullptr, 0),
            0);
  EXPECT_EQ(qssl::EVP_AEAD_CTX_open(ctx.get(), out, &len, sizeof(out), nonce.data(), 12, out, 16,
                                    nullptr, 0),
            0);
  EXPECT_EQ(qssl::DrainErrors().size(), 2u);
}

}  // namespace
