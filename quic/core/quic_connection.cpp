/*
 * Runs one QUIC connection. Incoming datagrams go through the framer, which calls back here for
 * each header and frame; the results reach the visitor and the two packet managers. Outgoing
 * frames are gathered by the packet generator, which returns finished packets through
 * OnSerializedPacket to be written at once or copied into queued_packets_ while the writer is
 * blocked. Nested scopes batch frames and acks, and alarms drive delayed acks, resending, pacing,
 * timeouts, pings and MTU probes. TearDownLocalConnectionState clears connected_, after which
 * sending does nothing and packets are discarded.
 */
#include "quic/core/quic_connection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_utils.h"
#include "quic/crypto/crypto_utils.h"
#include "quic/net/quic_text_utils.h"

namespace net {

namespace {

// How far a packet number may lie from the last accepted one, in either direction. After packet
// 10000, numbers 5000 to 15000 pass, while 15001 closes the connection.
constexpr QuicPacketNumber kMaxPacketGap = 5000;
// The error code of a write the writer has not finished.
constexpr int kWritePending = -1;
// The longest an ack is held back. With decimation it also caps the share of the RTT that is used
// as the delay.
constexpr int64_t kDefaultDelayedAckTimeMs = 25;
constexpr int64_t kPingTimeoutSecs = 15;
// Starting packet sizes. A server may rise above its own in ProcessValidatedPacket, when a client
// without keys sends something larger.
constexpr QuicByteCount kClientMaxPacketSize = 1350;
constexpr QuicByteCount kServerMaxPacketSize = 1000;
// DiscoverMtu doubles this before each probe, so probes grow rarer: the first is due at packet
// 100, the next after a gap of 200, then 400.
constexpr QuicPacketCount kPacketsBetweenMtuProbesBase = 100;
constexpr QuicPacketCount kMtuDiscoveryAttempts = 3;
constexpr QuicByteCount kMtuDiscoveryTargetPacketSizeHigh = 1450;
constexpr QuicByteCount kMtuDiscoveryTargetPacketSizeLow = 1430;
constexpr int64_t kSampleIntervalMs = 200;
// Cap of both history lists in the stats. At one sample every 200 ms, 300 samples cover the last
// 60 seconds.
constexpr size_t kMaxRecordedSamples = 300;
// Retransmittable packets that instigate acks before one is sent at once.
constexpr QuicPacketCount kDefaultRetransmittablePacketsBeforeAck = 2;
// The count that forces an ack once decimation is in effect, in place of the default 2.
constexpr QuicPacketCount kMaxRetransmittablePacketsBeforeAck = 10;
// Decimation starts once the peer's packet numbers pass this.
constexpr QuicPacketNumber kMinReceivedBeforeAckDecimation = 100;
// Counts packets of every kind, not just those that ask for an ack, and applies only up to version
// 38.
constexpr QuicPacketCount kMaxPacketsReceivedBeforeAckSend = 20;
// Share of the minimum RTT an ack may wait under decimation; the options AKD3 and AKD4 choose the
// shorter one below.
constexpr float kDefaultAckDecimationDelay = 0.25f;
constexpr float kShortAckDecimationDelay = 0.125f;
// Ack-only packets in a row after which an ack asks for something the peer acks.
constexpr QuicPacketCount kMaxConsecutiveNonRetransmittablePackets = 19;
constexpr size_t kMaxAckRangesWithoutStopWaiting = 255;

// One small delegate per alarm, so that all of them fit the connection's arena.
class ConnectionAlarmDelegate : public QuicAlarm::Delegate {
 public:
  explicit ConnectionAlarmDelegate(QuicConnection* connection) : connection_(connection) {}

