/*
 * Runs the client's crypto handshake against a test server on a simulated link and checks how many
 * hellos and rejections it took, which error closed it and whether data gets through. Most tests
 * build a Handshake, connect it, read the counters of both crypto streams and then send a request
 * over the new keys. The fixture empties the process-wide state storage around each test, because
 * a stored server config changes how many hellos the client needs. The last tests call the
 * stream's static checks directly, without a connection.
 */
#include "quic/core/quic_crypto_client_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/core/tests/handshake_pair.h"
#include "quic/crypto/keyed_hashes.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/test_tools/quic_connection_simulator.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_sessions.h"

namespace net {
namespace test {
namespace {

// The key under which these tests look up and store the client's cached state for the server.
const QuicServerId& kServer = TestServerId();

// A client and the test server, with a request helper.
class Handshake : public HandshakePair<TestClientSession> {
 public:
  using HandshakePair::HandshakePair;
  // Sends a request and runs until its whole answer is in.
  std::string Request(const std::string& request) {
    CollectingStream* stream = client().SendRequest(request);
    std::string answer;
    bool done = false;
    stream->on_complete = [&](const std::string& received) {
      answer = received;
      done = true;
    };
    // The callback fires while the simulator runs. If 30 seconds pass without a complete answer,
    // the empty string is returned and the caller's comparison fails.
    sim().RunUntil([&] { return done; }, QuicTime::Delta::FromSeconds(30));
    return answer;
  }
};

class HandshakeTest : public ::testing::Test {
 protected:
  // Clearing beforehand as well keeps state left by other code in the process from turning a first
  // hello into a full one.
  void SetUp() override { QuicCachedStateStorage::Destroy(); }
  void TearDown() override { QuicCachedStateStorage::Destroy(); }
};

TEST_F(HandshakeTest, FreshClientStartsOnTheMadeUpConfigAndIsRejectedOnce) {
  Handshake h;
  ASSERT_TRUE(h.Connect()) << h.client().error();
  // The first hello rests on a config the server does not know and draws the one rejection. The
  // second uses the config that rejection brought and gets the server hello.
  EXPECT_EQ(h.client().crypto()->num_sent_client_hellos(), 2) << "made-up config, then the real";
  EXPECT_EQ(h.server().crypto()->num_rejections_sent(), 1);
  EXPECT_EQ(h.server().crypto()->num_server_hellos_sent(), 1);
  EXPECT_TRUE(h.client().crypto()->handshake_confirmed());
  EXPECT_EQ(h.Request("ping over forward-secure keys"), "ping over forward-secure keys");
  // This request makes the server answer with 100000 bytes, so the reply has to span many packets.
  EXPECT_EQ(h.Request("size:100000").size(), 100000u);
  EXPECT_EQ(h.server().requests_answered(), 2);
  // The negotiated idle time-out replaced the handshake's 15 s limit.
  h.sim().RunFor(QuicTime::Delta::FromSeconds(20));
  EXPECT_TRUE(h.connected());
  // Both ends derived the same exporter secret.
  std::string client_export, server_export;
  ASSERT_TRUE(h.client().crypto()->ExportKeyingMaterial("label", "", 32, &client_export));
  ASSERT_TRUE(h.server().crypto()->ExportKeyingMaterial("label", "", 32, &server_export));
  EXPECT_EQ(client_export, server_export);
}

TEST_F(HandshakeTest, StoredStateSendsOneHelloAndDataBeforeTheServerHello) {
  {
    // This connection exists only to obtain a real server config. It is gone at the end of the
    // block, and the storage alone carries the state over to the second client.
    Handshake first;
    ASSERT_TRUE(first.Connect());
    QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
        kServer, *first.crypto_config().LookupOrCreate(kServer));
  }
  Handshake h;
  // CryptoConnect is called directly, without running the simulator, so the next checks see the
  // client before anything from the server can have reached it.
  ASSERT_TRUE(h.client().crypto()->CryptoConnect());
  EXPECT_TRUE(h.client().IsEncryptionEstablished()) << "keys at once";
  CollectingStream* early = h.client().SendRequest("early data");
  EXPECT_GT(early->stream_bytes_written(), 0u) << "written before any answer";
  ASSERT_TRUE(h.sim().RunUntil([&] { return h.client().IsCryptoHandshakeConfirmed(); },
                               QuicTime::Delta::FromSeconds(10)));
  EXPECT_EQ(h.client().crypto()->num_sent_client_hellos(), 1);
  EXPECT_EQ(h.server().crypto()->num_rejections_sent(), 0);
  // A confirmed handshake does not show that the early request arrived, so the test waits until
  // the server has answered it before sending another.
  ASSERT_TRUE(h.sim().RunUntil([&] { return h.server().requests_answered() == 1; },
                               QuicTime::Delta::FromSeconds(10)));
  EXPECT_EQ(h.Request("after"), "after");
}

TEST_F(HandshakeTest, WithoutTheMadeUpConfigTheFirstHelloIsInchoateAndFillsAPacket) {
  const bool saved = FLAGS_quic_enable_fake_0_rtt_handshake;
  // The flag takes effect while the pair is constructed, so it is switched just around that and
  // restored before connecting. A failing ASSERT further down then cannot leave it changed for
  // other tests.
  FLAGS_quic_enable_fake_0_rtt_handshake = false;
  Handshake h;
  FLAGS_quic_enable_fake_0_rtt_handshake = saved;
  ASSERT_TRUE(h.Connect());
  EXPECT_EQ(h.client().crypto()->num_sent_client_hellos(), 2);
  EXPECT_EQ(h.server().crypto()->num_rejections_sent(), 1);
  // The padded hello leaves 50 bytes of the packet for the headers.
  ASSERT_FALSE(h.sim().traffic().empty());
  // The first datagram on the link is the client's inchoate hello.
  EXPECT_GE(h.sim().traffic()[0].bytes.size(), h.sim().client()->max_packet_length() - 50);
  EXPECT_LE(h.sim().traffic()[0].bytes.size(), h.sim().client()->max_packet_length());
  EXPECT_EQ(h.Request("x"), "x");
}

TEST_F(HandshakeTest, AnInchoateHelloMustFitOnePacket) {
  struct Case {
    QuicByteCount packet_length;
    const char* close_detail;  // null: the hello goes out
    const char* log_text;
  };
  // With 50 bytes set aside for headers, a length of 1074 leaves 1024 for the hello and is the
  // smallest that works. 1073 leaves 1023 and is refused as too large, and 50 leaves nothing at
  // all, which is reported as a different failure.
  const Case cases[] = {
      {50, "max_packet_size too smalll",
       "max_packet_length (50) has no room for framing overhead."},
      {1073, "CHLO too large", "Client hello won't fit in a single packet."},
      {1074, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet_length);
    const bool saved = FLAGS_quic_enable_fake_0_rtt_handshake;
    FLAGS_quic_enable_fake_0_rtt_handshake = false;
    Handshake h;
    FLAGS_quic_enable_fake_0_rtt_handshake = saved;
    h.sim().client()->SetMaxPacketLength(c.packet_length);
    // If the connection adjusted the length, the case would silently test another size, so the
    // setting is confirmed first.
    ASSERT_EQ(h.sim().client()->max_packet_length(), c.packet_length);
    // Capturing starts right before the call under test, so messages from the setup cannot satisfy
    // the checks below.
    crypto_test::LogCapture log;
    const bool connected = h.client().crypto()->CryptoConnect();
    if (c.close_detail == nullptr) {
      EXPECT_TRUE(connected);
      EXPECT_EQ(h.client().crypto()->num_sent_client_hellos(), 1);
      continue;
    }
    EXPECT_FALSE(connected);
    EXPECT_TRUE(log.Contains(c.log_text));
    EXPECT_TRUE(log.Contains(c.close_detail));
    // At 50 bytes not even the close packet fits, and the connection reports that first.
    if (c.packet_length > 50) {
      EXPECT_EQ(h.client().error(), QUIC_INTERNAL_ERROR);
      EXPECT_EQ(h.client().error_details(), c.close_detail);
    }
  }
}

TEST_F(HandshakeTest, GatewayRejectionRestartsTheStreamAtOffsetZero) {
  Handshake h;
  // This must come before Connect so that the first hello is the one the gateway turns away.
  h.server().crypto()->set_gateway_rejects(1);
  ASSERT_TRUE(h.Connect()) << h.client().error();
  // The gateway's rejection brought the config: the next hello, at offset 0 again, is full.
  EXPECT_EQ(h.server().crypto()->num_rejections_sent(), 1);
  EXPECT_EQ(h.client().crypto()->num_sent_client_hellos(), 2);
  // The cached state for the server also records that a rejection was received.
  EXPECT_TRUE(h.crypto_config().LookupOrCreate(kServer)->get_rej_recv_flag());
  EXPECT_EQ(h.Request("through the gateway"), "through the gateway");
}

TEST_F(HandshakeTest, VersionNegotiationThenHandshake) {
  // The client prefers 40 and the server speaks only 39, so the client has to fall back before the
  // handshake can finish.
  Handshake h(Unencrypted({QUIC_VERSION_40, QUIC_VERSION_39}, {QUIC_VERSION_39}));
  ASSERT_TRUE(h.Connect()) << h.client().error();
  EXPECT_EQ(h.sim().client()->version(), QUIC_VERSION_39);
  EXPECT_EQ(h.Request("negotiated"), "negotiated");
}

// A server whose certificate or signature does not hold up never gets the full hello on its
// config: the client closes with the proof error after the rejection.
TEST_F(HandshakeTest, AServerWhoseProofFailsIsRefused) {
  // A second root that the client does not trust: its certificates are well formed, and only the
  // issuer is wrong.
  static const TestCertificateAuthority other_authority;
  TestCertificateOptions expired;
  // Both ends of the validity window lie in the past, so this leaf has run out rather than not yet
  // begun.
  expired.valid_from = -7200;
  expired.valid_until = -3600;
  TestCertificateOptions other_host;
  other_host.subject_alt_names = "DNS:other.example";
  const std::unique_ptr<TestProofSource> untrusted = other_authority.Issue();
  const std::unique_ptr<TestProofSource> expired_leaf = DefaultTestAuthority().Issue(expired);
  const std::unique_ptr<TestProofSource> wrong_host = DefaultTestAuthority().Issue(other_host);
  TestServerConfig bad_signature(QuicRandom::GetInstance());
  std::string signature = bad_signature.config_signature();
  // Flipping one bit in the middle keeps the length, so the signature still has its normal size
  // and fails on its content alone.
  signature[signature.size() / 2] ^= 0x01;
  bad_signature.set_config_signature(signature);
  TestServerConfig unreadable_chain(QuicRandom::GetInstance());
  // The explicit length of 2 is needed, because a string built from the bare literal would end at
  // its first zero byte and add nothing.
  unreadable_chain.set_encoded_chain(unreadable_chain.encoded_chain() + std::string("\x00\x00", 2));
  // The configs are given raw pointers; the unique_ptrs above keep ownership and stay alive until
  // the test ends.
  const TestServerConfig untrusted_config(QuicRandom::GetInstance(), untrusted.get());
  const TestServerConfig expired_config(QuicRandom::GetInstance(), expired_leaf.get());
  const TestServerConfig wrong_host_config(QuicRandom::GetInstance(), wrong_host.get());
  const struct {
    const char* name;
    const TestServerConfig* config;
    std::string detail;
  } cases[] = {
      {"wrong signature", &bad_signature, "Proof invalid: server config signature invalid"},
      {"untrusted chain", &untrusted_config, "Proof invalid: certificate chain not trusted"},
      {"expired", &expired_config, "Proof invalid: certificate expired or not yet valid"},
      {"wrong host", &wrong_host_config, "Proof invalid: certificate does not match"},
      {"unreadable chain", &unreadable_chain, "Proof invalid: certificate chain invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture clears the storage only between tests, so each round does it too. Otherwise
    // state from one server could carry over to the next case.
    QuicCachedStateStorage::Destroy();
    Handshake h(Unencrypted(), QuicConfig(), c.config);
    EXPECT_FALSE(h.Connect());
    EXPECT_EQ(h.client().error(), QUIC_PROOF_INVALID);
    // rfind with position 0 can match only at the start, so this is a prefix check and the details
    // may go on after the expected text.
    EXPECT_EQ(h.client().error_details().rfind(c.detail, 0), 0u) << h.client().error_details();
    EXPECT_EQ(h.server().crypto()->num_server_hellos_sent(), 0);
    EXPECT_FALSE(h.crypto_config().LookupOrCreate(kServer)->proof_valid());
  }
  // The same server with a sound proof is accepted.
  QuicCachedStateStorage::Destroy();
  // The control case: it shows that the refusals above come from the bad proofs and not from the
  // setup.
  Handshake good;
  EXPECT_TRUE(good.Connect()) << good.client().error();
}

// A rejection is as large as the server's chain makes it: a large leaf, and a chain through
// many authorities, both take the client through to the server hello.
TEST_F(HandshakeTest, ServersWithLargeOrLongChainsAreAccepted) {
  TestCertificateOptions wide;
  // The names appended here come to 18090 characters: 1200 times the 12 of "name" and ".example",
  // plus 3690 digits.
  for (int i = 0; i < 1200; ++i)
    wide.subject_alt_names += ",DNS:name" + std::to_string(i) + ".example";
  TestCertificateOptions deep;
  deep.intermediates = 10;
  const std::unique_ptr<TestProofSource> wide_leaf = DefaultTestAuthority().Issue(wide);
  const std::unique_ptr<TestProofSource> deep_leaf = DefaultTestAuthority().Issue(deep);
  const TestServerConfig wide_config(QuicRandom::GetInstance(), wide_leaf.get());
  const TestServerConfig deep_config(QuicRandom::GetInstance(), deep_leaf.get());
  // Guards the premise of the first case: a smaller chain would pass without trying a large
  // rejection.
  ASSERT_GT(wide_config.encoded_chain().size(), 16384u);
  const struct {
    const char* name;
    const TestServerConfig* config;
  } cases[] = {{"a large leaf", &wide_config}, {"ten intermediates", &deep_config}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuicCachedStateStorage::Destroy();
    Handshake h(Unencrypted(), QuicConfig(), c.config);
    ASSERT_TRUE(h.Connect()) << h.client().error_details();
    EXPECT_EQ(h.server().crypto()->num_server_hellos_sent(), 1);
    EXPECT_TRUE(h.crypto_config().LookupOrCreate(kServer)->proof_valid());
    EXPECT_EQ(h.Request("past the chain"), "past the chain");
  }
}

TEST_F(HandshakeTest, AClientWithoutAVerifierAcceptsNoServer) {
  // The sessions are assembled by hand here so that the client config can be given a null
  // verifier.
  QuicCryptoClientConfig crypto_config(nullptr);
  QuicConnectionSimulator sim(Unencrypted());
  TestClientSession client(sim.client(), QuicConfig(), &crypto_config, kServer);
  const TestServerConfig config(QuicRandom::GetInstance());
  TestServerSession server(sim.server(), QuicConfig(), &config);
  crypto_test::LogCapture log;
  // Starting still succeeds, since the verifier is first needed when the server's proof arrives.
  ASSERT_TRUE(client.crypto()->CryptoConnect());
  sim.RunUntil([&] { return !sim.client()->connected(); }, QuicTime::Delta::FromSeconds(5));
  EXPECT_EQ(client.error(), QUIC_PROOF_INVALID);
  EXPECT_EQ(client.error_details(), "Proof invalid: no proof verifier");
  EXPECT_TRUE(log.Contains("Check failed: verifier. "));
  // Both sessions are declared after the simulator and so are destroyed before it, while its
  // connections still point to them. The notifiers are cleared and the simulator's own sessions
  // put back as visitors, so nothing refers to a dead session. The cast gives both list elements
  // the same pointer type.
  for (QuicConnection* c : {sim.client(), static_cast<QuicConnection*>(sim.server())}) {
    c->SetSessionNotifier(nullptr);
  }
  sim.client()->set_visitor(&sim.client_session());
  sim.server()->set_visitor(&sim.server_session());
}

TEST_F(HandshakeTest, TheGatewayMarkIsBitSevenOfTheTokensNinthByte) {
  struct Case {
    std::string token;
    bool marked;
  };
  // 0x80 has only bit 7 set and 0x7f has every other bit, so the first two cases isolate it. The
  // third shows that set bits in the first eight bytes do not count, and the last that other bits
  // and trailing bytes do not matter.
  const Case cases[] = {
      {std::string(8, '\0') + std::string(1, '\x80'), true},
      {std::string(8, '\0') + std::string(1, '\x7f'), false},
      {std::string(8, '\xff') + std::string(1, '\x00') + "rest", false},
      {std::string(8, '\0') + std::string(1, '\xc1') + "rest", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuicCryptoClientStream::check_chello_01rtt(c.token), c.marked);
  }
}

TEST_F(HandshakeTest, ProofCookieChecksVersionAndNonce) {
  const TestServerConfig config(QuicRandom::GetInstance());
  const std::string nonce(32, 'n');
  // The proof is made for version 39 and this nonce. Each later check changes just one input, so a
  // mismatch can have only one cause.
  const std::optional<std::string> proof =
      keyed_hashes::MakeProofCookie(config.serialized(), QUIC_VERSION_39, nonce, 7);
  ASSERT_TRUE(proof.has_value());
  std::string detail;
  // Zero means the proof matches and 1 that it does not, the reverse of a boolean.
  EXPECT_EQ(QuicCryptoClientStream::check_proof_cookie(config.serialized(), QUIC_VERSION_39, *proof,
                                                       nonce, &detail),
            0);
  EXPECT_EQ(QuicCryptoClientStream::check_proof_cookie(config.serialized(), QUIC_VERSION_38, *proof,
                                                       nonce, &detail),
            1);
  EXPECT_EQ(detail, "quic_version mismatch");
  // The version is right again and the nonce has the same length, so only its content differs.
  EXPECT_EQ(QuicCryptoClientStream::check_proof_cookie(config.serialized(), QUIC_VERSION_39, *proof,
                                                       std::string(32, 'm'), &detail),
            1);
}

}  // namespace
}  // namespace test
}  // namespace net
