// What a client end point does apart from its sockets and loop: owns the configuration, crypto
// configuration, helper, alarm factory, writer and the current session; starts connections
// with cookie-carrying connection ids, drives the loop until the connection is encrypted,
// repeats the attempt after a stateless reject, sends requests and named block data, and
// disconnects.
#ifndef QUIC_CLIENT_QUIC_CLIENT_BASE_H_
#define QUIC_CLIENT_QUIC_CLIENT_BASE_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/crypto/quic_crypto_client_config.h"
#include "quic/core/fec/adaptive_block_fec_algorithm.h"
#include "quic/core/quic_alarm_factory.h"
#include "quic/core/quic_client_block_session.h"
#include "quic/core/quic_config.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_packet_writer.h"
#include "quic/core/quic_versions.h"

namespace net {

class QuicBlockStream;

class QuicClientBase : public QuicConnectionDebugVisitor, public QuicClientBlockSession::Visitor {
 public:
  // A request sent before the handshake was confirmed, kept so that it can go out again on the
  // connection that follows a stateless reject.
  class QuicDataToResend {
   public:
    QuicDataToResend(std::string data, bool fin) : data_(std::move(data)), fin_(fin) {}
    virtual ~QuicDataToResend() = default;
    virtual void Resend() = 0;

   protected:
    std::string data_;
    bool fin_;
  };
  class ClientQuicDataToResend : public QuicDataToResend {
   public:
    ClientQuicDataToResend(std::string data, bool fin, QuicClientBase* client);
    void Resend() override;

   private:
    QuicClientBase* client_;
  };

  // Most client hellos one client object sends over all its attempts.
  static constexpr int kMaxClientHellos = 3;

  QuicClientBase(const QuicServerId& server_id, const QuicVersionVector& versions,
                 const QuicConfig& config, std::unique_ptr<QuicConnectionHelperInterface> helper,
                 std::unique_ptr<QuicAlarmFactory> alarm_factory,
                 std::unique_ptr<ProofVerifier> proof_verifier);
  ~QuicClientBase() override;

  // Flow-control windows, the block-stream and ack-decimation options and the sockets; false
  // when binding failed.
  virtual bool Initialize();
  // Attempts until encryption is established; false on failure or time-out (> 0 ms).
  bool Connect(int32_t timeout_ms);
  // The same until the handshake is confirmed; true when it is.
  bool ConnectPing(int32_t timeout_ms);
  void StartConnect();
  bool EncryptionBeingEstablished();
  bool HandshakeBeingEstablished();
  // One loop iteration, reconnecting when the connection ended in a stateless reject; true while
  // the session has open streams.
  bool WaitForEvents(int32_t timeout_ms);
  // Run the loop until the stream is closed, or the handshake is confirmed, or the connection
  // is down; the latter is true when still connected.
  void WaitForStreamToClose(QuicStreamId id);
  bool WaitForCryptoHandshakeConfirmed();
  void Disconnect();
  bool connected() const;
  bool goaway_received() const;
  QuicErrorCode connection_error() const;
  int GetNumSentClientHellos() const;
  // The session's count while connected or attempting, else 0.
  int GetNumReceivedServerConfigUpdates() const;
  // The crypto configuration's state for the server while connected, else null.
  QuicCryptoClientConfig::CachedState* GetCachedState();
  // The crypto configuration's state for the server becomes a copy of `cached`.
  void SetCachedState(const QuicCryptoClientConfig::CachedState* cached);

  void SendRequest(base::StringPiece data, bool fin);
  // A new request stream, or null when not connected.
  QuicAsrClientStream* CreateClientStream();
  void SendFECRequest(base::StringPiece data, const std::string& stream_name, bool fin,
                      uint8_t priority);
  void SendFECRequest(base::StringPiece data, base::StringPiece fec_data,
                      const std::string& stream_name, bool fin, uint8_t priority);
  QuicBlockStream* GetOrCreateClientBlockStream(uint32_t id, bool fec);
  // A new block stream of kind 1, or null when not connected.
  QuicBlockStream* CreateClientBlockStream();
  uint32_t GetStreamIdFromStreamName(const std::string& name) const;
  void RegisterNewStream(const std::string& name, uint32_t id);
  void UnregisterStream(uint32_t id);
  // Length of the stream option header in front of a payload, at most 4 and never more than
  // the data.
  static int32_t read_stream_option_size(const char* data, int32_t length);
  // With compressed streams each payload carries a stream option header; this client sends the
  // one-byte header "not compressed" and cannot inflate what the peer compressed.
  bool ShouldPreProcessSendingData() const;
  static std::string PreProcessSendingData(base::StringPiece data, int32_t method);
  static std::string PreProcessReceivedData(const char* data, int32_t length, int32_t method);

  // Saved requests: kept while the handshake is unconfirmed, resent after a stateless reject.
  void MaybeAddDataToResend(base::StringPiece data, bool fin);
  void MaybeAddQuicDataToResend(std::unique_ptr<QuicDataToResend> data);
  void ResendSavedData();
  void ClearDataToResend();
  size_t num_data_to_resend() const { return data_to_resend_on_connect_.size(); }

