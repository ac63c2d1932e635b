// The client's long-lived handshake configuration: what it offers (key exchanges, AEADs) and a
// cache of what it learned about each server (server config, source-address token, proof,
// nonces, the client-token values). Builds the client hellos and takes in rejections and
// server hellos. Everything a server sends here is checked before it is kept.
#ifndef QUIC_CORE_CRYPTO_QUIC_CRYPTO_CLIENT_CONFIG_H_
#define QUIC_CORE_CRYPTO_QUIC_CRYPTO_CLIENT_CONFIG_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/proof_verifier.h"
#include "quic/core/crypto/quic_crypto_negotiated_parameters.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"
#include "quic/net/host_port_pair.h"

namespace net {

enum PrivacyMode { PRIVACY_MODE_OFF = 0, PRIVACY_MODE_ON = 1 };

class QuicServerId {
 public:
  QuicServerId() : privacy_mode_(PRIVACY_MODE_OFF) {}
  QuicServerId(const HostPortPair& host_port_pair, PrivacyMode privacy_mode)
      : host_port_pair_(host_port_pair), privacy_mode_(privacy_mode) {}
  QuicServerId(const std::string& host, uint16_t port, PrivacyMode privacy_mode = PRIVACY_MODE_OFF)
      : host_port_pair_(host, port), privacy_mode_(privacy_mode) {}
  bool operator<(const QuicServerId& other) const;
  bool operator==(const QuicServerId& other) const;
  const HostPortPair& host_port_pair() const { return host_port_pair_; }
  const std::string& host() const { return host_port_pair_.host(); }
  uint16_t port() const { return host_port_pair_.port(); }
  PrivacyMode privacy_mode() const { return privacy_mode_; }

 private:
  HostPortPair host_port_pair_;
  PrivacyMode privacy_mode_;
};

class QuicCryptoClientConfig {
 public:
  // What the client knows about one server.
  class CachedState {
   public:
    enum ServerConfigState {
      SCFG_INVALID = 1,
      SCFG_EXPIRED = 3,
      SCFG_MISSING_EXPIRY = 4,
      SCFG_OK = 5,
    };

    CachedState();
    CachedState(const CachedState&) = delete;
    CachedState& operator=(const CachedState&) = delete;
    ~CachedState();

    bool IsEmpty() const { return server_config_.empty(); }
    // A full hello may be sent: the proof is valid and the config has not expired.
    bool IsComplete(QuicWallTime now) const;
    // The parsed server config, or null.
    const CryptoHandshakeMessage* GetServerConfig() const;
    ServerConfigState SetServerConfig(base::StringPiece server_config, QuicWallTime now,
                                      QuicWallTime expiry_time, std::string* error_details);
    void InvalidateServerConfig();
    void SetProof(const std::vector<std::string>& certs, base::StringPiece cert_sct,
                  base::StringPiece chlo_hash, base::StringPiece signature);
    // The server's certificate chain as it came (entries of DER, leaf first) and its signature
    // over the config; a change makes the proof invalid until it is verified again. The chain
    // is read only when the proof is verified.
    void SetServerCertificateProof(base::StringPiece encoded_chain, base::StringPiece signature);
    void Clear();
    void ClearProof();
    void SetProofValid() { server_config_valid_ = true; }
    void SetProofInvalid();
    // Fills an empty state from stored values; false when the config is empty or not
    // acceptable now. The proof stays invalid until it is checked.
    bool Initialize(base::StringPiece server_config, base::StringPiece source_address_token,
                    const std::vector<std::string>& certs, base::StringPiece cert_sct,
                    base::StringPiece chlo_hash, base::StringPiece signature, QuicWallTime now,
                    QuicWallTime expiration_time, base::StringPiece client_nonp,
                    uint16_t client_token_key, uint32_t client_rand_count,
                    int32_t inband_fec_scheme);
    // Copies what another state learned (not its server nonces or gateway flag).
    void InitializeFrom(const CachedState& other);
    uint64_t GetNextServerDesignatedConnectionId();
    std::string GetNextServerNonce();
    // The made-up complete state of the fast start.
    void FillFakeValue(QuicRandom* rand);

    const std::string& server_config() const { return server_config_; }
    const std::string& source_address_token() const { return source_address_token_; }
    const std::vector<std::string>& certs() const { return certs_; }
    const std::string& cert_sct() const { return cert_sct_; }
    const std::string& chlo_hash() const { return chlo_hash_; }
    const std::string& signature() const { return signature_; }
    const std::string& encoded_cert_chain() const { return encoded_cert_chain_; }
    const std::string& config_signature() const { return config_signature_; }
    bool proof_valid() const { return server_config_valid_; }
    uint64_t generation_counter() const { return generation_counter_; }
    QuicWallTime expiration_time() const { return expiration_time_; }
    const std::string& client_nonp() const { return client_nonp_; }
    uint16_t client_token_key() const { return client_token_key_; }
    uint64_t client_rand_count() const { return client_rand_count_; }
    int32_t inband_fec_scheme() const { return inband_fec_scheme_; }
    bool get_rej_recv_flag() const { return rej_recv_flag_; }
    bool has_server_designated_connection_id() const {
      return !server_designated_connection_ids_.empty();
    }
    bool has_server_nonce() const { return !server_nonces_.empty(); }

    void set_source_address_token(base::StringPiece token) {
      source_address_token_ = token.as_string();
    }
    void set_cert_sct(base::StringPiece cert_sct) { cert_sct_ = cert_sct.as_string(); }
    void set_client_nonp(base::StringPiece nonp) { client_nonp_ = nonp.as_string(); }
    void set_client_token_key(uint16_t key) { client_token_key_ = key; }
    void set_client_rand_count(uint64_t count) { client_rand_count_ = count; }
    void set_inband_fec_scheme(int32_t scheme) { inband_fec_scheme_ = scheme; }
    void set_rej_recv_flag(bool flag) { rej_recv_flag_ = flag; }
    void add_server_designated_connection_id(uint64_t id) {
      server_designated_connection_ids_.push_back(id);
    }
    void add_server_nonce(const std::string& nonce) { server_nonces_.push_back(nonce); }

