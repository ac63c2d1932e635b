// The transport end of one QUIC connection: takes datagrams, dispatches their
// frames to the session, acknowledges, sends and retransmits packets through
// the packet writer, and closes on errors, idle time-outs and the peer's word.
#ifndef QUIC_CORE_QUIC_CONNECTION_H_
#define QUIC_CORE_QUIC_CONNECTION_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "quic/base/logging.h"
#include "quic/base/string_piece.h"
#include "quic/core/cached_network_parameters.h"
#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/quic_alarm.h"
#include "quic/core/quic_alarm_factory.h"
#include "quic/core/quic_config.h"
#include "quic/core/quic_connection_close_delegate_interface.h"
#include "quic/core/quic_connection_helper_interface.h"
#include "quic/core/quic_connection_stats.h"
#include "quic/core/quic_framer.h"
#include "quic/core/quic_packet_generator.h"
#include "quic/core/quic_packet_writer.h"
#include "quic/core/quic_received_packet_manager.h"
#include "quic/core/quic_sent_packet_manager.h"
#include "quic/core/session_notifier_interface.h"
#include "quic/net/quic_socket_address.h"

namespace net {

// Joins a framer, a packet generator and managers for sent and received packets into one object,
// which implements the callback interfaces those parts use to reach it. An incoming datagram
// enters through ProcessUdpPacket, and the framer callbacks that follow share its details through
// the last-packet fields. Outgoing frames enter through the Send methods, are gathered by the
// generator and come back as packets through OnSerializedPacket, to be written or queued. Alarms
// enter through public action methods. Session events go out through one visitor and diagnostic
// events through another, both held as raw pointers.
class QuicConnection;

// The caller of CloseConnection picks one of these per close. An idle time-out has no such caller,
// so its choice is kept ahead of time in idle_timeout_connection_close_behavior_.
enum ConnectionCloseBehavior {
  CLOSE_SILENTLY = 0,
  CLOSE_WITH_PACKET = 1,
  CLOSE_WITH_PACKET_WITHOUT_ACK = 2,
};

enum QuicVersionNegotiationState {
  NOT_NEGOTIATED = 0,
  NEGOTIATION_IN_PROGRESS = 1,
  NEGOTIATED_VERSION = 2,
};

enum AckMode {
  ACK_MODE_DEFAULT = 0,
  ACK_MODE_DECIMATION = 1,
  ACK_MODE_DECIMATION_WITH_REORDERING = 2,
};

// The request a caller makes of ScopedPacketBundler or SendConnectionClosePacket. Two of the
// values depend on the state of acks at that moment, so the bundler's ShouldSendAck has to turn
// the request into a yes or no.
enum AckBundling {
  SEND_ACK_IF_QUEUED = 0,
  SEND_ACK = 1,
  SEND_ACK_IF_PENDING = 2,
  SEND_NO_ACK = 3,
};

// What the session must implement; unlike the debug visitor's hooks, these have no default bodies.
// The frame callbacks return nothing, so an implementation cannot stop the rest of a packet
// through a return value, as the framer callbacks in QuicConnection can.
class QuicConnectionVisitorInterface {
 public:
  virtual ~QuicConnectionVisitorInterface() = default;
  virtual void OnStreamFrame(const QuicStreamFrame& frame) = 0;
  virtual void OnBlockStreamFrame(const QuicBlockStreamFrame& frame) = 0;
  virtual void OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) = 0;
  virtual void OnBlockedFrame(const QuicBlockedFrame& frame) = 0;
  virtual void OnRstStream(const QuicRstStreamFrame& frame) = 0;
  virtual void OnGoAway(const QuicGoAwayFrame& frame) = 0;
  // The source tells a close by the peer from a local one, so the session needn't infer it from
  // the error code.
  virtual void OnConnectionClosed(QuicErrorCode error, const std::string& error_details,
                                  ConnectionCloseSource source) = 0;
  virtual void OnWriteBlocked() = 0;
  virtual void OnSuccessfulVersionNegotiation(const QuicVersion& version) = 0;
  virtual void OnCanWrite() = 0;
  virtual void OnCongestionWindowChange(QuicTime now) = 0;
  virtual void OnConnectionMigration(PeerAddressChangeType type) = 0;
  virtual void OnPathDegrading() = 0;
  virtual void PostProcessAfterData() = 0;
  virtual void OnAckNeedsRetransmittableFrame() = 0;
  // This and the two queries after it are const: the connection asks them to decide what to do
  // next, and an answer should not alter session state.
  virtual bool WillingAndAbleToWrite() const = 0;
  virtual bool HasPendingHandshake() const = 0;
  virtual bool HasOpenDynamicStreams() const = 0;
};