 protected:
  // A raw back pointer is enough: the delegates are allocated from the connection's own arena_ and
  // go away with it.
  QuicConnection* connection_;
};

class AckAlarmDelegate : public ConnectionAlarmDelegate {
 public:
  using ConnectionAlarmDelegate::ConnectionAlarmDelegate;
  void OnAlarm() override {
    // Holds because the alarm is armed only after ack_frame_updated() was seen to be true, and
    // SendAck cancels it when the ack goes out by another way.
    QUIC_DCHECK(connection_->ack_frame_updated());
    connection_->OnAckAlarm();
  }
};

class RetransmissionAlarmDelegate : public ConnectionAlarmDelegate {
 public:
  using ConnectionAlarmDelegate::ConnectionAlarmDelegate;
  void OnAlarm() override { connection_->OnRetransmissionTimeout(); }
};

// Serves both send_alarm_, which waits for pacing, and resume_writes_alarm_, which gives other
// work a turn. Either way the answer is another attempt to write.
class SendAlarmDelegate : public ConnectionAlarmDelegate {
 public:
  using ConnectionAlarmDelegate::ConnectionAlarmDelegate;
  void OnAlarm() override { connection_->WriteAndBundleAcksIfNotBlocked(); }
};

class TimeoutAlarmDelegate : public ConnectionAlarmDelegate {
 public:
  using ConnectionAlarmDelegate::ConnectionAlarmDelegate;
  void OnAlarm() override { connection_->CheckForTimeout(); }
};

class PingAlarmDelegate : public ConnectionAlarmDelegate {
 public:
  using ConnectionAlarmDelegate::ConnectionAlarmDelegate;
  void OnAlarm() override { connection_->OnPingTimeout(); }
};

class MtuDiscoveryAlarmDelegate : public ConnectionAlarmDelegate {
 public:
  using ConnectionAlarmDelegate::ConnectionAlarmDelegate;
  void OnAlarm() override { connection_->DiscoverMtu(); }
};

class ConnectionSamplerAlarmDelegate : public ConnectionAlarmDelegate {
 public:
  using ConnectionAlarmDelegate::ConnectionAlarmDelegate;
  void OnAlarm() override { connection_->on_sample_alarm(); }
};

}  // namespace

// Bundles an acknowledgement with what is sent inside its scope and flushes
// the open packet at its end.
QuicConnection::ScopedPacketBundler::ScopedPacketBundler(QuicConnection* connection,
                                                         AckBundling ack_mode)
    : connection_(connection),
      already_in_batch_mode_(connection != nullptr && connection->packet_generator_.InBatchMode()) {
  // A null connection turns the scope into a no-op; the destructor makes the same test.
  if (connection_ == nullptr) return;
  // Scopes nest. Only the outermost one starts the batch, and it remembers that in
  // already_in_batch_mode_, so an inner scope's end does not flush a packet the outer one is still
  // filling.
  if (!already_in_batch_mode_) {
    QUIC_VLOG(1) << "Entering Batch Mode.";
    connection_->packet_generator_.StartBatchOperations();
  }
  // Done before the caller adds its frames, so that the ack can share a packet with them.
  if (ShouldSendAck(ack_mode)) {
    QUIC_VLOG(1) << "Bundling ack with outgoing packet.";
    QUIC_DCHECK(ack_mode == SEND_ACK || connection_->ack_frame_updated() ||
                connection_->stop_waiting_count_ > 1);
    connection_->SendAck();
  }
}

QuicConnection::ScopedPacketBundler::~ScopedPacketBundler() {
  // A closed connection still flushes: what it builds is discarded and counted.
  if (connection_ == nullptr) return;
  // The order matters. Finishing the batch serializes what is still gathered; only then can it be
  // judged whether the application has run out of data, and the writer is flushed last so that it
  // holds all the packets of the batch.
  if (!already_in_batch_mode_) {
    QUIC_VLOG(1) << "Leaving Batch Mode.";
    connection_->packet_generator_.FinishBatchOperations();
    connection_->CheckIfApplicationLimited();
    connection_->FlushWriter();
  }
  QUIC_DCHECK_EQ(already_in_batch_mode_, connection_->packet_generator_.InBatchMode());
}

bool QuicConnection::ScopedPacketBundler::ShouldSendAck(AckBundling ack_mode) const {
  switch (ack_mode) {
    case SEND_ACK_IF_QUEUED:
      return connection_->ack_queued_;
    case SEND_ACK:
      return true;
    case SEND_ACK_IF_PENDING:
      // An armed alarm means an ack is owed but still being delayed, so it may as well ride along
      // now. A count above 1 means the peer has repeatedly reported packets below our least
      // unacked one and needs to hear from us.
      return connection_->ack_alarm_->IsSet() || connection_->stop_waiting_count_ > 1;
    case SEND_NO_ACK:
      return false;
  }
  QUIC_LOG(FATAL) << "Unsupported ack_mode.";
  return true;
}

// Holds back the retransmission alarm until the outermost scope ends, so that
// one datagram or one write moves it once.
struct QuicConnection::ScopedRetransmissionScheduler {
  explicit ScopedRetransmissionScheduler(QuicConnection* connection)
      : connection_(connection), already_delayed_(connection->delay_setting_retransmission_alarm_) {
    connection_->delay_setting_retransmission_alarm_ = true;
  }
  ~ScopedRetransmissionScheduler() {
    // An inner scope leaves both flags alone; the outermost one applies the update for all of
    // them.
    if (already_delayed_) return;
    // The flag has to be cleared before the call below, because SetRetransmissionAlarm only notes
    // a pending update while it is set.
    connection_->delay_setting_retransmission_alarm_ = false;
    if (connection_->pending_retransmission_alarm_) {
      connection_->SetRetransmissionAlarm();
      connection_->pending_retransmission_alarm_ = false;
    }
  }
  QuicConnection* connection_;
  const bool already_delayed_;
};

// Leaves the connection open but with infinite timeouts; SetFromConfig installs real ones. The
// activity times start at the present, so idleness is counted from creation. Helper, alarm factory
// and visitor stay the caller's, while the writer is deleted here only if owns_writer is set.
QuicConnection::QuicConnection(QuicConnectionId connection_id, QuicSocketAddress address,
                               QuicConnectionHelperInterface* helper,
                               QuicAlarmFactory* alarm_factory, QuicPacketWriter* writer,
                               bool owns_writer, Perspective perspective,
                               const QuicVersionVector& supported_versions)
    : framer_(supported_versions, helper->GetClock()->ApproximateNow(), perspective),
      helper_(helper),
      alarm_factory_(alarm_factory),
      writer_(writer),
      owns_writer_(owns_writer),
      encryption_level_(ENCRYPTION_NONE),
      clock_(helper->GetClock()),
      random_generator_(helper->GetRandomGenerator()),
      connection_id_(connection_id),
      peer_address_(address),
      active_peer_migration_type_(NO_CHANGE),
      highest_packet_sent_before_peer_migration_(0),
      last_packet_decrypted_(false),
      last_size_(0),
      current_packet_data_(nullptr),
      last_decrypted_packet_level_(ENCRYPTION_NONE),
      should_last_packet_instigate_acks_(false),
      was_last_packet_missing_(false),
      largest_seen_packet_with_ack_(0),
      largest_seen_packet_with_stop_waiting_(0),
      max_undecryptable_packets_(0),
      pending_version_negotiation_packet_(false),
      save_crypto_packets_as_termination_packets_(false),
      idle_timeout_connection_close_behavior_(CLOSE_WITH_PACKET),
      received_packet_manager_(&stats_),
      ack_queued_(false),
      num_retransmittable_packets_received_since_last_ack_sent_(0),
      num_packets_received_since_last_ack_sent_(0),
      last_ack_had_missing_packets_(false),
      stop_waiting_count_(0),
      ack_mode_(ACK_MODE_DEFAULT),
      ack_decimation_delay_(kDefaultAckDecimationDelay),
      delay_setting_retransmission_alarm_(false),
      pending_retransmission_alarm_(false),
      close_connection_after_five_rtos_(false),
      close_connection_after_three_rtos_(false),
      ping_timeout_(QuicTime::Delta::FromSeconds(kPingTimeoutSecs)),
      ack_alarm_(alarm_factory->CreateAlarm(arena_.New<AckAlarmDelegate>(this), &arena_)),
      retransmission_alarm_(
          alarm_factory->CreateAlarm(arena_.New<RetransmissionAlarmDelegate>(this), &arena_)),
      send_alarm_(alarm_factory->CreateAlarm(arena_.New<SendAlarmDelegate>(this), &arena_)),
      resume_writes_alarm_(
          alarm_factory->CreateAlarm(arena_.New<SendAlarmDelegate>(this), &arena_)),
      timeout_alarm_(alarm_factory->CreateAlarm(arena_.New<TimeoutAlarmDelegate>(this), &arena_)),
      ping_alarm_(alarm_factory->CreateAlarm(arena_.New<PingAlarmDelegate>(this), &arena_)),
      mtu_discovery_alarm_(
          alarm_factory->CreateAlarm(arena_.New<MtuDiscoveryAlarmDelegate>(this), &arena_)),
      connection_sampler_alarm_(
          alarm_factory->CreateAlarm(arena_.New<ConnectionSamplerAlarmDelegate>(this), &arena_)),
      visitor_(nullptr),
      debug_visitor_(nullptr),
      packet_generator_(connection_id, &framer_, random_generator_, helper->GetBufferAllocator(),
                        this),
      idle_network_timeout_(QuicTime::Delta::Infinite()),
      handshake_timeout_(QuicTime::Delta::Infinite()),
      time_of_last_received_packet_(clock_->ApproximateNow()),
      time_of_last_sent_new_packet_(clock_->ApproximateNow()),
      last_send_for_timeout_(clock_->ApproximateNow()),
      sent_packet_manager_(perspective, clock_, &stats_, kBBR, LOSS_DETECTION_FACK),
      version_negotiation_state_(NOT_NEGOTIATED),
      perspective_(perspective),
      connected_(true),
      can_truncate_connection_ids_(true),
      mtu_discovery_target_(0),
      mtu_probe_count_(0),
      packets_between_mtu_probes_(kPacketsBetweenMtuProbesBase),
      next_mtu_probe_at_(kPacketsBetweenMtuProbesBase),
      long_term_mtu_(perspective == Perspective::IS_CLIENT ? kClientMaxPacketSize
                                                           : kServerMaxPacketSize),
      largest_received_packet_size_(0),
      goaway_sent_(false),
      goaway_received_(false),
      write_error_occurred_(false),
      no_stop_waiting_frames_(false),
      consecutive_num_packets_with_no_retransmittable_frames_(0) {
  QUIC_LOG(INFO) << ENDPOINT() << "Created connection with connection_id: " << connection_id;
  framer_.set_visitor(this);
  stats_.connection_creation_time = clock_->ApproximateNow();
  // Makes the sent packet manager report back through OnCongestionChange, OnPathDegrading and
  // OnPathMtuIncreased.
  sent_packet_manager_.SetNetworkChangeVisitor(this);
  // Needs writer_ and peer_address_ in place, since the limit is the writer's own for that
  // address.
  packet_generator_.SetMaxPacketLength(GetLimitedMaxPacketSize(long_term_mtu_));
  // Without stop-waiting frames the peer does not say outright which gaps to forget, so the number
  // of ranges in an ack is capped.
  if (packet_generator_.packet_creator()->no_stop_waiting_frames()) {
    received_packet_manager_.set_max_ack_ranges(kMaxAckRangesWithoutStopWaiting);
  }
  // Sampling runs on the client alone. This arms the first round; on_sample_alarm arms each one
  // after it.
  if (FLAGS_quic_reloadable_flag_enable_loss_prediction && perspective_ == Perspective::IS_CLIENT) {
    connection_sampler_alarm_->Set(clock_->ApproximateNow() +
                                   QuicTime::Delta::FromMilliseconds(kSampleIntervalMs));
  }
}

// The packets still queued own buffers made by CopyBuffer, which nothing else would free.
QuicConnection::~QuicConnection() {
  if (owns_writer_) delete writer_;
  ClearQueuedPackets();
}

const char* QuicConnection::ENDPOINT() const {
  return perspective_ == Perspective::IS_SERVER ? "Server: " : "Client: ";
}

// Meant to be called both before and after negotiation. Options are applied one after the other,
// so where two set the same field the later test wins.
void QuicConnection::SetFromConfig(const QuicConfig& config) {
  if (config.negotiated()) {
    // The handshake is over, so its limit becomes infinite and only idleness can time the
    // connection out.
    SetNetworkTimeouts(QuicTime::Delta::Infinite(), config.IdleNetworkTimeout());
    if (config.SilentClose()) idle_timeout_connection_close_behavior_ = CLOSE_SILENTLY;
  } else {
    SetNetworkTimeouts(config.max_time_before_crypto_handshake(),
                       config.max_idle_time_before_crypto_handshake());
  }
  sent_packet_manager_.SetFromConfig(config);
  // The peer states how many connection id bytes it wants to see; the length is left alone where
  // truncation is not allowed.
  if (config.HasReceivedBytesForConnectionId() && can_truncate_connection_ids_) {
    packet_generator_.SetConnectionIdLength(config.ReceivedBytesForConnectionId());
  }
  max_undecryptable_packets_ = config.max_undecryptable_packets();
  if (config.HasClientSentConnectionOption(kMTUH, perspective_)) {
    SetMtuDiscoveryTarget(kMtuDiscoveryTargetPacketSizeHigh);
  }
  // Tested after the higher target, so a client that sends both options gets 1430 and not 1450.
  if (config.HasClientSentConnectionOption(kMTUL, perspective_)) {
    SetMtuDiscoveryTarget(kMtuDiscoveryTargetPacketSizeLow);
  }
  if (config.negotiated() && debug_visitor_ != nullptr) debug_visitor_->OnSetFromConfig(config);
  if (config.HasClientSentConnectionOption(kACKD, perspective_)) {
    ack_mode_ = ACK_MODE_DECIMATION;
  }
  if (config.HasClientSentConnectionOption(kAKD2, perspective_)) {
    ack_mode_ = ACK_MODE_DECIMATION_WITH_REORDERING;
  }
  // This option and AKD4 set the mode as well as the shorter delay, so they need no other option
  // beside them. AKD4 together with AKD3 ends in the reordering mode.
  if (config.HasClientSentConnectionOption(kAKD3, perspective_)) {
    ack_mode_ = ACK_MODE_DECIMATION;
    ack_decimation_delay_ = kShortAckDecimationDelay;
  }
  if (config.HasClientSentConnectionOption(kAKD4, perspective_)) {
    ack_mode_ = ACK_MODE_DECIMATION_WITH_REORDERING;
    ack_decimation_delay_ = kShortAckDecimationDelay;
  }
  if (config.HasClientSentConnectionOption(k5RTO, perspective_)) {
    close_connection_after_five_rtos_ = true;
  }
  if (FLAGS_quic_reloadable_flag_quic_enable_3rtos &&
      config.HasClientSentConnectionOption(k3RTO, perspective_)) {
    close_connection_after_three_rtos_ = true;
  }
  // Stop-waiting frames are dropped only when the packet creator can do without them, the version
  // is above 37 and the client asked for it. From then on OnStopWaitingFrame ignores them and
  // OnAckFrame takes over their job.
  if (packet_generator_.packet_creator()->no_stop_waiting_frames() &&
      framer_.version() > QUIC_VERSION_37 &&
      config.HasClientSentConnectionOption(kNSTP, perspective_)) {
    no_stop_waiting_frames_ = true;
  }
}

// Swaps the writer, deleting the old one if it was owned. Passing the current writer again changes
// only its ownership; going through the delete below would leave writer_ pointing at a freed
// object.
void QuicConnection::SetQuicPacketWriter(QuicPacketWriter* writer, bool owns_writer) {
  QUIC_DCHECK(writer != nullptr);
  // Nothing could be sent without a writer; keep the one there is.
  if (writer == nullptr || writer == writer_) {
    if (writer != nullptr) owns_writer_ = owns_writer;
    return;
  }
  if (owns_writer_) delete writer_;
  writer_ = writer;
  owns_writer_ = owns_writer;
}

void QuicConnection::OnSendConnectionState(const CachedNetworkParameters& cached_network_params) {
  if (debug_visitor_ != nullptr) debug_visitor_->OnSendConnectionState(cached_network_params);
}

void QuicConnection::OnReceiveConnectionState(
    const CachedNetworkParameters& cached_network_params) {
  if (debug_visitor_ != nullptr) debug_visitor_->OnReceiveConnectionState(cached_network_params);
}

void QuicConnection::ResumeConnectionState(const CachedNetworkParameters& cached_network_params,
                                           bool max_bandwidth_resumption) {
  sent_packet_manager_.ResumeConnectionState(cached_network_params, max_bandwidth_resumption);
}

void QuicConnection::SetMaxPacingRate(QuicBandwidth max_pacing_rate) {
  sent_packet_manager_.SetMaxPacingRate(max_pacing_rate);
}

void QuicConnection::SetNumOpenStreams(size_t num_streams) {
  sent_packet_manager_.SetNumOpenStreams(num_streams);
}

void QuicConnection::SetEncrypter(EncryptionLevel level, QuicEncrypter* encrypter) {
  packet_generator_.SetEncrypter(level, encrypter);
}

void QuicConnection::SetDecrypter(EncryptionLevel level, QuicDecrypter* decrypter) {
  framer_.SetDecrypter(level, decrypter);
}

void QuicConnection::SetAlternativeDecrypter(EncryptionLevel level, QuicDecrypter* decrypter,
                                             bool latch_once_used) {
  framer_.SetAlternativeDecrypter(level, decrypter, latch_once_used);
}

void QuicConnection::SetDiversificationNonce(const DiversificationNonce& nonce) {
  QUIC_DCHECK_EQ(Perspective::IS_SERVER, perspective_);
  packet_generator_.SetDiversificationNonce(nonce);
}

// Keeps two copies in step: the generator's decides how packets are sealed, and encryption_level_
// decides which incoming packets are kept for later and which outgoing ones are discarded.
void QuicConnection::SetDefaultEncryptionLevel(EncryptionLevel level) {
  encryption_level_ = level;
  packet_generator_.set_encryption_level(level);
}

// Receiving.

void QuicConnection::ProcessUdpPacket(const QuicSocketAddress& self_address,
                                      const QuicSocketAddress& peer_address,
                                      const QuicReceivedPacket& packet) {
  if (!connected_) return;
  if (debug_visitor_ != nullptr)
    debug_visitor_->OnPacketReceived(self_address, peer_address, packet);
  // The framer's callbacks receive headers and frames but not the datagram, so its size and
  // addresses are parked here for ProcessValidatedPacket and OnPacketHeader.
  last_size_ = packet.length();
  current_packet_data_ = packet.data();
  last_packet_destination_address_ = self_address;
  last_packet_source_address_ = peer_address;
  // The first datagram fills in an address that was not known at construction. A later difference
  // is judged as a migration instead of being taken over here.
  if (!self_address_.IsInitialized()) self_address_ = last_packet_destination_address_;
  if (!peer_address_.IsInitialized()) peer_address_ = last_packet_source_address_;
  stats_.bytes_received += packet.length();
  ++stats_.packets_received;
  const QuicTime now = clock_->ApproximateNow();
  // The receipt time feeds the ack delay and the idle timeout, so a time from another clock would
  // upset both; a distance of 61 seconds or more is treated as fatal.
  if (std::abs((packet.receipt_time() - now).ToSeconds()) >= 61) {
    QUIC_LOG(FATAL) << ENDPOINT()
                    << "Packet receipt time:" << packet.receipt_time().ToDebuggingValue()
                    << " too far from current time:" << now.ToDebuggingValue();
  }
  // Set before the packet is processed, because OnAckFrame and OnPacketHeader pass it on as the
  // time of receipt.
  time_of_last_received_packet_ = packet.receipt_time();
  // A datagram can move the retransmission alarm through its ack and again through what is sent in
  // reply; the scope folds these into one update at the end.
  ScopedRetransmissionScheduler alarm_delayer(this);
  if (!framer_.ProcessPacket(packet)) {
    if (framer_.error() == QUIC_DECRYPTION_FAILURE) {
      // The bound keeps a peer from growing the queue without end.
      if (encryption_level_ != ENCRYPTION_FORWARD_SECURE &&
          undecryptable_packets_.size() < max_undecryptable_packets_) {
        QueueUndecryptablePacket(packet);
      } else if (debug_visitor_ != nullptr) {
        debug_visitor_->OnUndecryptablePacket();
      }
    }
    QUIC_VLOG(1) << ENDPOINT() << "Unable to process packet.  Last packet processed: "
                 << last_header_.packet_number;
    current_packet_data_ = nullptr;
    return;
  }
  ++stats_.packets_processed;
  // An ack for a packet sent after the move shows that the peer receives at its new address. If
  // packet 40 was the last one sent before it, the migration counts as validated once 41 or higher
  // is acked.
  if (active_peer_migration_type_ != NO_CHANGE &&
      sent_packet_manager_.GetLargestObserved() > highest_packet_sent_before_peer_migration_) {
    OnPeerMigrationValidated();
  }
  // This packet may have completed a handshake step and installed new keys, so the waiting packets
  // get another try before any reply is written; their acks can then go out together.
  MaybeProcessUndecryptablePackets();
  MaybeSendInResponseToPacket();
  SetPingAlarm();
  // The data belongs to the caller and may be gone after the return, so the pointer must not stay
  // behind.
  current_packet_data_ = nullptr;
}

void QuicConnection::OnError(QuicFramer* framer) {
  // Errors count only in a packet the framer reported as decrypted. One that failed to open is
  // dropped and does not end the connection.
  if (!connected_ || !last_packet_decrypted_) return;
  // A packet of ours that cannot be sealed is reported by the creator, which
  // closes silently; closing with a packet here would try to seal the close
  // packet the same way and re-enter without end.
  if (framer->error() == QUIC_ENCRYPTION_FAILURE) return;
  CloseConnection(framer->error(), framer->detailed_error(), CLOSE_WITH_PACKET);
}

// Server side of version negotiation. Returning true tells the framer to go on parsing the packet
// with the version just set; false drops the packet.
bool QuicConnection::OnProtocolVersionMismatch(QuicVersion received_version) {
  if (debug_visitor_ != nullptr) debug_visitor_->OnProtocolVersionMismatch(received_version);
  if (perspective_ == Perspective::IS_CLIENT) {
    QUIC_LOG(INFO) << ENDPOINT() << "Received packet with mismatched version " << received_version;
    QUIC_LOG(FATAL) << ENDPOINT() << "Protocol version mismatch.";
    TearDownLocalConnectionState(QUIC_INTERNAL_ERROR, "Protocol version mismatch.",
                                 ConnectionCloseSource::CLOSED_BY_SELF);
    return false;
  }
  switch (version_negotiation_state_) {
    case NOT_NEGOTIATED:
    case NEGOTIATION_IN_PROGRESS:
      // An unsupported version is answered with the list of ours, and the state stays open, so the
      // client's next attempt comes through here again. A supported one breaks out of the switch
      // and is adopted.
      if (!framer_.IsSupportedVersion(received_version)) {
        SendVersionNegotiationPacket();
        version_negotiation_state_ = NEGOTIATION_IN_PROGRESS;
        return false;
      }
      break;
    // Once a version is agreed, a packet with another one is a stray and is dropped without an
    // answer.
    case NEGOTIATED_VERSION:
      return false;
  }
  version_negotiation_state_ = NEGOTIATED_VERSION;
  if (visitor_ != nullptr) visitor_->OnSuccessfulVersionNegotiation(received_version);
  if (debug_visitor_ != nullptr) debug_visitor_->OnSuccessfulVersionNegotiation(received_version);
  QUIC_LOG(INFO) << ENDPOINT() << "version negotiated " << received_version;
  framer_.set_version(received_version);
  return true;
}

// Runs at the start of each packet and clears the last one's result; OnDecryptedPacket sets the
// flag again. OnError relies on this.
void QuicConnection::OnPacket() { last_packet_decrypted_ = false; }

void QuicConnection::OnPublicResetPacket(const QuicPublicResetPacket& packet) {
  QUIC_DCHECK_EQ(connection_id_, packet.public_header.connection_id);
  if (debug_visitor_ != nullptr) debug_visitor_->OnPublicResetPacket(packet);
  QUIC_LOG(INFO) << ENDPOINT() << "Received public reset.";
  // No close packet is sent in return: the peer has declared that the connection is gone.
  TearDownLocalConnectionState(QUIC_PUBLIC_RESET, "Received public reset.",
                               ConnectionCloseSource::CLOSED_BY_PEER);
}

// Client side of version negotiation. The packet is acted on once; it is wrong when sent to a
// server, or when it lists the very version the client used.
void QuicConnection::OnVersionNegotiationPacket(const QuicVersionNegotiationPacket& packet) {
  QUIC_DCHECK_EQ(connection_id_, packet.connection_id);
  if (debug_visitor_ != nullptr) debug_visitor_->OnVersionNegotiationPacket(packet);
  if (perspective_ == Perspective::IS_SERVER) {
    TearDownLocalConnectionState(QUIC_INTERNAL_ERROR,
                                 "Server receieved version negotiation packet.",
                                 ConnectionCloseSource::CLOSED_BY_SELF);
    return;
  }
  // The server may answer several of our first packets this way. The first answer already chose a
  // version, so the rest are ignored.
  if (version_negotiation_state_ != NOT_NEGOTIATED) return;
  if (std::find(packet.versions.begin(), packet.versions.end(), framer_.version()) !=
      packet.versions.end()) {
    QUIC_LOG(WARNING) << ENDPOINT() << "The server already supports our version.";
    TearDownLocalConnectionState(
        QUIC_INVALID_VERSION_NEGOTIATION_PACKET,
        "Server already supports client's version and should have accepted the connection.",
        ConnectionCloseSource::CLOSED_BY_SELF);
    return;
  }
  // On success the framer already uses the new version; on failure its version is unchanged and
  // the close packet is still sent in it.
  if (!SelectMutualVersion(packet.versions)) {
    CloseConnection(QUIC_INVALID_VERSION,
                    "No common version found. Supported versions: {" +
                        QuicVersionVectorToString(framer_.supported_versions()) +
                        "}, peer supported versions: {" +
                        QuicVersionVectorToString(packet.versions) + "}",
                    CLOSE_WITH_PACKET);
    return;
  }
  QUIC_LOG(INFO) << ENDPOINT() << "Negotiated version: " << QuicVersionToString(framer_.version());
  server_supported_versions_ = packet.versions;
  // Set before resending, so that a repeated negotiation packet is stopped by the test above. All
  // unacked packets are resent, because the server answered them with its version list instead of
  // processing them.
  version_negotiation_state_ = NEGOTIATION_IN_PROGRESS;
  RetransmitUnackedPackets(ALL_UNACKED_RETRANSMISSION);
}

// Walks our own list, so our order of preference decides and not the peer's. With ours as 39, 38
// and the peer's as 38, 39, the result is 39.
bool QuicConnection::SelectMutualVersion(const QuicVersionVector& available_versions) {
  for (QuicVersion version : framer_.supported_versions()) {
    if (std::find(available_versions.begin(), available_versions.end(), version) !=
        available_versions.end()) {
      framer_.set_version(version);
      return true;
    }
  }
  return false;
}

// A foreign connection id costs the packet and not the connection. A server expects packets to be
// sorted by id before they get here, hence the check.
bool QuicConnection::OnUnauthenticatedPublicHeader(const QuicPacketPublicHeader& header) {
  if (header.connection_id == connection_id_) return true;
  QUIC_DCHECK_NE(Perspective::IS_SERVER, perspective_);
  ++stats_.packets_dropped;
  QUIC_LOG(INFO) << ENDPOINT()
                 << "Ignoring packet from unexpected ConnectionId: " << header.connection_id
                 << " instead of " << connection_id_;
  if (debug_visitor_ != nullptr) debug_visitor_->OnIncorrectConnectionId(header.connection_id);
  return false;
}

bool QuicConnection::OnUnauthenticatedHeader(const QuicPacketHeader& header) {
  if (debug_visitor_ != nullptr) debug_visitor_->OnUnauthenticatedHeader(header);
  QUIC_DCHECK_EQ(connection_id_, header.public_header.connection_id);
  // Incoming frames can change what an outgoing packet should say, so no half-built packet may be
  // open at this point. Finding one is an internal error and closes the connection.
  if (!packet_generator_.IsPendingPacketEmpty()) {
    const std::string error_details =
        "Pending frames must be serialized before incoming packets are processed.";
    QUIC_LOG(FATAL) << ENDPOINT() << error_details;
    CloseConnection(QUIC_INTERNAL_ERROR, error_details, CLOSE_WITH_PACKET);
    return false;
  }
  // Drops duplicates and packets below the lowest number still awaited. This is no error:
  // retransmission and reordering in the network cause it in normal running.
  if (!received_packet_manager_.IsAwaitingPacket(header.packet_number)) {
    QUIC_LOG(INFO) << ENDPOINT() << "Packet " << header.packet_number
                   << " no longer being waited for.  Discarding.";
    if (debug_visitor_ != nullptr) debug_visitor_->OnDuplicatePacket(header.packet_number);
    ++stats_.packets_dropped;
    return false;
  }
  return true;
}

void QuicConnection::OnDecryptedPacket(EncryptionLevel level) {
  last_decrypted_packet_level_ = level;
  last_packet_decrypted_ = true;
  // A client that seals with forward-secure keys must have finished the handshake, so for the
  // server this is the confirmation. A client gets it from OnHandshakeComplete.
  if (perspective_ == Perspective::IS_SERVER && level == ENCRYPTION_FORWARD_SECURE) {
    sent_packet_manager_.SetHandshakeConfirmed();
  }
}

bool QuicConnection::OnPacketHeader(const QuicPacketHeader& header) {
  if (debug_visitor_ != nullptr) debug_visitor_->OnPacketHeader(header);
  // Counted as dropped in advance and taken back below once the packet is accepted, so the early
  // return leaves the figure right.
  ++stats_.packets_dropped;
  if (!ProcessValidatedPacket(header)) return false;
  // Only a packet the peer's keys opened may move the peer: an unencrypted one
  // could come from anyone who saw the connection id. A reordered packet
  // never starts a migration.
  const PeerAddressChangeType change =
      QuicUtils::DetermineAddressChangeType(peer_address_, last_packet_source_address_);
  // Compared before RecordPacketReceived takes this packet in; afterwards its number could no
  // longer exceed the largest observed one.
  if (change != NO_CHANGE && active_peer_migration_type_ == NO_CHANGE &&
      last_decrypted_packet_level_ != ENCRYPTION_NONE &&
      header.packet_number > received_packet_manager_.GetLargestObserved()) {
    StartPeerMigration(change);
  }
  stats_.largest_received_packet_number =
      std::max<uint64_t>(stats_.largest_received_packet_number, header.packet_number);
  stats_.RecordReceivedPacketNumber(header.packet_number);
  --stats_.packets_dropped;
  QUIC_VLOG(1) << ENDPOINT() << "Received packet header: " << header;
  // Replaced only after ProcessValidatedPacket, which measures the packet number gap against the
  // previous header.
  last_header_ = header;
  // Must be asked before the packet is recorded, since recording it closes the gap. MaybeQueueAck
  // later uses the answer to ack a gap-filler quickly.
  was_last_packet_missing_ = received_packet_manager_.IsMissing(header.packet_number);
  received_packet_manager_.RecordPacketReceived(last_header_, time_of_last_received_packet_);
  QUIC_DCHECK(connected_);
  return true;
}

bool QuicConnection::ProcessValidatedPacket(const QuicPacketHeader& header) {
  // Only a server watches its own address. A client may find itself on a new local address without
  // this test objecting.
  if (perspective_ == Perspective::IS_SERVER && self_address_.IsInitialized() &&
      last_packet_destination_address_.IsInitialized() &&
      self_address_ != last_packet_destination_address_) {
    // The same port on the same host in another form (an IPv4-mapped IPv6
    // address) is no change.
    if (self_address_.port() == last_packet_destination_address_.port() &&
        self_address_.host().Normalized() == last_packet_destination_address_.host().Normalized()) {
      self_address_ = last_packet_destination_address_;
    } else if (FLAGS_quic_reloadable_flag_quic_allow_one_address_change &&
               AllowSelfAddressChange()) {
      OnSelfAddressChangeAccepted();
      self_address_ = last_packet_destination_address_;
    } else {
      CloseConnection(QUIC_ERROR_MIGRATING_ADDRESS,
                      "Self address migration is not supported at the server.", CLOSE_WITH_PACKET);
      return false;
    }
  }
  const QuicPacketNumber last = last_header_.packet_number;
  const QuicPacketNumber n = header.packet_number;
  // Packet numbers are unsigned, so the smaller is taken from the larger; a plain difference would
  // wrap to a huge value whenever a packet arrives out of order.
  if ((n > last ? n - last : last - n) > kMaxPacketGap) {
    QUIC_LOG(INFO) << ENDPOINT() << "Packet " << n << " out of bounds.  Discarding";
    CloseConnection(QUIC_INVALID_PACKET_HEADER, "Packet number out of bounds.", CLOSE_WITH_PACKET);
    return false;
  }
  if (version_negotiation_state_ != NEGOTIATED_VERSION) {
    if (perspective_ == Perspective::IS_SERVER) {
      // Before a version is agreed the server cannot know how to read a packet that does not name
      // one, so every packet up to then must carry the version flag.
      if (!header.public_header.version_flag) {
        const std::string details = std::string(ENDPOINT()) + "Packet " +
                                    std::to_string(header.packet_number) +
                                    " without version flag before version negotiated.";
        QUIC_LOG(WARNING) << details;
        CloseConnection(QUIC_INVALID_VERSION, details, CLOSE_WITH_PACKET);
        return false;
      }
      QUIC_DCHECK_EQ(1u, header.public_header.versions.size());
      QUIC_DCHECK(!header.public_header.versions.empty() &&
                  header.public_header.versions[0] == version());
    } else {
      QUIC_DCHECK(!header.public_header.version_flag);
    }
    // The peer's first packet we accept settles the version.
    version_negotiation_state_ = NEGOTIATED_VERSION;
    if (visitor_ != nullptr) visitor_->OnSuccessfulVersionNegotiation(framer_.version());
    if (debug_visitor_ != nullptr)
      debug_visitor_->OnSuccessfulVersionNegotiation(framer_.version());
  }
  largest_received_packet_size_ =
      std::max<QuicByteCount>(largest_received_packet_size_, last_size_);
  // Until it has keys a server answers in packets as large as the client's.
  if (perspective_ == Perspective::IS_SERVER && encryption_level_ == ENCRYPTION_NONE &&
      last_size_ > packet_generator_.GetCurrentMaxPacketLength() &&
      packet_generator_.packet_creator()->CanSetMaxPacketLength()) {
    long_term_mtu_ = last_size_;
    packet_generator_.SetMaxPacketLength(last_size_);
  }
  return true;
}

bool QuicConnection::OnStreamFrame(const QuicStreamFrame& frame) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnStreamFrame(frame);
  // Without encryption only the crypto stream may carry data; it has to, because it is what sets
  // up the keys.
  if (frame.stream_id == kCryptoStreamId || last_decrypted_packet_level_ != ENCRYPTION_NONE) {
    if (visitor_ != nullptr) {
      visitor_->OnStreamFrame(frame);
      visitor_->PostProcessAfterData();
    }
    stats_.stream_bytes_received += frame.data_length;
    should_last_packet_instigate_acks_ = true;
    // The visitor may have closed the connection while handling the frame. Returning false then
    // keeps the framer from delivering the remaining frames of the packet.
    return connected_;
  }
  const QuicTag expected = perspective_ == Perspective::IS_CLIENT ? kREJ : kCHLO;
  // Unencrypted data that begins with a handshake tag looks like a handshake message under a
  // damaged stream id, so it gets an error code of its own. The length is tested first, and memcmp
  // avoids reading a tag from a possibly unaligned buffer.
  if (frame.data_length >= sizeof(QuicTag) &&
      std::memcmp(frame.data_buffer, &expected, sizeof(expected)) == 0) {
    CloseConnection(QUIC_MAYBE_CORRUPTED_MEMORY, "Received crypto frame on non crypto stream.",
                    CLOSE_WITH_PACKET);
    return false;
  }
  CloseOnUnencryptedData(frame.stream_id);
  return false;
}

