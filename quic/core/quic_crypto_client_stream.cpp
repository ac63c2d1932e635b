/*
 * Takes a client connection from its first hello to forward-secure keys. Each handshake step reads
 * the server's cache entry and names its successor in next_state_, and one loop runs the steps
 * until a hello is out or nothing is left to do. CryptoConnect enters that loop without a message,
 * and OnHandshakeMessage enters it again with the server's reply, in the state the last hello left
 * behind. The cache entry carries config, token and proof between steps, and chlo_hash_ ties the
 * server's answers to the latest hello. Failures are reported by closing the connection, not by
 * return values. Once the handshake is confirmed, a server config update is the only message still
 * accepted.
 */
#include "quic/core/quic_crypto_client_stream.h"

#include <string>
#include <vector>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_session.h"
#include "quic/crypto/crypto_utils.h"
#include "quic/crypto/keyed_hashes.h"
#include "quic/crypto/x509_proof_verifier.h"

namespace net {
namespace {

// Room left in the first packet for the packet and frame headers around an inchoate hello.
constexpr size_t kFramingOverhead = 50;
// Together with the framing room this demands a packet of at least 1074 bytes: 1074 - 50 is
// exactly 1024, while 1073 closes the connection.
constexpr size_t kMinClientHelloSize = 1024;

}  // namespace

// Keeps plain pointers to the config and the proof handler, so both must outlive the stream. The
// handler may be null; the config is used without a check.
QuicCryptoClientStream::QuicCryptoClientStream(const QuicServerId& server_id, QuicSession* session,
                                               QuicCryptoClientConfig* crypto_config,
                                               ProofHandler* proof_handler)
    : QuicCryptoClientStreamBase(session),
      crypto_config_(crypto_config),
      server_id_(server_id),
      proof_handler_(proof_handler) {
  QUIC_DCHECK_EQ(Perspective::IS_CLIENT, session->connection()->perspective());
}

QuicCryptoClientStream::~QuicCryptoClientStream() = default;

QuicWallTime QuicCryptoClientStream::WallNow() const {
  return session()->connection()->clock()->WallNow();
}

// The loop has no result of its own. A failed step shows only in the connection being closed,
// which is why the connected state is returned.
bool QuicCryptoClientStream::CryptoConnect() {
  next_state_ = STATE_INITIALIZE;
  DoHandshakeLoop(nullptr);
  return session()->connection()->connected();
}

void QuicCryptoClientStream::OnHandshakeMessage(const CryptoHandshakeMessage& message) {
  // Runs first, so the message is logged and the session told even when it is refused below.
  QuicCryptoStream::OnHandshakeMessage(message);
  if (message.tag() == kSCUP) {
    if (!handshake_confirmed()) {
      CloseConnectionWithDetails(QUIC_CRYPTO_UPDATE_BEFORE_HANDSHAKE_COMPLETE,
                                 "Early SCUP disallowed");
      return;
    }
    HandleServerConfigUpdateMessage(message);
    // Also counts an update whose processing has just closed the connection.
    ++num_scup_messages_received_;
    return;
  }
  if (handshake_confirmed()) {
    CloseConnectionWithDetails(QUIC_CRYPTO_MESSAGE_AFTER_HANDSHAKE_COMPLETE,
                               "Unexpected handshake message");
    return;
  }
  // next_state_ is normally STATE_RECV_REJ after an inchoate hello and STATE_RECV_SHLO after a
  // full one.
  DoHandshakeLoop(&message);
}

// Takes new server config into the cache after the handshake and has its proof checked. No hello
// follows: with the handshake confirmed, DoVerifyProofComplete ends the loop.
void QuicCryptoClientStream::HandleServerConfigUpdateMessage(
    const CryptoHandshakeMessage& server_config_update) {
  QUIC_DCHECK(server_config_update.tag() == kSCUP);
  QuicCryptoClientConfig::CachedState* cached = crypto_config_->LookupOrCreate(server_id_);
  std::string error_details;
  const QuicErrorCode error = crypto_config_->ProcessServerConfigUpdate(
      server_config_update, WallNow(), session()->connection()->version(), chlo_hash_, cached,
      crypto_negotiated_params_.get(), &error_details);
  if (error != QUIC_NO_ERROR) {
    CloseConnectionWithDetails(error, "Server config update invalid: " + error_details);
    return;
  }
  QUIC_DCHECK(handshake_confirmed());
  next_state_ = STATE_INITIALIZE_SCUP;
  DoHandshakeLoop(nullptr);
}

// Runs steps until one waits for the server or sets STATE_NONE. The same message may serve two
// steps, as when DoReceiveSHLO finds a rejection and hands it to DoReceiveREJ. A null message is
// used for starts that no server message triggered.
void QuicCryptoClientStream::DoHandshakeLoop(const CryptoHandshakeMessage* in) {
  QuicCryptoClientConfig::CachedState* cached = crypto_config_->LookupOrCreate(server_id_);
  State state;
  do {
    QUIC_DCHECK_NE(STATE_NONE, next_state_);
    state = next_state_;
    // Each step must choose its successor. One that does not leaves the idle state, and the next
    // pass or the next message then closes the connection.
    next_state_ = STATE_IDLE;
    switch (state) {
      case STATE_INITIALIZE:
        DoInitialize(cached);
        break;
      case STATE_SEND_CHLO:
        DoSendCHLO(cached);
        return;  // the answer is awaited
      case STATE_RECV_REJ:
        DoReceiveREJ(in, cached);
        // DoReceiveREJ picks this state only for a repeated gateway rejection, which is then used
        // up. Looping on would hand that same rejection to DoReceiveSHLO instead of waiting for
        // the next message.
        if (next_state_ == STATE_RECV_SHLO) return;
        break;
      case STATE_VERIFY_PROOF:
        DoVerifyProof(cached);
        break;
      case STATE_VERIFY_PROOF_COMPLETE:
        DoVerifyProofComplete(cached);
        break;
      case STATE_GET_CHANNEL_ID:
        DoGetChannelID(cached);
        break;
      case STATE_GET_CHANNEL_ID_COMPLETE:
        // Reached only after a lookup, and there is never a key to find.
        next_state_ = STATE_NONE;
        CloseConnectionWithDetails(QUIC_INVALID_CHANNEL_ID_SIGNATURE, "Channel ID lookup failed");
        return;
      case STATE_RECV_SHLO:
        DoReceiveSHLO(in, cached);
        break;
      case STATE_INITIALIZE_SCUP:
        DoInitializeServerConfigUpdate(cached);
        break;
      case STATE_IDLE:
        CloseConnectionWithDetails(QUIC_INVALID_CRYPTO_MESSAGE_TYPE, "Handshake in idle state");
        return;
      case STATE_NONE:
        QUIC_LOG(FATAL) << "Check failed: false. ";
        return;
    }
  } while (next_state_ != STATE_NONE);
}

// Chooses between checking a stored proof first and going straight towards a hello. Restoring the
// stored hash puts chlo_hash_ back to the value that belongs to the cached proof; DoSendCHLO
// replaces it when a new hello is hashed.
void QuicCryptoClientStream::DoInitialize(QuicCryptoClientConfig::CachedState* cached) {
  if (!cached->IsEmpty() && !cached->signature().empty()) {
    QUIC_DCHECK(crypto_config_->proof_verifier());
    // A cached proof is checked again even when it is marked valid.
    chlo_hash_ = cached->chlo_hash();
    next_state_ = STATE_VERIFY_PROOF;
  } else {
    next_state_ = STATE_GET_CHANNEL_ID;
  }
}

// Sends an inchoate hello when the cached config is not complete at the current time, otherwise a
// full one that also brings up initial encryption. After a stateless reject it sends nothing and
// closes the connection.
void QuicCryptoClientStream::DoSendCHLO(QuicCryptoClientConfig::CachedState* cached) {
  QuicConnection* connection = session()->connection();
  // Checked here rather than in DoReceiveREJ, so that the rejection's config and proof have gone
  // through the cache and the proof check before this connection ends.
  if (stateless_reject_received_) {
    next_state_ = STATE_NONE;
    if (connection->connected()) {
      connection->CloseConnection(QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT,
                                  "stateless reject received", CLOSE_SILENTLY);
    }
    return;
  }
  // An earlier full hello may have raised the level. After its rejection the new hello must again
  // go out unencrypted.
  connection->SetDefaultEncryptionLevel(ENCRYPTION_NONE);
  encryption_established_ = false;
  // The test comes before the increment, so with a limit of 3 the counts 0 to 3 pass: four hellos
  // may be sent, and the attempt at a fifth closes the connection.
  if (num_client_hellos_ > kMaxClientHellos) {
    CloseConnectionWithDetails(QUIC_CRYPTO_TOO_MANY_REJECTS,
                               "More than " + std::to_string(kMaxClientHellos) + " rejects");
    return;
  }
  ++num_client_hellos_;

  CryptoHandshakeMessage out;
  QUIC_DCHECK(session() != nullptr);
  QUIC_DCHECK(session()->config() != nullptr);
  session()->config()->ToHandshakeMessage(&out);
  out.SetValue(kCTIM, static_cast<uint64_t>(WallNow().ToUNIXSeconds()));
  QuicRandom* rand = connection->helper()->GetRandomGenerator();
  if (!cached->IsComplete(WallNow())) {
    crypto_config_->FillInchoateClientHello(
        server_id_, connection->supported_versions()[0], cached, rand, /*demand_x509_proof=*/true,
        crypto_negotiated_params_.get(), &out, connection->connection_id(), WallNow());
    const size_t max_packet_size = connection->max_packet_length();
    // Guards the unsigned subtractions below, which would wrap to a huge size for a packet smaller
    // than the overhead.
    if (max_packet_size <= kFramingOverhead) {
      QUIC_LOG(INFO) << "max_packet_length (" << max_packet_size
                     << ") has no room for framing overhead.";
      CloseConnectionWithDetails(QUIC_INTERNAL_ERROR, "max_packet_size too smalll");
      return;
    }
    if (max_packet_size - kFramingOverhead < kMinClientHelloSize) {
      QUIC_LOG(INFO) << "Client hello won't fit in a single packet.";
      CloseConnectionWithDetails(QUIC_INTERNAL_ERROR, "CHLO too large");
      return;
    }
    // The padded hello fills one packet.
    out.set_minimum_size(max_packet_size - kFramingOverhead);
    next_state_ = STATE_RECV_REJ;
    // Hashed after the minimum size is set, so the hash covers the padded message that is really
    // sent.
    CryptoUtils::HashHandshakeMessage(out, &chlo_hash_, Perspective::IS_CLIENT);
    SendHandshakeMessage(out);
    return;
  }

  // A nonce already negotiated on this connection takes precedence; the cached one only fills the
  // gap.
  if (FLAGS_quic_reloadable_flag_enable_quic_stateless_reject_support &&
      crypto_negotiated_params_->server_nonce.empty() && cached->has_server_nonce()) {
    crypto_negotiated_params_->server_nonce = cached->GetNextServerNonce();
    QUIC_DCHECK(!crypto_negotiated_params_->server_nonce.empty());
  }
  std::string error_details;
  // Besides the message, this call fills the initial crypters in the negotiated parameters, which
  // are installed further down.
  const QuicErrorCode error = crypto_config_->FillClientHello(
      server_id_, connection->connection_id(), connection->supported_versions()[0], cached,
      WallNow(), rand, crypto_negotiated_params_.get(), &out, &error_details);
  if (error != QUIC_NO_ERROR) {
    // The next connection starts over with an inchoate hello.
    cached->InvalidateServerConfig();
    CloseConnectionWithDetails(error, error_details);
    return;
  }
  CryptoUtils::HashHandshakeMessage(out, &chlo_hash_, Perspective::IS_CLIENT);
  next_state_ = STATE_RECV_SHLO;
  // Must come before the initial encrypter becomes the default: the hello has to leave at
  // ENCRYPTION_NONE.
  SendHandshakeMessage(out);
  // The server's initial-level packets are taken as soon as they come, then replace the
  // primary decrypter.
  connection->SetAlternativeDecrypter(
      ENCRYPTION_INITIAL, crypto_negotiated_params_->initial_crypters.decrypter.release(), true);
  // release() hands the crypter over to the connection, and the negotiated parameters no longer
  // hold it.
  connection->SetEncrypter(ENCRYPTION_INITIAL,
                           crypto_negotiated_params_->initial_crypters.encrypter.release());
  connection->SetDefaultEncryptionLevel(ENCRYPTION_INITIAL);
  // From here data can be sent under the initial keys without waiting for the server hello.
  encryption_established_ = true;
  session()->OnCryptoHandshakeEvent(QuicSession::ENCRYPTION_RENEWED);
}

// Takes a rejection into the cache and decides what comes next: a proof check, another hello, or
// waiting on when a gateway has rejected before.
void QuicCryptoClientStream::DoReceiveREJ(const CryptoHandshakeMessage* in,
                                          QuicCryptoClientConfig::CachedState* cached) {
  if (in == nullptr || (in->tag() != kREJ && in->tag() != kSREJ)) {
    next_state_ = STATE_NONE;
    CloseConnectionWithDetails(QUIC_INVALID_CRYPTO_MESSAGE_TYPE, "Expected REJ");
    return;
  }
  QuicTagVector reject_reasons;
  if (in->GetTaglist(kRREJ, &reject_reasons) == QUIC_NO_ERROR) {
    uint32_t packed_error = 0;
    // Used for the log only. Reason n sets bit n - 1, so reasons 1 and 5 give 1 + 16 = 17; values
    // outside 1 to 31 are skipped, which keeps the shift within the word.
    for (QuicTag reason : reject_reasons) {
      if (reason >= 1 && reason <= 31) packed_error |= 1u << (reason - 1);
    }
    QUIC_VLOG(1) << "Reasons for rejection: " << packed_error;
  }
  // Overwritten by each rejection and acted on later, in DoSendCHLO.
  stateless_reject_received_ = in->tag() == kSREJ;
  QuicConnection* connection = session()->connection();
  std::string error_details;
  const QuicErrorCode error =
      crypto_config_->ProcessRejection(*in, WallNow(), connection->version(), chlo_hash_, cached,
                                       crypto_negotiated_params_.get(), &error_details);
  if (error != QUIC_NO_ERROR) {
    next_state_ = STATE_NONE;
    CloseConnectionWithDetails(error, error_details);
    return;
  }
  // Must follow ProcessRejection, since it looks at the token in the cache entry that call
  // updates.
  if (keyed_hashes::HasGatewayMark(cached->source_address_token())) {
    // Read back by QuicCryptoStream::OnDataAvailable, which resets the receive buffer once the
    // framer has no bytes left.
    reject_origin_ = kGatewayReject;
    QUIC_LOG(INFO) << "Receive REJ from QGW";
    // The server behind the gateway numbers its packets and this stream from the start again.
    connection->received_packet_manager().clear_all_record();
    ResetStreamBytesRead();
    // The flag sits in the cache entry, not in this stream. The first gateway rejection sets it
    // and is answered with a hello; when it is already set, no new hello is sent and the stream
    // waits for the next message.
    if (cached->get_rej_recv_flag()) {
      next_state_ = STATE_RECV_SHLO;
      return;
    }
    cached->set_rej_recv_flag(true);
    // Makes the next hello start at stream offset 0 again, matching the reset on the receiving
    // side.
    ResetStreamBytesWritten();
  } else {
    reject_origin_ = kServerReject;
    QUIC_LOG(INFO) << "Receive REJ from server";
  }
  // The rejection shows that the earlier hello arrived, so its unencrypted packets need no
  // retransmission.
  connection->NeuterUnencryptedPackets();
  // A proof already marked valid is not checked again on this path, unlike in DoInitialize.
  if (!cached->proof_valid() && !cached->signature().empty()) {
    next_state_ = STATE_VERIFY_PROOF;
  } else {
    next_state_ = STATE_GET_CHANNEL_ID;
  }
}

// Passes each piece on by pointer and length, so zero bytes inside the binary values do not cut
// them short. error_details is written only on failure.
int QuicCryptoClientStream::check_proof_cookie(base::StringPiece server_config, QuicVersion version,
                                               base::StringPiece signature,
                                               base::StringPiece nonce_with_token,
                                               std::string* error_details) {
  const keyed_hashes::ProofCookieResult result = keyed_hashes::CheckProofCookie(
      std::string_view(server_config.data(), server_config.size()), static_cast<uint32_t>(version),
      std::string_view(signature.data(), signature.size()),
      std::string_view(nonce_with_token.data(), nonce_with_token.size()));
  if (result == keyed_hashes::ProofCookieResult::kValid) return 0;
  *error_details = keyed_hashes::ProofCookieResultToString(result);
  return 1;
}

void QuicCryptoClientStream::DoVerifyProof(QuicCryptoClientConfig::CachedState* cached) {
  ProofVerifier* verifier = crypto_config_->proof_verifier();
  QUIC_DCHECK(verifier);
  // Set before any check, so each early return below reaches DoVerifyProofComplete, which then
  // acts on verify_ok_ and the error text.
  next_state_ = STATE_VERIFY_PROOF_COMPLETE;
  // Remembers which state of the cache entry is being checked; DoVerifyProofComplete compares it
  // before accepting the result.
  generation_counter_ = cached->generation_counter();
  verify_ok_ =
      check_proof_cookie(cached->server_config(), session()->connection()->version(),
                         cached->signature(), cached->client_nonp(), &verify_error_details_) == 0;
  if (!verify_ok_) return;
  // The cookie only shows the rejection answers our hello; the certificate shows who sent it.
  if (verifier == nullptr) {
    verify_ok_ = false;
    verify_error_details_ = "no proof verifier";
    return;
  }
  std::vector<std::string> chain;
  // An empty encoded chain is not treated as a parse error; the verifier then receives an empty
  // list.
  if (!cached->encoded_cert_chain().empty() &&
      !ParseCertificateChain(cached->encoded_cert_chain(), &chain)) {
    verify_ok_ = false;
    verify_error_details_ = "certificate chain invalid";
    return;
  }
  // Two signatures are involved: signature() was the input of the cookie check, while
  // config_signature() is what the verifier checks over the config for this host.
  verify_ok_ = verifier->VerifyProof(server_id_.host(), cached->server_config(), chain,
                                     cached->config_signature(), &verify_error_details_);
}

void QuicCryptoClientStream::DoVerifyProofComplete(QuicCryptoClientConfig::CachedState* cached) {
  if (!verify_ok_) {
    // No hello sent yet means the proof came from the cache, so the server has done nothing wrong
    // and a fresh start is possible. After any hello, including during a config update, a bad
    // proof closes the connection.
    if (num_client_hellos_ == 0) {
      // A stored proof that no longer checks out: start over without it.
      cached->Clear();
      next_state_ = STATE_INITIALIZE;
      return;
    }
    next_state_ = STATE_NONE;
    CloseConnectionWithDetails(QUIC_PROOF_INVALID, "Proof invalid: " + verify_error_details_);
    return;
  }
  // The entry changed since the check began, so the result belongs to old data and the new
  // contents must be verified.
  if (generation_counter_ != cached->generation_counter()) {
    next_state_ = STATE_VERIFY_PROOF;
    return;
  }
  SetCachedProofValid(cached);
  // A confirmed handshake means this was a config update, which needs no new hello.
  next_state_ = handshake_confirmed() ? STATE_NONE : STATE_GET_CHANNEL_ID;
}

void QuicCryptoClientStream::DoGetChannelID(QuicCryptoClientConfig::CachedState* cached) {
  next_state_ = STATE_GET_CHANNEL_ID_COMPLETE;
  // Without a channel-ID source there is no lookup: the hello goes out without a key.
  if (!RequiresChannelID(cached)) next_state_ = STATE_SEND_CHLO;
}

// Accepts the server hello, negotiates the session config and switches to forward-secure keys.
// Setting STATE_NONE first makes the error paths end the loop; only an unprotected rejection
// changes it.
void QuicCryptoClientStream::DoReceiveSHLO(const CryptoHandshakeMessage* in,
                                           QuicCryptoClientConfig::CachedState* cached) {
  next_state_ = STATE_NONE;
  QuicConnection* connection = session()->connection();
  if (in == nullptr) {
    CloseConnectionWithDetails(QUIC_INVALID_CRYPTO_MESSAGE_TYPE, "Expected SHLO or REJ");
    return;
  }
  if (in->tag() == kREJ || in->tag() == kSREJ) {
    // No initial-level packet came yet: the rejection is an unprotected one, taken as such.
    if (connection->alternative_decrypter() != nullptr) {
      // The loop goes round with the same message, so DoReceiveREJ processes it right away.
      next_state_ = STATE_RECV_REJ;
      return;
    }
    CloseConnectionWithDetails(QUIC_CRYPTO_ENCRYPTION_LEVEL_INCORRECT, "encrypted REJ message");
    return;
  }
  if (in->tag() != kSHLO) {
    CloseConnectionWithDetails(QUIC_INVALID_CRYPTO_MESSAGE_TYPE, "Expected SHLO or REJ");
    return;
  }
  // The full hello installed the initial decrypter as the alternative one. If it is still waiting
  // there, no initial-level packet has been decrypted and this hello came unencrypted.
  if (connection->alternative_decrypter() != nullptr) {
    CloseConnectionWithDetails(QUIC_CRYPTO_ENCRYPTION_LEVEL_INCORRECT, "unencrypted SHLO message");
    return;
  }
  std::string error_details;
  QuicErrorCode error =
      crypto_config_->ProcessServerHello(*in, connection->connection_id(), connection->version(),
                                         connection->server_supported_versions(), cached,
                                         crypto_negotiated_params_.get(), &error_details);
  if (error != QUIC_NO_ERROR) {
    CloseConnectionWithDetails(error, "Server hello invalid: " + error_details);
    return;
  }
  // The message is read twice: the crypto config takes the key exchange from it, the session
  // config its transport parameters. The session hears of negotiated values only after both
  // succeed.
  error = session()->config()->ProcessPeerHello(*in, SERVER_HELLO, &error_details);
  if (error != QUIC_NO_ERROR) {
    CloseConnectionWithDetails(error, "Server hello invalid: " + error_details);
    return;
  }
  session()->OnConfigNegotiated();
  CrypterPair* crypters = &crypto_negotiated_params_->forward_secure_crypters;
  connection->SetAlternativeDecrypter(ENCRYPTION_FORWARD_SECURE, crypters->decrypter.release(),
                                      false);
  connection->SetEncrypter(ENCRYPTION_FORWARD_SECURE, crypters->encrypter.release());
  connection->SetDefaultEncryptionLevel(ENCRYPTION_FORWARD_SECURE);
  // Set before the session and the connection are told, so code run from those calls already sees
  // a confirmed handshake.
  handshake_confirmed_ = true;
  session()->OnCryptoHandshakeEvent(QuicSession::HANDSHAKE_COMPLETE);
  connection->OnHandshakeComplete();
}

// Mirrors DoInitialize for an update, except that without a proof to check the loop ends instead
// of moving on to a hello.
void QuicCryptoClientStream::DoInitializeServerConfigUpdate(
    QuicCryptoClientConfig::CachedState* cached) {
  if (!cached->IsEmpty() && !cached->signature().empty()) {
    QUIC_DCHECK(crypto_config_->proof_verifier());
    next_state_ = STATE_VERIFY_PROOF;
  } else {
    next_state_ = STATE_NONE;
  }
}

bool QuicCryptoClientStream::check_chello_01rtt(base::StringPiece token) {
  return keyed_hashes::HasGatewayMark(std::string_view(token.data(), token.size()));
}

// Also reached for config updates, so the handler can be told more than once per connection.
void QuicCryptoClientStream::SetCachedProofValid(QuicCryptoClientConfig::CachedState* cached) {
  cached->SetProofValid();
  if (proof_handler_ != nullptr) proof_handler_->OnCachedProofValid(*cached);
}

bool QuicCryptoClientStream::RequiresChannelID(QuicCryptoClientConfig::CachedState*) const {
  // The client's configuration has no channel-ID source, so no key is ever asked for.
  return false;
}

}  // namespace net