// An observer of everything the connection sends, receives and decides. Each
// hook does nothing unless overridden.
class QuicConnectionDebugVisitor : public QuicSentPacketManager::DebugDelegate {
 public:
  ~QuicConnectionDebugVisitor() override = default;
  // Parameter names are commented out here and below so that the empty bodies compile without
  // unused-parameter warnings while still telling an overrider what each argument is.
  virtual void OnPacketSent(const SerializedPacket& /*packet*/,
                            QuicPacketNumber /*original_packet_number*/,
                            TransmissionType /*transmission_type*/, QuicTime /*sent_time*/) {}
  virtual void OnPingSent() {}
  virtual void OnPacketReceived(const QuicSocketAddress& /*self_address*/,
                                const QuicSocketAddress& /*peer_address*/,
                                const QuicEncryptedPacket& /*packet*/) {}
  // Reports a header before decryption has vouched for it, so an observer can see headers here
  // whose packets are later dropped. OnPacketHeader is the hook for headers of decrypted packets.
  virtual void OnUnauthenticatedHeader(const QuicPacketHeader& /*header*/) {}
  virtual void OnIncorrectConnectionId(QuicConnectionId /*connection_id*/) {}
  virtual void OnUndecryptablePacket() {}
  virtual void OnDuplicatePacket(QuicPacketNumber /*packet_number*/) {}
  virtual void OnProtocolVersionMismatch(QuicVersion /*version*/) {}
  virtual void OnPacketHeader(const QuicPacketHeader& /*header*/) {}
  // Has the same signature as the session visitor's OnStreamFrame, so a class deriving from both
  // interfaces would override both with a single body.
  virtual void OnStreamFrame(const QuicStreamFrame& /*frame*/) {}
  virtual void OnAckFrame(const QuicAckFrame& /*frame*/) {}
  virtual void OnStopWaitingFrame(const QuicStopWaitingFrame& /*frame*/) {}
  virtual void OnPaddingFrame(const QuicPaddingFrame& /*frame*/) {}
  virtual void OnPingFrame(const QuicPingFrame& /*frame*/) {}
  virtual void OnGoAwayFrame(const QuicGoAwayFrame& /*frame*/) {}
  virtual void OnRstStreamFrame(const QuicRstStreamFrame& /*frame*/) {}
  virtual void OnConnectionCloseFrame(const QuicConnectionCloseFrame& /*frame*/) {}
  virtual void OnWindowUpdateFrame(const QuicWindowUpdateFrame& /*frame*/) {}
  virtual void OnBlockedFrame(const QuicBlockedFrame& /*frame*/) {}
  virtual void OnPublicResetPacket(const QuicPublicResetPacket& /*packet*/) {}
  virtual void OnVersionNegotiationPacket(const QuicVersionNegotiationPacket& /*packet*/) {}
  virtual void OnConnectionClosed(QuicErrorCode /*error*/, const std::string& /*error_details*/,
                                  ConnectionCloseSource /*source*/) {}
  virtual void OnSuccessfulVersionNegotiation(const QuicVersion& /*version*/) {}
  virtual void OnSendConnectionState(const CachedNetworkParameters& /*cached_network_params*/) {}
  virtual void OnReceiveConnectionState(const CachedNetworkParameters& /*cached_network_params*/) {}
  virtual void OnSetFromConfig(const QuicConfig& /*config*/) {}
  virtual void OnRttChanged(QuicTime::Delta /*rtt*/) {}
  virtual void OnConnectionStats(const QuicConnectionStats& /*stats*/) {}
  virtual void OnConnectionSampled() {}
};

