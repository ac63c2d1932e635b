/*
 * Moves handshake messages between the crypto stream and the code that handles them. Received
 * bytes go from the sequencer to the framer, which calls back with each complete message, while
 * outgoing messages are serialized and written to the stream. Handlers run inside the framer call,
 * so OnDataAvailable must look again at the connection, the confirmed flag and the reject origin
 * when that call returns. The key exporters depend on the same flags and on the secrets in the
 * negotiated parameters.
 */
#include "quic/core/quic_crypto_stream.h"

#include "quic/base/logging.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_packet_creator.h"
#include "quic/core/quic_session.h"
#include "quic/crypto/crypto_utils.h"

namespace net {

QuicCryptoStream::QuicCryptoStream(QuicSession* session)
    : QuicStream(kCryptoStreamId, session),
      crypto_negotiated_params_(std::make_shared<QuicCryptoNegotiatedParameters>()) {
  crypto_framer_.set_visitor(this);
  // Handshake bytes are kept out of the connection-wide window, so a window filled by other
  // streams cannot hold up the handshake.
  DisableConnectionFlowControlForThisStream();
}

QuicCryptoStream::~QuicCryptoStream() = default;

size_t QuicCryptoStream::CryptoMessageFramingOverhead(QuicVersion version) {
  return QuicPacketCreator::StreamFramePacketOverhead(version, PACKET_8BYTE_CONNECTION_ID,
                                                      /*include_version=*/true,
                                                      /*include_diversification_nonce=*/true,
                                                      PACKET_1BYTE_PACKET_NUMBER, 0);
}

// Only logs. The connection is closed by OnDataAvailable when ProcessInput returns false.
void QuicCryptoStream::OnError(CryptoFramer* framer) {
  QUIC_LOG(WARNING) << "Error processing crypto data: " << QuicErrorCodeToString(framer->error());
}

void QuicCryptoStream::OnHandshakeMessage(const CryptoHandshakeMessage& message) {
  const Perspective perspective = session()->connection()->perspective();
  QUIC_LOG(INFO) << Endpoint() << "Received " << message.DebugString(perspective);
  session()->OnCryptoHandshakeMessageReceived(message);
}

// Feeds readable regions to the framer one at a time. The connected test is repeated because a
// message handler may close the connection in the middle of the loop.
void QuicCryptoStream::OnDataAvailable() {
  const Perspective perspective = session()->connection()->perspective();
  struct iovec iov;
  while (session()->connection()->connected() && sequencer()->GetReadableRegions(&iov, 1) == 1) {
    base::StringPiece data(static_cast<char*>(iov.iov_base), iov.iov_len);
    if (!crypto_framer_.ProcessInput(data, perspective)) {
      CloseConnectionWithDetails(crypto_framer_.error(), crypto_framer_.error_detail());
      return;
    }
    // The framer completes one message per call: a message that came in the same bytes as the
    // one before is handled now, not when more data happens to arrive.
    while (session()->connection()->connected() && crypto_framer_.InputBytesRemaining() > 0) {
      const size_t before = crypto_framer_.InputBytesRemaining();
      if (!crypto_framer_.ProcessInput(base::StringPiece(), perspective)) {
        CloseConnectionWithDetails(crypto_framer_.error(), crypto_framer_.error_detail());
        return;
      }
      // No progress means the rest is an incomplete message. Without this break the inner loop
      // would spin forever instead of waiting for more bytes.
      if (crypto_framer_.InputBytesRemaining() == before) break;
    }
    // The whole region is consumed even if a message is incomplete, since the framer keeps the
    // unfinished part itself. This has to follow ProcessInput, which reads straight from the
    // sequencer's memory.
    sequencer()->MarkConsumed(iov.iov_len);
    if (handshake_confirmed_ && crypto_framer_.InputBytesRemaining() == 0 &&
        FLAGS_quic_reloadable_flag_quic_release_crypto_stream_buffer) {
      QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_release_crypto_stream_buffer: "
                   << FLAGS_quic_reloadable_flag_quic_release_crypto_stream_buffer;
      sequencer()->ReleaseBufferIfEmpty();
    }
    // Set by the client's rejection handler during ProcessInput. The buffer is reset only after
    // the region is marked consumed, and clearing the origin limits this to once per gateway
    // rejection.
    if (reject_origin_ == kGatewayReject && crypto_framer_.InputBytesRemaining() == 0) {
      sequencer()->ResetBuffer();
      reject_origin_ = kNoReject;
    }
  }
}

void QuicCryptoStream::SendHandshakeMessage(const CryptoHandshakeMessage& message) {
  const Perspective perspective = session()->connection()->perspective();
  QUIC_LOG(INFO) << Endpoint() << "Sending " << message.DebugString(perspective);
  // Must precede the write: done afterwards, it would also neuter the message being sent when that
  // message is unencrypted.
  session()->connection()->NeuterUnencryptedPackets();
  session()->OnCryptoHandshakeMessageSent(message);
  const QuicData& data = message.GetSerialized(perspective);
  WriteOrBufferData(base::StringPiece(data.data(), data.length()), false, nullptr);
}

bool QuicCryptoStream::ExportKeyingMaterial(base::StringPiece label, base::StringPiece context,
                                            size_t result_len, std::string* result) const {
  // The secret used below belongs to the forward-secure keys, so the call fails and leaves result
  // untouched until the handshake is confirmed.
  if (!handshake_confirmed_) {
    QUIC_LOG(ERROR) << "ExportKeyingMaterial was called before forward-secure"
                    << "encryption was established.";
    return false;
  }
  return CryptoUtils::ExportKeyingMaterial(crypto_negotiated_params_->subkey_secret, label, context,
                                           result_len, result);
}

// Draws on the initial secret, so it can be used before the handshake is confirmed. The client
// clears the flag again whenever it prepares a new hello. The result is 32 bytes long.
bool QuicCryptoStream::ExportTokenBindingKeyingMaterial(std::string* result) const {
  if (!encryption_established_) {
    QUIC_LOG(FATAL) << "ExportTokenBindingKeyingMaterial was called before initial"
                    << "encryption was established.";
    return false;
  }
  return CryptoUtils::ExportKeyingMaterial(crypto_negotiated_params_->initial_subkey_secret,
                                           "EXPORTER-Token-Binding", "", 32, result);
}

}  // namespace net