   private:
    std::string server_config_;
    std::string source_address_token_;
    std::vector<std::string> certs_;
    std::string cert_sct_;
    std::string chlo_hash_;
    std::string signature_;
    // `certs_` holds the placeholder the key derivation uses; the real chain is kept here.
    std::string encoded_cert_chain_;
    std::string config_signature_;
    bool server_config_valid_ = false;
    QuicWallTime expiration_time_ = QuicWallTime::Zero();
    uint64_t generation_counter_ = 0;
    mutable std::unique_ptr<CryptoHandshakeMessage> scfg_;
    std::deque<uint64_t> server_designated_connection_ids_;
    std::deque<std::string> server_nonces_;
    std::string client_nonp_;
    uint16_t client_token_key_ = 0;
    uint64_t client_rand_count_ = 0;
    int32_t inband_fec_scheme_ = -1;
    bool rej_recv_flag_ = false;
  };

  // Without a verifier no server's proof is accepted.
  explicit QuicCryptoClientConfig(std::unique_ptr<ProofVerifier> proof_verifier);
  QuicCryptoClientConfig(const QuicCryptoClientConfig&) = delete;
  QuicCryptoClientConfig& operator=(const QuicCryptoClientConfig&) = delete;
  ~QuicCryptoClientConfig();

  // Measurements of the last connection to a server, filled and read by the QUIC client.
  struct CachedNetworkConfig {
    uint32_t values[7] = {};
  };

  // Chooses the servers whose cached state ClearCachedStates clears.
  class ServerIdFilter {
   public:
    virtual ~ServerIdFilter() = default;
    virtual bool Matches(const QuicServerId& server_id) const = 0;
  };

  void SetDefaults();
  // The state of the server, created empty when absent; it lives as long as the config.
  CachedState* LookupOrCreate(const QuicServerId& server_id);
  void ClearCachedStates(const ServerIdFilter& filter);
  // Copies the canonical config's state of `canonical_server_id`, when its proof is valid, into
  // this config's state of `server_id`.
  void InitializeFrom(const QuicServerId& server_id, const QuicServerId& canonical_server_id,
                      QuicCryptoClientConfig* canonical_crypto_config);
  // Servers whose host ends with the suffix may share a cached state.
  void AddCanonicalSuffix(const std::string& suffix);
  // Fills an empty state from the last server of the same canonical suffix whose proof is
  // valid; false when there is none.
  bool PopulateFromCanonicalConfig(const QuicServerId& server_id, CachedState* server_state);
  // Moves AES-GCM to the front of the offered AEADs when it is among several.
  void PreferAesGcm();

  // The hello that asks the server for its config and proof.
  void FillInchoateClientHello(const QuicServerId& server_id, QuicVersion preferred_version,
                               CachedState* cached, QuicRandom* rand, bool demand_x509_proof,
                               QuicCryptoNegotiatedParameters* out_params,
                               CryptoHandshakeMessage* out, uint64_t connection_id,
                               QuicWallTime now) const;
  // The hello on a complete cached config; derives the initial keys into `out_params`.
  QuicErrorCode FillClientHello(const QuicServerId& server_id, QuicConnectionId connection_id,
                                QuicVersion preferred_version, CachedState* cached,
                                QuicWallTime now, QuicRandom* rand,
                                QuicCryptoNegotiatedParameters* out_params,
                                CryptoHandshakeMessage* out, std::string* error_details) const;
  QuicErrorCode ProcessRejection(const CryptoHandshakeMessage& rej, QuicWallTime now,
                                 QuicVersion version, base::StringPiece chlo_hash,
                                 CachedState* cached, QuicCryptoNegotiatedParameters* out_params,
                                 std::string* error_details);
  QuicErrorCode ProcessServerHello(const CryptoHandshakeMessage& server_hello,
                                   QuicConnectionId connection_id, QuicVersion version,
                                   const QuicVersionVector& negotiated_versions,
                                   CachedState* cached, QuicCryptoNegotiatedParameters* out_params,
                                   std::string* error_details);
  QuicErrorCode ProcessServerConfigUpdate(const CryptoHandshakeMessage& server_update,
                                          QuicWallTime now, QuicVersion version,
                                          base::StringPiece chlo_hash, CachedState* cached,
                                          QuicCryptoNegotiatedParameters* out_params,
                                          std::string* error_details);

  ProofVerifier* proof_verifier() const { return proof_verifier_.get(); }
  void set_user_agent_id(const std::string& id) { user_agent_id_ = id; }
  void set_server_uri(const std::string& uri) { server_uri_ = uri; }

  QuicTagVector kexs;
  QuicTagVector aead;
  QuicTagVector tbkp;

 private:
  QuicErrorCode CacheNewServerConfig(const CryptoHandshakeMessage& message, QuicWallTime now,
                                     base::StringPiece chlo_hash, CachedState* cached,
                                     std::string* error_details);

  std::unique_ptr<ProofVerifier> proof_verifier_;
  std::map<QuicServerId, std::unique_ptr<CachedState>> cached_states_;
  // For each canonical id (suffix, port, privacy mode), the last server that may serve others.
  std::map<QuicServerId, QuicServerId> canonical_server_map_;
  std::vector<std::string> canonical_suffixes_;
  std::string user_agent_id_;
  std::string server_uri_;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_QUIC_CRYPTO_CLIENT_CONFIG_H_