void QuicConnection::CloseOnUnencryptedData(QuicStreamId stream_id) {
  QUIC_LOG(FATAL) << ENDPOINT() << "Received an unencrypted data frame: closing connection"
                  << " packet_number:" << last_header_.packet_number << " stream_id:" << stream_id
                  << " received_packets:" << received_packet_manager_.GetLargestObserved();
  CloseConnection(QUIC_UNENCRYPTED_STREAM_DATA, "Unencrypted stream data seen.", CLOSE_WITH_PACKET);
}

bool QuicConnection::OnBlockStreamFrame(const QuicBlockStreamFrame& frame) {
  QUIC_DCHECK(connected_);
  // Block frames pass the same gate as stream frames, but unencrypted ones are not searched for a
  // handshake tag.
  if (frame.stream_id == kCryptoStreamId || last_decrypted_packet_level_ != ENCRYPTION_NONE) {
    if (visitor_ != nullptr) {
      visitor_->OnBlockStreamFrame(frame);
      visitor_->PostProcessAfterData();
    }
    stats_.stream_bytes_received += frame.data_length;
    should_last_packet_instigate_acks_ = true;
    return connected_;
  }
  CloseOnUnencryptedData(frame.stream_id);
  return false;
}

// Returns an empty string for a valid ack and otherwise the text for the close packet.
std::string QuicConnection::ValidateAckFrame(const QuicAckFrame& incoming_ack) {
  // The peer cannot have seen what was never built: if the generator's last packet number is 50,
  // an ack that reports 51 is refused.
  if (incoming_ack.largest_observed > packet_generator_.packet_number()) {
    QUIC_LOG(WARNING) << ENDPOINT()
                      << "Peer's observed unsent packet:" << incoming_ack.largest_observed << " vs "
                      << packet_generator_.packet_number();
    return "Largest observed too high.";
  }
  // OnAckFrame has already skipped acks from older packets, so a lower value here comes from a
  // newer packet and cannot be explained by reordering.
  if (incoming_ack.largest_observed < sent_packet_manager_.GetLargestObserved()) {
    QUIC_LOG(INFO) << ENDPOINT()
                   << "Peer's largest_observed packet decreased:" << incoming_ack.largest_observed
                   << " vs " << sent_packet_manager_.GetLargestObserved()
                   << " packet_number:" << last_header_.packet_number
                   << " largest seen with ack:" << largest_seen_packet_with_ack_
                   << " connection_id: " << connection_id_;
    return "Largest observed too low.";
  }
  if (!incoming_ack.packets.Empty() &&
      incoming_ack.packets.Max() != incoming_ack.largest_observed) {
    QUIC_LOG(FATAL) << ENDPOINT() << "Peer last received packet: " << incoming_ack.packets.Max()
                    << " which is not equal to largest observed: " << incoming_ack.largest_observed;
    return "Last received packet not equal to largest observed.";
  }
  return std::string();
}

