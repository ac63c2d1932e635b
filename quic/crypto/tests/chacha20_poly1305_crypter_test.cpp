/*
 * Checks the ChaCha20-Poly1305 packet encrypter and decrypter against each other, against an RFC
 * 8439 vector and against input they must refuse. The fixture gives both sides the same key and
 * nonce prefix, so its tests seal with one and open with the other. Tests outside the fixture
 * build their own objects because they need unkeyed, wrongly keyed or preliminary-key states. In
 * the diversification tests a server seals under the diversified key, while a client starts from
 * the preliminary key and can open nothing until it has been given a nonce. The last test reaches
 * the same classes through the factories, by tag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quic/crypto/chacha20_poly1305_decrypter.h"
#include "quic/crypto/chacha20_poly1305_encrypter.h"
#include "quic/crypto/tests/hex.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::Range;
using crypto_test::ToHex;

std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// RFC 8439, section 2.8.2: the nonce 07000000 40..47 is the prefix 07000000
// followed by the packet number 0x4746454443424140 in little-endian order.
const char kPlaintext[] =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
    "sunscreen would be it.";
// 126 bytes: 114 of ciphertext and then the first 12 bytes of the RFC's 16-byte tag, because these
// crypters append a 12-byte tag.
const char kSealed[] =
    "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92"
    "728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b"
    "4831d7bc3ff4def08e4b7a9de576d26586cec64b61161ae10b594f09e26a7e902ecb";
constexpr QuicPacketNumber kPacketNumber = 0x4746454443424140ull;

// Both ends are included: 0x80 through 0x9f is 32 bytes, the only key size SetKey accepts.
std::string Key() { return S(Range(0x80, 0x9f)); }
std::string Prefix() { return S(FromHex("07000000")); }
std::string Aad() { return S(FromHex("50515253c0c1c2c3c4c5c6c7")); }

class ChaCha20Poly1305CrypterTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test works with a half-keyed
  // pair. The 4-byte prefix and the 8-byte packet number together make the 12-byte nonce.
  void SetUp() override {
    ASSERT_TRUE(encrypter_.SetKey(Key()));
    ASSERT_TRUE(encrypter_.SetNoncePrefix(Prefix()));
    ASSERT_TRUE(decrypter_.SetKey(Key()));
    ASSERT_TRUE(decrypter_.SetNoncePrefix(Prefix()));
  }

  // Seals with the fixture's encrypter into a buffer that is exactly large enough, the plaintext
  // plus 12 tag bytes. It uses EXPECT because ASSERT needs a function that returns void; a failed
  // seal is recorded and the caller still gets a string back.
  std::string Encrypt(QuicPacketNumber n, const std::string& ad, const std::string& plain) {
    std::string out(plain.size() + 12, '\0');
    size_t len = 0;
    EXPECT_TRUE(
        encrypter_.EncryptPacket(QUIC_VERSION_39, n, ad, plain, out.data(), &len, out.size()));
    out.resize(len);
    return out;
  }

  // Takes the decrypter as a parameter so that a test can pass one keyed differently from the
  // fixture's. *plain is written only when the packet opens. The 1452-byte buffer is far larger
  // than the packets opened through here, so a refusal is due to the packet and not to lack of
  // room.
  bool Decrypt(QuicDecrypter& d, QuicPacketNumber n, const std::string& ad,
               const std::string& sealed, std::string* plain) {
    std::string out(1452, '\0');
    size_t len = 0;
    if (!d.DecryptPacket(QUIC_VERSION_39, n, ad, sealed, out.data(), &len, out.size())) {
      return false;
    }
    *plain = out.substr(0, len);
    return true;
  }

  ChaCha20Poly1305Encrypter encrypter_;
  ChaCha20Poly1305Decrypter decrypter_;
};

// Exact bytes are compared first, then opened again. A round trip alone would also pass if both
// sides shared the same mistake, for example in the byte order of the packet number.
TEST_F(ChaCha20Poly1305CrypterTest, SealsTheRfc8439VectorWithATwelveByteTag) {
  const std::string sealed = Encrypt(kPacketNumber, Aad(), kPlaintext);
  EXPECT_EQ(ToHex(sealed), kSealed);
  std::string plain;
  ASSERT_TRUE(Decrypt(decrypter_, kPacketNumber, Aad(), sealed, &plain));
  EXPECT_EQ(plain, kPlaintext);
}

// Each case starts from a packet that opens and changes a single input, so the refusal can be put
// down to that input.
TEST_F(ChaCha20Poly1305CrypterTest, TamperedPacketsAreRejected) {
  const std::string sealed = S(FromHex(kSealed));
  // Takes the string by value, so the shared packet stays intact for the other cases. XOR with a
  // nonzero mask is certain to change the byte; i must lie inside the string.
  auto flip = [](std::string s, size_t i) {
    s[i] ^= 0x20;
    return s;
  };
  // The sealed packet has 126 bytes and its tag starts at offset 114. Offset 3 is therefore
  // ciphertext and offset 126 - 2 = 124 is tag. Cutting off 12 bytes leaves 114, still long enough
  // to hold a tag but with ciphertext at its end, while 11 bytes are one short of a tag.
  struct Case {
    const char* name;
    QuicPacketNumber packet_number;
    std::string ad, sealed;
  } const cases[] = {
      {"ciphertext", kPacketNumber, Aad(), flip(sealed, 3)},
      {"tag", kPacketNumber, Aad(), flip(sealed, sealed.size() - 2)},
      {"packet number", kPacketNumber + 1, Aad(), sealed},
      {"associated data", kPacketNumber, flip(Aad(), 5), sealed},
      {"tag cut off", kPacketNumber, Aad(), sealed.substr(0, sealed.size() - 12)},
      {"11 bytes", kPacketNumber, Aad(), sealed.substr(0, 11)},
      {"empty", kPacketNumber, Aad(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain;
    EXPECT_FALSE(Decrypt(decrypter_, c.packet_number, c.ad, c.sealed, &plain));
  }
  // Another nonce prefix is another nonce.
  ChaCha20Poly1305Decrypter other;
  ASSERT_TRUE(other.SetKey(Key()));
  // Only the last prefix byte differs from Prefix(). Key, packet number, associated data and
  // packet are the valid ones, so the prefix alone must cause the refusal.
  ASSERT_TRUE(other.SetNoncePrefix(S(FromHex("07000001"))));
  std::string plain;
  EXPECT_FALSE(Decrypt(other, kPacketNumber, Aad(), sealed, &plain));
}

// Sealing needs room for plaintext plus tag, opening only for the plaintext. Each limit is tried
// one byte short and then exact: 111 and 112 bytes to seal 100, 99 and 100 bytes to open them.
TEST_F(ChaCha20Poly1305CrypterTest, OutputRoomIsChecked) {
  const std::string plain(100, 'p');
  std::string out(plain.size() + 12, '\0');
  size_t len = 0;
  // The buffer really holds 112 bytes; only the stated capacity is one short. So the refusal must
  // come from the size check, and len must keep its 0.
  EXPECT_FALSE(encrypter_.EncryptPacket(QUIC_VERSION_39, 1, "ad", plain, out.data(), &len,
                                        plain.size() + 11));
  EXPECT_EQ(len, 0u);
  ASSERT_TRUE(encrypter_.EncryptPacket(QUIC_VERSION_39, 1, "ad", plain, out.data(), &len,
                                       plain.size() + 12));
  EXPECT_EQ(len, 112u);
  // The packet is 112 bytes long but opens to 100, so the limit is tested around 100 and not
  // around the packet length.
  std::string opened(99, '\0');
  size_t opened_len = 0;
  EXPECT_FALSE(decrypter_.DecryptPacket(QUIC_VERSION_39, 1, "ad", out, opened.data(), &opened_len,
                                        opened.size()));
  opened.resize(100);
  ASSERT_TRUE(decrypter_.DecryptPacket(QUIC_VERSION_39, 1, "ad", out, opened.data(), &opened_len,
                                       opened.size()));
  EXPECT_EQ(opened, plain);
  // A tag-only packet opens to nothing.
  ASSERT_TRUE(encrypter_.EncryptPacket(QUIC_VERSION_39, 2, "ad", "", out.data(), &len, 12));
  // out still has its full 112 bytes, so the piece is cut to the 12 just written. A capacity of 0
  // is enough here because no plaintext comes out.
  ASSERT_TRUE(decrypter_.DecryptPacket(QUIC_VERSION_39, 2, "ad", base::StringPiece(out.data(), 12),
                                       opened.data(), &opened_len, 0));
  EXPECT_EQ(opened_len, 0u);
}

TEST_F(ChaCha20Poly1305CrypterTest, SealsInPlaceBehindTheHeader) {
  // The framer seals the payload where it lies, right after the header.
  const std::string header = "HEADER";
  const std::string payload(200, 'q');
  // The 12 spare bytes at the end take the tag, since the payload grows from 200 to 212 bytes when
  // sealed.
  std::string packet = header + payload + std::string(12, '\0');
  size_t len = 0;
  // Plaintext and output start at the same address, and the associated data is the header right
  // before them in the same buffer. The output must begin exactly behind the header, or the header
  // bytes would be overwritten.
  ASSERT_TRUE(
      encrypter_.EncryptPacket(QUIC_VERSION_39, 9, base::StringPiece(packet.data(), header.size()),
                               base::StringPiece(packet.data() + header.size(), payload.size()),
                               packet.data() + header.size(), &len, packet.size() - header.size()));
  EXPECT_EQ(len, payload.size() + 12);
  // Sealing is deterministic for one key, nonce, header and payload, so sealing into a separate
  // buffer must give the same bytes. A difference would mean that the overlap had spoiled input
  // before it was read.
  EXPECT_EQ(packet.substr(header.size(), len), Encrypt(9, header, payload));
}

TEST_F(ChaCha20Poly1305CrypterTest, SizesAndNames) {
  EXPECT_EQ(encrypter_.GetKeySize(), 32u);
  EXPECT_EQ(encrypter_.GetNoncePrefixSize(), 4u);
  EXPECT_EQ(encrypter_.GetCiphertextSize(1000), 1012u);
  EXPECT_EQ(encrypter_.GetMaxPlaintextSize(1012), 1000u);
  // 11 bytes cannot even hold the tag. The answer has to be 0, where a plain unsigned 11 - 12
  // would wrap to a huge size.
  EXPECT_EQ(encrypter_.GetMaxPlaintextSize(11), 0u);
  EXPECT_EQ(encrypter_.GetKey(), Key());
  EXPECT_EQ(encrypter_.GetNoncePrefix(), Prefix());
  EXPECT_EQ(decrypter_.GetKey(), Key());
  EXPECT_STREQ(decrypter_.cipher_name(), "ECDHE-RSA-CHACHA20-POLY1305");
  EXPECT_EQ(decrypter_.cipher_id(), 50384040u);
}

TEST(ChaCha20Poly1305KeyTest, WrongSizedKeysAndPrefixesAreRefused) {
  crypto_test::LogCapture log;
  ChaCha20Poly1305Encrypter encrypter;
  ChaCha20Poly1305Decrypter decrypter;
  // The sizes next to 32 catch a check that only looks for too short or too long; 0 and 16 cover
  // an empty and a half-length key.
  for (size_t size : {0u, 16u, 31u, 33u}) {
    const std::string key(size, 'k');
    EXPECT_FALSE(encrypter.SetKey(key)) << size;
    EXPECT_FALSE(decrypter.SetKey(key)) << size;
  }
  EXPECT_TRUE(log.Contains("Check failed: key.size() == key_size_"));
  // The same idea around the 4-byte prefix. 12 is the length of a whole nonce, which must not be
  // taken for a prefix.
  for (size_t size : {0u, 3u, 5u, 12u}) {
    const std::string prefix(size, 'n');
    EXPECT_FALSE(encrypter.SetNoncePrefix(prefix)) << size;
    EXPECT_FALSE(decrypter.SetNoncePrefix(prefix)) << size;
  }
  EXPECT_TRUE(log.Contains("Check failed: nonce_prefix.size() == nonce_prefix_size_"));
  // An encrypter that was never keyed refuses to seal.
  char out[64];
  // Every SetKey and SetNoncePrefix above was refused, so this encrypter still has neither. The
  // 64-byte buffer would hold the 3 + 12 = 15 bytes, which rules out lack of room as the reason.
  size_t len = 0;
  EXPECT_FALSE(encrypter.EncryptPacket(QUIC_VERSION_39, 1, "", "abc", out, &len, sizeof(out)));
}

// Calls Encrypt directly with a ready-made nonce, whereas EncryptPacket builds the nonce from the
// prefix and the packet number.
TEST(ChaCha20Poly1305KeyTest, ASealWithANonceOfTheWrongSizeIsReportedAndRefused) {
  ChaCha20Poly1305Encrypter encrypter;
  ASSERT_TRUE(encrypter.SetKey(std::string(32, 'k')));
  ASSERT_TRUE(encrypter.SetNoncePrefix(std::string(4, 'n')));
  struct Case {
    size_t nonce_size;
    bool sealed;
  };
  // The nonce must be 4 prefix bytes plus 8 packet number bytes, so 12 passes and its neighbours
  // on both sides fail.
  const Case cases[] = {{12, true}, {11, false}, {13, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nonce_size);
    // Created anew for each case, so a message logged by one case cannot satisfy the check of the
    // next.
    crypto_test::LogCapture log;
    unsigned char out[64];
    EXPECT_EQ(encrypter.Encrypt(std::string(c.nonce_size, 'x'), "ad", "abc", out), c.sealed);
    // Checks both directions: the message must appear when the seal is refused and must be absent
    // when it succeeds.
    EXPECT_EQ(log.Contains("Check failed: nonce.size() == nonce_prefix_size_ + "
                           "sizeof(QuicPacketNumber)"),
              !c.sealed);
  }
}

TEST(ChaCha20Poly1305DiversificationTest, PreliminaryKeyWaitsForTheNonce) {
  crypto_test::LogCapture log;
  const std::string preliminary_key(32, 'K');
  const std::string preliminary_prefix = "PFX1";
  DiversificationNonce nonce;
  for (size_t i = 0; i < sizeof(nonce); ++i) nonce[i] = static_cast<uint8_t>(i * 3);

  std::string key, prefix;
  // Derives the expected key and prefix directly from the same inputs the client will hold. 32 and
  // 4 are the wanted key and prefix sizes.
  QuicDecrypter::DiversifyPreliminaryKey(preliminary_key, preliminary_prefix, nonce, 32, 4, &key,
                                         &prefix);
  ASSERT_EQ(key.size(), 32u);
  ASSERT_EQ(prefix.size(), 4u);
  EXPECT_NE(key, preliminary_key);

  // The server seals with the diversified key; the client holds the preliminary one.
  ChaCha20Poly1305Encrypter server;
  ASSERT_TRUE(server.SetKey(key));
  ASSERT_TRUE(server.SetNoncePrefix(prefix));
  std::string sealed(64 + 12, '\0');
  size_t len = 0;
  ASSERT_TRUE(server.EncryptPacket(QUIC_VERSION_39, 5, "hdr", std::string(64, 'd'), sealed.data(),
                                   &len, sealed.size()));
  // Seals the same packet under the preliminary key. The client holds exactly that key, so
  // refusing this packet shows that it waits for the nonce and does not fall back to the key it
  // has.
  ChaCha20Poly1305Encrypter preliminary;
  ASSERT_TRUE(preliminary.SetKey(preliminary_key));
  ASSERT_TRUE(preliminary.SetNoncePrefix(preliminary_prefix));
  std::string sealed_preliminary(64 + 12, '\0');
  ASSERT_TRUE(preliminary.EncryptPacket(QUIC_VERSION_39, 5, "hdr", std::string(64, 'd'),
                                        sealed_preliminary.data(), &len, sealed.size()));

  ChaCha20Poly1305Decrypter client;
  ASSERT_TRUE(client.SetPreliminaryKey(preliminary_key));
  ASSERT_TRUE(client.SetNoncePrefix(preliminary_prefix));
  char out[128];
  size_t out_len = 0;
  for (const std::string* s : {&sealed, &sealed_preliminary}) {
    EXPECT_FALSE(client.DecryptPacket(QUIC_VERSION_39, 5, "hdr", *s, out, &out_len, sizeof(out)));
  }
  EXPECT_TRUE(log.Contains("Unable to decrypt while key diversification is pending"));

  ASSERT_TRUE(client.SetDiversificationNonce(nonce));
  // The getters already report the diversified values at this point, before any packet has been
  // opened with them.
  EXPECT_EQ(client.GetKey(), key);
  EXPECT_EQ(client.GetNoncePrefix(), prefix);
  ASSERT_TRUE(client.DecryptPacket(QUIC_VERSION_39, 5, "hdr", sealed, out, &out_len, sizeof(out)));
  EXPECT_EQ(std::string(out, out_len), std::string(64, 'd'));

  // A second nonce, with nothing pending, changes nothing.
  DiversificationNonce other = {};
  // The result is still true, so success here does not tell the caller that the nonce was used.
  // The packet opened above had already made the key final.
  EXPECT_TRUE(client.SetDiversificationNonce(other));
  EXPECT_EQ(client.GetKey(), key);
  EXPECT_EQ(client.GetNoncePrefix(), prefix);
}

// Nonces arrive in headers that nothing has authenticated: a key only becomes final once a
// packet opens with it.
TEST(ChaCha20Poly1305DiversificationTest, OnlyANonceWhosePacketOpensFixesTheKey) {
  crypto_test::LogCapture log;
  const std::string preliminary_key(32, 'K');
  const std::string preliminary_prefix = "PFX1";
  DiversificationNonce genuine, damaged, spoofed;
  for (size_t i = 0; i < sizeof(genuine); ++i) {
    genuine[i] = static_cast<uint8_t>(i * 3);
    spoofed[i] = static_cast<uint8_t>(0xa5 ^ i);
  }
  // damaged differs from genuine in a single bit, which is enough to derive another key; spoofed
  // is built from an unrelated pattern.
  std::memcpy(damaged, genuine, sizeof(damaged));
  damaged[17] ^= 0x04;
  std::string key, prefix;
  QuicDecrypter::DiversifyPreliminaryKey(preliminary_key, preliminary_prefix, genuine, 32, 4, &key,
                                         &prefix);
  ChaCha20Poly1305Encrypter server;
  ASSERT_TRUE(server.SetKey(key));
  ASSERT_TRUE(server.SetNoncePrefix(prefix));
  std::string sealed(64 + 12, '\0');
  size_t len = 0;
  ASSERT_TRUE(server.EncryptPacket(QUIC_VERSION_39, 5, "hdr", std::string(64, 'd'), sealed.data(),
                                   &len, sealed.size()));
  // Offset 3 lies in the 64 ciphertext bytes, so this packet fails even under the right key.
  std::string tampered = sealed;
  tampered[3] ^= 0x20;

  // One packet: the nonce its header carries (none, or one of the three) and its bytes.
  struct Step {
    // A null nonce means the header carries none. A null packet means only the nonce is handed
    // over, and opens is then not looked at.
    const DiversificationNonce* nonce;
    const std::string* packet;
    bool opens;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A failed trial must drop the derived key and return to waiting. In the fifth case the damaged
  // nonce fails, the next packet brings no nonce and is refused although it is intact, and the
  // genuine nonce then opens it. In the last case the key is already final, so the spoofed nonce
  // is ignored and the packet still opens.
  const std::vector<Case> cases = {
      {"the genuine nonce", {{&genuine, &sealed, true}}},
      {"a damaged nonce, then the genuine one",
       {{&damaged, &sealed, false}, {&genuine, &sealed, true}}},
      {"a spoofed nonce, then the genuine one",
       {{&spoofed, &tampered, false}, {&genuine, &sealed, true}}},
      {"the genuine nonce on a damaged packet, then again",
       {{&genuine, &tampered, false}, {&genuine, &sealed, true}}},
      {"after a failed trial a packet without a nonce waits",
       {{&damaged, &sealed, false}, {nullptr, &sealed, false}, {&genuine, &sealed, true}}},
      {"two nonces before a packet: the last one counts",
       {{&damaged, nullptr, false}, {&genuine, &sealed, true}}},
      {"a final key stays final",
       {{&genuine, &sealed, true}, {&spoofed, &sealed, true}, {nullptr, &sealed, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new client, because a key made final by one case would hide what the next
    // one does.
    ChaCha20Poly1305Decrypter client;
    ASSERT_TRUE(client.SetPreliminaryKey(preliminary_key));
    ASSERT_TRUE(client.SetNoncePrefix(preliminary_prefix));
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(i);
      // Damaged and spoofed nonces are accepted too. Nothing can tell them apart at this point;
      // only the packet decides.
      if (step.nonce != nullptr) EXPECT_TRUE(client.SetDiversificationNonce(*step.nonce));
      if (step.packet == nullptr) continue;
      char out[128];
      size_t out_len = 0;
      EXPECT_EQ(
          client.DecryptPacket(QUIC_VERSION_39, 5, "hdr", *step.packet, out, &out_len, sizeof(out)),
          step.opens);
      if (step.opens) EXPECT_EQ(std::string(out, out_len), std::string(64, 'd'));
    }
    // Each case contains a step that opens with the genuine nonce, so whatever came before or
    // after it, the client must end with that key and prefix.
    EXPECT_EQ(client.GetKey(), key);
    EXPECT_EQ(client.GetNoncePrefix(), prefix);
  }
}

TEST(CrypterFactoryTest, OnlyChaCha20Poly1305IsBuilt) {
  crypto_test::LogCapture log;
  // The unique_ptr takes over the object that Create returns, so the test has nothing to delete.
  std::unique_ptr<QuicEncrypter> e(QuicEncrypter::Create(MakeQuicTag('C', 'C', '2', '0')));
  std::unique_ptr<QuicDecrypter> d(QuicDecrypter::Create(MakeQuicTag('C', 'C', '2', '0')));
  ASSERT_NE(e, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(e->GetKeySize(), 32u);
  EXPECT_STREQ(d->cipher_name(), "ECDHE-RSA-CHACHA20-POLY1305");
  EXPECT_EQ(QuicEncrypter::Create(MakeQuicTag('A', 'E', 'S', 'G')), nullptr);
  EXPECT_EQ(QuicDecrypter::Create(MakeQuicTag('A', 'E', 'S', 'G')), nullptr);
  // The tag is logged as a decimal number with its first character in the lowest byte:
  // 'A','E','S','G' is 0x47534541, which is 1196639553.
  EXPECT_TRUE(log.Contains("Unsupported algorithm: 1196639553"));
  EXPECT_EQ(QuicEncrypter::Create(0), nullptr);
  EXPECT_TRUE(log.Contains("Unsupported algorithm: 0"));
}

}  // namespace
}  // namespace net
