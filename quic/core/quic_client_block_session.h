// The client's session: owns its connection and crypto client stream, makes request/response
// streams (kind 0) and block streams (any other kind), opens peer streams only while connected
// and before a goaway, and reports data, handshake completion, write blocking and closed streams
// to the client.
#ifndef QUIC_CORE_QUIC_CLIENT_BLOCK_SESSION_H_
#define QUIC_CORE_QUIC_CLIENT_BLOCK_SESSION_H_

#include <cstdint>
#include <memory>

#include "quic/core/crypto/quic_crypto_client_config.h"
#include "quic/core/quic_asr_session.h"
#include "quic/core/quic_crypto_client_stream.h"

namespace net {

class QuicClientBlockSession : public QuicAsrSession, public QuicCryptoClientStream::ProofHandler {
 public:
  class Visitor {
   public:
    virtual void OnStreamData(const char* data, int length) = 0;
    virtual void OnHandshakeConfirmed() = 0;
    virtual void OnWriteBlocked() = 0;
    virtual void OnPacketRetransmitted(uint64_t, uint64_t, TransmissionType) = 0;
    virtual void OnStreamClosed(uint32_t id) = 0;
    virtual ~Visitor() = default;
  };

  // Takes ownership of the connection unless `owns_connection` is false (a test's simulator
  // keeps its own).
  QuicClientBlockSession(const QuicConfig& config, QuicConnection* connection,
                         const QuicServerId& server_id, QuicCryptoClientConfig* crypto_config,
                         Visitor* visitor, bool owns_connection = true);
  ~QuicClientBlockSession() override;

  void Initialize() override;
  bool CryptoConnect();
  // The crypto client stream Initialize installs as stream 1.
  virtual std::unique_ptr<QuicCryptoClientStream> CreateQuicCryptoStream();
  void set_visitor(Visitor* visitor) { visitor_ = visitor; }

  // An outgoing stream of the kind (0: request/response, else block), read side closed; null
  // while disconnected, before encryption or past the stream limit.
  QuicStream* CreateOutgoingDynamicStream(uint8_t priority, uint8_t kind);
  // The active stream with the id, else a new outgoing one with the next id.
  QuicStream* GetOrCreateOutgoingStream(QuicStreamId id, uint8_t kind) override;
  bool ShouldCreateIncomingDynamicStream(QuicStreamId id);
  bool ShouldCreateOutgoingDynamicStream();
  // The alternative creation path's: only a block stream is handed back.
  QuicStream* MaybeCreateOutgoingDynamicStream(uint8_t priority, uint8_t kind) override;
  int GetNumSentClientHellos() const;
  int GetNumReceivedServerConfigUpdates() const;

  // QuicSession
  void OnWriteBlocked() override;
  void OnConfigNegotiated() override;
  void OnStreamData(const char* data, int length) override;
  QuicCryptoStream* GetMutableCryptoStream() override { return crypto_stream_.get(); }
  const QuicCryptoStream* GetCryptoStream() const override { return crypto_stream_.get(); }
  QuicCryptoClientStream* crypto() { return crypto_stream_.get(); }
  void OnEarlyLost(const QuicFrame&) override {}
  void OnPacketRetransmitted(QuicPacketNumber, QuicPacketNumber, TransmissionType) override {}
  void OnSampleAlarm() override;
  // QuicCryptoClientStream::ProofHandler
  void OnCachedProofValid(const QuicCryptoClientConfig::CachedState&) override {}

 protected:
  QuicStream* CreateIncomingDynamicStream(QuicStreamId id, uint8_t kind) override;
  void CloseStreamInner(QuicStreamId stream_id, bool locally_reset) override;
  // A block stream for a non-zero kind, else a request/response stream; not activated.
  std::unique_ptr<QuicStream> CreateStream(QuicStreamId id, uint8_t kind) override;

 private:
  std::unique_ptr<QuicConnection> owned_connection_;
  std::unique_ptr<QuicCryptoClientStream> crypto_stream_;
  QuicServerId server_id_;
  QuicCryptoClientConfig* crypto_config_;  // not owned
  Visitor* visitor_;                       // not owned
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CLIENT_BLOCK_SESSION_H_
