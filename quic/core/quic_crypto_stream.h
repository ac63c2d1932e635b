// Stream 1, which carries the handshake: received bytes go in order to a handshake-message
// framer and every complete message to the handshake; messages to send are serialised and
// written like any stream data. Its bytes do not count against the connection's windows.
#ifndef QUIC_CORE_QUIC_CRYPTO_STREAM_H_
#define QUIC_CORE_QUIC_CRYPTO_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/crypto_framer.h"
#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/quic_crypto_negotiated_parameters.h"
#include "quic/core/quic_stream.h"
#include "quic/core/quic_tag.h"

namespace net {

class QuicCryptoStream : public QuicStream, public CryptoFramerVisitorInterface {
 public:
  // Where a rejection came from; the restart after a gateway's differs (see below).
  enum RejectOrigin : uint32_t { kNoReject = 0, kGatewayReject = 1, kServerReject = 2 };

  explicit QuicCryptoStream(QuicSession* session);
  ~QuicCryptoStream() override;

  void OnDataAvailable() override;
  // CryptoFramerVisitorInterface
  void OnError(CryptoFramer* framer) override;
  void OnHandshakeMessage(const CryptoHandshakeMessage& message) override;

  void SendHandshakeMessage(const CryptoHandshakeMessage& message);
  // False before forward-secure keys are in place; the result is left alone then.
  bool ExportKeyingMaterial(base::StringPiece label, base::StringPiece context, size_t result_len,
                            std::string* result) const;
  bool ExportTokenBindingKeyingMaterial(std::string* result) const;

  bool encryption_established() const { return encryption_established_; }
  bool handshake_confirmed() const { return handshake_confirmed_; }
  const std::shared_ptr<QuicCryptoNegotiatedParameters>& crypto_negotiated_params() const {
    return crypto_negotiated_params_;
  }
  // Overhead of a stream frame in a handshake packet of `version`.
  static size_t CryptoMessageFramingOverhead(QuicVersion version);

 protected:
  bool encryption_established_ = false;
  bool handshake_confirmed_ = false;
  std::shared_ptr<QuicCryptoNegotiatedParameters> crypto_negotiated_params_;
  // After a gateway rejection has been parsed whole, the reassembly buffer restarts at offset 0
  // for the next server message.
  RejectOrigin reject_origin_ = kNoReject;

 private:
  CryptoFramer crypto_framer_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CRYPTO_STREAM_H_
