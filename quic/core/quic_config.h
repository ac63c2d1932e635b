// The connection parameters one end offers and the values its peer offered
// back, each bound to a handshake tag.
#ifndef QUIC_CORE_QUIC_CONFIG_H_
#define QUIC_CORE_QUIC_CONFIG_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"
#include "quic/net/quic_socket_address.h"

namespace net {

class CryptoHandshakeMessage;

enum QuicConfigPresence : uint32_t {
  VALUE_OPTIONAL = 0,
  VALUE_REQUIRED = 1,
};

enum HelloType {
  CLIENT_HELLO = 0,
  SERVER_HELLO = 1,
};

// Smallest receive windows an end may offer.
constexpr uint32_t kMinimumFlowControlSendWindow = 61440;

// Base of one handshake parameter. Tag and presence are fixed at construction, since the class has
// no setter for them, and both message methods are pure virtual, so each kind of value writes and
// parses its own form. Parsing reports failure through the returned code, with the text in
// error_details.
class QuicConfigValue {
 public:
  QuicConfigValue(QuicTag tag, QuicConfigPresence presence);
  // Virtual, so that a derived value deleted through a QuicConfigValue pointer also destroys its
  // strings and vectors.
  virtual ~QuicConfigValue();
  virtual void ToHandshakeMessage(CryptoHandshakeMessage* out) const = 0;
  virtual QuicErrorCode ProcessPeerHello(const CryptoHandshakeMessage& peer_hello,
                                         HelloType hello_type, std::string* error_details) = 0;

 protected:
  // Protected rather than private, because the derived classes' message methods need the tag and
  // the presence rule directly.
  QuicTag tag_;
  QuicConfigPresence presence_;
};

// A value for which both ends settle on one result, unlike the QuicFixed classes below, which keep
// the sent and the received value apart. Callers can read the flag, but set_negotiated is
// protected, so only the value's own class hierarchy can mark it settled.
class QuicNegotiableValue : public QuicConfigValue {
 public:
  QuicNegotiableValue(QuicTag tag, QuicConfigPresence presence);
  ~QuicNegotiableValue() override;
  bool negotiated() const { return negotiated_; }

 protected:
  void set_negotiated(bool negotiated) { negotiated_ = negotiated; }
  bool negotiated_;
};

class QuicNegotiableUint32 : public QuicNegotiableValue {
 public:
  QuicNegotiableUint32(QuicTag tag, QuicConfigPresence presence);
  ~QuicNegotiableUint32() override;
  // Takes the ceiling first and the default second. Both are uint32_t, so swapped arguments
  // compile without a warning.
  void set(uint32_t max, uint32_t default_value);
  uint32_t GetUint32() const;
  // Reads the ceiling whether or not negotiation has finished, so it does not stand for the agreed
  // number.
  uint32_t GetMax() const { return max_value_; }
  void ToHandshakeMessage(CryptoHandshakeMessage* out) const override;
  QuicErrorCode ProcessPeerHello(const CryptoHandshakeMessage& peer_hello, HelloType hello_type,
                                 std::string* error_details) override;

 private:
  uint32_t max_value_;
  uint32_t default_value_;
  uint32_t negotiated_value_;
};

// A value each end states on its own. The sent and received halves are separate slots, each with
// its own flag, so setting one says nothing about the other. Ask the matching Has method before
// reading a getter.
class QuicFixedUint32 : public QuicConfigValue {
 public:
  QuicFixedUint32(QuicTag tag, QuicConfigPresence presence);
  ~QuicFixedUint32() override;
  bool HasSendValue() const { return has_send_value_; }
  uint32_t GetSendValue() const;
  void SetSendValue(uint32_t value);
  bool HasReceivedValue() const { return has_receive_value_; }
  uint32_t GetReceivedValue() const;
  void SetReceivedValue(uint32_t value);
  void ToHandshakeMessage(CryptoHandshakeMessage* out) const override;
  QuicErrorCode ProcessPeerHello(const CryptoHandshakeMessage& peer_hello, HelloType hello_type,
                                 std::string* error_details) override;

 private:
  uint32_t send_value_;
  // Absence is a flag and not a reserved number, so 0 can be sent as a real value.
  bool has_send_value_;
  uint32_t receive_value_;
  bool has_receive_value_;
};

// The list form of a fixed value. The getters return the vector by value, so a caller may change
// its copy freely but pays for one on each call; testing for a single tag in a loop is better done
// on a saved copy.
class QuicFixedTagVector : public QuicConfigValue {
 public:
  QuicFixedTagVector(QuicTag name, QuicConfigPresence presence);
  QuicFixedTagVector(const QuicFixedTagVector& other);
  ~QuicFixedTagVector() override;
  bool HasSendValues() const { return has_send_values_; }
  QuicTagVector GetSendValues() const;
  void SetSendValues(const QuicTagVector& values);
  bool HasReceivedValues() const { return has_receive_values_; }
  QuicTagVector GetReceivedValues() const;
  void SetReceivedValues(const QuicTagVector& values);
  void ToHandshakeMessage(CryptoHandshakeMessage* out) const override;
  QuicErrorCode ProcessPeerHello(const CryptoHandshakeMessage& peer_hello, HelloType hello_type,
                                 std::string* error_details) override;