  // Moves the connection to a new local socket bound to `host`; false when not connected or
  // the socket cannot be bound.
  bool MigrateSocket(const QuicIpAddress& host);
  // The local address of the socket bound last.
  virtual QuicSocketAddress GetLatestClientAddress() const = 0;

  void enable_block_stream(bool enable);
  // Connection options offered at the next handshake.
  void EnableUnidirectionalStream();
  void EnableCompressedStream(int32_t method);
  // The smoothed round-trip time of the figures becomes the next handshake's initial one.
  void update_cached_network_config(const CachedNetworkConfig& figures);
  void set_keep_alive(int32_t interval_s, int32_t timeout_s) {
    keep_alive_interval_s_ = interval_s;
    keep_alive_timeout_s_ = timeout_s;
  }
  void set_max_packet_length(uint64_t length) { max_packet_length_ = length; }
  void set_server_address(const QuicSocketAddress& address) { server_address_ = address; }
  const QuicSocketAddress& server_address() const { return server_address_; }
  const QuicServerId& server_id() const { return server_id_; }
  QuicConfig* config() { return &config_; }
  QuicCryptoClientConfig* crypto_config() { return &crypto_config_; }
  ProofVerifier* proof_verifier() const { return crypto_config_.proof_verifier(); }
  QuicClientBlockSession* session() { return session_.get(); }
  const QuicClientBlockSession* session() const { return session_.get(); }
  QuicConnectionHelperInterface* helper() { return helper_.get(); }
  QuicPacketWriter* writer() { return writer_.get(); }
  int64_t connection_start_time_us() const { return connection_start_time_us_; }
  void set_fec_scheme(int32_t scheme) { fec_scheme_ = scheme; }
  int32_t fec_scheme() const { return fec_scheme_; }
  // From any thread: a connection attempt under way gives up after its current loop iteration.
  void AbortConnect() { abort_connect_.store(true); }

  // Connection ids: 48 random bits above a 16-bit cookie hashed from the server's address.
  QuicConnectionId GenerateNewConnectionIdWithCookie();
  // A server-designated id (from a stateless reject) when there is one, else a new id.
  QuicConnectionId GetNextConnectionId();
  QuicConnectionId GetNextServerDesignatedConnectionId();
  QuicConnectionId GenerateNewConnectionId();
  static uint32_t GenerateHashedConnectionId(uint32_t a, uint32_t b, uint32_t c);

  // QuicClientBlockSession::Visitor
  void OnPacketRetransmitted(uint64_t, uint64_t, TransmissionType) override {}
  void OnStreamClosed(uint32_t id) override { UnregisterStream(id); }

 protected:
  virtual std::unique_ptr<QuicPacketWriter> CreateQuicPacketWriter() = 0;
  virtual void RunEventLoop() = 0;
  virtual bool CreateUDPSocketAndBind(const QuicSocketAddress& server_address,
                                      const QuicIpAddress& bind_to_address,
                                      int32_t bind_to_port) = 0;
  virtual void CleanUpAllUDPSockets() = 0;
  virtual void CleanUpAllLocalSocket() = 0;
  // The session of a new connection, which it takes over.
  virtual std::unique_ptr<QuicClientBlockSession> CreateQuicBlockClientSession(
      QuicConnection* connection);

 private:
  bool ConnectUntil(int32_t timeout_ms, bool until_confirmed);
  // Adds the ended session's hellos and stateless reject to the attempt series' counts.
  void UpdateStats();
  std::string Payload(base::StringPiece data) const;
  // The block stream registered under the name, or a new one registered now; null when none.
  QuicBlockStream* NamedBlockStream(const std::string& stream_name);

  bool block_streams_ = false;
  int32_t fec_scheme_ = 1;
  int64_t connection_start_time_us_ = 0;
  QuicServerId server_id_;
  bool initialized_ = false;
  QuicSocketAddress server_address_;
  QuicIpAddress bind_to_address_;
  int32_t local_port_ = 0;
  QuicConfig config_;
  QuicCryptoClientConfig crypto_config_;
  std::unique_ptr<QuicConnectionHelperInterface> helper_;
  std::unique_ptr<QuicAlarmFactory> alarm_factory_;
  std::unique_ptr<QuicPacketWriter> writer_;
  std::unique_ptr<QuicClientBlockSession> session_;
  QuicVersionVector supported_versions_;
  uint64_t max_packet_length_ = 0;
  int num_stateless_rejects_ = 0;
  int num_sent_client_hellos_ = 0;
  QuicErrorCode connection_error_ = QUIC_NO_ERROR;
  bool connected_or_attempting_connect_ = false;
  int32_t keep_alive_interval_s_ = 0;
  int32_t keep_alive_timeout_s_ = 0;
  std::unique_ptr<AdaptiveBlockFecAlgorithm> fec_algorithm_;
  std::map<std::string, uint32_t> stream_names_;
  std::atomic<bool> abort_connect_{false};
  std::vector<std::unique_ptr<QuicDataToResend>> data_to_resend_on_connect_;
};

}  // namespace net

#endif  // QUIC_CLIENT_QUIC_CLIENT_BASE_H_