// Each base is the callback interface of a part held by value: framer_, packet_generator_ and
// sent_packet_manager_. Calls therefore run in both directions, and a method here can be entered
// again from a part it has just called.
class QuicConnection : public QuicFramerVisitorInterface,
                       public QuicPacketGenerator::DelegateInterface,
                       public QuicSentPacketManager::NetworkChangeVisitor {
 public:
  // The helper, alarm factory and writer are kept as raw pointers and must stay valid while the
  // connection uses them. Ownership is settled by a flag for the writer alone; owns_writer says
  // whether the connection is responsible for it.
  QuicConnection(QuicConnectionId connection_id, QuicSocketAddress address,
                 QuicConnectionHelperInterface* helper, QuicAlarmFactory* alarm_factory,
                 QuicPacketWriter* writer, bool owns_writer, Perspective perspective,
                 const QuicVersionVector& supported_versions);
  // A copy would share the raw writer pointer and its ownership flag, and two objects would speak
  // for one connection id.
  QuicConnection(const QuicConnection&) = delete;
  QuicConnection& operator=(const QuicConnection&) = delete;
  ~QuicConnection() override;

  void SetFromConfig(const QuicConfig& config);
  // Replaces the pointer without telling the earlier visitor. The visitor is not owned, so it must
  // stay alive until it is replaced or the connection stops calling it.
  void set_visitor(QuicConnectionVisitorInterface* visitor) { visitor_ = visitor; }
  // Also hears the sent packet manager's losses and acks.
  void set_debug_visitor(QuicConnectionDebugVisitor* debug_visitor) {
    debug_visitor_ = debug_visitor;
    // Both pointers have to change together; otherwise the manager would go on reporting to the
    // earlier observer, which may already be gone.
    sent_packet_manager_.SetDebugDelegate(debug_visitor);
  }
  // Takes the options handed to the writer with every packet; null sends
  // packets without options.
  void set_per_packet_options(QuicPerPacketOptions* options) { per_packet_options_.reset(options); }
  // The pointer is borrowed, and the next set_per_packet_options call deletes the object behind
  // it.
  QuicPerPacketOptions* per_packet_options() { return per_packet_options_.get(); }
  // A null writer is refused and the current one kept.
  void SetQuicPacketWriter(QuicPacketWriter* writer, bool owns_writer);
  QuicPacketWriter* writer() { return writer_; }
  // After the client moved to another local socket.
  void SetSelfAddress(const QuicSocketAddress& address) { self_address_ = address; }
  void OnSendConnectionState(const CachedNetworkParameters& cached_network_params);
  void OnReceiveConnectionState(const CachedNetworkParameters& cached_network_params);
  void ResumeConnectionState(const CachedNetworkParameters& cached_network_params,
                             bool max_bandwidth_resumption);
  void SetMaxPacingRate(QuicBandwidth max_pacing_rate);
  void SetNumOpenStreams(size_t num_streams);
  void SetEncrypter(EncryptionLevel level, QuicEncrypter* encrypter);
  void SetDecrypter(EncryptionLevel level, QuicDecrypter* decrypter);
  void SetAlternativeDecrypter(EncryptionLevel level, QuicDecrypter* decrypter,
                               bool latch_once_used);
  const QuicDecrypter* decrypter() const { return framer_.decrypter(); }
  const QuicDecrypter* alternative_decrypter() const { return framer_.alternative_decrypter(); }
  void SetDiversificationNonce(const DiversificationNonce& nonce);
  void SetDefaultEncryptionLevel(EncryptionLevel level);
  // Crypto stream packets are kept with the close packets from now on.
  void EnableSavingCryptoPackets() { save_crypto_packets_as_termination_packets_ = true; }
  // Copies of the packets that closed the connection, oldest first; null
  // until there is one.
  const std::vector<std::unique_ptr<QuicEncryptedPacket>>* termination_packets() const {
    // The connection keeps ownership of the list and its packets, so a caller that needs them
    // after the connection is destroyed must copy them first.
    return termination_packets_.get();
  }

  // Packs every frame queued during its lifetime into as few packets as possible; with
  // `ack_mode` it also bundles an ack.
  class ScopedPacketBundler {
   public:
    ScopedPacketBundler(QuicConnection* connection, AckBundling ack_mode);
    // The bundle ends here, so the length of the enclosing scope decides what shares a packet. The
    // connection must still exist at this point, because the bundler holds a plain pointer to it.
    ~ScopedPacketBundler();
    ScopedPacketBundler(const ScopedPacketBundler&) = delete;
    ScopedPacketBundler& operator=(const ScopedPacketBundler&) = delete;

   private:
    bool ShouldSendAck(AckBundling ack_mode) const;
    QuicConnection* connection_;
    // Read once at construction, so that a nested bundler leaves the batch open for the outer one.
    // If A opens first it stores false, and B opened inside it stores true; B's end keeps the
    // batch going and A's end finishes it.
    const bool already_in_batch_mode_;
  };

  // Sending.
  QuicConsumedData SendStreamData(QuicStreamId id, QuicIOVector iov, QuicStreamOffset offset,
                                  StreamSendingState state, QuicAckListenerInterface* listener);
  // The result says how much was taken, which can be less than iov holds. The caller keeps the
  // remainder and offers it again later, with the offset in the block and the offset in the stream
  // both moved on by the consumed amount.
  QuicConsumedData SendBlockStreamData(QuicBlockId block_id, QuicBlockSequence block_sequence,
                                       QuicBlockType block_type, QuicStreamId stream_id,
                                       QuicIOVector iov, QuicStreamOffset offset_in_block,
                                       QuicStreamOffset offset_in_stream, StreamSendingState state,
                                       QuicAckListenerInterface* listener,
                                       size_t block_data_length);
  // bytes_written is the stream's final offset. The peer needs it to settle connection-level flow
  // control for bytes that may never reach it.
  void SendRstStream(QuicStreamId id, QuicRstStreamErrorCode error, QuicStreamOffset bytes_written);
  void SendWindowUpdate(QuicStreamId id, QuicStreamOffset byte_offset);
  void NeuterUnencryptedPackets();
  void OnHandshakeComplete();
  void SendBlocked(QuicStreamId id);
  void SendPing();
  void SendGoAway(QuicErrorCode error, QuicStreamId last_good_stream_id, const std::string& reason);
  // False while packets wait for the writer or the sender may not send.
  bool CanWriteStreamData();
  bool HasQueuedData() const;
  void FlushAllQueuedFrames();
  void SetTransmissionType(TransmissionType type) { packet_generator_.SetTransmissionType(type); }
  QuicPacketNumber GetLeastUnacked() const { return sent_packet_manager_.GetLeastUnacked(); }
  void RetransmitUnackedPackets(TransmissionType retransmission_type);

  // Receiving.
  void ProcessUdpPacket(const QuicSocketAddress& self_address,
                        const QuicSocketAddress& peer_address, const QuicReceivedPacket& packet);
  // Called on the connection when writing may resume. The visitor's method of the same name goes
  // the other way: the connection uses it to offer the session a chance to write.
  void OnCanWrite();
  // Hands the writer's gathered datagrams to the socket; a blocked or failed write is treated as
  // one of WritePacket's. Outermost bundles end with it; loops call it after alarms ran.
  void FlushWriter();

  // Closing and lifetime.
  void CloseConnection(QuicErrorCode error, const std::string& error_details,
                       ConnectionCloseBehavior behavior);
  bool connected() const { return connected_; }
  bool goaway_sent() const { return goaway_sent_; }
  bool goaway_received() const { return goaway_received_; }
  // Sets two separate limits, one for finishing the handshake and one for silence on the network,
  // yet both are watched by the single timeout_alarm_.
  void SetNetworkTimeouts(QuicTime::Delta handshake_timeout, QuicTime::Delta idle_timeout);
  void set_ping_timeout(QuicTime::Delta ping_timeout);
  // Returns a size instead of applying one. The result can be smaller than the suggestion, so
  // callers must go on with the returned value.
  QuicByteCount GetLimitedMaxPacketSize(QuicByteCount suggested_max_packet_size);
  void SetMaxPacketLength(QuicByteCount length);
  void SetMtuDiscoveryTarget(QuicByteCount target);
  bool SelectMutualVersion(const QuicVersionVector& available_versions);
  // Refers to live counters that keep changing; copy the result where a snapshot is needed.
  const QuicConnectionStats& GetStats();
  // The counters that the session and its block streams keep in the connection's statistics.
  QuicConnectionStats* mutable_stats() { return &stats_; }

  // QuicFramerVisitorInterface
  void OnError(QuicFramer* framer) override;
  bool OnProtocolVersionMismatch(QuicVersion received_version) override;
  void OnPacket() override;
  void OnPublicResetPacket(const QuicPublicResetPacket& packet) override;
  void OnVersionNegotiationPacket(const QuicVersionNegotiationPacket& packet) override;
  bool OnUnauthenticatedPublicHeader(const QuicPacketPublicHeader& header) override;
  // Runs before decryption, so the header is still unauthenticated and must not be allowed to
  // change lasting state. Returning false makes the framer drop the packet before spending work on
  // decrypting it.
  bool OnUnauthenticatedHeader(const QuicPacketHeader& header) override;
  // Tells which key level opened the packet. It comes before the frame callbacks, which need the
  // level to refuse stream data that arrived without encryption.
  void OnDecryptedPacket(EncryptionLevel level) override;
  bool OnPacketHeader(const QuicPacketHeader& header) override;
  // As with the other frame callbacks, a false return makes the framer stop reading the packet.
  // That matters once a frame has closed the connection, since the frames behind it must then not
  // be acted on.
  bool OnStreamFrame(const QuicStreamFrame& frame) override;
  bool OnAckFrame(const QuicAckFrame& frame) override;
  bool OnStopWaitingFrame(const QuicStopWaitingFrame& frame) override;
  bool OnPaddingFrame(const QuicPaddingFrame& frame) override;
  bool OnPingFrame(const QuicPingFrame& frame) override;
  bool OnRstStreamFrame(const QuicRstStreamFrame& frame) override;
  bool OnConnectionCloseFrame(const QuicConnectionCloseFrame& frame) override;
  bool OnGoAwayFrame(const QuicGoAwayFrame& frame) override;
  bool OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) override;
  bool OnBlockedFrame(const QuicBlockedFrame& frame) override;
  // Comes after the last frame, so work that depends on the packet as a whole, such as deciding on
  // an ack, belongs here and not in the frame callbacks.
  void OnPacketComplete() override;
  bool OnBlockStreamFrame(const QuicBlockStreamFrame& frame) override;

  // QuicPacketGenerator::DelegateInterface
  void OnUnrecoverableError(QuicErrorCode error, const std::string& error_details,
                            ConnectionCloseSource source) override;
  void OnSerializedPacket(SerializedPacket* packet) override;
  char* GetPacketBuffer() override;
  // Asked before a packet is built. A refusal leaves the data with its sender, instead of
  // producing a serialized packet that has to wait in the queue.
  bool ShouldGeneratePacket(HasRetransmittableData retransmittable, IsHandshake handshake) override;
  // Builds the ack at the moment the generator wants it, so that it covers packets received up to
  // then and not just those known when the ack was first queued.
  const QuicFrame GetUpdatedAckFrame() override;
  void PopulateStopWaitingFrame(QuicStopWaitingFrame* stop_waiting) override;

  // QuicSentPacketManager::NetworkChangeVisitor
  void OnCongestionChange() override;
  void OnPathDegrading() override;
  void OnPathMtuIncreased(QuicPacketLength packet_size) override;

  // Alarm actions.
  void OnAckAlarm();
  void OnRetransmissionTimeout();
  void WriteAndBundleAcksIfNotBlocked();
  void WriteIfNotBlocked();
  void CheckForTimeout();
  void OnPingTimeout();
  void DiscoverMtu();
  void SendMtuDiscoveryPacket(QuicByteCount target_mtu);
  void on_sample_alarm();

  // Kept for the block streams.
  void record_pending_delay(uint32_t block_id, int64_t delay_us);
  void update_heading_block_time(QuicTime::Delta latest, QuicTime::Delta smoothed,
                                 QuicTime::Delta largest);
  // Not owned. The connection and the sent packet manager are given the same pointer together, so
  // that they cannot report to different notifiers.
  void SetSessionNotifier(SessionNotifierInterface* session_notifier) {
    session_notifier_ = session_notifier;
    sent_packet_manager_.SetSessionNotifier(session_notifier);
  }

  QuicConnectionId connection_id() const { return connection_id_; }
  const QuicClock* clock() const { return clock_; }
  QuicConnectionHelperInterface* helper() { return helper_; }
  const QuicVersionVector& supported_versions() const { return framer_.supported_versions(); }
  QuicReceivedPacketManager& received_packet_manager() { return received_packet_manager_; }
  QuicAlarmFactory* alarm_factory() { return alarm_factory_; }
  // Where the packet being processed came from.
  const QuicSocketAddress& last_packet_source_address() const {
    return last_packet_source_address_;
  }
  Perspective perspective() const { return perspective_; }
  QuicVersion version() const { return framer_.version(); }
  QuicVersionNegotiationState version_negotiation_state() const {
    return version_negotiation_state_;
  }
  const QuicVersionVector& server_supported_versions() const {
    QUIC_DCHECK_EQ(Perspective::IS_CLIENT, perspective_);
    return server_supported_versions_;
  }
  // The datagram being processed; empty outside ProcessUdpPacket.
  base::StringPiece GetCurrentPacket() const {
    // The pointer decides, not the length, because last_size_ alone does not show that a datagram
    // is in progress. During a 1200-byte datagram this yields a 1200-byte view. The view is no
    // copy: it refers to the buffer given to ProcessUdpPacket and must not be kept beyond that
    // call.
    return current_packet_data_ == nullptr ? base::StringPiece()
                                           : base::StringPiece(current_packet_data_, last_size_);
  }
  const QuicSocketAddress& peer_address() const { return peer_address_; }
  const QuicSocketAddress& self_address() const { return self_address_; }
  PeerAddressChangeType active_peer_migration_type() const { return active_peer_migration_type_; }
  QuicByteCount max_packet_length() const { return packet_generator_.GetCurrentMaxPacketLength(); }
  QuicByteCount mtu_discovery_target() const { return mtu_discovery_target_; }
  QuicPacketCount mtu_probe_count() const { return mtu_probe_count_; }
  // Counts packets already serialized. Frames still gathering in the generator are not included,
  // so zero does not mean that nothing is left to send.
  size_t NumQueuedPackets() const { return queued_packets_.size(); }
  size_t NumUndecryptablePackets() const { return undecryptable_packets_.size(); }
  bool ack_queued() const { return ack_queued_; }
  bool ack_frame_updated() const { return received_packet_manager_.ack_frame_updated(); }
  AckMode ack_mode() const { return ack_mode_; }
  float ack_decimation_delay() const { return ack_decimation_delay_; }
  bool no_stop_waiting_frames() const { return no_stop_waiting_frames_; }
  bool close_connection_after_five_rtos() const { return close_connection_after_five_rtos_; }
  bool close_connection_after_three_rtos() const { return close_connection_after_three_rtos_; }
  // This and the other alarm accessors lend out pointers; the alarms belong to the connection and
  // must not be deleted by the caller.
  QuicAlarm* ack_alarm() { return ack_alarm_.get(); }
  QuicAlarm* retransmission_alarm() { return retransmission_alarm_.get(); }
  QuicAlarm* send_alarm() { return send_alarm_.get(); }
  QuicAlarm* timeout_alarm() { return timeout_alarm_.get(); }
  QuicAlarm* ping_alarm() { return ping_alarm_.get(); }
  QuicAlarm* mtu_discovery_alarm() { return mtu_discovery_alarm_.get(); }
  QuicAlarm* resume_writes_alarm() { return resume_writes_alarm_.get(); }
  QuicAlarm* connection_sampler_alarm() { return connection_sampler_alarm_.get(); }
  QuicTime::Delta idle_network_timeout() const { return idle_network_timeout_; }
  QuicTime time_of_last_sent_new_packet() const { return time_of_last_sent_new_packet_; }
  QuicSentPacketManager& sent_packet_manager() { return sent_packet_manager_; }
  QuicPacketGenerator& packet_generator() { return packet_generator_; }

 protected:
  // A server may be let to follow one change of its own address.
  virtual bool AllowSelfAddressChange() const { return false; }
  // Pairs with AllowSelfAddressChange, which is const and so is a poor place to record anything. A
  // subclass that permits a single change can note here that it has been used up, and refuse the
  // next one.
  virtual void OnSelfAddressChangeAccepted() {}

 private:
  // Just named here and defined elsewhere. It works with delay_setting_retransmission_alarm_ and
  // pending_retransmission_alarm_.
  struct ScopedRetransmissionScheduler;

  bool ProcessValidatedPacket(const QuicPacketHeader& header);
  // was_missing marks a packet that fills a gap in what had been received, news the peer should
  // get soon so that it doesn't retransmit needlessly.
  void MaybeQueueAck(bool was_missing);
  void QueueUndecryptablePacket(const QuicEncryptedPacket& packet);
  // A packet can overtake the handshake message that yields its key. Such packets are held and
  // tried again once new keys are in place, which spares the peer a retransmission.
  void MaybeProcessUndecryptablePackets();
  void MaybeSendInResponseToPacket();
  // The kind of packet matters because congestion control does not hold back pure acks: at the
  // same moment the answer can be yes for an ack and no for stream data.
  bool CanWrite(HasRetransmittableData retransmittable);
  void WriteQueuedPackets();
  void WritePendingRetransmissions();
  void SendOrQueuePacket(SerializedPacket* packet);
  bool WritePacket(SerializedPacket* packet);
  bool ShouldDiscardPacket(const SerializedPacket& packet);
  bool IsTerminationPacket(const SerializedPacket& packet) const;
  HasRetransmittableData IsRetransmittable(const SerializedPacket& packet) const;
  void SaveTerminationPacket(const SerializedPacket& packet);
  void StartPeerMigration(PeerAddressChangeType type);
  void OnPeerMigrationValidated();
  void QueuePacket(SerializedPacket* packet);
  void ClearQueuedPackets();
  void OnWriteError(int error_code);
  void calculate_fec_stats(const SerializedPacket& packet);
  void SendAck();
  void CheckIfApplicationLimited();
  void SetRetransmissionAlarm();
  // One alarm serves both the handshake and the idle limit, so it must be set for whichever
  // deadline comes first. With 10 seconds left for the handshake and 5 for idleness, it has to
  // fire in 5.
  void SetTimeoutAlarm();
  void SetPingAlarm();
  void MaybeSetMtuAlarm(QuicPacketNumber sent_packet_number);
  void SendConnectionClosePacket(QuicErrorCode error, const std::string& details,
                                 AckBundling ack_mode);
  // Takes the source as a parameter because closes by either side end here. A close packet has to
  // be sent before this step, while the connection can still write.
  void TearDownLocalConnectionState(QuicErrorCode error, const std::string& details,
                                    ConnectionCloseSource source);
  // An alarm left armed would call into a closed connection, so an alarm added to this class must
  // be cancelled here too.
  void CancelAllAlarms();
  void SendVersionNegotiationPacket();
  std::string ValidateAckFrame(const QuicAckFrame& incoming_ack);
  // Stream data other than the handshake's arrived without encryption.
  void CloseOnUnencryptedData(QuicStreamId stream_id);
  const char* ENDPOINT() const;

  QuicFramer framer_;
  QuicConnectionHelperInterface* helper_;
  QuicAlarmFactory* alarm_factory_;
  std::unique_ptr<QuicPerPacketOptions> per_packet_options_;
  QuicPacketWriter* writer_;
  // Describes the current writer_, so the two must change together; a stale flag would leak the
  // writer or delete one that belongs to somebody else.
  bool owns_writer_;
  EncryptionLevel encryption_level_;
  const QuicClock* clock_;
  QuicRandom* random_generator_;
  const QuicConnectionId connection_id_;
  QuicSocketAddress self_address_;
  QuicSocketAddress peer_address_;
  PeerAddressChangeType active_peer_migration_type_;
  // Separates packets sent to the old peer address from those sent to the new one. If it is 50, an
  // ack of packet 50 proves nothing about the new address, while an ack of 51 shows that the peer
  // can be reached there.
  QuicPacketNumber highest_packet_sent_before_peer_migration_;
  bool last_packet_decrypted_;
  size_t last_size_;
  // Borrowed from the caller of ProcessUdpPacket, and null between datagrams so that
  // GetCurrentPacket cannot expose a buffer that is gone.
  const char* current_packet_data_;
  EncryptionLevel last_decrypted_packet_level_;
  QuicPacketHeader last_header_;
  bool should_last_packet_instigate_acks_;
  bool was_last_packet_missing_;
  // Guards against reordering. Once an ack from packet 20 has been handled, one from packet 18
  // that arrives later is older news and must not roll the state back. The next field does the
  // same for stop-waiting frames.
  QuicPacketNumber largest_seen_packet_with_ack_;
  QuicPacketNumber largest_seen_packet_with_stop_waiting_;
  std::deque<std::unique_ptr<QuicEncryptedPacket>> undecryptable_packets_;
  // Bounds the memory that packets without a usable key can occupy.
  size_t max_undecryptable_packets_;
  bool pending_version_negotiation_packet_;
  // A list, so that erasing one sent packet leaves iterators to the others valid.
  std::list<SerializedPacket> queued_packets_;
  bool save_crypto_packets_as_termination_packets_;
  std::unique_ptr<std::vector<std::unique_ptr<QuicEncryptedPacket>>> termination_packets_;
  ConnectionCloseBehavior idle_timeout_connection_close_behavior_;
  QuicConnectionStats stats_;
  QuicReceivedPacketManager received_packet_manager_;
  bool ack_queued_;
  // A subset of the next counter. After two data packets and three bare acks since the last ack
  // was sent, this one stands at 2 and the next at 5.
  QuicPacketCount num_retransmittable_packets_received_since_last_ack_sent_;
  QuicPacketCount num_packets_received_since_last_ack_sent_;
  bool last_ack_had_missing_packets_;
  int stop_waiting_count_;
  AckMode ack_mode_;
  float ack_decimation_delay_;
  // While this is set, a request to arm the retransmission alarm is merely noted in the next field
  // and carried out once at the end. Three packets sent in one go thus arm the alarm once, not
  // three times.
  bool delay_setting_retransmission_alarm_;
  bool pending_retransmission_alarm_;
  // If this and the next flag are both set, the limit of three is reached first and decides.
  bool close_connection_after_five_rtos_;
  bool close_connection_after_three_rtos_;
  QuicTime::Delta ping_timeout_;
  // Holds the alarms and their delegates; declared before them so that they
  // are destroyed before it.
  QuicConnectionArena arena_;
  QuicArenaScopedPtr<QuicAlarm> ack_alarm_;
  QuicArenaScopedPtr<QuicAlarm> retransmission_alarm_;
  QuicArenaScopedPtr<QuicAlarm> send_alarm_;
  QuicArenaScopedPtr<QuicAlarm> resume_writes_alarm_;
  QuicArenaScopedPtr<QuicAlarm> timeout_alarm_;
  QuicArenaScopedPtr<QuicAlarm> ping_alarm_;
  QuicArenaScopedPtr<QuicAlarm> mtu_discovery_alarm_;
  QuicArenaScopedPtr<QuicAlarm> connection_sampler_alarm_;
  QuicConnectionVisitorInterface* visitor_;
  QuicConnectionDebugVisitor* debug_visitor_;
  QuicPacketGenerator packet_generator_;
  QuicTime::Delta idle_network_timeout_;
  QuicTime::Delta handshake_timeout_;
  QuicTime time_of_last_received_packet_;
  QuicTime time_of_last_sent_new_packet_;
  // Separate from the time of the last new packet, because the idle deadline must not move with
  // every send: otherwise an endpoint could keep a connection to a vanished peer alive just by
  // sending.
  QuicTime last_send_for_timeout_;
  QuicSentPacketManager sent_packet_manager_;
  QuicVersionNegotiationState version_negotiation_state_;
  // Declared after framer_, packet_generator_ and sent_packet_manager_, and members are
  // initialized in declaration order. Initializers of those parts must therefore use the
  // constructor's parameter, as this field has no value yet.
  const Perspective perspective_;
  bool connected_;
  bool can_truncate_connection_ids_;
  QuicSocketAddress last_packet_destination_address_;
  QuicSocketAddress last_packet_source_address_;
  // Filled on the client side, since version negotiation packets travel from server to client; its
  // accessor checks for that.
  QuicVersionVector server_supported_versions_;
  QuicByteCount mtu_discovery_target_;
  QuicPacketCount mtu_probe_count_;
  QuicPacketCount packets_between_mtu_probes_;
  // A packet number, not a time. Probes are spaced by packets sent, so a quiet connection does not
  // spend bandwidth on them.
  QuicPacketNumber next_mtu_probe_at_;
  QuicByteCount long_term_mtu_;
  QuicByteCount largest_received_packet_size_;
  bool goaway_sent_;
  bool goaway_received_;
  // Closing after a failed write may try to write again and fail again; this flag keeps the second
  // failure from starting another close.
  bool write_error_occurred_;
  bool no_stop_waiting_frames_;
  // Packets without retransmittable frames do not prompt the peer to ack. After a long run of them
  // the session is asked, through OnAckNeedsRetransmittableFrame, for something that does.
  QuicPacketCount consecutive_num_packets_with_no_retransmittable_frames_;
  // Not a constructor argument, so it starts as null here and stays so until SetSessionNotifier is
  // called.
  SessionNotifierInterface* session_notifier_ = nullptr;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CONNECTION_H_