 private:
  QuicTagVector send_values_;
  // Tells a list that was set but is empty from a list that was not set; send_values_.empty()
  // alone could not.
  bool has_send_values_;
  QuicTagVector receive_values_;
  bool has_receive_values_;
};

// The address form of a fixed value. Its getters return references, so a caller that needs the
// address for longer than this object lives must make its own copy.
class QuicFixedSocketAddress : public QuicConfigValue {
 public:
  QuicFixedSocketAddress(QuicTag tag, QuicConfigPresence presence);
  ~QuicFixedSocketAddress() override;
  bool HasSendValue() const { return has_send_value_; }
  const QuicSocketAddress& GetSendValue() const;
  void SetSendValue(const QuicSocketAddress& value);
  bool HasReceivedValue() const { return has_receive_value_; }
  const QuicSocketAddress& GetReceivedValue() const;
  void SetReceivedValue(const QuicSocketAddress& value);
  void ToHandshakeMessage(CryptoHandshakeMessage* out) const override;
  QuicErrorCode ProcessPeerHello(const CryptoHandshakeMessage& peer_hello, HelloType hello_type,
                                 std::string* error_details) override;

 private:
  QuicSocketAddress send_value_;
  bool has_send_value_;
  QuicSocketAddress receive_value_;
  bool has_receive_value_;
};

// The string form of a fixed value, with the same split into sent and received halves and the same
// reference-returning getters as the address form.
class QuicFixedServerURI : public QuicConfigValue {
 public:
  QuicFixedServerURI(QuicTag tag, QuicConfigPresence presence);
  ~QuicFixedServerURI() override;
  bool HasSendValue() const { return has_send_value_; }
  const std::string& GetSendValue() const;
  void SetSendValue(const std::string& value);
  bool HasReceivedValue() const { return has_receive_value_; }
  const std::string& GetReceivedValue() const;
  void SetReceivedValue(const std::string& value);
  void ToHandshakeMessage(CryptoHandshakeMessage* out) const override;
  QuicErrorCode ProcessPeerHello(const CryptoHandshakeMessage& peer_hello, HelloType hello_type,
                                 std::string* error_details) override;

 private:
  std::string send_value_;
  bool has_send_value_;
  std::string receive_value_;
  bool has_receive_value_;
};

QuicErrorCode ReadUint32(const CryptoHandshakeMessage& msg, QuicTag tag,
                         QuicConfigPresence presence, uint32_t default_value, uint32_t* out,
                         std::string* error_details);

// Gathers the parameters of one connection. Methods ending in ToSend concern what this end offers,
// and methods with Received in their name what the peer gave. QuicConnection::SetFromConfig reads
// it in two phases: while negotiated() is false it takes the two limits for the time before the
// handshake, and afterwards the idle timeout and silent close.
class QuicConfig {
 public:
  QuicConfig();
  QuicConfig(const QuicConfig& other);
  QuicConfig& operator=(const QuicConfig& other);
  ~QuicConfig();

  void SetConnectionOptionsToSend(const QuicTagVector& connection_options);
  bool HasSendConnectionOptions() const;
  QuicTagVector SendConnectionOptions() const;
  bool SetInitialReceivedConnectionOptions(const QuicTagVector& tags);
  bool HasReceivedConnectionOptions() const;
  QuicTagVector ReceivedConnectionOptions() const;
  void SetClientConnectionOptions(const QuicTagVector& client_connection_options);
  // The caller passes its own side, so both ends can ask the same question of their own
  // configuration; QuicConnection hands in its perspective_.
  bool HasClientSentConnectionOption(QuicTag tag, Perspective perspective) const;
  bool HasClientRequestedIndependentOption(QuicTag tag, Perspective perspective) const;

  // Ceiling first, default second, as in QuicNegotiableUint32::set. The value is held in 32 bits,
  // so the durations must fit once converted.
  void SetIdleNetworkTimeout(QuicTime::Delta max_idle_network_timeout,
                             QuicTime::Delta default_idle_network_timeout);
  QuicTime::Delta IdleNetworkTimeout() const;
  void SetSilentClose(bool silent_close);
  bool SilentClose() const;
  // The arguments are size_t but max_streams_per_connection_ holds 32 bits, so larger counts
  // cannot be represented.
  void SetMaxStreamsPerConnection(size_t max_streams, size_t default_streams);
  uint32_t MaxStreamsPerConnection() const;

  void SetMaxIncomingDynamicStreamsToSend(uint32_t max_incoming_dynamic_streams);
  uint32_t GetMaxIncomingDynamicStreamsToSend();
  bool HasReceivedMaxIncomingDynamicStreams();
  uint32_t ReceivedMaxIncomingDynamicStreams();