bool QuicConnection::OnAckFrame(const QuicAckFrame& incoming_ack) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnAckFrame(incoming_ack);
  QUIC_VLOG(1) << ENDPOINT() << "OnAckFrame: " << incoming_ack;
  // A reordered packet carries an older ack whose contents have been overtaken. It returns true,
  // so the packet's other frames are still processed.
  if (last_header_.packet_number <= largest_seen_packet_with_ack_) {
    QUIC_LOG(INFO) << ENDPOINT() << "Received an old ack frame: ignoring";
    return true;
  }
  const std::string error = ValidateAckFrame(incoming_ack);
  if (!error.empty()) {
    CloseConnection(QUIC_INVALID_ACK_DATA, error, CLOSE_WITH_PACKET);
    return false;
  }
  // The pacing delay was worked out before this ack, which may have freed room to send. CanWrite
  // refuses while the alarm is set, so it has to go for the delay to be worked out afresh.
  if (send_alarm_->IsSet()) send_alarm_->Cancel();
  largest_seen_packet_with_ack_ = last_header_.packet_number;
  sent_packet_manager_.OnIncomingAck(incoming_ack, time_of_last_received_packet_);
  if (no_stop_waiting_frames_) {
    // Without stop-waiting frames the peer's view of our acks says what it
    // will never resend.
    received_packet_manager_.DontWaitForPacketsBefore(
        sent_packet_manager_.largest_acked_known_by_peer());
  }
  SetRetransmissionAlarm();
  if (incoming_ack.packets.Empty()) {
    stop_waiting_count_ = 0;
  } else if (incoming_ack.packets.Min() < sent_packet_manager_.GetLeastUnacked()) {
    ++stop_waiting_count_;
  } else {
    stop_waiting_count_ = 0;
  }
  return connected_;
}

bool QuicConnection::OnStopWaitingFrame(const QuicStopWaitingFrame& frame) {
  QUIC_DCHECK(connected_);
  if (no_stop_waiting_frames_) return true;
  if (last_header_.packet_number <= largest_seen_packet_with_stop_waiting_) {
    QUIC_LOG(INFO) << ENDPOINT() << "Received an old stop waiting frame: ignoring";
    return true;
  }
  const char* error = nullptr;
  // The bound may not move backwards, because packets below it have already been given up.
  if (frame.least_unacked < received_packet_manager_.peer_least_packet_awaiting_ack()) {
    QUIC_LOG(ERROR) << ENDPOINT() << "Peer's sent low least_unacked: " << frame.least_unacked
                    << " vs " << received_packet_manager_.peer_least_packet_awaiting_ack();
    error = "Least unacked too small.";
  } else if (frame.least_unacked > last_header_.packet_number) {
    QUIC_LOG(ERROR) << ENDPOINT() << "Peer sent least_unacked:" << frame.least_unacked
                    << " greater than the enclosing packet number:" << last_header_.packet_number;
    error = "Least unacked too large.";
  }
  if (error != nullptr) {
    CloseConnection(QUIC_INVALID_STOP_WAITING_DATA, error, CLOSE_WITH_PACKET);
    return false;
  }
  if (debug_visitor_ != nullptr) debug_visitor_->OnStopWaitingFrame(frame);
  largest_seen_packet_with_stop_waiting_ = last_header_.packet_number;
  received_packet_manager_.DontWaitForPacketsBefore(frame.least_unacked);
  return connected_;
}

bool QuicConnection::OnPaddingFrame(const QuicPaddingFrame& frame) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnPaddingFrame(frame);
  // Unlike a ping, padding does not set should_last_packet_instigate_acks_, so a packet of padding
  // alone starts no ack timer.
  return true;
}

bool QuicConnection::OnPingFrame(const QuicPingFrame& frame) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnPingFrame(frame);
  should_last_packet_instigate_acks_ = true;
  return true;
}

bool QuicConnection::OnRstStreamFrame(const QuicRstStreamFrame& frame) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnRstStreamFrame(frame);
  QUIC_VLOG(1) << ENDPOINT() << "RST_STREAM_FRAME received for stream: " << frame.stream_id
               << " with error: " << QuicRstStreamErrorCodeToString(frame.error_code);
  if (visitor_ != nullptr) {
    visitor_->OnRstStream(frame);
    visitor_->PostProcessAfterData();
  }
  should_last_packet_instigate_acks_ = true;
  return connected_;
}

bool QuicConnection::OnConnectionCloseFrame(const QuicConnectionCloseFrame& frame) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnConnectionCloseFrame(frame);
  QUIC_LOG(INFO) << ENDPOINT() << "Received ConnectionClose for connection: " << connection_id_
                 << ", with error: " << QuicErrorCodeToString(frame.error_code) << " ("
                 << frame.error_details << ")";
  if (frame.error_code == QUIC_BAD_MULTIPATH_FLAG) {
    QUIC_LOG(ERROR) << ENDPOINT() << "Unexpected QUIC_BAD_MULTIPATH_FLAG error."
                    << " last_received_header: " << last_header_
                    << " encryption_level: " << static_cast<int>(encryption_level_);
  }
  // The peer has already closed, so no close packet goes back. The teardown clears connected_, and
  // the return below therefore stops the framer.
  TearDownLocalConnectionState(frame.error_code, frame.error_details,
                               ConnectionCloseSource::CLOSED_BY_PEER);
  return connected_;
}

bool QuicConnection::OnGoAwayFrame(const QuicGoAwayFrame& frame) {
  QUIC_DCHECK(connected_);
  // Set before anyone hears of the frame: a listener that reports it (the client's back-end
  // event) must find the connection already marked as told to go away.
  goaway_received_ = true;
  if (debug_visitor_ != nullptr) debug_visitor_->OnGoAwayFrame(frame);
  QUIC_LOG(INFO) << ENDPOINT()
                 << "GOAWAY_FRAME received with last good stream: " << frame.last_good_stream_id
                 << " and error: " << QuicErrorCodeToString(frame.error_code)
                 << " and reason: " << frame.reason_phrase;
  if (visitor_ != nullptr) {
    visitor_->OnGoAway(frame);
    visitor_->PostProcessAfterData();
  }
  should_last_packet_instigate_acks_ = true;
  return connected_;
}

bool QuicConnection::OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnWindowUpdateFrame(frame);
  QUIC_LOG(INFO) << ENDPOINT() << "WINDOW_UPDATE_FRAME received for stream: " << frame.stream_id
                 << " with byte offset: " << frame.byte_offset;
  if (visitor_ != nullptr) {
    visitor_->OnWindowUpdateFrame(frame);
    visitor_->PostProcessAfterData();
  }
  should_last_packet_instigate_acks_ = true;
  return connected_;
}

bool QuicConnection::OnBlockedFrame(const QuicBlockedFrame& frame) {
  QUIC_DCHECK(connected_);
  if (debug_visitor_ != nullptr) debug_visitor_->OnBlockedFrame(frame);
  QUIC_LOG(INFO) << ENDPOINT() << "BLOCKED_FRAME received for stream: " << frame.stream_id;
  if (visitor_ != nullptr) {
    visitor_->OnBlockedFrame(frame);
    visitor_->PostProcessAfterData();
  }
  ++stats_.blocked_frames_received;
  should_last_packet_instigate_acks_ = true;
  return connected_;
}

void QuicConnection::OnPacketComplete() {
  if (!connected_) {
    // Cleared on both ways out; a value left over would make the next packet ask for an ack it
    // does not need.
    should_last_packet_instigate_acks_ = false;
    return;
  }
  QUIC_VLOG(1) << ENDPOINT() << "Got packet " << last_header_.packet_number << " for "
               << connection_id_;
  if (received_packet_manager_.ack_frame_updated()) {
    // Filling a gap speeds up the ack only if the packet also carries something that needs one.
    MaybeQueueAck(should_last_packet_instigate_acks_ && was_last_packet_missing_);
  }
  should_last_packet_instigate_acks_ = false;
}

// Decides for each processed packet whether an ack goes out at once, by setting ack_queued_, or
// after a delay, through ack_alarm_. The counters run from the last ack, as SendAck resets them.
void QuicConnection::MaybeQueueAck(bool was_missing) {
  ++num_packets_received_since_last_ack_sent_;
  if (num_packets_received_since_last_ack_sent_ >= kMaxPacketsReceivedBeforeAckSend &&
      framer_.version() <= QUIC_VERSION_38) {
    ack_queued_ = true;
  }
  // A packet that fills a gap is acked at once, except that with reordering
  // tolerated it is only when the last ack already reported the gap.
  if (was_missing &&
      (ack_mode_ != ACK_MODE_DECIMATION_WITH_REORDERING || last_ack_had_missing_packets_)) {
    ack_queued_ = true;
  }
  // Only packets that need an ack count towards the limit and start the timer, so two ends do not
  // keep acking each other's acks.
  if (should_last_packet_instigate_acks_ && !ack_queued_) {
    ++num_retransmittable_packets_received_since_last_ack_sent_;
    const QuicTime now = clock_->ApproximateNow();
    const QuicTime::Delta min_rtt = sent_packet_manager_.GetRttStats()->min_rtt();
    if (ack_mode_ != ACK_MODE_DEFAULT &&
        last_header_.packet_number > kMinReceivedBeforeAckDecimation) {
      if (num_retransmittable_packets_received_since_last_ack_sent_ >=
          kMaxRetransmittablePacketsBeforeAck) {
        ack_queued_ = true;
      } else if (!ack_alarm_->IsSet()) {
        // A quarter or an eighth of the minimum RTT, but at most 25 ms. With the quarter, 40 ms
        // gives a delay of 10 ms, while 200 ms would give 50 and is cut to 25.
        const QuicTime::Delta ack_delay =
            std::min(QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(
                         std::llround(min_rtt.ToMicroseconds() * ack_decimation_delay_))),
                     QuicTime::Delta::FromMilliseconds(kDefaultDelayedAckTimeMs));
        ack_alarm_->Set(now + ack_delay);
      }
    } else {
      // By default the first packet that needs an ack starts the 25 ms timer and the second sends
      // the ack at once.
      if (num_retransmittable_packets_received_since_last_ack_sent_ >=
          kDefaultRetransmittablePacketsBeforeAck) {
        ack_queued_ = true;
      } else if (!ack_alarm_->IsSet()) {
        ack_alarm_->Set(now + QuicTime::Delta::FromMilliseconds(kDefaultDelayedAckTimeMs));
      }
    }
    if (received_packet_manager_.HasNewMissingPackets()) {
      if (ack_mode_ == ACK_MODE_DECIMATION_WITH_REORDERING) {
        // Reordering is common; give the gap an eighth of the RTT to fill.
        const QuicTime ack_time = now + QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(
                                            std::llround(min_rtt.ToMicroseconds() * 0.125)));
        // Only ever moves the deadline forward: with a minimum RTT of 80 ms the ack is due within
        // 10 ms, and an alarm already set for an earlier time is kept.
        if (!ack_alarm_->IsSet() || ack_alarm_->deadline() > ack_time) {
          ack_alarm_->Update(ack_time, QuicTime::Delta::Zero());
        }
      } else {
        // Without tolerance for reordering a new gap is reported at once, so that the peer can
        // resend early.
        ack_queued_ = true;
      }
    }
  }
  // A queued ack leaves with the next bundle, normally the one MaybeSendInResponseToPacket opens
  // after this datagram, so the timer would only send a second one.
  if (ack_queued_) ack_alarm_->Cancel();
}

