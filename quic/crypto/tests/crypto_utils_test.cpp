/*
 * Checks the handshake helpers in CryptoUtils, from key derivation and nonce building to exported
 * secrets, hello validation and hashing. The derivation tests run DeriveKeys once per side and
 * then send a sealed packet across with Carries, so agreement is judged by whether packets open.
 * Where exact bytes matter, the expected value is computed separately through HKDF, SHA-256 or the
 * shared keyed hash. Several tests are tables of cases, and those for refused input also check the
 * error text or the log, or that the output was left alone.
 */
#include "quic/crypto/crypto_utils.h"

#include <gtest/gtest.h>

#include "quic/core/crypto/crypto_protocol.h"
#include "quic/crypto/digest.h"
#include "quic/crypto/hkdf.h"
#include "quic/crypto/keyed_hashes.h"
#include "quic/crypto/tests/fake_random.h"
#include "quic/crypto/tests/hex.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace {

const QuicTag kCC20 = MakeQuicTag('C', 'C', '2', '0');
const std::string kPremaster(32, 'P');
const std::string kClientNonce(32, 'c');
const std::string kServerNonce(32, 's');
// The NUL is appended as a single char so that it stays in the string; inside one literal it would
// end the conversion to std::string. The result is 18 + 1 + 5 = 24 bytes.
const std::string kInfo = std::string("QUIC key expansion") + '\0' + "hello";

// Seals with one pair's encrypter and opens with the other's decrypter.
bool Carries(CrypterPair& from, CrypterPair& to, QuicPacketNumber n = 1) {
  const std::string plain = "payload of packet";
  // The 17-byte text seals to 17 + 12 = 29 bytes, so 64 is ample for both buffers.
  char sealed[64], opened[64];
  size_t sealed_len = 0, opened_len = 0;
  if (!from.encrypter->EncryptPacket(QUIC_VERSION_39, n, "header", plain, sealed, &sealed_len,
                                     sizeof(sealed))) {
    return false;
  }
  // Opening is not enough: the text must also come back unchanged. A failed seal, a failed open
  // and a wrong text all give false.
  return to.decrypter->DecryptPacket(QUIC_VERSION_39, n, "header",
                                     base::StringPiece(sealed, sealed_len), opened, &opened_len,
                                     sizeof(opened)) &&
         std::string(opened, opened_len) == plain;
}

// Both sides use the same inputs and differ only in perspective, which decides which of the two
// derived keys is for writing and which for reading.
TEST(DeriveKeysTest, ClientAndServerKeysMeet) {
  CrypterPair client, server;
  std::string client_subkey, server_subkey;
  ASSERT_TRUE(CryptoUtils::DeriveKeys(kPremaster, kCC20, kClientNonce, kServerNonce, kInfo,
                                      Perspective::IS_CLIENT, CryptoUtils::Diversification::Never(),
                                      &client, &client_subkey));
  ASSERT_TRUE(CryptoUtils::DeriveKeys(kPremaster, kCC20, kClientNonce, kServerNonce, kInfo,
                                      Perspective::IS_SERVER, CryptoUtils::Diversification::Never(),
                                      &server, &server_subkey));
  EXPECT_TRUE(Carries(client, server));
  EXPECT_TRUE(Carries(server, client));
  // A client reads with the server's write key, so it cannot open its own packets.
  EXPECT_FALSE(Carries(client, client)) << "each direction has its own key";
  EXPECT_EQ(client_subkey.size(), kPremaster.size());
  EXPECT_EQ(client_subkey, server_subkey);

  // The salt is the client nonce followed by the server nonce.
  crypto::HKDF hkdf(kPremaster, kClientNonce + kServerNonce, kInfo, 32, 4, 32);
  EXPECT_EQ(client.encrypter->GetKey(), hkdf.client_write_key());
  EXPECT_EQ(client.encrypter->GetNoncePrefix(), hkdf.client_write_iv());
  EXPECT_EQ(client.decrypter->GetKey(), hkdf.server_write_key());
  EXPECT_EQ(client_subkey, hkdf.subkey_secret());
}