  // Keep this at least as long as the idle limit below: QuicConnection::SetNetworkTimeouts logs a
  // fatal error when the idle timeout exceeds the handshake timeout.
  void set_max_time_before_crypto_handshake(QuicTime::Delta t) {
    handshake_timeout_before_negotiation_ = t;
  }
  QuicTime::Delta max_time_before_crypto_handshake() const {
    return handshake_timeout_before_negotiation_;
  }
  void set_max_idle_time_before_crypto_handshake(QuicTime::Delta t) {
    idle_timeout_before_negotiation_ = t;
  }
  QuicTime::Delta max_idle_time_before_crypto_handshake() const {
    return idle_timeout_before_negotiation_;
  }
  // Bounds the connection's queue of packets it has no keys for yet. With 0 no such packet is
  // kept, since the queue's size is never below 0.
  void set_max_undecryptable_packets(size_t n) { max_undecryptable_packets_ = n; }
  size_t max_undecryptable_packets() const { return max_undecryptable_packets_; }

  void SetBytesForConnectionIdToSend(uint32_t bytes);
  bool HasSetBytesForConnectionIdToSend() const;
  bool HasReceivedBytesForConnectionId() const;
  uint32_t ReceivedBytesForConnectionId() const;

  // In microseconds, as the Us in the name says; a value in milliseconds would be a thousand times
  // too small.
  void SetInitialRoundTripTimeUsToSend(uint32_t rtt_us);
  bool HasInitialRoundTripTimeUsToSend() const;
  uint32_t GetInitialRoundTripTimeUsToSend() const;
  bool HasReceivedInitialRoundTripTimeUs() const;
  uint32_t ReceivedInitialRoundTripTimeUs() const;

  void SetInitialStreamFlowControlWindowToSend(uint32_t window_bytes);
  uint32_t GetInitialStreamFlowControlWindowToSend() const;
  bool HasReceivedInitialStreamFlowControlWindowBytes() const;
  uint32_t ReceivedInitialStreamFlowControlWindowBytes() const;
  void SetInitialSessionFlowControlWindowToSend(uint32_t window_bytes);
  uint32_t GetInitialSessionFlowControlWindowToSend() const;
  bool HasReceivedInitialSessionFlowControlWindowBytes() const;
  uint32_t ReceivedInitialSessionFlowControlWindowBytes() const;

  // Takes no argument, so it can switch the setting on but not off again. SetForceHolBlocking and
  // SetSupportMaxHeaderListSize work the same way.
  void SetDisableConnectionMigration();
  bool DisableConnectionMigration() const;
  void SetAlternateServerAddressToSend(const QuicSocketAddress& alternate_server_address);
  bool HasReceivedAlternateServerAddress() const;
  const QuicSocketAddress& ReceivedAlternateServerAddress() const;
  void SetServerURIToSend(const std::string& uri);
  bool HasReceivedServerURI() const;
  const std::string& ReceivedServerURI() const;
  void SetForceHolBlocking();
  bool ForceHolBlocking(Perspective perspective) const;
  void SetSupportMaxHeaderListSize();
  bool SupportMaxHeaderListSize() const;
  bool HasCookieSubVer() const;
  uint32_t Cookie_Sub_Version() const;

  void EnableUnidirectionalStream();
  bool IsUnidirectionalStreamEnabled(Perspective perspective) const;
  void enable_block_stream();
  bool is_block_stream_enable(Perspective perspective) const;
  void EnableCompressedStream(int method);
  bool IsCompressedStreamEnabled(Perspective perspective) const;
  int GetCompressedMethod(Perspective perspective) const;

  bool negotiated() const;
  void ToHandshakeMessage(CryptoHandshakeMessage* out) const;
  QuicErrorCode ProcessPeerHello(const CryptoHandshakeMessage& peer_hello, HelloType hello_type,
                                 std::string* error_details);

 private:
  void SetDefaults();
  void AddConnectionOption(QuicTag tag);

  // This and the next two fields are plain members rather than QuicConfigValue objects: they are
  // local limits with no tag to travel under.
  QuicTime::Delta handshake_timeout_before_negotiation_;
  QuicTime::Delta idle_timeout_before_negotiation_;
  size_t max_undecryptable_packets_;
  QuicFixedTagVector connection_options_;
  QuicFixedTagVector client_connection_options_;
  QuicNegotiableUint32 idle_network_timeout_;
  // A 32-bit negotiable value, although SetSilentClose and SilentClose deal in bool.
  QuicNegotiableUint32 silent_close_;
  QuicNegotiableUint32 max_streams_per_connection_;
  QuicFixedUint32 max_incoming_dynamic_streams_;
  QuicFixedUint32 bytes_for_connection_id_;
  QuicFixedUint32 initial_round_trip_time_us_;
  QuicFixedUint32 initial_stream_flow_control_window_;
  QuicFixedUint32 initial_session_flow_control_window_;
  QuicFixedUint32 disable_connection_migration_;
  QuicFixedSocketAddress alternate_server_address_;
  QuicFixedServerURI server_uri_;
  QuicFixedUint32 force_hol_blocking_;
  QuicFixedUint32 support_max_header_list_size_;
  QuicFixedUint32 cookie_sub_version_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CONFIG_H_
