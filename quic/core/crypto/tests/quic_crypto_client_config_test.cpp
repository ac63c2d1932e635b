/*
 * Tests the client's crypto configuration: how it caches what servers send, when a cached state
 * may be used, and how a full client hello is built from it. States are kept per server id and
 * reached with LookupOrCreate; rejections and updates write to them, and FillClientHello reads
 * them and also advances the stored token. ServerConfig makes a serialised config message, and
 * FillComplete loads it into a state, first with Initialize and then with SetProofValid, since
 * Initialize leaves the proof unchecked.
 */
#include "quic/core/crypto/quic_crypto_client_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quic/core/crypto/crypto_framer.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_random.h"
#include "quic/crypto/curve25519_key_exchange.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/test_tools/test_certificates.h"

namespace net {
namespace test {
namespace {

using CachedState = QuicCryptoClientConfig::CachedState;

constexpr uint64_t kExpiry = 1900000000;  // UNIX seconds, far ahead of kNow
// The half second shows up rounding: the lifetime test compares in microseconds and expects
// 1700604800.5 s, seven days later.
const QuicWallTime kNow = QuicWallTime::FromUNIXMicroseconds(1700000000500000);  // x.5 s
const QuicTag kTB10 = MakeQuicTag('T', 'B', '1', '0');
const QuicTag kTB20 = MakeQuicTag('T', 'B', '2', '0');

// A serialised server config good for a full hello; `tbkp` (raw bytes) is added when given,
// and `edit` changes the message last.
std::string ServerConfig(const std::string* tbkp = nullptr,
                         const std::function<void(CryptoHandshakeMessage&)>& edit = {}) {
  CryptoHandshakeMessage scfg;
  scfg.set_tag(kSCFG);
  scfg.SetVector(kKEXS, QuicTagVector{kC255});
  scfg.SetVector(kAEAD, QuicTagVector{kCC20});
  // The key is new on each call, so two calls give different configs. The rejection test below
  // relies on this to replace one config by another; a test that compares configs has to keep the
  // string.
  std::unique_ptr<Curve25519KeyExchange> key(
      Curve25519KeyExchange::New(Curve25519KeyExchange::NewPrivateKey(QuicRandom::GetInstance())));
  // PUBS holds values with a 3-byte length in front, low byte first. Only the first byte is filled
  // in, which does for a size below 256; the 32-byte key gives 0x20, 0, 0.
  std::string pubs(1, static_cast<char>(key->public_value().size()));
  pubs.append(2, '\0');
  pubs.append(key->public_value().data(), key->public_value().size());
  scfg.SetStringPiece(kPUBS, pubs);
  scfg.SetValue(kEXPY, kExpiry);
  scfg.SetStringPiece(kOBIT, "orbit123");
  scfg.SetStringPiece(kSCID, "server_config_id");
  if (tbkp != nullptr) scfg.SetStringPiece(kTBKP, *tbkp);
  // Runs after all fields are set, so it can replace or erase any of them.
  if (edit) edit(scfg);
  std::unique_ptr<QuicData> serialized(
      CryptoFramer::ConstructHandshakeMessage(scfg, Perspective::IS_CLIENT));
  // Copies the bytes out, as the piece points into data that is freed on return.
  return serialized->AsStringPiece().as_string();
}

// A state holding the server config with a checked proof.
void FillComplete(CachedState* state, const std::string& server_config) {
  // The zero expiry leaves the lifetime to the config's own EXPY. A failed ASSERT leaves only this
  // helper and not the calling test.
  ASSERT_TRUE(state->Initialize(server_config, "source-token", {"Dummy cert"}, "", "hash", "proof",
                                kNow, QuicWallTime::Zero(), "nonp", 7, 9, -1));
  // Has to come after Initialize, which takes a proof in without marking it valid.
  state->SetProofValid();
}

std::string TagListBytes(const QuicTagVector& tags) {
  // Takes the tags as they lie in memory, which matches the wire form on a little-endian machine.
  return std::string(reinterpret_cast<const char*>(tags.data()), tags.size() * sizeof(QuicTag));
}

class CryptoClientConfigTest : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so no cached state passes from one to the next.
  QuicCryptoClientConfig config_{NewTestProofVerifier()};
};

TEST_F(CryptoClientConfigTest, ServerConfigLifetimeCountsFromNowAndIsCappedAtSevenDays) {
  CryptoHandshakeMessage rej;
  rej.set_tag(kREJ);
  rej.SetStringPiece(kSCFG, ServerConfig());
  // Thirty days are asked for and EXPY lies years ahead; the 7-day cap beats both, so the state
  // expires at kNow + 604800 s.
  rej.SetValue(kSTTL, uint64_t{30 * 24 * 3600});
  CachedState* cached = config_.LookupOrCreate(QuicServerId("a.example", 443));
  QuicCryptoNegotiatedParameters params;
  std::string details;
  ASSERT_EQ(config_.ProcessRejection(rej, kNow, QUIC_VERSION_39, "hash", cached, &params, &details),
            QUIC_NO_ERROR)
      << details;
  // The rejection brought no proof. Marking it valid by hand leaves the expiry to decide
  // IsComplete below.
  cached->SetProofValid();
  const QuicWallTime end = kNow.Add(QuicTime::Delta::FromSeconds(7 * 24 * 3600));
  EXPECT_EQ(cached->expiration_time().ToUNIXMicroseconds(), end.ToUNIXMicroseconds());
  EXPECT_TRUE(cached->IsComplete(end.Subtract(QuicTime::Delta::FromMicroseconds(1))));
  EXPECT_FALSE(cached->IsComplete(end)) << "complete only strictly before the expiry";
  // At that very instant the config is still accepted.
  EXPECT_EQ(cached->SetServerConfig(cached->server_config(), end, end, &details),
            CachedState::SCFG_OK);
}

// Each processing step reports a missing place for its details, and still fails cleanly.
TEST_F(CryptoClientConfigTest, ProcessingWithoutADetailsPlaceIsReported) {
  CachedState* cached = config_.LookupOrCreate(QuicServerId("a.example", 443));
  QuicCryptoNegotiatedParameters params;
  CryptoHandshakeMessage rej;
  rej.set_tag(kREJ);
  rej.SetStringPiece(kSCFG, ServerConfig());
  CryptoHandshakeMessage scup;
  scup.set_tag(kSCUP);
  scup.SetStringPiece(kSCFG, ServerConfig());
  CryptoHandshakeMessage bad;
  bad.set_tag(kSHLO);
  struct Case {
    const char* name;
    std::function<QuicErrorCode()> run;
    QuicErrorCode result;
  };
  // The cases run in order on one cached state. The message `bad` has the tag SHLO and no fields:
  // as a rejection its tag is wrong, as a server hello it lacks what it must carry.
  const Case cases[] = {
      {"rejection",
       [&] {
         return config_.ProcessRejection(rej, kNow, QUIC_VERSION_39, "hash", cached, &params,
                                         nullptr);
       },
       QUIC_NO_ERROR},
      {"update",
       [&] {
         return config_.ProcessServerConfigUpdate(scup, kNow, QUIC_VERSION_39, "hash", cached,
                                                  &params, nullptr);
       },
       QUIC_NO_ERROR},
      {"wrong rejection tag",
       [&] {
         return config_.ProcessRejection(bad, kNow, QUIC_VERSION_39, "hash", cached, &params,
                                         nullptr);
       },
       QUIC_CRYPTO_INTERNAL_ERROR},
      {"server hello",
       [&] {
         return config_.ProcessServerHello(bad, 1, QUIC_VERSION_39, {QUIC_VERSION_39}, cached,
                                           &params, nullptr);
       },
       QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so one case's line cannot pass for another's.
    crypto_test::LogCapture log;
    EXPECT_EQ(c.run(), c.result);
    EXPECT_TRUE(log.Contains("Check failed: error_details != nullptr. "));
  }
}

// A rejection's proof and chain are cached as they come: the chain is not read here (the proof
// check reads it), and a proof or chain alone caches the config but no proof.
TEST_F(CryptoClientConfigTest, ARejectionCachesItsProofWithoutReadingTheChain) {
  struct Case {
    const char* name;
    const char* proof;  // null: absent
    // Optional and not just empty, because the two differ: with a proof, an empty chain is cached
    // and a missing one is an error.
    std::optional<std::string> chain;
    QuicErrorCode result;
    const char* details;
  };
  // The chain literals start with zero bytes, so their length 6 is given. They are split before
  // "der", since the hex escape would otherwise take in the letters d and e. The length inside is
  // high byte first: 0, 0, 9 claims 9 bytes where 3 follow, and is cached all the same.
  const Case cases[] = {
      {"proof and chain", "proof",
       std::string("\x00\x00\x03"
                   "der",
                   6),
       QUIC_NO_ERROR, ""},
      {"proof and a chain that is no chain", "proof",
       std::string("\x00\x00\x09"
                   "der",
                   6),
       QUIC_NO_ERROR, ""},
      {"proof and an empty chain", "proof", std::string(), QUIC_NO_ERROR, ""},
      {"proof alone", "proof", std::nullopt, QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER,
       "Certificate missing"},
      {"chain alone", nullptr,
       std::string("\x00\x00\x03"
                   "der",
                   6),
       QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "Proof missing"},
      {"neither", nullptr, std::nullopt, QUIC_NO_ERROR, ""},
  };
  const std::string server_config = ServerConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicCryptoClientConfig config(NewTestProofVerifier());
    CachedState* cached = config.LookupOrCreate(QuicServerId("a.example", 443));
    // Loads another config with a valid proof first. The rejection then has something to replace,
    // and a leftover of the old proof would show in the checks below.
    FillComplete(cached, ServerConfig());
    CryptoHandshakeMessage rej;
    rej.set_tag(kREJ);
    rej.SetStringPiece(kSCFG, server_config);
    if (c.proof != nullptr) rej.SetStringPiece(kPROF, c.proof);
    if (c.chain) rej.SetStringPiece(kCertificateTag, *c.chain);
    rej.SetStringPiece(kCSCT, "sct");
    QuicCryptoNegotiatedParameters params;
    std::string details;
    EXPECT_EQ(
        config.ProcessRejection(rej, kNow, QUIC_VERSION_39, "chlo", cached, &params, &details),
        c.result);
    EXPECT_EQ(details, c.details);
    EXPECT_EQ(cached->server_config(), server_config) << "the config stays cached";
    EXPECT_FALSE(cached->proof_valid());
    if (c.proof != nullptr && c.chain) {
      // The old certificate list stays, as the new chain is kept only in its encoded form at this
      // point.
      EXPECT_EQ(cached->certs(), std::vector<std::string>{"Dummy cert"});
      EXPECT_EQ(cached->signature(), c.proof);
      EXPECT_EQ(cached->chlo_hash(), "chlo");
      EXPECT_EQ(cached->cert_sct(), "sct");
      EXPECT_EQ(cached->encoded_cert_chain(), *c.chain);
    } else {
      // Also reached by "neither", which is no error: the old proof belonged to the old config and
      // goes with it.
      EXPECT_TRUE(cached->certs().empty());
      EXPECT_TRUE(cached->signature().empty());
      EXPECT_TRUE(cached->chlo_hash().empty());
      EXPECT_TRUE(cached->cert_sct().empty());
    }
  }
}

// A second gateway rejection leaves the stream waiting for a server hello when no full hello was
// sent on this connection, so there is no key pair to meet the server's value with.
TEST_F(CryptoClientConfigTest, AServerHelloWithoutAKeyPairOfOursIsAKeyExchangeFailure) {
  CryptoHandshakeMessage shlo;
  shlo.set_tag(kSHLO);
  // Version, nonce and a 32-byte public value are all there, so the call gets as far as the key
  // exchange and fails on nothing earlier.
  shlo.SetVector(kVER, QuicTagVector{QuicVersionToQuicTag(QUIC_VERSION_39)});
  shlo.SetStringPiece(kSNO, "server nonce");
  shlo.SetStringPiece(kPUBS, std::string(32, '\x09'));
  CachedState* cached = config_.LookupOrCreate(QuicServerId("a.example", 443));
  QuicCryptoNegotiatedParameters params;
  std::string details;
  EXPECT_EQ(config_.ProcessServerHello(shlo, 1, QUIC_VERSION_39, {QUIC_VERSION_39}, cached, &params,
                                       &details),
            QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER);
  EXPECT_EQ(details, "Key exchange failure");
  EXPECT_EQ(params.forward_secure_crypters.encrypter, nullptr);
}

TEST_F(CryptoClientConfigTest, InitializeTakesOnlyAnAcceptableConfig) {
  struct Case {
    const char* name;
    std::string server_config;
    // Zero means no expiry is given, and then the EXPY field decides. 1600000000 is before kNow,
    // so that config counts as expired although its own EXPY is in the future.
    QuicWallTime expiry;
    bool accepted;
  };
  const Case cases[] = {
      {"empty", "", QuicWallTime::Zero(), false},
      {"not a message", "garbage", QuicWallTime::Zero(), false},
      {"expired", ServerConfig(), QuicWallTime::FromUNIXSeconds(1600000000), false},
      {"good, EXPY decides", ServerConfig(), QuicWallTime::Zero(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CachedState state;
    EXPECT_EQ(state.Initialize(c.server_config, "token", {"Dummy cert"}, "sct", "hash", "proof",
                               kNow, c.expiry, "nonp", 7, 9, 2),
              c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(state.IsEmpty());
      continue;
    }
    EXPECT_EQ(state.server_config(), c.server_config);
    EXPECT_EQ(state.source_address_token(), "token");
    EXPECT_EQ(state.certs(), std::vector<std::string>{"Dummy cert"});
    EXPECT_EQ(state.cert_sct(), "sct");
    EXPECT_EQ(state.chlo_hash(), "hash");
    EXPECT_EQ(state.signature(), "proof");
    EXPECT_EQ(state.client_nonp(), "nonp");
    // 7, 9 and 2 differ from each other, so swapped arguments would show.
    EXPECT_EQ(state.client_token_key(), 7);
    EXPECT_EQ(state.client_rand_count(), 9u);
    EXPECT_EQ(state.inband_fec_scheme(), 2);
    EXPECT_EQ(state.expiration_time().ToUNIXSeconds(), kExpiry);
    EXPECT_FALSE(state.proof_valid()) << "a stored proof is checked again";
  }
}

TEST_F(CryptoClientConfigTest, ServersOfACanonicalSuffixShareAValidState) {
  config_.AddCanonicalSuffix(".example.com");
  const QuicServerId first("a.example.com", 443);
  // The state is filled only after this call, and b still gets the config below, so a later server
  // copies from the live state and not from one taken here.
  EXPECT_FALSE(config_.PopulateFromCanonicalConfig(first, config_.LookupOrCreate(first)))
      << "the first server of the suffix has nobody to learn from";
  const std::string scfg = ServerConfig();
  FillComplete(config_.LookupOrCreate(first), scfg);

  struct Case {
    const char* name;
    QuicServerId server;
    bool populated;
  };
  // Servers share only when suffix, port and privacy mode all match; the suffix is compared
  // without regard to case. The rows that differ keep an empty state.
  const Case cases[] = {
      {"same suffix, other case", QuicServerId("b.EXAMPLE.com", 443), true},
      {"other port", QuicServerId("c.example.com", 444), false},
      {"other privacy mode", QuicServerId("d.example.com", 443, PRIVACY_MODE_ON), false},
      {"no suffix of ours", QuicServerId("e.example.org", 443), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CachedState* state = config_.LookupOrCreate(c.server);
    EXPECT_EQ(config_.PopulateFromCanonicalConfig(c.server, state), c.populated);
    EXPECT_EQ(state->server_config(), c.populated ? scfg : "");
    EXPECT_EQ(state->proof_valid(), c.populated);
  }
  // The last server taken in serves the next one; an invalid proof serves nobody.
  config_.LookupOrCreate(QuicServerId("b.EXAMPLE.com", 443))->SetProofInvalid();
  // Server a still has a valid proof, but b took its place as the source when it was populated,
  // and a is not asked again.
  const QuicServerId next("f.example.com", 443);
  EXPECT_FALSE(config_.PopulateFromCanonicalConfig(next, config_.LookupOrCreate(next)));
}

TEST_F(CryptoClientConfigTest, StatesAreCopiedFromAnotherConfigOnlyWithAValidProof) {
  const QuicServerId server("a.example", 443);
  const QuicServerId canonical("canonical.example", 443);
  for (bool valid : {true, false}) {
    SCOPED_TRACE(valid ? "valid proof" : "proof not valid");
    QuicCryptoClientConfig other(NewTestProofVerifier());
    QuicCryptoClientConfig config(NewTestProofVerifier());
    FillComplete(other.LookupOrCreate(canonical), ServerConfig());
    if (!valid) other.LookupOrCreate(canonical)->SetProofInvalid();
    // The state is read from `other` under the canonical id and written to `config` under the
    // server id, so the two names need not be alike.
    config.InitializeFrom(server, canonical, &other);
    EXPECT_EQ(config.LookupOrCreate(server)->IsEmpty(), !valid);
  }
}

TEST_F(CryptoClientConfigTest, ClearCachedStatesClearsTheChosenServersOnly) {
  class PortFilter : public QuicCryptoClientConfig::ServerIdFilter {
   public:
    bool Matches(const QuicServerId& id) const override { return id.port() == 443; }
  };
  // Both ids have the same host, so only the port can tell them apart for the filter.
  const QuicServerId cleared("a.example", 443);
  const QuicServerId kept("a.example", 8443);
  FillComplete(config_.LookupOrCreate(cleared), ServerConfig());
  FillComplete(config_.LookupOrCreate(kept), ServerConfig());
  config_.ClearCachedStates(PortFilter());
  EXPECT_TRUE(config_.LookupOrCreate(cleared)->IsEmpty());
  EXPECT_FALSE(config_.LookupOrCreate(kept)->IsEmpty());
}

TEST_F(CryptoClientConfigTest, PreferAesGcmMovesItToTheFront) {
  const QuicTag kX = MakeQuicTag('X', 'X', 'X', 'X');
  struct Case {
    QuicTagVector before;
    QuicTagVector after;
  };
  // AESG moves to the front and the others keep their order: {CC20, X, AESG, TB10} becomes {AESG,
  // CC20, X, TB10}. A list without AESG, or with it alone, is left as it is.
  const Case cases[] = {
      {{kCC20}, {kCC20}},
      {{kAESG}, {kAESG}},
      {{kCC20, kX}, {kCC20, kX}},
      {{kCC20, kAESG}, {kAESG, kCC20}},
      {{kCC20, kX, kAESG, kTB10}, {kAESG, kCC20, kX, kTB10}},
  };
  for (const Case& c : cases) {
    config_.aead = c.before;
    config_.PreferAesGcm();
    EXPECT_EQ(config_.aead, c.after);
  }
}

TEST_F(CryptoClientConfigTest, TokenBindingParametersAreOfferedWhenBothSidesHaveThem) {
  // The server lists TB20 first, but the client only has TB10, so TB10 is the one sent.
  const std::string both = TagListBytes({kTB20, kTB10});
  // Three bytes are no whole 4-byte tag, so the list cannot be read.
  const std::string broken = "abc";
  struct Case {
    const char* name;
    const std::string* server_tbkp;
    PrivacyMode privacy;
    QuicErrorCode result;
    QuicTag sent;  // 0: no TBKP in the hello
  };
  const Case cases[] = {
      {"the server lists ours", &both, PRIVACY_MODE_OFF, QUIC_NO_ERROR, kTB10},
      {"the server lists none", nullptr, PRIVACY_MODE_OFF, QUIC_NO_ERROR, 0},
      {"privacy mode", &both, PRIVACY_MODE_ON, QUIC_NO_ERROR, 0},
      {"unreadable list", &broken, PRIVACY_MODE_OFF, QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicCryptoClientConfig config(NewTestProofVerifier());
    config.tbkp = {kTB10};
    // Privacy mode is part of the server id, and with it on the parameter is left out although
    // both sides have it.
    const QuicServerId server("a.example", 443, c.privacy);
    CachedState* cached = config.LookupOrCreate(server);
    FillComplete(cached, ServerConfig(c.server_tbkp));
    QuicCryptoNegotiatedParameters params;
    CryptoHandshakeMessage hello;
    std::string details;
    ASSERT_EQ(config.FillClientHello(server, 42, QUIC_VERSION_39, cached, kNow,
                                     QuicRandom::GetInstance(), &params, &hello, &details),
              c.result)
        << details;
    if (c.result != QUIC_NO_ERROR) {
      EXPECT_EQ(details, "Invalid TBKP");
      continue;
    }
    QuicTagVector sent;
    if (c.sent == 0) {
      EXPECT_NE(hello.GetTaglist(kTBKP, &sent), QUIC_NO_ERROR);
      continue;
    }
    ASSERT_EQ(hello.GetTaglist(kTBKP, &sent), QUIC_NO_ERROR);
    EXPECT_EQ(sent, QuicTagVector{c.sent});
    EXPECT_EQ(params.tbkp, c.sent);
  }
}

TEST_F(CryptoClientConfigTest, AFullHelloWithoutDetailsPlaceIsReportedAndStillBuilt) {
  const QuicServerId server("a.example", 443);
  CachedState* cached = config_.LookupOrCreate(server);
  FillComplete(cached, ServerConfig());
  struct Case {
    const char* name;
    bool drop_certs;
    QuicErrorCode result;
  };
  // Both cases use one state and the second takes its certificates away, so it has to stay last.
  const Case cases[] = {
      {"complete state", false, QUIC_NO_ERROR},
      {"no cached certificate", true, QUIC_CRYPTO_INTERNAL_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.drop_certs) cached->SetProof({}, "", "hash", "proof");
    QuicCryptoNegotiatedParameters params;
    CryptoHandshakeMessage hello;
    crypto_test::LogCapture log;
    EXPECT_EQ(config_.FillClientHello(server, 42, QUIC_VERSION_39, cached, kNow,
                                      QuicRandom::GetInstance(), &params, &hello, nullptr),
              c.result);
    EXPECT_TRUE(log.Contains("Check failed: error_details != nullptr. "));
  }
}

TEST_F(CryptoClientConfigTest, AFullHelloTakesOnlyAServerConfigItCanUse) {
  using Edit = std::function<void(CryptoHandshakeMessage&)>;
  // Puts a 1-byte public value of another key exchange before the curve's.
  const Edit other_value_first = [](CryptoHandshakeMessage& m) {
    // Puts 1, 0, 0, 'X' in front: a length of 1 and one byte. The literal's size 4 is given
    // because of the zeros. The new value is complete before SetStringPiece runs, which matters as
    // pubs still views the old one.
    base::StringPiece pubs;
    ASSERT_TRUE(m.GetStringPiece(kPUBS, &pubs));
    m.SetStringPiece(kPUBS, std::string("\x01\x00\x00X", 4) + pubs.as_string());
  };
  struct Case {
    const char* name;
    Edit edit;
    QuicErrorCode result;
    const char* details;
  };
  // KEXS and PUBS go together by position. With {P256, C255} the usable C255 is at index 1, so its
  // key must be the second value: with 'X' in front it is, without it only index 0 exists and the
  // value is missing. With {C255, P256} index 0 is right as it stands. The OBIT row is one byte
  // short of the 8 in "orbit123" and is reported like a missing field.
  const Case cases[] = {
      {"only P256", [](CryptoHandshakeMessage& m) { m.SetVector(kKEXS, QuicTagVector{kP256}); },
       QUIC_CRYPTO_INTERNAL_ERROR, "Configured to support an unknown key exchange"},
      {"P256 then C255",
       [&](CryptoHandshakeMessage& m) {
         m.SetVector(kKEXS, QuicTagVector{kP256, kC255});
         other_value_first(m);
       },
       QUIC_NO_ERROR, ""},
      {"C255 then P256",
       [](CryptoHandshakeMessage& m) {
         m.SetVector(kKEXS, QuicTagVector{kC255, kP256});
       },
       QUIC_NO_ERROR, ""},
      {"no value at the chosen position",
       [](CryptoHandshakeMessage& m) {
         m.SetVector(kKEXS, QuicTagVector{kP256, kC255});
       },
       QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "Missing public value"},
      {"OBIT of 7 bytes", [](CryptoHandshakeMessage& m) { m.SetStringPiece(kOBIT, "orbit12"); },
       QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND, "SCFG missing OBIT"},
      {"no SCID", [](CryptoHandshakeMessage& m) { m.Erase(kSCID); },
       QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "SCFG missing SCID"},
      {"no AEAD", [](CryptoHandshakeMessage& m) { m.Erase(kAEAD); },
       QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "Missing AEAD or KEXS"},
      {"no common AEAD",
       [](CryptoHandshakeMessage& m) { m.SetVector(kAEAD, QuicTagVector{kAESG}); },
       QUIC_CRYPTO_NO_SUPPORT, "Unsupported AEAD or KEXS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicCryptoClientConfig config(NewTestProofVerifier());
    const QuicServerId server("a.example", 443);
    CachedState* cached = config.LookupOrCreate(server);
    // The edited configs still pass Initialize, so whatever is wrong with them comes out only in
    // FillClientHello.
    FillComplete(cached, ServerConfig(nullptr, c.edit));
    QuicCryptoNegotiatedParameters params;
    CryptoHandshakeMessage hello;
    std::string details;
    EXPECT_EQ(config.FillClientHello(server, 42, QUIC_VERSION_39, cached, kNow,
                                     QuicRandom::GetInstance(), &params, &hello, &details),
              c.result);
    if (c.result != QUIC_NO_ERROR) {
      EXPECT_EQ(details, c.details);
      continue;
    }
    // The hello names just the exchange that was chosen, C255, even when the server lists P256 as
    // well.
    EXPECT_EQ(params.key_exchange, kC255);
    QuicTagVector sent;
    ASSERT_EQ(hello.GetTaglist(kKEXS, &sent), QUIC_NO_ERROR);
    EXPECT_EQ(sent, QuicTagVector{kC255});
  }
}

TEST_F(CryptoClientConfigTest, EveryFullHelloAdvancesTheTokenCounter) {
  // With connection id 0 nothing is mixed in: "STK" is the stored token, whose
  // bytes 10 and 11 ("en" of "source-token") count up by one per hello.
  const QuicServerId server("a.example", 443);
  CachedState* cached = config_.LookupOrCreate(server);
  FillComplete(cached, ServerConfig());
  // The two bytes are one number with the high byte first: 0x656e becomes 0x656f and then 0x6570,
  // so n turns into o and p.
  for (const char* expected : {"source-tokeo", "source-tokep"}) {
    QuicCryptoNegotiatedParameters params;
    CryptoHandshakeMessage hello;
    std::string details;
    ASSERT_EQ(config_.FillClientHello(server, 0, QUIC_VERSION_39, cached, kNow,
                                      QuicRandom::GetInstance(), &params, &hello, &details),
              QUIC_NO_ERROR)
        << details;
    base::StringPiece stk;
    ASSERT_TRUE(hello.GetStringPiece(kSTK, &stk));
    EXPECT_EQ(stk.as_string(), expected);
    // The advanced token is also stored, so the second hello counts on from the first although
    // params and hello are new.
    EXPECT_EQ(cached->source_address_token(), expected);
  }
}

}  // namespace
}  // namespace test
}  // namespace net
