/*
 * Holds the parameters the two ends exchange in their handshake, and the rules for agreeing on
 * them. Negotiable values settle on a number both sides accept, while fixed values keep what is
 * sent apart from what was received, with neither changing the other. QuicConfig sets defaults,
 * lets the caller adjust them, writes them with ToHandshakeMessage and reads the peer's with
 * ProcessPeerHello. A server has to process the client's hello before writing its own, since a
 * negotiable value is written as its agreed number only once negotiated. Getters of fixed values
 * log a fatal error when nothing was stored, so the matching Has method comes first.
 */
#include "quic/core/quic_config.h"

#include <algorithm>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_flags.h"
#include "quic/net/quic_socket_address_coder.h"

namespace net {

namespace {

// The maximum is what is offered to the peer; the default is what applies until negotiation, or
// when an optional value is missing from the peer's hello.
constexpr uint32_t kMaxIdleTimeoutSecs = 60;
constexpr uint32_t kDefaultIdleTimeoutSecs = 30;
constexpr uint32_t kDefaultMaxStreamsPerConnection = 100;
constexpr int64_t kMaxTimeForCryptoHandshakeSecs = 15;
constexpr int64_t kInitialIdleTimeoutSecs = 10;
constexpr size_t kDefaultMaxUndecryptablePackets = 10;

// Decides what an absent tag means for a fixed value: an optional one is no error and leaves
// error_details untouched, a required one fails the handshake.
QuicErrorCode MissingOrOptional(QuicConfigPresence presence, QuicTag tag,
                                std::string* error_details) {
  if (presence == VALUE_OPTIONAL) return QUIC_NO_ERROR;
  *error_details = "Missing " + QuicTagToString(tag);
  return QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND;
}

}  // namespace

// Reads one number for a negotiable value. An absent optional tag is turned into success with
// default_value in *out; on any other error *out is not meaningful and error_details names the
// tag.
QuicErrorCode ReadUint32(const CryptoHandshakeMessage& msg, QuicTag tag,
                         QuicConfigPresence presence, uint32_t default_value, uint32_t* out,
                         std::string* error_details) {
  QUIC_DCHECK(error_details != nullptr);
  QuicErrorCode error = msg.GetUint32(tag, out);
  switch (error) {
    case QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND:
      if (presence == VALUE_REQUIRED) {
        *error_details = "Missing " + QuicTagToString(tag);
        break;
      }
      // Clearing the error makes a missing optional tag look to the caller just like a tag that
      // carried the default.
      error = QUIC_NO_ERROR;
      *out = default_value;
      break;
    case QUIC_NO_ERROR:
      break;
    default:
      *error_details = "Bad " + QuicTagToString(tag);
      break;
  }
  return error;
}

QuicConfigValue::QuicConfigValue(QuicTag tag, QuicConfigPresence presence)
    : tag_(tag), presence_(presence) {}
QuicConfigValue::~QuicConfigValue() = default;

QuicNegotiableValue::QuicNegotiableValue(QuicTag tag, QuicConfigPresence presence)
    : QuicConfigValue(tag, presence), negotiated_(false) {}
QuicNegotiableValue::~QuicNegotiableValue() = default;

QuicNegotiableUint32::QuicNegotiableUint32(QuicTag tag, QuicConfigPresence presence)
    : QuicNegotiableValue(tag, presence), max_value_(0), default_value_(0), negotiated_value_(0) {}
QuicNegotiableUint32::~QuicNegotiableUint32() = default;

// Takes the ceiling to offer and the value to use before agreement. The default may not exceed the
// ceiling, or the value in use before negotiation could be one this side would never accept.
void QuicNegotiableUint32::set(uint32_t max, uint32_t default_value) {
  QUIC_DCHECK_LE(default_value, max);
  max_value_ = max;
  default_value_ = default_value;
}

// The result can change during the handshake: an idle timeout set to (60, 30) reads 30 before the
// peer's hello, and the agreed number afterwards.
uint32_t QuicNegotiableUint32::GetUint32() const {
  return negotiated_ ? negotiated_value_ : default_value_;
}

void QuicNegotiableUint32::ToHandshakeMessage(CryptoHandshakeMessage* out) const {
  // Before negotiation the ceiling goes out, not the default, so the peer can choose anything up
  // to it. After negotiation the agreed number goes out, which is how a server's answer tells the
  // client the outcome.
  out->SetValue(tag_, negotiated_ ? negotiated_value_ : max_value_);
}

// Settles on the smaller of the peer's number and this side's ceiling. If a client offers 60 and
// the server's ceiling is 45, the server settles on 45 and sends it back; the client finds 45
// within its own 60 and keeps it. Runs once per value, as the check on negotiated() demands.
QuicErrorCode QuicNegotiableUint32::ProcessPeerHello(const CryptoHandshakeMessage& peer_hello,
                                                     HelloType hello_type,
                                                     std::string* error_details) {
  QUIC_DCHECK(!negotiated());
  QUIC_DCHECK(error_details != nullptr);
  uint32_t value;
  QuicErrorCode error =
      ReadUint32(peer_hello, tag_, presence_, default_value_, &value, error_details);
  if (error != QUIC_NO_ERROR) return error;
  // A server's hello answers the client's offer, so a number above the client's ceiling is a
  // protocol error. A client's hello is only an offer, and a larger number there is simply cut
  // down by the min below.
  if (hello_type == SERVER_HELLO && value > max_value_) {
    *error_details = "Invalid value received for " + QuicTagToString(tag_);
    return QUIC_INVALID_NEGOTIATED_VALUE;
  }
  // Reached only without an error, so a failed hello leaves the value unnegotiated and GetUint32
  // keeps returning the default.
  set_negotiated(true);
  negotiated_value_ = std::min(value, max_value_);
  return QUIC_NO_ERROR;
}

QuicFixedUint32::QuicFixedUint32(QuicTag tag, QuicConfigPresence presence)
    : QuicConfigValue(tag, presence),
      send_value_(0),
      has_send_value_(false),
      receive_value_(0),
      has_receive_value_(false) {}
QuicFixedUint32::~QuicFixedUint32() = default;

// Zero is a legitimate value to send, so a separate flag, not the number, records whether one was
// set.
uint32_t QuicFixedUint32::GetSendValue() const {
  if (!has_send_value_) QUIC_LOG(FATAL) << "No send value to get for tag:" << QuicTagToString(tag_);
  return send_value_;
}

void QuicFixedUint32::SetSendValue(uint32_t value) {
  has_send_value_ = true;
  send_value_ = value;
}

uint32_t QuicFixedUint32::GetReceivedValue() const {
  if (!has_receive_value_)
    QUIC_LOG(FATAL) << "No receive value to get for tag:" << QuicTagToString(tag_);
  return receive_value_;
}

void QuicFixedUint32::SetReceivedValue(uint32_t value) {
  has_receive_value_ = true;
  receive_value_ = value;
}

// A value that was never set is left out of the message altogether, so the peer sees an absent tag
// and not a zero.
void QuicFixedUint32::ToHandshakeMessage(CryptoHandshakeMessage* out) const {
  if (has_send_value_) out->SetValue(tag_, send_value_);
}

QuicErrorCode QuicFixedUint32::ProcessPeerHello(const CryptoHandshakeMessage& peer_hello, HelloType,
                                                std::string* error_details) {
  QUIC_DCHECK(error_details != nullptr);
  // The message clears its output when the tag is absent or malformed, so read into a local
  // and keep what was stored before.
  uint32_t value = 0;
  QuicErrorCode error = peer_hello.GetUint32(tag_, &value);
  switch (error) {
    case QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND:
      return MissingOrOptional(presence_, tag_, error_details);
    case QUIC_NO_ERROR:
      // Replaces any number received earlier; the send value is not touched.
      SetReceivedValue(value);
      return QUIC_NO_ERROR;
    default:
      *error_details = "Bad " + QuicTagToString(tag_);
      return error;
  }
}

QuicFixedTagVector::QuicFixedTagVector(QuicTag name, QuicConfigPresence presence)
    : QuicConfigValue(name, presence), has_send_values_(false), has_receive_values_(false) {}
QuicFixedTagVector::QuicFixedTagVector(const QuicFixedTagVector& other) = default;
QuicFixedTagVector::~QuicFixedTagVector() = default;

// Returns a copy, so changing the result does not change what will be sent.
QuicTagVector QuicFixedTagVector::GetSendValues() const {
  if (!has_send_values_)
    QUIC_LOG(FATAL) << "No send values to get for tag:" << QuicTagToString(tag_);
  return send_values_;
}

// An empty list still counts as set, so HasSendValues turns true and the tag is written with no
// entries.
void QuicFixedTagVector::SetSendValues(const QuicTagVector& values) {
  has_send_values_ = true;
  send_values_ = values;
}

QuicTagVector QuicFixedTagVector::GetReceivedValues() const {
  if (!has_receive_values_)
    QUIC_LOG(FATAL) << "No receive value to get for tag:" << QuicTagToString(tag_);
  return receive_values_;
}

// Replaces the whole received list, unlike ProcessPeerHello, which adds to it.
void QuicFixedTagVector::SetReceivedValues(const QuicTagVector& values) {
  has_receive_values_ = true;
  receive_values_ = values;
}

void QuicFixedTagVector::ToHandshakeMessage(CryptoHandshakeMessage* out) const {
  if (has_send_values_) out->SetVector(tag_, send_values_);
}

QuicErrorCode QuicFixedTagVector::ProcessPeerHello(const CryptoHandshakeMessage& peer_hello,
                                                   HelloType, std::string* error_details) {
  QUIC_DCHECK(error_details != nullptr);
  QuicTagVector values;
  QuicErrorCode error = peer_hello.GetTaglist(tag_, &values);
  switch (error) {
    case QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND:
      return MissingOrOptional(presence_, tag_, error_details);
    case QUIC_NO_ERROR:
      QUIC_VLOG(1) << "Received Connection Option tags from receiver.";
      has_receive_values_ = true;
      // The peer's tags are appended, so tags stored earlier through
      // SetInitialReceivedConnectionOptions survive. Stored {A} and received {A, B} give {A, A,
      // B}: duplicates stay, which does no harm to lookups that only ask whether a tag is present.
      receive_values_.insert(receive_values_.end(), values.begin(), values.end());
      return QUIC_NO_ERROR;
    default:
      *error_details = "Bad " + QuicTagToString(tag_);
      return error;
  }
}

QuicFixedSocketAddress::QuicFixedSocketAddress(QuicTag tag, QuicConfigPresence presence)
    : QuicConfigValue(tag, presence), has_send_value_(false), has_receive_value_(false) {}
QuicFixedSocketAddress::~QuicFixedSocketAddress() = default;

// The reference points at the member itself and shows the new address after a later SetSendValue.
const QuicSocketAddress& QuicFixedSocketAddress::GetSendValue() const {
  if (!has_send_value_) QUIC_LOG(FATAL) << "No send value to get for tag:" << QuicTagToString(tag_);
  return send_value_;
}

void QuicFixedSocketAddress::SetSendValue(const QuicSocketAddress& value) {
  has_send_value_ = true;
  send_value_ = value;
}

const QuicSocketAddress& QuicFixedSocketAddress::GetReceivedValue() const {
  if (!has_receive_value_)
    QUIC_LOG(FATAL) << "No receive value to get for tag:" << QuicTagToString(tag_);
  return receive_value_;
}

void QuicFixedSocketAddress::SetReceivedValue(const QuicSocketAddress& value) {
  has_receive_value_ = true;
  receive_value_ = value;
}

void QuicFixedSocketAddress::ToHandshakeMessage(CryptoHandshakeMessage* out) const {
  if (has_send_value_) {
    // The address travels as a string in the coder's format, which ProcessPeerHello decodes with
    // the same class.
    QuicSocketAddressCoder address_coder(send_value_);
    out->SetStringPiece(tag_, address_coder.Encode());
  }
}

QuicErrorCode QuicFixedSocketAddress::ProcessPeerHello(const CryptoHandshakeMessage& peer_hello,
                                                       HelloType, std::string* error_details) {
  base::StringPiece address;
  if (!peer_hello.GetStringPiece(tag_, &address)) {
    return MissingOrOptional(presence_, tag_, error_details);
  }
  QuicSocketAddressCoder address_coder;
  // Bytes that do not decode leave the received address as it was and still return QUIC_NO_ERROR,
  // so the handshake goes on and HasReceivedValue tells whether an address is available.
  if (address_coder.Decode(address.data(), address.length())) {
    SetReceivedValue(QuicSocketAddress(address_coder.ip(), address_coder.port()));
  }
  return QUIC_NO_ERROR;
}

QuicFixedServerURI::QuicFixedServerURI(QuicTag tag, QuicConfigPresence presence)
    : QuicConfigValue(tag, presence), has_send_value_(false), has_receive_value_(false) {}
QuicFixedServerURI::~QuicFixedServerURI() = default;

const std::string& QuicFixedServerURI::GetSendValue() const {
  if (!has_send_value_) QUIC_LOG(FATAL) << "No send value to get for tag:" << QuicTagToString(tag_);
  return send_value_;
}

void QuicFixedServerURI::SetSendValue(const std::string& value) {
  has_send_value_ = true;
  send_value_ = value;
}

const std::string& QuicFixedServerURI::GetReceivedValue() const {
  if (!has_receive_value_)
    QUIC_LOG(FATAL) << "No receive value to get for tag:" << QuicTagToString(tag_);
  return receive_value_;
}

void QuicFixedServerURI::SetReceivedValue(const std::string& value) {
  has_receive_value_ = true;
  receive_value_ = value;
}

void QuicFixedServerURI::ToHandshakeMessage(CryptoHandshakeMessage* out) const {
  if (has_send_value_) out->SetStringPiece(tag_, send_value_);
}

QuicErrorCode QuicFixedServerURI::ProcessPeerHello(const CryptoHandshakeMessage& peer_hello,
                                                   HelloType, std::string* error_details) {
  QUIC_DCHECK(error_details != nullptr);
  base::StringPiece uri;
  if (!peer_hello.GetStringPiece(tag_, &uri)) {
    return MissingOrOptional(presence_, tag_, error_details);
  }
  // The bytes are copied into a string of their own, because the StringPiece only refers to memory
  // it does not own. The length is passed explicitly, so a zero byte inside does not cut the text
  // short.
  SetReceivedValue(std::string(uri.data(), uri.length()));
  return QUIC_NO_ERROR;
}

// Ties each value to its handshake tag and says whether the peer must send it. Only the idle
// timeout is required; a hello without it fails, while the other values may be absent. SetDefaults
// then fills in what is used or sent unless the caller changes it.
QuicConfig::QuicConfig()
    : max_undecryptable_packets_(0),
      connection_options_(kCOPT, VALUE_OPTIONAL),
      client_connection_options_(kCLOP, VALUE_OPTIONAL),
      idle_network_timeout_(kICSL, VALUE_REQUIRED),
      silent_close_(kSCLS, VALUE_OPTIONAL),
      max_streams_per_connection_(kMSPC, VALUE_OPTIONAL),
      max_incoming_dynamic_streams_(kMIDS, VALUE_OPTIONAL),
      bytes_for_connection_id_(kTCID, VALUE_OPTIONAL),
      initial_round_trip_time_us_(kIRTT, VALUE_OPTIONAL),
      initial_stream_flow_control_window_(kSFCW, VALUE_OPTIONAL),
      initial_session_flow_control_window_(kCFCW, VALUE_OPTIONAL),
      disable_connection_migration_(kNCMR, VALUE_OPTIONAL),
      alternate_server_address_(kASAD, VALUE_OPTIONAL),
      server_uri_(kQURI, VALUE_OPTIONAL),
      force_hol_blocking_(kFHL2, VALUE_OPTIONAL),
      support_max_header_list_size_(kSMHL, VALUE_OPTIONAL),
      cookie_sub_version_(kSVER, VALUE_OPTIONAL) {
  SetDefaults();
}

QuicConfig::QuicConfig(const QuicConfig& other) = default;
QuicConfig& QuicConfig::operator=(const QuicConfig& other) = default;
QuicConfig::~QuicConfig() = default;

// Gives starting values to part of the fields. Fixed values not mentioned here, such as the
// initial round trip time or the alternate server address, stay unset and are therefore not sent
// until their setter is called.
void QuicConfig::SetDefaults() {
  handshake_timeout_before_negotiation_ =
      QuicTime::Delta::FromSeconds(kMaxTimeForCryptoHandshakeSecs);
  idle_timeout_before_negotiation_ = QuicTime::Delta::FromSeconds(kInitialIdleTimeoutSecs);
  max_undecryptable_packets_ = kDefaultMaxUndecryptablePackets;
  // Both option lists start with the same tag. They are stored separately, and a later setter
  // replaces a list whole, this default included.
  connection_options_.SetSendValues({kTBBR});
  client_connection_options_.SetSendValues({kTBBR});
  idle_network_timeout_.set(kMaxIdleTimeoutSecs, kDefaultIdleTimeoutSecs);
  // Offers silent close to the peer but keeps it off until negotiated: the ceiling 1 is sent, and
  // the default 0 is what SilentClose reads meanwhile.
  silent_close_.set(1, 0);
  max_streams_per_connection_.set(kDefaultMaxStreamsPerConnection, kDefaultMaxStreamsPerConnection);
  max_incoming_dynamic_streams_.SetSendValue(kDefaultMaxStreamsPerConnection);
  initial_stream_flow_control_window_.SetSendValue(kMinimumFlowControlSendWindow);
  initial_session_flow_control_window_.SetSendValue(kMinimumFlowControlSendWindow);
  if (FLAGS_quic_reloadable_flag_quic_send_max_header_list_size) {
    support_max_header_list_size_.SetSendValue(1);
  }
  cookie_sub_version_.SetSendValue(1);
}

// Replaces the list, including the default and anything added by AddConnectionOption. Call it
// before methods such as EnableUnidirectionalStream or enable_block_stream; called afterwards, it
// drops their tags from what the server receives while the client's own list still has them.
void QuicConfig::SetConnectionOptionsToSend(const QuicTagVector& connection_options) {
  connection_options_.SetSendValues(connection_options);
}

bool QuicConfig::HasSendConnectionOptions() const { return connection_options_.HasSendValues(); }

QuicTagVector QuicConfig::SendConnectionOptions() const {
  return connection_options_.GetSendValues();
}

// Seeds the received options before the peer's hello is processed. It refuses, returning false and
// changing nothing, once any list has been stored, even an empty one.
bool QuicConfig::SetInitialReceivedConnectionOptions(const QuicTagVector& tags) {
  if (HasReceivedConnectionOptions()) return false;
  connection_options_.SetReceivedValues(tags);
  return true;
}

bool QuicConfig::HasReceivedConnectionOptions() const {
  return connection_options_.HasReceivedValues();
}

QuicTagVector QuicConfig::ReceivedConnectionOptions() const {
  return connection_options_.GetReceivedValues();
}

// This list is not written by ToHandshakeMessage. It is the client's own record, read by
// HasClientRequestedIndependentOption.
void QuicConfig::SetClientConnectionOptions(const QuicTagVector& client_connection_options) {
  client_connection_options_.SetSendValues(client_connection_options);
}

// Answers the same question on either end: a server looks at what it received, a client at what it
// is set to send. The Has check comes first because the getters log a fatal error on an unset
// list.
bool QuicConfig::HasClientSentConnectionOption(QuicTag tag, Perspective perspective) const {
  if (perspective == Perspective::IS_SERVER) {
    return HasReceivedConnectionOptions() && ContainsQuicTag(ReceivedConnectionOptions(), tag);
  }
  return HasSendConnectionOptions() && ContainsQuicTag(SendConnectionOptions(), tag);
}

// Differs from HasClientSentConnectionOption only on the client, where it reads the client's own
// list and not the one sent. The two agree for a tag only if it was put in both lists, as
// AddConnectionOption does.
bool QuicConfig::HasClientRequestedIndependentOption(QuicTag tag, Perspective perspective) const {
  if (perspective == Perspective::IS_SERVER) {
    return HasReceivedConnectionOptions() && ContainsQuicTag(ReceivedConnectionOptions(), tag);
  }
  return client_connection_options_.HasSendValues() &&
         ContainsQuicTag(client_connection_options_.GetSendValues(), tag);
}

void QuicConfig::SetIdleNetworkTimeout(QuicTime::Delta max_idle_network_timeout,
                                       QuicTime::Delta default_idle_network_timeout) {
  // Timeouts are kept in whole seconds and fractions are dropped: 2.5 seconds becomes 2, and 900
  // milliseconds becomes 0. The default must not be above the maximum.
  idle_network_timeout_.set(
      static_cast<uint32_t>(max_idle_network_timeout.ToMicroseconds() / 1000000),
      static_cast<uint32_t>(default_idle_network_timeout.ToMicroseconds() / 1000000));
}

QuicTime::Delta QuicConfig::IdleNetworkTimeout() const {
  return QuicTime::Delta::FromSeconds(idle_network_timeout_.GetUint32());
}

void QuicConfig::SetSilentClose(bool silent_close) {
  // Ceiling and default are set alike, so the choice holds before negotiation too. With false the
  // ceiling is 0, and the smaller-of-both rule then keeps silent close off whatever the peer
  // offers.
  silent_close_.set(silent_close ? 1 : 0, silent_close ? 1 : 0);
}

bool QuicConfig::SilentClose() const { return silent_close_.GetUint32() > 0; }

// The first number is the offer and the second applies until agreement; default_streams must not
// exceed max_streams. Both are stored in 32 bits.
void QuicConfig::SetMaxStreamsPerConnection(size_t max_streams, size_t default_streams) {
  max_streams_per_connection_.set(static_cast<uint32_t>(max_streams),
                                  static_cast<uint32_t>(default_streams));
}

uint32_t QuicConfig::MaxStreamsPerConnection() const {
  return max_streams_per_connection_.GetUint32();
}

// This limit is announced, not negotiated: each side states its own, and the peer's is read
// separately through ReceivedMaxIncomingDynamicStreams.
void QuicConfig::SetMaxIncomingDynamicStreamsToSend(uint32_t max_incoming_dynamic_streams) {
  max_incoming_dynamic_streams_.SetSendValue(max_incoming_dynamic_streams);
}

uint32_t QuicConfig::GetMaxIncomingDynamicStreamsToSend() {
  return max_incoming_dynamic_streams_.GetSendValue();
}

bool QuicConfig::HasReceivedMaxIncomingDynamicStreams() {
  return max_incoming_dynamic_streams_.HasReceivedValue();
}

uint32_t QuicConfig::ReceivedMaxIncomingDynamicStreams() {
  return max_incoming_dynamic_streams_.GetReceivedValue();
}

void QuicConfig::SetBytesForConnectionIdToSend(uint32_t bytes) {
  bytes_for_connection_id_.SetSendValue(bytes);
}

bool QuicConfig::HasSetBytesForConnectionIdToSend() const {
  return bytes_for_connection_id_.HasSendValue();
}

bool QuicConfig::HasReceivedBytesForConnectionId() const {
  return bytes_for_connection_id_.HasReceivedValue();
}

uint32_t QuicConfig::ReceivedBytesForConnectionId() const {
  return bytes_for_connection_id_.GetReceivedValue();
}

// The value is in microseconds and has no default, so without this call the tag is not sent.
void QuicConfig::SetInitialRoundTripTimeUsToSend(uint32_t rtt_us) {
  initial_round_trip_time_us_.SetSendValue(rtt_us);
}

bool QuicConfig::HasInitialRoundTripTimeUsToSend() const {
  return initial_round_trip_time_us_.HasSendValue();
}

uint32_t QuicConfig::GetInitialRoundTripTimeUsToSend() const {
  return initial_round_trip_time_us_.GetSendValue();
}

bool QuicConfig::HasReceivedInitialRoundTripTimeUs() const {
  return initial_round_trip_time_us_.HasReceivedValue();
}

uint32_t QuicConfig::ReceivedInitialRoundTripTimeUs() const {
  return initial_round_trip_time_us_.GetReceivedValue();
}

// A window below the minimum is logged as a fatal error and, should execution continue, raised to
// the minimum, so a smaller one is never stored. A window equal to the minimum is accepted.
void QuicConfig::SetInitialStreamFlowControlWindowToSend(uint32_t window_bytes) {
  if (window_bytes < kMinimumFlowControlSendWindow) {
    QUIC_LOG(FATAL) << "Initial stream flow control receive window (" << window_bytes
                    << ") cannot be set lower than default (" << kMinimumFlowControlSendWindow
                    << ").";
    window_bytes = kMinimumFlowControlSendWindow;
  }
  initial_stream_flow_control_window_.SetSendValue(window_bytes);
}

uint32_t QuicConfig::GetInitialStreamFlowControlWindowToSend() const {
  return initial_stream_flow_control_window_.GetSendValue();
}

bool QuicConfig::HasReceivedInitialStreamFlowControlWindowBytes() const {
  return initial_stream_flow_control_window_.HasReceivedValue();
}

uint32_t QuicConfig::ReceivedInitialStreamFlowControlWindowBytes() const {
  return initial_stream_flow_control_window_.GetReceivedValue();
}

// Applies the same floor as the stream window, but to the window shared by the whole session. The
// two are stored independently, and neither setter compares them.
void QuicConfig::SetInitialSessionFlowControlWindowToSend(uint32_t window_bytes) {
  if (window_bytes < kMinimumFlowControlSendWindow) {
    QUIC_LOG(FATAL) << "Initial session flow control receive window (" << window_bytes
                    << ") cannot be set lower than default (" << kMinimumFlowControlSendWindow
                    << ").";
    window_bytes = kMinimumFlowControlSendWindow;
  }
  initial_session_flow_control_window_.SetSendValue(window_bytes);
}

uint32_t QuicConfig::GetInitialSessionFlowControlWindowToSend() const {
  return initial_session_flow_control_window_.GetSendValue();
}

bool QuicConfig::HasReceivedInitialSessionFlowControlWindowBytes() const {
  return initial_session_flow_control_window_.HasReceivedValue();
}

uint32_t QuicConfig::ReceivedInitialSessionFlowControlWindowBytes() const {
  return initial_session_flow_control_window_.GetReceivedValue();
}

// The tag's presence is the signal and the 1 is only a filler, since the reader checks whether a
// value arrived and not which.
void QuicConfig::SetDisableConnectionMigration() { disable_connection_migration_.SetSendValue(1); }

// Reports the peer's request only; calling SetDisableConnectionMigration on this object does not
// change the answer.
bool QuicConfig::DisableConnectionMigration() const {
  return disable_connection_migration_.HasReceivedValue();
}

void QuicConfig::SetAlternateServerAddressToSend(
    const QuicSocketAddress& alternate_server_address) {
  alternate_server_address_.SetSendValue(alternate_server_address);
}

bool QuicConfig::HasReceivedAlternateServerAddress() const {
  return alternate_server_address_.HasReceivedValue();
}

// Check HasReceivedAlternateServerAddress first. It can be false even though the peer sent the
// tag, when the address could not be decoded.
const QuicSocketAddress& QuicConfig::ReceivedAlternateServerAddress() const {
  return alternate_server_address_.GetReceivedValue();
}

void QuicConfig::SetServerURIToSend(const std::string& uri) { server_uri_.SetSendValue(uri); }

bool QuicConfig::HasReceivedServerURI() const { return server_uri_.HasReceivedValue(); }

const std::string& QuicConfig::ReceivedServerURI() const { return server_uri_.GetReceivedValue(); }

void QuicConfig::SetForceHolBlocking() { force_hol_blocking_.SetSendValue(1); }

// The client makes this choice, so a server looks for the received tag and a client for its own
// send value. As with connection migration, any number counts, even 0.
bool QuicConfig::ForceHolBlocking(Perspective perspective) const {
  if (perspective == Perspective::IS_SERVER) return force_hol_blocking_.HasReceivedValue();
  return force_hol_blocking_.HasSendValue();
}

void QuicConfig::SetSupportMaxHeaderListSize() { support_max_header_list_size_.SetSendValue(1); }

// True once the peer has sent the tag. What this side announces depends on SetDefaults or
// SetSupportMaxHeaderListSize and plays no part here.
bool QuicConfig::SupportMaxHeaderListSize() const {
  return support_max_header_list_size_.HasReceivedValue();
}

bool QuicConfig::HasCookieSubVer() const { return cookie_sub_version_.HasReceivedValue(); }

uint32_t QuicConfig::Cookie_Sub_Version() const { return cookie_sub_version_.GetReceivedValue(); }

// Adds a tag without losing those already set, by copying the sent list, appending and storing it
// again. The result goes into both lists: the sent one informs the server, the client's own one
// lets the client see the option as enabled. The client's list is overwritten with this copy, so
// afterwards the two are equal. Adding a tag twice stores it twice.
void QuicConfig::AddConnectionOption(QuicTag tag) {
  QuicTagVector options;
  if (HasSendConnectionOptions()) options = SendConnectionOptions();
  options.push_back(tag);
  SetConnectionOptionsToSend(options);
  SetClientConnectionOptions(options);
}

void QuicConfig::EnableUnidirectionalStream() { AddConnectionOption(kQUDS); }

// The client sees the option as soon as it is enabled locally, the server only after it has
// received the client's options. QuicClientBlockSession asks as the client when it marks the
// unused direction of a new stream as finished.
bool QuicConfig::IsUnidirectionalStreamEnabled(Perspective perspective) const {
  return HasClientRequestedIndependentOption(kQUDS, perspective);
}

void QuicConfig::enable_block_stream() { AddConnectionOption(kQBLK); }

bool QuicConfig::is_block_stream_enable(Perspective perspective) const {
  return HasClientRequestedIndependentOption(kQBLK, perspective);
}

// Each method number has its own option tag; a number outside 1 to 3 adds nothing. Calls add up,
// so choosing a second method does not withdraw the first.
void QuicConfig::EnableCompressedStream(int method) {
  switch (method) {
    case 1:
      AddConnectionOption(kQCS1);
      break;
    case 2:
      AddConnectionOption(kQCS2);
      break;
    case 3:
      AddConnectionOption(kQCS3);
      break;
    default:
      break;
  }
}

bool QuicConfig::IsCompressedStreamEnabled(Perspective perspective) const {
  return GetCompressedMethod(perspective) != 0;
}

// The lowest number wins when several tags are present: after enabling 3 and then 1, the answer is
// 1. Zero means no method was requested, which IsCompressedStreamEnabled relies on.
int QuicConfig::GetCompressedMethod(Perspective perspective) const {
  if (HasClientRequestedIndependentOption(kQCS1, perspective)) return 1;
  if (HasClientRequestedIndependentOption(kQCS2, perspective)) return 2;
  if (HasClientRequestedIndependentOption(kQCS3, perspective)) return 3;
  return 0;
}

// Silent close is negotiated as well but not asked about here. An optional value missing from the
// hello still counts as negotiated, at its default, so a hello without a stream limit does not
// hold this back.
bool QuicConfig::negotiated() const {
  return idle_network_timeout_.negotiated() && max_streams_per_connection_.negotiated();
}

// Negotiable values are always written, fixed ones only if set. The client's own option list is
// left out on purpose of keeping it local; its tags reach the server only if they are also in
// connection_options_.
void QuicConfig::ToHandshakeMessage(CryptoHandshakeMessage* out) const {
  idle_network_timeout_.ToHandshakeMessage(out);
  silent_close_.ToHandshakeMessage(out);
  max_streams_per_connection_.ToHandshakeMessage(out);
  max_incoming_dynamic_streams_.ToHandshakeMessage(out);
  bytes_for_connection_id_.ToHandshakeMessage(out);
  initial_round_trip_time_us_.ToHandshakeMessage(out);
  initial_stream_flow_control_window_.ToHandshakeMessage(out);
  initial_session_flow_control_window_.ToHandshakeMessage(out);
  disable_connection_migration_.ToHandshakeMessage(out);
  connection_options_.ToHandshakeMessage(out);
  alternate_server_address_.ToHandshakeMessage(out);
  force_hol_blocking_.ToHandshakeMessage(out);
  support_max_header_list_size_.ToHandshakeMessage(out);
  server_uri_.ToHandshakeMessage(out);
  cookie_sub_version_.ToHandshakeMessage(out);
}

QuicErrorCode QuicConfig::ProcessPeerHello(const CryptoHandshakeMessage& peer_hello,
                                           HelloType hello_type, std::string* error_details) {
  QUIC_DCHECK(error_details != nullptr);
  // The same values that ToHandshakeMessage writes. A new parameter has to be added in both
  // places, or it is sent without being read, or read without being sent.
  QuicConfigValue* const values[] = {
      &idle_network_timeout_,
      &silent_close_,
      &max_streams_per_connection_,
      &max_incoming_dynamic_streams_,
      &bytes_for_connection_id_,
      &initial_round_trip_time_us_,
      &initial_stream_flow_control_window_,
      &initial_session_flow_control_window_,
      &disable_connection_migration_,
      &connection_options_,
      &alternate_server_address_,
      &force_hol_blocking_,
      &support_max_header_list_size_,
      &server_uri_,
      &cookie_sub_version_,
  };
  for (QuicConfigValue* value : values) {
    QuicErrorCode error = value->ProcessPeerHello(peer_hello, hello_type, error_details);
    // Stops at the first failure. Values earlier in the list keep what they have already taken
    // from the hello, so after an error the config is partly updated, and negotiated() may even be
    // true.
    if (error != QUIC_NO_ERROR) return error;
  }
  return QUIC_NO_ERROR;
}

}  // namespace net
