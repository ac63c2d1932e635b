/*
 * Plays the server's side of the QUIC crypto handshake for tests, with a TestServerConfig holding
 * the key, the serialised config and its signature. An acceptable client hello is answered with a
 * rejection, which gives the client the config, or with a server hello, which completes the
 * handshake. SendServerHello derives initial and then forward-secure keys, and installs them
 * around the sending of the hello so that the client can follow the change. Counters of gateway
 * and stateless rejects force rejections before a handshake may succeed.
 */
#include "quic/test_tools/test_server_crypto_stream.h"

#include <array>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_framer.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_session.h"
#include "quic/core/quic_utils.h"
#include "quic/crypto/crypto_utils.h"
#include "quic/crypto/keyed_hashes.h"
#include "quic/crypto/x509_proof_verifier.h"
#include "quic/test_tools/test_certificates.h"

namespace net {
namespace test {
namespace {

// The client keys its initial secrets to the first cached certificate, which is this text once
// a proof has been cached (no chain is ever sent or checked).
constexpr char kLeafCert[] = "Dummy cert";
constexpr uint64_t kConfigLifetimeSeconds = 24 * 3600;

std::string RandomBytes(QuicRandom* rand, size_t n) {
  std::string s(n, '\0');
  rand->RandBytes(s.data(), n);
  return s;
}

}  // namespace

// The config is serialised first and then signed, so config_signature_ is made from exactly the
// bytes that serialized_ gives to rejections and key derivation. A null proof_source selects the
// default test leaf.
TestServerConfig::TestServerConfig(QuicRandom* rand, const TestProofSource* proof_source)
    : key_(Curve25519KeyExchange::New(Curve25519KeyExchange::NewPrivateKey(rand))),
      scid_(RandomBytes(rand, 16)),
      orbit_(RandomBytes(rand, 8)) {
  CryptoHandshakeMessage scfg;
  scfg.set_tag(kSCFG);
  scfg.SetVector(kKEXS, QuicTagVector{kC255});
  scfg.SetVector(kAEAD, QuicTagVector{kCC20});
  // The public value is preceded by its length in three little-endian bytes; a 32-byte Curve25519
  // key gives 0x20, 0, 0.
  std::string pubs(3, '\0');
  pubs[0] = static_cast<char>(key_->public_value().size());
  pubs.append(key_->public_value().data(), key_->public_value().size());
  scfg.SetStringPiece(kPUBS, pubs);
  // Far ahead; rejections carry their own time to live.
  scfg.SetValue(kEXPY, uint64_t{4102444800});
  scfg.SetStringPiece(kOBIT, orbit_);
  scfg.SetStringPiece(kSCID, scid_);
  // The proof cookie reads the first 132 bytes of the config.
  scfg.set_minimum_size(160);
  std::unique_ptr<QuicData> data(
      CryptoFramer::ConstructHandshakeMessage(scfg, Perspective::IS_SERVER));
  serialized_ = data->AsStringPiece().as_string();
  if (proof_source == nullptr) proof_source = &DefaultTestProofSource();
  encoded_chain_ = EncodeCertificateChain(proof_source->chain());
  config_signature_ = proof_source->SignServerConfig(serialized_);
}

TestServerCryptoStream::TestServerCryptoStream(QuicSession* session, const TestServerConfig* config)
    : QuicCryptoStream(session), config_(config) {}

void TestServerCryptoStream::OnHandshakeMessage(const CryptoHandshakeMessage& message) {
  QuicCryptoStream::OnHandshakeMessage(message);
  if (handshake_confirmed_) {
    CloseConnectionWithDetails(QUIC_CRYPTO_MESSAGE_AFTER_HANDSHAKE_COMPLETE,
                               "Unexpected handshake message");
    return;
  }
  std::string error_details;
  const QuicErrorCode valid = CryptoUtils::ValidateClientHello(
      message, session()->connection()->version(), session()->connection()->supported_versions(),
      &error_details);
  if (valid != QUIC_NO_ERROR) {
    CloseConnectionWithDetails(valid, error_details);
    return;
  }
  base::StringPiece scid, nonp;
  // The nonce is needed even in a full hello, because that may still end in a rejection, whose
  // proof is computed over it.
  if (!message.GetStringPiece(kNONP, &nonp) || nonp.size() != keyed_hashes::kNonceLength) {
    CloseConnectionWithDetails(QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "Missing NONP");
    return;
  }
  // Forced rejections come first, even for a complete hello. Otherwise a server hello needs a
  // config id that matches ours and a client public value; a hello without them is sent the config
  // instead.
  if (gateway_rejects_ > 0 || stateless_rejects_ > 0 || !message.GetStringPiece(kSCID, &scid) ||
      scid != base::StringPiece(config_->scid()) || !message.HasStringPiece(kPUBS)) {
    SendRejection(message);
    return;
  }
  if (!SendServerHello(message, &error_details)) {
    // A full hello this server cannot key (a stale config, say) gets a fresh rejection.
    SendRejection(message);
  }
}

// Each call uses up at most one stateless and one gateway reject; when both are pending, a single
// message serves for both.
void TestServerCryptoStream::SendRejection(const CryptoHandshakeMessage& client_hello) {
  QuicRandom* rand = session()->connection()->helper()->GetRandomGenerator();
  base::StringPiece nonp;
  client_hello.GetStringPiece(kNONP, &nonp);
  CryptoHandshakeMessage rej;
  rej.set_tag(kREJ);
  if (stateless_rejects_ > 0) {
    --stateless_rejects_;
    rej.set_tag(kSREJ);
    designated_connection_id_ = rand->RandUint64();
    // The client reads the id in its wire order.
    rej.SetValue(kRCID, QuicUtils::IsConnectionIdWireFormatBigEndian(Perspective::IS_CLIENT)
                            ? __builtin_bswap64(designated_connection_id_)
                            : designated_connection_id_);
  }
  rej.SetStringPiece(kSCFG, config_->serialized());
  std::string token = RandomBytes(rand, 16);
  const bool from_gateway = gateway_rejects_ > 0;
  // The top bit of byte 8 tells the two kinds apart: a random 0x35 becomes 0xb5 from the gateway
  // and stays 0x35 otherwise.
  token[8] = static_cast<char>(from_gateway ? (token[8] | 0x80) : (token[8] & 0x7f));
  if (from_gateway) --gateway_rejects_;
  rej.SetStringPiece(kSTK, token);
  server_nonce_ = RandomBytes(rand, 32);
  rej.SetStringPiece(kSNO, server_nonce_);
  uint16_t rand_siv;
  rand->RandBytes(&rand_siv, sizeof(rand_siv));
  const std::optional<std::string> proof = keyed_hashes::MakeProofCookie(
      config_->serialized(), static_cast<uint32_t>(session()->connection()->version()),
      std::string_view(nonp.data(), nonp.size()), rand_siv);
  if (proof) rej.SetStringPiece(kPROF, *proof);
  rej.SetStringPiece(kCertificateTag, config_->encoded_chain());
  rej.SetStringPiece(kCSIG, config_->config_signature());
  rej.SetValue(kSTTL, kConfigLifetimeSeconds);
  ++num_rejections_sent_;
  SendHandshakeMessage(rej);
  // Only noted here; OnDataAvailable does the reset once the base class has returned from handling
  // the incoming data.
  restart_stream_ = from_gateway;
}

void TestServerCryptoStream::OnDataAvailable() {
  QuicCryptoStream::OnDataAvailable();
  if (!restart_stream_) return;
  // Cleared before the reset, so one gateway rejection restarts the stream once.
  restart_stream_ = false;
  sequencer()->ResetBuffer();
  ResetStreamBytesWritten();
}

// Each failure returns before the connection's keys are touched, which is what lets the caller
// fall back to a rejection. Once the setters begin, the function runs through to true.
bool TestServerCryptoStream::SendServerHello(const CryptoHandshakeMessage& client_hello,
                                             std::string* error_details) {
  QuicConnection* connection = session()->connection();
  QuicRandom* rand = connection->helper()->GetRandomGenerator();
  base::StringPiece client_public, client_nonce;
  if (!client_hello.GetStringPiece(kPUBS, &client_public) ||
      !client_hello.GetStringPiece(kNONC, &client_nonce) || client_nonce.size() != 32) {
    *error_details = "Missing PUBS or NONC";
    return false;
  }
  std::string initial_secret;
  if (!config_->key().CalculateSharedKey(client_public, &initial_secret)) {
    *error_details = "Key exchange failure";
    return false;
  }
  base::StringPiece hello_sno;
  const std::string server_nonce =
      client_hello.GetStringPiece(kSNO, &hello_sno) ? hello_sno.as_string() : std::string();
  // The client keys to the hello as it serialised it: the same bytes again, padding included.
  uint64_t connection_id = connection->connection_id();
  if (QuicUtils::IsConnectionIdWireFormatBigEndian(Perspective::IS_CLIENT)) {
    connection_id = __builtin_bswap64(connection_id);
  }
  // Both key sets bind to this suffix: connection id in the client's wire order, hello, config,
  // certificate. One differing byte, or another order, would leave the two sides with different
  // keys.
  std::string suffix(reinterpret_cast<const char*>(&connection_id), sizeof(connection_id));
  const QuicData& hello_bytes = client_hello.GetSerialized(Perspective::IS_CLIENT);
  suffix.append(hello_bytes.data(), hello_bytes.length());
  suffix.append(config_->serialized());
  suffix.append(kLeafCert);

  DiversificationNonce diversification_nonce;
  rand->RandBytes(diversification_nonce, sizeof(diversification_nonce));
  CrypterPair initial;
  // sizeof takes the label's whole array, so a terminating zero byte, if it has one, is part of
  // the input.
  std::string initial_input(kInitialLabel, sizeof(kInitialLabel));
  initial_input += suffix;
  // The initial keys are diversified with a nonce the client needs as well, hence
  // SetDiversificationNonce below.
  if (!CryptoUtils::DeriveKeys(initial_secret, kCC20, client_nonce, server_nonce, initial_input,
                               Perspective::IS_SERVER,
                               CryptoUtils::Diversification::Now(&diversification_nonce), &initial,
                               &crypto_negotiated_params_->initial_subkey_secret)) {
    *error_details = "Symmetric key setup failed";
    return false;
  }
  // A fresh key pair for each hello stands in for the config's long-lived one, so the
  // forward-secure secret cannot be recomputed from the config key later.
  std::unique_ptr<KeyExchange> ephemeral(config_->key().NewKeyPair(rand));
  std::string forward_secure_secret;
  if (!ephemeral->CalculateSharedKey(client_public, &forward_secure_secret)) {
    *error_details = "Key exchange failure";
    return false;
  }
  // This nonce takes the server nonce's place in the second derivation and goes out as SNO in the
  // server hello, so that the client can derive the same keys.
  const std::string shlo_nonce = RandomBytes(rand, 32);
  CrypterPair forward_secure;
  std::string forward_secure_input(kForwardSecureLabel, sizeof(kForwardSecureLabel));
  forward_secure_input += suffix;
  if (!CryptoUtils::DeriveKeys(forward_secure_secret, kCC20, client_nonce, shlo_nonce,
                               forward_secure_input, Perspective::IS_SERVER,
                               CryptoUtils::Diversification::Never(), &forward_secure,
                               &crypto_negotiated_params_->subkey_secret)) {
    *error_details = "Symmetric key setup failed";
    return false;
  }
  // The initial keys go in before the server hello is sent, as the client needs the hello's PUBS
  // and SNO to derive the forward-secure ones; a hello sent under those would be unreadable to it.
  connection->SetDecrypter(ENCRYPTION_INITIAL, initial.decrypter.release());
  connection->SetEncrypter(ENCRYPTION_INITIAL, initial.encrypter.release());
  connection->SetDiversificationNonce(diversification_nonce);
  connection->SetDefaultEncryptionLevel(ENCRYPTION_INITIAL);
  encryption_established_ = true;

  // The server hello carries the negotiated values (the smaller idle time-out, say), so the
  // client's hello is taken in first.
  std::string config_error;
  const bool negotiated = session()->config()->ProcessPeerHello(client_hello, CLIENT_HELLO,
                                                                &config_error) == QUIC_NO_ERROR;
  CryptoHandshakeMessage shlo;
  shlo.set_tag(kSHLO);
  session()->config()->ToHandshakeMessage(&shlo);
  QuicTagVector versions;
  for (QuicVersion v : connection->supported_versions())
    versions.push_back(QuicVersionToQuicTag(v));
  shlo.SetVector(kVER, versions);
  shlo.SetStringPiece(kPUBS, ephemeral->public_value());
  shlo.SetStringPiece(kSNO, shlo_nonce);
  ++num_server_hellos_sent_;
  SendHandshakeMessage(shlo);
  if (negotiated) session()->OnConfigNegotiated();
  // Everything after the server hello goes forward-secure; the client's first such packet
  // switches the decrypter too.
  connection->SetEncrypter(ENCRYPTION_FORWARD_SECURE, forward_secure.encrypter.release());
  connection->SetDefaultEncryptionLevel(ENCRYPTION_FORWARD_SECURE);
  // Added beside the initial decrypter, not in its place, since packets the client sent under
  // initial keys may still arrive.
  connection->SetAlternativeDecrypter(ENCRYPTION_FORWARD_SECURE, forward_secure.decrypter.release(),
                                      false);
  // From here on OnHandshakeMessage closes the connection on any further handshake message.
  handshake_confirmed_ = true;
  session()->OnCryptoHandshakeEvent(QuicSession::HANDSHAKE_COMPLETE);
  return true;
}

}  // namespace test
}  // namespace net