void QuicConnection::QueueUndecryptablePacket(const QuicEncryptedPacket& packet) {
  QUIC_VLOG(1) << ENDPOINT() << "Queueing undecryptable packet.";
  // Cloned, because the datagram's buffer belongs to the caller of ProcessUdpPacket and the queue
  // outlives that call.
  undecryptable_packets_.push_back(packet.Clone());
}

void QuicConnection::MaybeProcessUndecryptablePackets() {
  if (undecryptable_packets_.empty() || encryption_level_ == ENCRYPTION_NONE) return;
  // While a queued datagram is processed it is the current packet.
  const char* const outer_data = current_packet_data_;
  const size_t outer_size = last_size_;
  // A packet from the queue can close the connection, so connected_ is tested on each round.
  while (connected_ && !undecryptable_packets_.empty()) {
    const QuicEncryptedPacket& packet = *undecryptable_packets_.front();
    current_packet_data_ = packet.data();
    last_size_ = packet.length();
    QUIC_VLOG(1) << ENDPOINT() << "Attempting to process undecryptable packet";
    // Only a decryption failure stops the loop and leaves the packet at the front for later keys.
    // A packet that opened but failed in another way counts as handled, since a second try would
    // fail the same way.
    if (!framer_.ProcessPacket(packet) && framer_.error() == QUIC_DECRYPTION_FAILURE) {
      QUIC_VLOG(1) << ENDPOINT() << "Unable to process undecryptable packet...";
      break;
    }
    QUIC_VLOG(1) << ENDPOINT() << "Processed undecryptable packet!";
    ++stats_.packets_processed;
    undecryptable_packets_.pop_front();
  }
  // The members pointed into queued clones that are now freed or may soon be, so the outer
  // datagram is put back.
  current_packet_data_ = outer_data;
  last_size_ = outer_size;
  // With forward-secure keys nothing queued can be opened any more.
  if (encryption_level_ == ENCRYPTION_FORWARD_SECURE) {
    if (debug_visitor_ != nullptr) {
      for (size_t i = 0; i < undecryptable_packets_.size(); ++i) {
        debug_visitor_->OnUndecryptablePacket();
      }
    }
    undecryptable_packets_.clear();
  }
}

void QuicConnection::MaybeSendInResponseToPacket() {
  if (connected_) WriteAndBundleAcksIfNotBlocked();
}

// Sending.

QuicConsumedData QuicConnection::SendStreamData(QuicStreamId id, QuicIOVector iov,
                                                QuicStreamOffset offset, StreamSendingState state,
                                                QuicAckListenerInterface* listener) {
  if (!connected_) return QuicConsumedData(0, false);
  // A frame with neither data nor FIN tells the peer nothing and is refused as a caller's error.
  // An empty frame with FIN is valid.
  if (state == NO_FIN && iov.total_length == 0) {
    QUIC_LOG(FATAL) << "Attempt to send empty stream frame";
    return QuicConsumedData(0, false);
  }
  // Declared before the bundler and therefore destroyed after it: the bundler's end writes the
  // packets, and the retransmission alarm is then set once for all of them.
  ScopedRetransmissionScheduler alarm_delayer(this);
  ScopedPacketBundler bundler(this, SEND_ACK_IF_PENDING);
  // The fast path suits bulk data: more than one packet's worth, nothing else waiting to be
  // merged, and no padding to add. Crypto data takes the normal path.
  if (id != kCryptoStreamId && !packet_generator_.HasQueuedFrames() &&
      iov.total_length > kMaxPacketSize && state != FIN_AND_PADDING) {
    return packet_generator_.ConsumeDataFastPath(id, iov, offset, state != NO_FIN, listener);
  }
  return packet_generator_.ConsumeData(id, iov, offset, state, listener);
}

QuicConsumedData QuicConnection::SendBlockStreamData(
    QuicBlockId block_id, QuicBlockSequence block_sequence, QuicBlockType block_type,
    QuicStreamId stream_id, QuicIOVector iov, QuicStreamOffset offset_in_block,
    QuicStreamOffset offset_in_stream, StreamSendingState state, QuicAckListenerInterface* listener,
    size_t block_data_length) {
  if (!connected_) return QuicConsumedData(0, false);
  if (state == NO_FIN && iov.total_length == 0) {
    QUIC_LOG(FATAL) << "Attempt to send empty stream frame";
    return QuicConsumedData(0, false);
  }
  ScopedRetransmissionScheduler alarm_delayer(this);
  ScopedPacketBundler bundler(this, SEND_ACK_IF_PENDING);
  // Chosen by the same rule as in SendStreamData. The offset in the block and the offset in the
  // stream are passed separately and are not interchangeable.
  if (stream_id != kCryptoStreamId && !packet_generator_.HasQueuedFrames() &&
      iov.total_length > kMaxPacketSize && state != FIN_AND_PADDING) {
    return packet_generator_.ConsumeBlockDataFastPath(
        block_id, block_sequence, block_type, stream_id, iov, offset_in_block, offset_in_stream,
        state != NO_FIN, listener, block_data_length);
  }
  return packet_generator_.ConsumeBlockData(block_id, block_sequence, block_type, stream_id, iov,
                                            offset_in_block, offset_in_stream, state, listener,
                                            block_data_length);
}

void QuicConnection::SendRstStream(QuicStreamId id, QuicRstStreamErrorCode error,
                                   QuicStreamOffset bytes_written) {
  if (!connected_) return;
  ScopedPacketBundler bundler(this, SEND_ACK_IF_PENDING);
  packet_generator_.AddControlFrame(QuicFrame(new QuicRstStreamFrame(id, error, bytes_written)));
  // With no error the stream's data is still wanted, so it stays eligible for resending. For any
  // other code the rest of the stream is worthless and is taken out below.
  if (error == QUIC_STREAM_NO_ERROR) return;
  sent_packet_manager_.CancelRetransmissionsForStream(id);
  // Queued packets lose that stream's frames; one left with nothing to resend goes.
  for (auto it = queued_packets_.begin(); it != queued_packets_.end();) {
    // Packets that had nothing to resend in the first place, such as bare acks, are kept; only
    // those emptied by this call are removed.
    if (it->retransmittable_frames.empty()) {
      ++it;
      continue;
    }
    RemoveFramesForStream(&it->retransmittable_frames, id);
    if (!it->retransmittable_frames.empty()) {
      ++it;
      continue;
    }
    delete[] it->encrypted_buffer;
    ClearSerializedPacket(&*it);
    it = queued_packets_.erase(it);
  }
}

void QuicConnection::NeuterUnencryptedPackets() {
  sent_packet_manager_.NeuterUnencryptedPackets();
  // The packets the alarm was waiting for may be the ones just given up, so its time is worked out
  // again.
  SetRetransmissionAlarm();
}

void QuicConnection::OnHandshakeComplete() {
  sent_packet_manager_.SetHandshakeConfirmed();
  if (perspective_ == Perspective::IS_CLIENT && !ack_queued_ &&
      received_packet_manager_.ack_frame_updated()) {
    // Due immediately but still through the alarm, so the ack is written after the current
    // handshake callback has unwound and not in the middle of it.
    ack_alarm_->Update(clock_->ApproximateNow(), QuicTime::Delta::Zero());
  }
  packet_generator_.StopSendingVersion();
}

void QuicConnection::SendWindowUpdate(QuicStreamId id, QuicStreamOffset byte_offset) {
  if (!connected_) return;
  ScopedPacketBundler bundler(this, SEND_ACK_IF_PENDING);
  packet_generator_.AddControlFrame(QuicFrame(new QuicWindowUpdateFrame(id, byte_offset)));
}

void QuicConnection::SendBlocked(QuicStreamId id) {
  if (!connected_) return;
  ScopedPacketBundler bundler(this, SEND_ACK_IF_PENDING);
  packet_generator_.AddControlFrame(QuicFrame(new QuicBlockedFrame(id)));
  ++stats_.blocked_frames_sent;
}

void QuicConnection::SendPing() {
  if (!connected_) return;
  ScopedPacketBundler bundler(this, SEND_ACK_IF_QUEUED);
  packet_generator_.AddControlFrame(QuicFrame(QuicPingFrame()));
  // Closes the packet at once, so that the ping does not wait for other frames. The ack mode takes
  // along only an ack that is already queued; a delayed one keeps its timer.
  packet_generator_.FlushAllQueuedFrames();
  if (debug_visitor_ != nullptr) debug_visitor_->OnPingSent();
}

void QuicConnection::SendGoAway(QuicErrorCode error, QuicStreamId last_good_stream_id,
                                const std::string& reason) {
  if (goaway_sent_ || !connected_) return;
  // One GOAWAY per connection. The flag is set before anything is built, so a nested call returns
  // at once.
  goaway_sent_ = true;
  QUIC_LOG(INFO) << ENDPOINT() << "Going away with error " << QuicErrorCodeToString(error) << " ("
                 << error << ")";
  ScopedPacketBundler bundler(this, SEND_ACK_IF_PENDING);
  packet_generator_.AddControlFrame(
      QuicFrame(new QuicGoAwayFrame(error, last_good_stream_id, reason)));
}

// Writes in a fixed order: finished packets first, since their numbers are already given out, then
// lost data, and new data from the visitor last.
void QuicConnection::OnCanWrite() {
  QUIC_DCHECK(!writer_->IsWriteBlocked());
  WriteQueuedPackets();
  WritePendingRetransmissions();
  if (!CanWrite(HAS_RETRANSMITTABLE_DATA)) return;
  {
    // The inner scope ends before the test below, so that the visitor's frames are flushed and
    // counted by the sender before it is decided whether more may go.
    ScopedPacketBundler bundler(this, SEND_ACK_IF_QUEUED);
    if (visitor_ != nullptr) {
      visitor_->OnCanWrite();
      visitor_->PostProcessAfterData();
    }
  }
  // The visitor stopped although both it and the sender could go on. The alarm brings control back
  // soon without a loop here that would hold up all other events.
  if (visitor_ != nullptr && visitor_->WillingAndAbleToWrite() && !resume_writes_alarm_->IsSet() &&
      CanWrite(HAS_RETRANSMITTABLE_DATA)) {
    resume_writes_alarm_->Set(clock_->ApproximateNow());
  }
}

void QuicConnection::WriteAndBundleAcksIfNotBlocked() {
  if (!connected_ || writer_->IsWriteBlocked()) return;
  // Opened before OnCanWrite, so that a queued ack goes out even when pacing makes that call
  // return early.
  ScopedPacketBundler bundler(this, SEND_ACK_IF_QUEUED);
  OnCanWrite();
}

void QuicConnection::WriteQueuedPackets() {
  QUIC_DCHECK(!writer_->IsWriteBlocked());
  if (pending_version_negotiation_packet_) SendVersionNegotiationPacket();
  while (!queued_packets_.empty() && !writer_->IsWriteBlocked()) {
    // Taken out of the queue before writing and put back at the front on failure, which keeps
    // packet numbers in order; WritePacket closes the connection if it meets a number below the
    // largest one sent.
    SerializedPacket packet = queued_packets_.front();
    queued_packets_.pop_front();
    // Remembered before WritePacket and ClearSerializedPacket touch the struct, so the queue's own
    // buffer is deleted whatever they do to the field.
    const char* buffer = packet.encrypted_buffer;
    if (!WritePacket(&packet)) {
      queued_packets_.push_front(packet);
      break;
    }
    ClearSerializedPacket(&packet);
    delete[] buffer;
  }
}

void QuicConnection::WritePendingRetransmissions() {
  while (sent_packet_manager_.HasPendingRetransmissions() && connected_) {
    // Asked again for each packet, because each one resent uses up room in the sender's budget.
    if (!CanWrite(HAS_RETRANSMITTABLE_DATA)) break;
    const QuicPendingRetransmission pending = sent_packet_manager_.NextPendingRetransmission();
    // Packet number 0 stands for no packet at all, so there is nothing to rebuild.
    if (pending.packet_number == 0) break;
    // Frames already gathered go out in their own packet first, so that they do not mix with the
    // rebuilt one.
    packet_generator_.FlushAllQueuedFrames();
    // A buffer on the stack is enough: by the time the call returns, the packet has been written
    // or copied into the queue.
    char buffer[kMaxPacketSize];
    packet_generator_.ReserializeAllFrames(pending, buffer, kMaxPacketSize);
  }
}

// Not a pure query: it may tell the visitor about a blocked writer and may set or cancel
// send_alarm_.
bool QuicConnection::CanWrite(HasRetransmittableData retransmittable) {
  if (!connected_) return false;
  if (writer_->IsWriteBlocked()) {
    if (visitor_ != nullptr) visitor_->OnWriteBlocked();
    return false;
  }
  // Acks and the like are not paced.
  if (retransmittable == NO_RETRANSMITTABLE_DATA) return true;
  // Pacing has already named a time to send. Asking again before then would only move the alarm
  // about.
  if (send_alarm_->IsSet()) return false;
  const QuicTime now = clock_->Now();
  const QuicTime::Delta delay = sent_packet_manager_.TimeUntilSend(now);
  // An infinite delay means that waiting does not help; an ack has to make room first, and that
  // leads back here through the reply to its datagram.
  if (delay.IsInfinite()) {
    send_alarm_->Cancel();
    QUIC_VLOG(1) << ENDPOINT() << "Cancel by pacing cid " << connection_id_;
    return false;
  }
  if (!delay.IsZero()) {
    // The sender wants a gap before the next packet. With a delay of 3 ms the alarm is set 3 ms
    // ahead, and shifts of less than 1 ms are not worth moving it for.
    send_alarm_->Update(now + delay, QuicTime::Delta::FromMilliseconds(1));
    QUIC_VLOG(1) << ENDPOINT() << "Delaying sending " << delay.ToMilliseconds() << "ms";
    return false;
  }
  return true;
}

