// The client side of the handshake on stream 1: a state machine driven by the start, by each
// complete message from the server and by the (always synchronous here) proof check. From the
// cached server state it sends a full or an inchoate hello, takes in rejections (a gateway's
// restarts the stream at offset 0), checks the server's proof cookie, processes the server
// hello and installs each encryption level's keys, telling the session at each step.
#ifndef QUIC_CORE_QUIC_CRYPTO_CLIENT_STREAM_H_
#define QUIC_CORE_QUIC_CRYPTO_CLIENT_STREAM_H_

#include <string>

#include "quic/core/crypto/quic_crypto_client_config.h"
#include "quic/core/quic_crypto_stream.h"

namespace net {

class QuicCryptoClientStreamBase : public QuicCryptoStream {
 public:
  explicit QuicCryptoClientStreamBase(QuicSession* session) : QuicCryptoStream(session) {}
  // Starts the handshake; false when the connection closed meanwhile.
  virtual bool CryptoConnect() = 0;
  virtual int num_sent_client_hellos() const = 0;
  virtual int num_scup_messages_received() const = 0;
};

class QuicCryptoClientStream : public QuicCryptoClientStreamBase {
 public:
  static constexpr int kMaxClientHellos = 3;

  // Told about proofs; the client session does nothing with them.
  class ProofHandler {
   public:
    virtual ~ProofHandler() = default;
    virtual void OnCachedProofValid(const QuicCryptoClientConfig::CachedState& cached) = 0;
  };

  QuicCryptoClientStream(const QuicServerId& server_id, QuicSession* session,
                         QuicCryptoClientConfig* crypto_config, ProofHandler* proof_handler);
  ~QuicCryptoClientStream() override;

  bool CryptoConnect() override;
  int num_sent_client_hellos() const override { return num_client_hellos_; }
  int num_scup_messages_received() const override { return num_scup_messages_received_; }
  void OnHandshakeMessage(const CryptoHandshakeMessage& message) override;

  // 0 when the proof cookie `signature` was made for this config, version and nonce with token.
  static int check_proof_cookie(base::StringPiece server_config, QuicVersion version,
                                base::StringPiece signature, base::StringPiece nonce_with_token,
                                std::string* error_details);
  // Whether a source-address token carries the gateway's mark (bit 7 of its byte 8).
  static bool check_chello_01rtt(base::StringPiece token);
  // No channel id is ever sent: the configuration has no channel-ID source.
  bool WasChannelIDSent() const { return false; }
  bool WasChannelIDSourceCallbackRun() const { return false; }
  // Marks the cached proof valid and tells the proof handler.
  void SetCachedProofValid(QuicCryptoClientConfig::CachedState* cached);
  bool RequiresChannelID(QuicCryptoClientConfig::CachedState* cached) const;

 private:
  enum State {
    STATE_IDLE = 0,
    STATE_INITIALIZE = 1,
    STATE_SEND_CHLO = 2,
    STATE_RECV_REJ = 3,
    STATE_VERIFY_PROOF = 4,
    STATE_VERIFY_PROOF_COMPLETE = 5,
    STATE_GET_CHANNEL_ID = 6,
    STATE_GET_CHANNEL_ID_COMPLETE = 7,
    STATE_RECV_SHLO = 8,
    STATE_INITIALIZE_SCUP = 9,
    STATE_NONE = 10,
  };

  void DoHandshakeLoop(const CryptoHandshakeMessage* in);
  void DoInitialize(QuicCryptoClientConfig::CachedState* cached);
  void DoSendCHLO(QuicCryptoClientConfig::CachedState* cached);
  void DoReceiveREJ(const CryptoHandshakeMessage* in, QuicCryptoClientConfig::CachedState* cached);
  void DoVerifyProof(QuicCryptoClientConfig::CachedState* cached);
  void DoVerifyProofComplete(QuicCryptoClientConfig::CachedState* cached);
  void DoGetChannelID(QuicCryptoClientConfig::CachedState* cached);
  void DoReceiveSHLO(const CryptoHandshakeMessage* in, QuicCryptoClientConfig::CachedState* cached);
  void DoInitializeServerConfigUpdate(QuicCryptoClientConfig::CachedState* cached);
  void HandleServerConfigUpdateMessage(const CryptoHandshakeMessage& server_config_update);
  QuicWallTime WallNow() const;

  State next_state_ = STATE_IDLE;
  int num_client_hellos_ = 0;
  QuicCryptoClientConfig* const crypto_config_;
  std::string chlo_hash_;
  const QuicServerId server_id_;
  uint64_t generation_counter_ = 0;
  ProofHandler* proof_handler_;
  bool verify_ok_ = false;
  std::string verify_error_details_;
  bool stateless_reject_received_ = false;
  int num_scup_messages_received_ = 0;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CRYPTO_CLIENT_STREAM_H_