TEST(DeriveKeysTest, InputsThatChangeTheKeys) {
  CrypterPair base;
  // The subkey output is optional; null means the caller does not want it.
  ASSERT_TRUE(CryptoUtils::DeriveKeys(kPremaster, kCC20, kClientNonce, kServerNonce, kInfo,
                                      Perspective::IS_CLIENT, CryptoUtils::Diversification::Never(),
                                      &base, nullptr));
  // Each case changes one input and keeps the rest.
  struct Case {
    const char* name;
    std::string premaster, client_nonce, server_nonce, info;
  } const cases[] = {
      {"premaster", std::string(32, 'Q'), kClientNonce, kServerNonce, kInfo},
      {"client nonce", kPremaster, std::string(32, 'd'), kServerNonce, kInfo},
      {"no server nonce", kPremaster, kClientNonce, "", kInfo},
      {"info", kPremaster, kClientNonce, kServerNonce, kInfo + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrypterPair other;
    // Derived as the server, the opposite side of base. With equal inputs the two would understand
    // each other, so a failure can only come from the changed input.
    ASSERT_TRUE(CryptoUtils::DeriveKeys(c.premaster, kCC20, c.client_nonce, c.server_nonce, c.info,
                                        Perspective::IS_SERVER,
                                        CryptoUtils::Diversification::Never(), &other, nullptr));
    EXPECT_FALSE(Carries(base, other));
  }
}

// The server diversifies its write key at once, while the client must wait for the nonce to
// arrive. Until then traffic flows in one direction only, from client to server.
TEST(DeriveKeysTest, PendingClientMeetsServerThatDiversifiesNow) {
  crypto_test::LogCapture log;
  DiversificationNonce nonce;
  for (size_t i = 0; i < sizeof(nonce); ++i) nonce[i] = static_cast<uint8_t>(200 - i);
  CrypterPair client, server;
  ASSERT_TRUE(CryptoUtils::DeriveKeys(kPremaster, kCC20, kClientNonce, "", kInfo,
                                      Perspective::IS_CLIENT,
                                      CryptoUtils::Diversification::Pending(), &client, nullptr));
  // Now takes the address of the nonce, so the nonce must be filled in before this call.
  ASSERT_TRUE(CryptoUtils::DeriveKeys(kPremaster, kCC20, kClientNonce, "", kInfo,
                                      Perspective::IS_SERVER,
                                      CryptoUtils::Diversification::Now(&nonce), &server, nullptr));
  EXPECT_TRUE(Carries(client, server)) << "the client's write key is not diversified";
  EXPECT_FALSE(Carries(server, client, 2)) << "not before the nonce arrives";
  EXPECT_TRUE(log.Contains("Unable to decrypt while key diversification is pending"));
  // The same nonce the server used turns the client's pending key into the server's write key, and
  // the next packet opens.
  ASSERT_TRUE(client.decrypter->SetDiversificationNonce(nonce));
  EXPECT_TRUE(Carries(server, client, 3));
}

TEST(DeriveKeysTest, RefusedCombinations) {
  crypto_test::LogCapture log;
  DiversificationNonce nonce = {};
  // Pending is allowed only for a client, and Now only for a server and only with a nonce. The
  // AES-GCM case has valid settings otherwise, so its tag alone causes the refusal; the number in
  // its message is that tag in decimal.
  struct Case {
    const char* name;
    QuicTag aead;
    Perspective perspective;
    CryptoUtils::Diversification diversification;
    const char* log;
  } const cases[] = {
      {"pending for a server", kCC20, Perspective::IS_SERVER,
       CryptoUtils::Diversification::Pending(), "Pending diversification is only for clients."},
      {"now for a client", kCC20, Perspective::IS_CLIENT, CryptoUtils::Diversification::Now(&nonce),
       "Immediate diversification is only for servers."},
      {"AES-GCM", MakeQuicTag('A', 'E', 'S', 'G'), Perspective::IS_CLIENT,
       CryptoUtils::Diversification::Never(), "Unsupported algorithm: 1196639553"},
      {"now without a nonce", kCC20, Perspective::IS_SERVER,
       CryptoUtils::Diversification::Now(nullptr), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrypterPair pair;
    // Filled beforehand so that any write on a failing path would show.
    std::string subkey = "untouched";
    EXPECT_FALSE(CryptoUtils::DeriveKeys(kPremaster, c.aead, kClientNonce, kServerNonce, kInfo,
                                         c.perspective, c.diversification, &pair, &subkey));
    EXPECT_EQ(subkey, "untouched");
    EXPECT_TRUE(log.Contains(c.log));
  }
}

// The nonce is 32 bytes: 4 of time, then the orbit if it has exactly 8 bytes, then random bytes up
// to the end.
TEST(GenerateNonceTest, TimeOrbitAndRandomBytes) {
  const QuicWallTime now = QuicWallTime::FromUNIXSeconds(0x12345678);
  struct Case {
    const char* name;
    std::string orbit;
    // Offset of the first random byte: 4 + 8 = 12 with a valid orbit, otherwise 4 straight after
    // the time.
    size_t random_from;
  } const cases[] = {
      {"8-byte orbit", "ORBIT-08", 12},
      {"7-byte orbit is ignored", "ORBIT-7", 4},
      {"no orbit", "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake source counts up from 50 and is created anew per case. With an orbit, byte 12 is 50
    // and byte 31 is 69; without one, byte 4 is 50 and byte 31 is 77.
    crypto_test::FakeRandom rand(50);
    std::string nonce;
    CryptoUtils::GenerateNonce(now, &rand, c.orbit, &nonce);
    ASSERT_EQ(nonce.size(), 32u);
    // The time is stored with its highest byte first, so the hex digits read like the number
    // itself.
    EXPECT_EQ(crypto_test::ToHex(nonce.substr(0, 4)), "12345678");
    if (c.random_from == 12) EXPECT_EQ(nonce.substr(4, 8), c.orbit);
    for (size_t i = c.random_from; i < 32; ++i) {
      ASSERT_EQ(static_cast<uint8_t>(nonce[i]), 50 + (i - c.random_from)) << i;
    }
  }
}

TEST(ExportKeyingMaterialTest, DerivesFromLabelAndContext) {
  const std::string subkey(32, 'S');
  std::string result;
  ASSERT_TRUE(CryptoUtils::ExportKeyingMaterial(subkey, "EXPORTER-Token-Binding", "", 32, &result));
  ASSERT_EQ(result.size(), 32u);
  // The same HKDF through the facade: empty salt, info = label | 0 | len32le | context.
  const std::string info = std::string("EXPORTER-Token-Binding") + '\0' + std::string(4, '\0');
  uint8_t want[32];
  ASSERT_EQ(qssl::HKDF(want, 32, qssl::EVP_sha256(),
                       reinterpret_cast<const uint8_t*>(subkey.data()), subkey.size(), nullptr, 0,
                       reinterpret_cast<const uint8_t*>(info.data()), info.size()),
            1);
  EXPECT_EQ(crypto_test::ToHex(result), crypto_test::ToHex(want, 32));

  std::string with_context;
  ASSERT_TRUE(CryptoUtils::ExportKeyingMaterial(subkey, "EXPORTER-Token-Binding", "ctx", 20,
                                                &with_context));
  EXPECT_EQ(with_context.size(), 20u);
  // The output length is not part of the info, and a shorter HKDF output is a prefix of a longer
  // one. With the same context these 20 bytes would be equal, so the difference comes from the
  // context.
  EXPECT_NE(with_context, result.substr(0, 20));

  crypto_test::LogCapture log;
  std::string untouched = "untouched";
  // The explicit length 9 keeps the NUL and what follows it in the string. NUL ends the label
  // inside the info, so a label containing one would blur where the label stops.
  EXPECT_FALSE(
      CryptoUtils::ExportKeyingMaterial(subkey, std::string("bad\0label", 9), "", 32, &untouched));
  EXPECT_TRUE(log.Contains("ExportKeyingMaterial label may not contain NULs"));
  // HKDF with SHA-256 can produce at most 255 blocks of 32 bytes, which is 8160; this asks for
  // 8161.
  EXPECT_FALSE(CryptoUtils::ExportKeyingMaterial(subkey, "label", "", 255 * 32 + 1, &untouched));
  EXPECT_EQ(untouched, "untouched");
}

// 22 is the end marker and still has a name of its own. 23 is the first value that gets the
// fallback name, and the largest 32-bit value must get it too and not index past a table.
TEST(HandshakeFailureReasonTest, NamesAndOutOfRange) {
  struct Case {
    uint32_t value;
    const char* name;
  } const cases[] = {
      {0, "HANDSHAKE_OK"},
      {7, "CLIENT_NONCE_STRIKE_REGISTER_FAILURE"},
      {14, "SOURCE_ADDRESS_TOKEN_INVALID_FAILURE"},
      {21, "INVALID_EXPECTED_LEAF_CERTIFICATE"},
      {22, "MAX_FAILURE_REASON"},
      {23, "INVALID_HANDSHAKE_FAILURE_REASON"},
      {0xffffffffu, "INVALID_HANDSHAKE_FAILURE_REASON"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(
        CryptoUtils::HandshakeFailureReasonToString(static_cast<HandshakeFailureReason>(c.value)),
        c.name);
  }
}

// Builds a hello whose version list keeps the order given, since the server hello check compares
// order as well as content.
CryptoHandshakeMessage Hello(QuicTag tag, const std::vector<QuicVersion>& versions) {
  CryptoHandshakeMessage m;
  m.set_tag(tag);
  std::vector<QuicTag> tags;
  for (QuicVersion v : versions) tags.push_back(QuicVersionToQuicTag(v));
  m.SetVector(kVER, tags);
  return m;
}

TEST(ValidateServerHelloTest, VersionListMustMatchWhatWasNegotiated) {
  CryptoHandshakeMessage no_list;
  no_list.set_tag(kSHLO);
  const QuicVersionVector negotiated = {QUIC_VERSION_39, QUIC_VERSION_38};
  struct Case {
    const char* name;
    CryptoHandshakeMessage hello;
    // If this is empty, no negotiation took place and the list in the hello is not compared, so a
    // hello naming only version 35 passes.
    QuicVersionVector negotiated;
    QuicErrorCode want;
    const char* details;
  } const cases[] = {
      {"same list", Hello(kSHLO, negotiated), negotiated, QUIC_NO_ERROR, ""},
      {"nothing negotiated", Hello(kSHLO, {QUIC_VERSION_35}), {}, QUIC_NO_ERROR, ""},
      {"wrong tag", Hello(kCHLO, negotiated), negotiated, QUIC_INVALID_CRYPTO_MESSAGE_TYPE,
       "Bad tag"},
      {"no version list", no_list, negotiated, QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER,
       "server hello missing version list"},
      {"other order", Hello(kSHLO, {QUIC_VERSION_38, QUIC_VERSION_39}), negotiated,
       QUIC_VERSION_NEGOTIATION_MISMATCH, "Downgrade attack detected"},
      {"one missing", Hello(kSHLO, {QUIC_VERSION_39}), negotiated,
       QUIC_VERSION_NEGOTIATION_MISMATCH, "Downgrade attack detected"},
      {"one more", Hello(kSHLO, {QUIC_VERSION_39, QUIC_VERSION_38, QUIC_VERSION_37}), negotiated,
       QUIC_VERSION_NEGOTIATION_MISMATCH, "Downgrade attack detected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts empty, so the cases without an error also show that no text was written.
    std::string details;
    EXPECT_EQ(CryptoUtils::ValidateServerHello(c.hello, c.negotiated, &details), c.want);
    EXPECT_EQ(details, c.details);
  }
  crypto_test::LogCapture log;
  // A null error_details is logged as a failed check, yet the call still returns the error for the
  // wrong tag.
  EXPECT_EQ(CryptoUtils::ValidateServerHello(Hello(kCHLO, {}), {}, nullptr),
            QUIC_INVALID_CRYPTO_MESSAGE_TYPE);
  EXPECT_TRUE(log.Contains("Check failed: error_details != nullptr. "));
}

TEST(ValidateClientHelloTest, RefusesAVersionSteeredAway) {
  // A client hello carries one version under kVER, where a server hello carries a list.
  auto hello = [](QuicTag tag, QuicVersion v) {
    CryptoHandshakeMessage m;
    m.set_tag(tag);
    m.SetValue(kVER, QuicVersionToQuicTag(v));
    return m;
  };
  CryptoHandshakeMessage no_version;
  no_version.set_tag(kCHLO);
  const QuicVersionVector supported = {QUIC_VERSION_39, QUIC_VERSION_38};
  // The connection runs version 39 and the server also supports 38. A client that names 35 had to
  // be moved to another version, so that is fine. A client that names 38 could have been served
  // with it, so something on the way must have steered it to 39.
  struct Case {
    const char* name;
    CryptoHandshakeMessage hello;
    QuicErrorCode want;
    const char* details;
  } const cases[] = {
      {"connection's version", hello(kCHLO, QUIC_VERSION_39), QUIC_NO_ERROR, ""},
      {"unsupported other version", hello(kCHLO, QUIC_VERSION_35), QUIC_NO_ERROR, ""},
      {"supported other version", hello(kCHLO, QUIC_VERSION_38), QUIC_VERSION_NEGOTIATION_MISMATCH,
       "Downgrade attack detected"},
      {"wrong tag", hello(kSHLO, QUIC_VERSION_39), QUIC_INVALID_CRYPTO_MESSAGE_TYPE, "Bad tag"},
      {"no version", no_version, QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER,
       "client hello missing version list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string details;
    // The connection's version is fixed at 39 for all cases; only the hello varies.
    EXPECT_EQ(CryptoUtils::ValidateClientHello(c.hello, QUIC_VERSION_39, supported, &details),
              c.want);
    EXPECT_EQ(details, c.details);
  }
}

TEST(HashHandshakeMessageTest, DigestsTheSerialisedMessage) {
  // The expected digest is SHA-256 over the bytes that GetSerialized returns for the same
  // perspective.
  CryptoHandshakeMessage m = Hello(kCHLO, {QUIC_VERSION_39});
  std::string hash;
  CryptoUtils::HashHandshakeMessage(m, &hash, Perspective::IS_CLIENT);
  ASSERT_EQ(hash.size(), 32u);
  const QuicData& serialized = m.GetSerialized(Perspective::IS_CLIENT);
  uint8_t want[32];
  qssl::SHA256(reinterpret_cast<const uint8_t*>(serialized.data()), serialized.length(), want);
  EXPECT_EQ(crypto_test::ToHex(hash), crypto_test::ToHex(want, 32));
  m.SetStringPiece(kUAID, "agent");
  m.MarkDirty();  // the serialised form is cached until marked
  std::string other;
  CryptoUtils::HashHandshakeMessage(m, &other, Perspective::IS_CLIENT);
  EXPECT_NE(other, hash);
}

TEST(LeafCertHashTest, IsFnv1a64) {
  // FNV-1a 64: the offset basis for no input, and the published value of "a".
  EXPECT_EQ(CryptoUtils::ComputeLeafCertHash(""), 0xcbf29ce484222325ull);
  // One round of the hash: the offset basis is XORed with 0x61, the byte for "a", and then
  // multiplied by the prime 0x100000001b3 modulo 2^64.
  EXPECT_EQ(CryptoUtils::ComputeLeafCertHash("a"), 0xaf63dc4c8601ec8cull);
}

// The arguments all differ, so passing them on in another order would normally change the result
// and show up here.
TEST(PayloadCookieTest, CryptoUtilsUsesTheSharedKeyedHash) {
  EXPECT_EQ(CryptoUtils::generate_payload_cookie(42, 7, 9),
            keyed_hashes::GeneratePayloadCookie(42, 7, 9));
  EXPECT_EQ(CryptoUtils::payload_cookie_hash(42, 7, 9, 1),
            keyed_hashes::PayloadCookieHash(42, 7, 9, 1));
}

}  // namespace
}  // namespace net