bool QuicConnection::ShouldGeneratePacket(HasRetransmittableData retransmittable,
                                          IsHandshake handshake) {
  // Handshake data is built without regard to pacing, congestion or a blocked writer. If it cannot
  // be written, it waits in queued_packets_.
  if (handshake == IS_HANDSHAKE) return true;
  return CanWrite(retransmittable);
}

const QuicFrame QuicConnection::GetUpdatedAckFrame() {
  return received_packet_manager_.GetUpdatedAckFrame(clock_->ApproximateNow());
}

void QuicConnection::PopulateStopWaitingFrame(QuicStopWaitingFrame* stop_waiting) {
  stop_waiting->least_unacked = sent_packet_manager_.GetLeastUnacked();
}

// Does not write anything itself: it clears the bookkeeping for delayed acks and tells the
// generator to include an ack, which leaves when the surrounding bundle is flushed.
void QuicConnection::SendAck() {
  ack_alarm_->Cancel();
  ack_queued_ = false;
  stop_waiting_count_ = 0;
  num_retransmittable_packets_received_since_last_ack_sent_ = 0;
  // Remembers what this ack will report; with reordering tolerated, MaybeQueueAck answers a
  // gap-filler at once only if the gap was already reported.
  last_ack_had_missing_packets_ = received_packet_manager_.HasMissingPackets();
  num_packets_received_since_last_ack_sent_ = 0;
  // The argument asks for a stop-waiting frame beside the ack, except when both ends have agreed
  // to do without.
  packet_generator_.SetShouldSendAck(!no_stop_waiting_frames_);
  if (consecutive_num_packets_with_no_retransmittable_frames_ <
      kMaxConsecutiveNonRetransmittablePackets) {
    return;
  }
  // A peer that only ever gets acks never acks back, and our acks of its
  // packets would never stop growing; give it something to ack.
  consecutive_num_packets_with_no_retransmittable_frames_ = 0;
  if (packet_generator_.HasRetransmittableFrames()) return;
  // The visitor gets the first chance to add something useful, and a ping is added only if it did
  // not.
  if (visitor_ != nullptr) visitor_->OnAckNeedsRetransmittableFrame();
  if (!packet_generator_.HasRetransmittableFrames()) {
    packet_generator_.AddControlFrame(QuicFrame(QuicPingFrame()));
  }
}

// Tells the sender that the pause comes from a lack of data and not from the network, so that the
// lower rate is not taken for a lower bandwidth. Anything still queued, waiting to be resent or
// offered by the visitor rules that out.
void QuicConnection::CheckIfApplicationLimited() {
  if (queued_packets_.empty() && !sent_packet_manager_.HasPendingRetransmissions() &&
      (visitor_ == nullptr || !visitor_->WillingAndAbleToWrite())) {
    sent_packet_manager_.OnApplicationLimited();
  }
}

void QuicConnection::OnAckAlarm() {
  if (!connected_) return;
  // The scope is the whole job: its constructor asks for the ack and its destructor flushes the
  // packet.
  ScopedPacketBundler bundler(this, SEND_ACK);
}

char* QuicConnection::GetPacketBuffer() {
  // Only a packet that goes to the writer at once may be built in the writer's own place; one
  // that waits in the queue is copied there anyway.
  if (writer_ == nullptr || !queued_packets_.empty()) return nullptr;
  return writer_->GetNextWriteLocation(self_address_.host(), peer_address_);
}

void QuicConnection::OnSerializedPacket(SerializedPacket* packet) {
  // The packet could not be sealed. The teardown sends nothing, because a close packet would have
  // to be sealed the same way.
  if (packet->encrypted_buffer == nullptr) {
    TearDownLocalConnectionState(QUIC_ENCRYPTION_FAILURE,
                                 "Serialized packet does not have an encrypted buffer.",
                                 ConnectionCloseSource::CLOSED_BY_SELF);
    return;
  }
  if (framer_.version() > QUIC_VERSION_38) {
    // A nonzero original packet number marks a retransmission, which gives the peer something to
    // ack even when its frame list is empty here. SendAck reads the counter to decide when a ping
    // is needed.
    if (packet->retransmittable_frames.empty() && packet->original_packet_number == 0) {
      ++consecutive_num_packets_with_no_retransmittable_frames_;
    } else {
      consecutive_num_packets_with_no_retransmittable_frames_ = 0;
    }
  }
  if (packet->encryption_level != ENCRYPTION_NONE) {
    // Uses the part of the packet number that is on the wire: packet 0x1234 gives 0x34 with a
    // one-byte number and 0x1234 with any longer one.
    const uint16_t number = packet->packet_number_length == PACKET_1BYTE_PACKET_NUMBER
                                ? static_cast<uint16_t>(packet->packet_number & 0xff)
                                : static_cast<uint16_t>(packet->packet_number & 0xffff);
    uint16_t payload_start = 0;
    // Guards the two reads below; a payload shorter than two bytes leaves the value 0.
    if (packet->encrypted_data_offset + 2u <= packet->encrypted_length) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(packet->encrypted_buffer) +
                          packet->encrypted_data_offset;
      // Joined high byte first, independent of the machine's byte order: bytes 0xAB and 0xCD give
      // 0xABCD.
      payload_start = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    }
    packet->payload_cookie = __builtin_bswap64(
        CryptoUtils::generate_payload_cookie(connection_id_, number, payload_start));
  }
  SendOrQueuePacket(packet);
}

void QuicConnection::SendOrQueuePacket(SerializedPacket* packet) {
  if (packet->encrypted_buffer == nullptr) {
    QUIC_LOG(FATAL) << "packet.encrypted_buffer == nullptr in to SendOrQueuePacket";
    return;
  }
  // With packets already waiting, a new one has to go behind them even if the writer is free
  // again, or it would be sent ahead of lower numbers.
  if (!queued_packets_.empty() || !WritePacket(packet)) QueuePacket(packet);
  // Whatever the sent packet manager or the queue did not take is freed here.
  ClearSerializedPacket(packet);
}

void QuicConnection::QueuePacket(SerializedPacket* packet) {
  SerializedPacket copy(*packet);
  // The original bytes may lie in the writer's own space or on the caller's stack, so the queued
  // packet needs a buffer of its own.
  copy.encrypted_buffer = CopyBuffer(*packet);
  // The copy now holds these frames. Emptying the original's lists keeps the ClearSerializedPacket
  // call in SendOrQueuePacket from freeing them as well.
  packet->retransmittable_frames.clear();
  packet->fec_frames.clear();
  queued_packets_.push_back(copy);
}

void QuicConnection::ClearQueuedPackets() {
  for (SerializedPacket& packet : queued_packets_) {
    delete[] packet.encrypted_buffer;
    ClearSerializedPacket(&packet);
  }
  queued_packets_.clear();
}

// Returns true when the caller is done with the packet, whether it was sent, discarded or given
// up, and false when it was not taken and should be queued.
bool QuicConnection::WritePacket(SerializedPacket* packet) {
  if (packet->packet_number < sent_packet_manager_.GetLargestSentPacket()) {
    QUIC_LOG(FATAL) << "Attempt to write packet:" << packet->packet_number
                    << " after:" << sent_packet_manager_.GetLargestSentPacket();
    CloseConnection(QUIC_INTERNAL_ERROR, "Packet written out of order.", CLOSE_WITH_PACKET);
    return true;
  }
  if (ShouldDiscardPacket(*packet)) {
    ++stats_.packets_discarded;
    return true;
  }
  const bool is_termination_packet = IsTerminationPacket(*packet);
  // An ordinary packet waits for the writer. A termination packet goes on, because a copy has to
  // be saved even if it cannot be sent.
  if (!is_termination_packet && writer_->IsWriteBlocked()) return false;
  if (is_termination_packet) {
    SaveTerminationPacket(*packet);
    // A blocked writer never gets the close; the copy is what is left of it.
    if (writer_->IsWriteBlocked()) {
      if (visitor_ != nullptr) visitor_->OnWriteBlocked();
      return true;
    }
  }
  // The options object is shared by all writes, so the cookie must be set or cleared for each
  // packet; otherwise an unencrypted one would carry its predecessor's.
  if (per_packet_options_ != nullptr) {
    if (packet->encryption_level != ENCRYPTION_NONE) {
      per_packet_options_->set_payload_cookie(true, packet->payload_cookie);
    } else {
      per_packet_options_->set_payload_cookie(false, 0);
    }
  }
  QUIC_DCHECK_LE(packet->encrypted_length, kMaxPacketSize);
  QUIC_DCHECK_LE(packet->encrypted_length, packet_generator_.GetCurrentMaxPacketLength());
  QUIC_VLOG(1) << ENDPOINT() << "Sending packet " << packet->packet_number << " : "
               << (IsRetransmittable(*packet) == HAS_RETRANSMITTABLE_DATA ? "data bearing "
                                                                          : " ack only ")
               << ", encryption level: "
               << QuicUtils::EncryptionLevelToString(packet->encryption_level)
               << ", encrypted length:" << packet->encrypted_length;
  QUIC_VLOG(2) << ENDPOINT() << "packet(" << packet->packet_number << "): "
               << QuicTextUtils::HexDump(
                      base::StringPiece(packet->encrypted_buffer, packet->encrypted_length));
  const QuicTime packet_send_time = clock_->Now();
  WriteResult result =
      writer_->WritePacket(packet->encrypted_buffer, packet->encrypted_length, self_address_.host(),
                           peer_address_, per_packet_options_.get());
  // A write still in progress can only be one the writer reports as blocked.
  if (result.error_code == kWritePending) {
    QUIC_DCHECK_EQ(WRITE_STATUS_BLOCKED, result.status);
  }
  if (result.status == WRITE_STATUS_BLOCKED) {
    if (visitor_ != nullptr) visitor_->OnWriteBlocked();
    // A blocked writer that has buffered the data has taken the packet, so it goes on as sent.
    // Queueing it as well would send it twice.
    if (!writer_->IsWriteBlockedDataBuffered()) return false;
  }
  if (result.status == WRITE_STATUS_ERROR) {
    // A probe the path cannot carry ends discovery, not the connection.
    if (result.error_code == ERR_MSG_TOO_BIG && packet->retransmittable_frames.empty() &&
        packet->encrypted_length > long_term_mtu_) {
      // A target of 0 keeps MaybeSetMtuAlarm from arming the alarm again, so no further probes
      // follow.
      mtu_discovery_target_ = 0;
      mtu_discovery_alarm_->Cancel();
      return true;
    }
    OnWriteError(result.error_code);
    QUIC_LOG(ERROR) << ENDPOINT() << "failed writing " << packet->encrypted_length
                    << " bytes from host " << self_address_.host().ToString() << " to address "
                    << peer_address_.ToString() << " with error code " << result.error_code;
    return false;
  }
  const QuicPacketNumber packet_number = packet->packet_number;
  const bool retransmittable = !packet->retransmittable_frames.empty();
  if (packet->transmission_type == NOT_RETRANSMISSION) {
    time_of_last_sent_new_packet_ = packet_send_time;
  }
  // Only the first packet worth acking after something was received restarts
  // the idle clock; a peer that never answers does not keep us alive.
  if ((retransmittable || packet->transmission_type != NOT_RETRANSMISSION) &&
      time_of_last_received_packet_ >= last_send_for_timeout_) {
    last_send_for_timeout_ = packet_send_time;
  }
  if (debug_visitor_ != nullptr) {
    debug_visitor_->OnPacketSent(*packet, packet->original_packet_number, packet->transmission_type,
                                 packet_send_time);
  }
  // Each packet sent pushes the client's ping back; it goes out only after a quiet spell.
  SetPingAlarm();
  MaybeSetMtuAlarm(packet_number);
  QUIC_VLOG(1) << ENDPOINT() << "time we began writing last sent packet: " << packet_send_time;
  // Has to come before OnPacketSent, which may take over the frames that are counted here.
  calculate_fec_stats(*packet);
  const bool reset_retransmission_alarm = sent_packet_manager_.OnPacketSent(
      packet, packet->original_packet_number, packet_send_time, packet->transmission_type,
      retransmittable || packet->original_packet_number != 0 ? HAS_RETRANSMITTABLE_DATA
                                                             : NO_RETRANSMITTABLE_DATA);
  // The alarm moves when the sender asks for it, and is also set if it was not running, so that a
  // sent packet is not left unwatched.
  if (reset_retransmission_alarm || !retransmission_alarm_->IsSet()) SetRetransmissionAlarm();
  // The bytes spent on a packet number must suffice to tell apart everything in flight. This send
  // has changed that span, so the length for the next packet is chosen now.
  packet_generator_.UpdateSequenceNumberLength(
      sent_packet_manager_.GetLeastUnacked(),
      sent_packet_manager_.EstimateMaxPacketsInFlight(max_packet_length()));
  stats_.bytes_sent += packet->encrypted_length;
  ++stats_.packets_sent;
  if (packet->transmission_type != NOT_RETRANSMISSION) {
    stats_.bytes_retransmitted += packet->encrypted_length;
    ++stats_.packets_retransmitted;
  }
  return true;
}

HasRetransmittableData QuicConnection::IsRetransmittable(const SerializedPacket& packet) const {
  return packet.transmission_type != NOT_RETRANSMISSION || !packet.retransmittable_frames.empty()
             ? HAS_RETRANSMITTABLE_DATA
             : NO_RETRANSMITTABLE_DATA;
}

bool QuicConnection::ShouldDiscardPacket(const SerializedPacket& packet) {
  if (!connected_) {
    QUIC_LOG(INFO) << ENDPOINT() << "Not sending packet as connection is disconnected.";
    return true;
  }
  // Packets sealed without keys may still sit in the queue from the handshake. Once the connection
  // is forward secure they are dropped and not sent in the clear.
  if (encryption_level_ == ENCRYPTION_FORWARD_SECURE &&
      packet.encryption_level == ENCRYPTION_NONE) {
    QUIC_LOG(INFO) << ENDPOINT() << "Dropping NULL encrypted packet: " << packet.packet_number
                   << " since the connection is forward secure.";
    return true;
  }
  return false;
}

bool QuicConnection::IsTerminationPacket(const SerializedPacket& packet) const {
  for (const QuicFrame& frame : packet.retransmittable_frames) {
    if (frame.type == CONNECTION_CLOSE_FRAME) return true;
    // When asked for, handshake packets are saved like close packets, so the final handshake
    // answer is also available after the connection ends.
    if (save_crypto_packets_as_termination_packets_ && frame.type == STREAM_FRAME &&
        frame.stream_frame->stream_id == kCryptoStreamId) {
      return true;
    }
  }
  return false;
}

void QuicConnection::SaveTerminationPacket(const SerializedPacket& packet) {
  if (!termination_packets_) {
    // Created with the first saved packet, so a null pointer means that nothing was saved.
    termination_packets_ = std::make_unique<std::vector<std::unique_ptr<QuicEncryptedPacket>>>();
  }
  termination_packets_->push_back(
      QuicEncryptedPacket(packet.encrypted_buffer, packet.encrypted_length).Clone());
}

void QuicConnection::StartPeerMigration(PeerAddressChangeType type) {
  if (type == NO_CHANGE || active_peer_migration_type_ != NO_CHANGE) {
    QUIC_LOG(FATAL) << ENDPOINT() << "Migration underway or no new migration started.";
    return;
  }
  QUIC_LOG(INFO) << ENDPOINT() << "Peer's ip:port changed from " << peer_address_.ToString()
                 << " to " << last_packet_source_address_.ToString() << ", migrating connection.";
  // Marks the point of the move; ProcessUdpPacket waits for an ack above it before it calls the
  // migration validated.
  highest_packet_sent_before_peer_migration_ = sent_packet_manager_.GetLargestSentPacket();
  // Switched before the visitor and the sender are told, so that anything they send in response
  // already goes to the new address.
  peer_address_ = last_packet_source_address_;
  active_peer_migration_type_ = type;
  if (visitor_ != nullptr) visitor_->OnConnectionMigration(type);
  sent_packet_manager_.OnConnectionMigration(type);
}

void QuicConnection::OnPeerMigrationValidated() {
  if (active_peer_migration_type_ == NO_CHANGE) {
    QUIC_LOG(FATAL) << ENDPOINT() << "No migration underway.";
    return;
  }
  active_peer_migration_type_ = NO_CHANGE;
  highest_packet_sent_before_peer_migration_ = 0;
}

void QuicConnection::calculate_fec_stats(const SerializedPacket& packet) {
  // Resent packets carry ready-made totals and return here, which keeps their blocks out of the
  // first-transmission counters below.
  if (packet.transmission_type != NOT_RETRANSMISSION) {
    stats_.retransmitted_block_bytes += packet.retransmitted_block_bytes;
    stats_.retransmitted_data_blocks += packet.retransmitted_block_count;
    return;
  }
  for (const QuicFrame& frame : packet.retransmittable_frames) {
    if (frame.type == BLOCK_STREAM_FRAME && frame.block_stream_frame->block_type == BLOCK_TYPE_P0) {
      stats_.data_block_bytes_sent += frame.block_stream_frame->data_length;
      ++stats_.data_block_sent;
    }
  }
  for (const QuicFrame& frame : packet.fec_frames) {
    if (frame.type == BLOCK_STREAM_FRAME &&
        frame.block_stream_frame->block_type == BLOCK_TYPE_FEC) {
      stats_.fec_block_bytes_sent += frame.block_stream_frame->data_length;
      ++stats_.fec_block_sent;
    }
  }
}

void QuicConnection::FlushWriter() {
  // A bundle may end after the connection has closed; TearDownLocalConnectionState has then
  // flushed the writer already.
  if (!connected_) return;
  const WriteResult result = writer_->Flush();
  if (result.status == WRITE_STATUS_BLOCKED) {
    if (visitor_ != nullptr) visitor_->OnWriteBlocked();
  } else if (result.status == WRITE_STATUS_ERROR) {
    OnWriteError(result.error_code);
  }
}

void QuicConnection::OnWriteError(int error_code) {
  // Closing with a packet writes again and may fail again. The flag, set before that, ends the
  // recursion after one round.
  if (write_error_occurred_) return;
  write_error_occurred_ = true;
  const std::string error_details = "Write failed with error: " + std::to_string(error_code) +
                                    " (" + std::strerror(std::abs(error_code)) + ")";
  QUIC_LOG(ERROR) << ENDPOINT() << error_details;
  // Only the size was at fault, so a small close packet can still get through; it goes without an
  // ack to keep it small. After any other error nothing more is written.
  if (error_code == ERR_MSG_TOO_BIG) {
    CloseConnection(QUIC_PACKET_WRITE_ERROR, error_details, CLOSE_WITH_PACKET_WITHOUT_ACK);
  } else {
    TearDownLocalConnectionState(QUIC_PACKET_WRITE_ERROR, error_details,
                                 ConnectionCloseSource::CLOSED_BY_SELF);
  }
}

void QuicConnection::OnUnrecoverableError(QuicErrorCode error, const std::string& error_details,
                                          ConnectionCloseSource source) {
  QUIC_LOG(ERROR) << ENDPOINT() << "Unrecoverable error: " << error_details;
  TearDownLocalConnectionState(error, error_details, source);
}

bool QuicConnection::CanWriteStreamData() {
  // New stream data may not overtake packets that are already built, nor a version negotiation
  // answer that is still owed.
  if (pending_version_negotiation_packet_ || !queued_packets_.empty()) return false;
  const IsHandshake handshake =
      visitor_ != nullptr && visitor_->HasPendingHandshake() ? IS_HANDSHAKE : NOT_HANDSHAKE;
  return ShouldGeneratePacket(HAS_RETRANSMITTABLE_DATA, handshake);
}

bool QuicConnection::HasQueuedData() const {
  return pending_version_negotiation_packet_ || !queued_packets_.empty() ||
         packet_generator_.HasQueuedFrames();
}

void QuicConnection::FlushAllQueuedFrames() { packet_generator_.FlushAllQueuedFrames(); }

void QuicConnection::RetransmitUnackedPackets(TransmissionType retransmission_type) {
  sent_packet_manager_.RetransmitUnackedPackets(retransmission_type);
  WriteIfNotBlocked();
}

void QuicConnection::OnRetransmissionTimeout() {
  QUIC_DCHECK(sent_packet_manager_.HasUnackedPackets());
  if (!sent_packet_manager_.HasUnackedPackets()) return;
  const size_t consecutive_rtos = sent_packet_manager_.GetConsecutiveRtoCount();
  // The count does not yet include the timeout being handled, so 2 earlier ones make this the
  // third. Open dynamic streams keep the connection going.
  if (close_connection_after_three_rtos_ && consecutive_rtos >= 2 &&
      (visitor_ == nullptr || !visitor_->HasOpenDynamicStreams())) {
    CloseConnection(QUIC_TOO_MANY_RTOS, "3 consecutive retransmission timeouts", CLOSE_WITH_PACKET);
    return;
  }
  // Four earlier timeouts make this the fifth, and open streams make no difference here.
  if (close_connection_after_five_rtos_ && consecutive_rtos >= 4) {
    CloseConnection(QUIC_TOO_MANY_RTOS, "5 consecutive retransmission timeouts", CLOSE_WITH_PACKET);
    return;
  }
  sent_packet_manager_.OnRetransmissionTimeout();
  WriteIfNotBlocked();
  // The write may have failed and closed the connection, and a closed one must not arm the alarm
  // again.
  if (!connected_) return;
  if (sent_packet_manager_.MaybeRetransmitTailLossProbe()) WriteIfNotBlocked();
  // Sending a packet normally sets the alarm in WritePacket. If nothing was sent and nothing is
  // waiting, it is set here, or the unacked packets would have no timer left.
  if (!pending_version_negotiation_packet_ && queued_packets_.empty() &&
      !packet_generator_.HasQueuedFrames() && !retransmission_alarm_->IsSet()) {
    SetRetransmissionAlarm();
  }
}

void QuicConnection::WriteIfNotBlocked() {
  if (connected_ && !writer_->IsWriteBlocked()) OnCanWrite();
}

void QuicConnection::SetRetransmissionAlarm() {
  if (delay_setting_retransmission_alarm_) {
    pending_retransmission_alarm_ = true;
    return;
  }
  // A close in the middle of a datagram must not leave the alarm armed when
  // the held-back update comes.
  if (!connected_) {
    retransmission_alarm_->Cancel();
    return;
  }
  const QuicTime retransmission_time = sent_packet_manager_.GetRetransmissionTime();
  // An uninitialized time means that the sender is waiting for nothing, so no alarm is needed.
  if (!retransmission_time.IsInitialized()) {
    retransmission_alarm_->Cancel();
    return;
  }
  QUIC_VLOG(1) << ENDPOINT() << "SetRetransmissionAlarm "
               << (retransmission_time - clock_->ApproximateNow());
  retransmission_alarm_->Update(retransmission_time, QuicTime::Delta::FromMilliseconds(1));
}

void QuicConnection::OnCongestionChange() {
  if (visitor_ != nullptr) visitor_->OnCongestionWindowChange(clock_->ApproximateNow());
  if (debug_visitor_ != nullptr) {
    const RttStats* rtt_stats = sent_packet_manager_.GetRttStats();
    QuicTime::Delta rtt = rtt_stats->smoothed_rtt();
    // The smoothed RTT is zero until the first sample; the assumed initial value is reported until
    // then.
    if (rtt.IsZero()) rtt = QuicTime::Delta::FromMicroseconds(rtt_stats->initial_rtt_us());
    debug_visitor_->OnRttChanged(rtt);
  }
}

void QuicConnection::OnPathDegrading() {
  if (visitor_ != nullptr) visitor_->OnPathDegrading();
}

void QuicConnection::OnPathMtuIncreased(QuicPacketLength packet_size) {
  if (packet_size > packet_generator_.GetCurrentMaxPacketLength()) {
    // The larger size becomes the regular one even if the creator cannot change its limit just
    // now. Later packets up to it no longer pass for probes in WritePacket.
    long_term_mtu_ = packet_size;
    if (packet_generator_.packet_creator()->CanSetMaxPacketLength()) {
      packet_generator_.SetMaxPacketLength(GetLimitedMaxPacketSize(packet_size));
    }
  }
}

// Lifetime.

void QuicConnection::CloseConnection(QuicErrorCode error, const std::string& error_details,
                                     ConnectionCloseBehavior behavior) {
  QUIC_DCHECK(!error_details.empty());
  // Several paths can decide to close during one event. The first one's error is reported and the
  // rest are ignored.
  if (!connected_) {
    QUIC_LOG(INFO) << ENDPOINT() << "Connection is already closed.";
    return;
  }
  // GetStats also refreshes stats_, which the log line below prints.
  if (debug_visitor_ != nullptr) debug_visitor_->OnConnectionStats(GetStats());
  QUIC_LOG(INFO) << ENDPOINT() << "Closing connection: " << connection_id_
                 << ", with error: " << QuicErrorCodeToString(error) << " (" << error
                 << "), and details:  " << error_details << " stats: " << stats_;
  // The close packet must be sent before the teardown, since a disconnected connection discards
  // what it builds. CLOSE_SILENTLY matches neither branch and sends nothing.
  if (behavior == CLOSE_WITH_PACKET_WITHOUT_ACK) {
    SendConnectionClosePacket(error, error_details, SEND_NO_ACK);
  } else if (behavior == CLOSE_WITH_PACKET) {
    SendConnectionClosePacket(error, error_details, SEND_ACK);
  }
  TearDownLocalConnectionState(
      error, error_details,
      perspective_ == Perspective::IS_CLIENT && error == QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT
          ? ConnectionCloseSource::CLOSED_BY_PEER
          : ConnectionCloseSource::CLOSED_BY_SELF);
}

void QuicConnection::SendConnectionClosePacket(QuicErrorCode error, const std::string& details,
                                               AckBundling ack_mode) {
  QUIC_LOG(INFO) << ENDPOINT() << "Sending connection close packet.";
  // Packets still waiting would put the close packet behind them in the queue, and the teardown
  // would then keep it from being sent.
  ClearQueuedPackets();
  ScopedPacketBundler bundler(this, ack_mode);
  QuicConnectionCloseFrame* frame = new QuicConnectionCloseFrame();
  frame->error_code = error;
  frame->error_details = details;
  packet_generator_.AddControlFrame(QuicFrame(frame));
  packet_generator_.FlushAllQueuedFrames();
}

void QuicConnection::TearDownLocalConnectionState(QuicErrorCode error, const std::string& details,
                                                  ConnectionCloseSource source) {
  if (!connected_) {
    QUIC_LOG(INFO) << ENDPOINT() << "Connection is already closed.";
    return;
  }
  // A close packet written inside a bundle is still gathered; no later flush would send it.
  writer_->Flush();
  // Cleared before the callbacks, so that a listener that sends or closes in response finds the
  // connection closed and does not come back in here.
  connected_ = false;
  QUIC_DCHECK(visitor_ != nullptr);
  if (visitor_ != nullptr) visitor_->OnConnectionClosed(error, details, source);
  if (debug_visitor_ != nullptr) debug_visitor_->OnConnectionClosed(error, details, source);
  CancelAllAlarms();
}

// An alarm left armed would call into a closed connection. The sampler is armed only under its
// flag, so it is cancelled under the same one.
void QuicConnection::CancelAllAlarms() {
  QUIC_VLOG(1) << ENDPOINT() << "Cancelling all QuicConnection alarms.";
  ack_alarm_->Cancel();
  ping_alarm_->Cancel();
  resume_writes_alarm_->Cancel();
  retransmission_alarm_->Cancel();
  send_alarm_->Cancel();
  timeout_alarm_->Cancel();
  mtu_discovery_alarm_->Cancel();
  if (FLAGS_quic_reloadable_flag_enable_loss_prediction) connection_sampler_alarm_->Cancel();
}

void QuicConnection::SetNetworkTimeouts(QuicTime::Delta handshake_timeout,
                                        QuicTime::Delta idle_timeout) {
  if (idle_timeout > handshake_timeout) {
    QUIC_LOG(FATAL) << "idle_timeout:" << idle_timeout.ToMilliseconds()
                    << " handshake_timeout:" << handshake_timeout.ToMilliseconds();
  }
  handshake_timeout_ = handshake_timeout;
  const QuicTime::Delta one_second = QuicTime::Delta::FromSeconds(1);
  if (perspective_ == Perspective::IS_CLIENT) {
    // The two ends time out apart: for a negotiated 30 seconds the client closes after 29 and the
    // server after 33, so the client normally gives up first. An idle timeout of one second or
    // less is not shortened.
    idle_network_timeout_ = idle_timeout > one_second ? idle_timeout - one_second : idle_timeout;
  } else {
    idle_network_timeout_ = idle_timeout + QuicTime::Delta::FromSeconds(3);
  }
  SetTimeoutAlarm();
}

void QuicConnection::SetTimeoutAlarm() {
  QuicTime deadline =
      std::max(time_of_last_received_packet_, last_send_for_timeout_) + idle_network_timeout_;
  if (!handshake_timeout_.IsInfinite()) {
    deadline = std::min(deadline, stats_.connection_creation_time + handshake_timeout_);
  }
  timeout_alarm_->Update(deadline, QuicTime::Delta::Zero());
}

// Packets do not move the timeout alarm. It fires at the old deadline and the elapsed time is
// checked here: with an idle limit of 29 seconds and a packet at second 10, firing at second 29
// finds 19 seconds and sets the alarm to second 39.
void QuicConnection::CheckForTimeout() {
  const QuicTime now = clock_->ApproximateNow();
  const QuicTime last_activity = std::max(time_of_last_received_packet_, last_send_for_timeout_);
  QUIC_VLOG(1) << ENDPOINT() << "last packet " << last_activity << " now:" << now
               << " idle_duration:" << (now - last_activity)
               << " idle_network_timeout: " << idle_network_timeout_;
  if (now - last_activity >= idle_network_timeout_) {
    CloseConnection(QUIC_NETWORK_IDLE_TIMEOUT, "No recent network activity.",
                    idle_timeout_connection_close_behavior_);
    return;
  }
  if (handshake_timeout_.IsInfinite()) {
    SetTimeoutAlarm();
    return;
  }
  QUIC_VLOG(1) << ENDPOINT() << "connection time: " << (now - stats_.connection_creation_time)
               << " handshake timeout: " << handshake_timeout_;
  if (now - stats_.connection_creation_time >= handshake_timeout_) {
    CloseConnection(QUIC_HANDSHAKE_TIMEOUT, "Handshake timeout expired.", CLOSE_WITH_PACKET);
    return;
  }
  SetTimeoutAlarm();
}

void QuicConnection::set_ping_timeout(QuicTime::Delta ping_timeout) {
  // A running alarm keeps the deadline it was given, so the timeout has to be chosen before the
  // first packet arms it.
  QUIC_DCHECK(!ping_alarm_->IsSet());
  ping_timeout_ = ping_timeout;
}

void QuicConnection::SetPingAlarm() {
  // Only the client keeps the connection alive with pings. A closed connection must not arm the
  // alarm again after CancelAllAlarms.
  if (perspective_ == Perspective::IS_SERVER || !connected_) return;
  ping_alarm_->Update(clock_->ApproximateNow() + ping_timeout_, QuicTime::Delta::FromSeconds(1));
}

void QuicConnection::OnPingTimeout() {
  // While the retransmission alarm is set, unacked data is in flight and will be resent if needed,
  // which keeps the connection alive without a ping.
  if (!retransmission_alarm_->IsSet()) SendPing();
}

QuicByteCount QuicConnection::GetLimitedMaxPacketSize(QuicByteCount suggested_max_packet_size) {
  if (!peer_address_.IsInitialized()) {
    QUIC_LOG(FATAL) << "Attempted to use a connection without a valid peer address";
    return suggested_max_packet_size;
  }
  // The writer's limit can depend on the address, so it is asked each time. A suggestion of 1450
  // with a writer limit of 1400 gives at most 1400.
  const QuicByteCount writer_limit = writer_->GetMaxPacketSize(peer_address_);
  return std::min<QuicByteCount>({suggested_max_packet_size, writer_limit, kMaxPacketSize});
}

void QuicConnection::SetMaxPacketLength(QuicByteCount length) {
  long_term_mtu_ = length;
  packet_generator_.SetMaxPacketLength(GetLimitedMaxPacketSize(length));
}

void QuicConnection::SetMtuDiscoveryTarget(QuicByteCount target) {
  mtu_discovery_target_ = GetLimitedMaxPacketSize(target);
}

void QuicConnection::MaybeSetMtuAlarm(QuicPacketNumber sent_packet_number) {
  // Covers discovery that was never enabled, one that was ended by setting the target to 0, and
  // one that has reached its goal.
  if (mtu_discovery_target_ <= packet_generator_.GetCurrentMaxPacketLength()) return;
  if (mtu_probe_count_ >= kMtuDiscoveryAttempts) return;
  if (mtu_discovery_alarm_->IsSet()) return;
  if (sent_packet_number >= next_mtu_probe_at_) {
    // The probe goes through an alarm because this runs inside WritePacket; building another
    // packet here would nest one write in the other.
    mtu_discovery_alarm_->Set(clock_->ApproximateNow());
  }
}

void QuicConnection::DiscoverMtu() {
  QUIC_DCHECK(!mtu_discovery_alarm_->IsSet());
  if (!connected_ || packet_generator_.GetCurrentMaxPacketLength() >= mtu_discovery_target_) {
    return;
  }
  // If the largest sent packet is 100, the gap becomes 200 and the next probe is due at 301; from
  // 301 the gap is 400 and the one after is due at 702.
  packets_between_mtu_probes_ *= 2;
  next_mtu_probe_at_ =
      sent_packet_manager_.GetLargestSentPacket() + packets_between_mtu_probes_ + 1;
  // Threshold and count are updated before the probe is sent, because sending it runs
  // MaybeSetMtuAlarm, which would otherwise arm the alarm again for the probe itself. The check
  // below relies on this.
  ++mtu_probe_count_;
  QUIC_VLOG(1) << "Sending a path MTU discovery packet #" << mtu_probe_count_;
  SendMtuDiscoveryPacket(mtu_discovery_target_);
  QUIC_DCHECK(!mtu_discovery_alarm_->IsSet());
}

void QuicConnection::SendMtuDiscoveryPacket(QuicByteCount target_mtu) {
  // The writer may have changed since the target was limited to it.
  QUIC_DCHECK_EQ(target_mtu, GetLimitedMaxPacketSize(target_mtu));
  // The target applies to this one packet. The regular size grows only when OnPathMtuIncreased
  // reports that a larger packet got through.
  packet_generator_.GenerateMtuDiscoveryPacket(target_mtu, nullptr);
}

void QuicConnection::SendVersionNegotiationPacket() {
  // Set first and cleared only once the writer has the packet, so a blocked writer leaves the duty
  // to WriteQueuedPackets, which deals with it before any queued packet.
  pending_version_negotiation_packet_ = true;
  if (writer_->IsWriteBlocked()) {
    if (visitor_ != nullptr) visitor_->OnWriteBlocked();
    return;
  }
  QUIC_LOG(INFO) << ENDPOINT() << "Sending version negotiation packet: {"
                 << QuicVersionVectorToString(framer_.supported_versions()) << "}";
  std::unique_ptr<QuicEncryptedPacket> version_packet(
      packet_generator_.SerializeVersionNegotiationPacket(framer_.supported_versions()));
  if (!version_packet) return;
  WriteResult result =
      writer_->WritePacket(version_packet->data(), version_packet->length(), self_address_.host(),
                           peer_address_, per_packet_options_.get());
  if (result.status == WRITE_STATUS_ERROR) {
    OnWriteError(result.error_code);
    return;
  }
  if (result.status == WRITE_STATUS_BLOCKED) {
    if (visitor_ != nullptr) visitor_->OnWriteBlocked();
    // A writer that buffered the packet will send it itself; leaving the flag set would send the
    // list a second time.
    if (writer_->IsWriteBlockedDataBuffered()) pending_version_negotiation_packet_ = false;
    return;
  }
  pending_version_negotiation_packet_ = false;
}

// Brings the derived figures up to date in stats_ and returns a reference to it, so a caller that
// wants a snapshot must copy it.
const QuicConnectionStats& QuicConnection::GetStats() {
  const RttStats* rtt_stats = sent_packet_manager_.GetRttStats();
  // Before the first sample each figure reads as the initial RTT.
  auto or_initial = [rtt_stats](QuicTime::Delta d) {
    return d.IsZero() ? rtt_stats->initial_rtt_us() : d.ToMicroseconds();
  };
  stats_.min_rtt_us = or_initial(rtt_stats->min_rtt());
  stats_.max_rtt_us = or_initial(rtt_stats->max_rtt());
  stats_.srtt_us = or_initial(rtt_stats->smoothed_rtt());
  sent_packet_manager_.get_real_lost_interval_for_debug(stats_.lost_packet_intervals);
  stats_.estimated_bandwidth = sent_packet_manager_.BandwidthEstimate();
  stats_.max_packet_size = packet_generator_.GetCurrentMaxPacketLength();
  stats_.max_received_packet_size = largest_received_packet_size_;
  return stats_;
}

// Takes one sample of loss, RTT and timeout figures and arms the alarm for the next, so sampling
// goes on until CancelAllAlarms stops it.
void QuicConnection::on_sample_alarm() {
  if (!FLAGS_quic_reloadable_flag_enable_loss_prediction) return;
  if (session_notifier_ != nullptr) session_notifier_->OnSampleAlarm();
  RealUpLossInfo up_loss;
  sent_packet_manager_.get_real_up_loss_info(up_loss);
  const std::pair<uint64_t, uint64_t> down = stats_.down_loss_runs();
  ConnectionSample sample;
  const QuicTime now = clock_->ApproximateNow();
  sample.elapsed_time = now - stats_.connection_creation_time;
  // Whole milliseconds by integer division: 1999 microseconds become 1.
  sample.srtt_ms = sent_packet_manager_.GetRttStats()->smoothed_rtt().ToMicroseconds() / 1000;
  sample.up_loss_rate = up_loss.loss_rate;
  sample.up_max_loss_burst = up_loss.max_loss_burst;
  sample.down_loss_rate =
      static_cast<float>(down.first / (stats_.largest_received_packet_number + 0.01));
  sample.down_max_loss_burst = static_cast<uint32_t>(down.second);
  sample.crypto_retransmit_count = static_cast<uint32_t>(stats_.crypto_retransmit_count);
  sample.tlp_count = static_cast<uint32_t>(stats_.tlp_count);
  sample.smoothed_heading_block_time_ms =
      stats_.smoothed_heading_block_time.ToMicroseconds() / 1000;
  sample.largest_heading_block_time_ms = stats_.largest_heading_block_time.ToMicroseconds() / 1000;
  sample.max_consecutive_rto_count =
      static_cast<uint32_t>(sent_packet_manager_.max_consecutive_rto_count());
  sample.rto_count = static_cast<uint32_t>(stats_.rto_count);
  // The oldest sample makes room once 300 are held, which bounds memory on a long connection.
  if (stats_.recorded_rtt.size() >= kMaxRecordedSamples) {
    stats_.recorded_rtt.erase(stats_.recorded_rtt.begin());
  }
  stats_.recorded_rtt.push_back(sample);
  connection_sampler_alarm_->Update(now + QuicTime::Delta::FromMilliseconds(kSampleIntervalMs),
                                    QuicTime::Delta::Zero());
  if (debug_visitor_ != nullptr) debug_visitor_->OnConnectionSampled();
}

// Keeps pairs of block id and delay in microseconds, under the same cap as the samples and again
// dropping the oldest first. Here 300 is a number of calls and not a span of time.
void QuicConnection::record_pending_delay(uint32_t block_id, int64_t delay_us) {
  if (stats_.recorded_pending_delay.size() >= kMaxRecordedSamples) {
    stats_.recorded_pending_delay.erase(stats_.recorded_pending_delay.begin());
  }
  stats_.recorded_pending_delay.emplace_back(block_id, delay_us);
}

// The first argument is unnamed and unused: the stats keep only the smoothed and the largest
// value, which on_sample_alarm copies into its samples.
void QuicConnection::update_heading_block_time(QuicTime::Delta, QuicTime::Delta smoothed,
                                               QuicTime::Delta largest) {
  stats_.smoothed_heading_block_time = smoothed;
  stats_.largest_heading_block_time = largest;
}

}  // namespace net
