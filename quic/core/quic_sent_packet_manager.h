// The sending side's bookkeeping of one connection: sent packets, acknowledgements,
// losses, retransmissions, the retransmission timer and congestion control.
#ifndef QUIC_CORE_QUIC_SENT_PACKET_MANAGER_H_
#define QUIC_CORE_QUIC_SENT_PACKET_MANAGER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "quic/base/linked_hash_map.h"
#include "quic/core/cached_network_parameters.h"
#include "quic/core/congestion_control/general_loss_algorithm.h"
#include "quic/core/congestion_control/loss_detection_interface.h"
#include "quic/core/congestion_control/pacing_sender.h"
#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/congestion_control/quic_sustained_bandwidth_recorder.h"
#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/core/congestion_control/send_algorithm_interface.h"
#include "quic/core/fec/general_loss_prediction_algorithm.h"
#include "quic/core/fec/loss_prediction_interface.h"
#include "quic/core/frames/quic_ack_frame.h"
#include "quic/core/interval_set.h"
#include "quic/core/quic_config_view.h"
#include "quic/core/quic_connection_stats.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_unacked_packet_map.h"
#include "quic/core/session_notifier_interface.h"

namespace net {

// Declares the sender's side of loss recovery for one connection, with the unacked packet map as
// the state the other parts share. OnPacketSent enters each packet in that map, and OnIncomingAck
// or OnRetransmissionTimeout later decides what was delivered and what has to go out again.
// Packets to resend wait by number in a queue, which the owner empties through
// HasPendingRetransmissions and NextPendingRetransmission before handing each new packet back to
// OnPacketSent. The timer belongs to the owner too: it reads the deadline from
// GetRetransmissionTime and calls in when that passes.
class QuicClock;

// A packet to send again; the frames stay in the unacked entry until the
// retransmission is sent.
struct QuicPendingRetransmission {
  // The frames argument is bound, not copied, so a temporary list passed here would leave the
  // record with a dangling reference as soon as the full expression ends.
  QuicPendingRetransmission(QuicPacketNumber packet_number, TransmissionType transmission_type,
                            const QuicFrames& retransmittable_frames, bool has_crypto_handshake,
                            int num_padding_bytes, EncryptionLevel encryption_level,
                            QuicPacketNumberLength packet_number_length)
      : packet_number(packet_number),
        retransmittable_frames(retransmittable_frames),
        transmission_type(transmission_type),
        has_crypto_handshake(has_crypto_handshake),
        num_padding_bytes(num_padding_bytes),
        encryption_level(encryption_level),
        packet_number_length(packet_number_length) {}

  // 0 when there was nothing to retransmit.
  QuicPacketNumber packet_number;
  // Refers to the list in the unacked entry, so finish with this record before doing anything that
  // may drop or change that entry. Copies of the record share the same list, and the reference
  // member rules out assigning one record to another.
  const QuicFrames& retransmittable_frames;
  TransmissionType transmission_type;
  bool has_crypto_handshake;
  int num_padding_bytes;
  EncryptionLevel encryption_level;
  QuicPacketNumberLength packet_number_length;
};

class QuicSentPacketManager {
 public:
  // Optional observer: each hook has an empty body, so a subclass overrides just the events it
  // wants. Adding a hook with a default body keeps existing observers compiling.
  class DebugDelegate {
   public:
    virtual ~DebugDelegate() = default;
    virtual void OnSpuriousPacketRetransmission(TransmissionType /*transmission_type*/,
                                                QuicByteCount /*byte_size*/) {}
    virtual void OnIncomingAck(const QuicAckFrame& /*ack_frame*/, QuicTime /*ack_receive_time*/,
                               QuicPacketNumber /*largest_observed*/, bool /*rtt_updated*/,
                               QuicPacketNumber /*least_unacked_sent_packet*/) {}
    virtual void OnPacketLoss(QuicPacketNumber /*lost_packet_number*/,
                              TransmissionType /*transmission_type*/, QuicTime /*detection_time*/) {
    }
    virtual void OnPacketAcked(QuicPacketNumber /*packet_number*/, QuicTime::Delta /*rtt_sample*/) {
    }
  };

  // Unlike DebugDelegate, the three callbacks are pure virtual, so an implementer has to decide
  // what to do for each of them.
  class NetworkChangeVisitor {
   public:
    virtual ~NetworkChangeVisitor() = default;
    virtual void OnCongestionChange() = 0;
    virtual void OnPathDegrading() = 0;
    virtual void OnPathMtuIncreased(QuicPacketLength packet_size) = 0;
  };

  enum RetransmissionTimeoutMode {
    RTO_MODE = 0,
    TLP_MODE = 1,
    HANDSHAKE_MODE = 2,
    LOSS_MODE = 3,
  };

  QuicSentPacketManager(Perspective perspective, const QuicClock* clock, QuicConnectionStats* stats,
                        CongestionControlType congestion_control_type, LossDetectionType loss_type);
  // Move operations aren't generated either once the copy operations are declared, so a manager
  // keeps its address for life. Pointers and references handed out to its members, such as the one
  // from GetRttStats, rely on that.
  QuicSentPacketManager(const QuicSentPacketManager&) = delete;
  QuicSentPacketManager& operator=(const QuicSentPacketManager&) = delete;
  virtual ~QuicSentPacketManager();

  // A subclass that overrides this hides the template overload below as well; it needs a
  // using-declaration if callers are to keep passing other config types to it.
  virtual void SetFromConfig(const QuicConfigView& config);
  // Takes the negotiated configuration as it is (any type with the reads of
  // `QuicConfigView`).
  template <class Config>
  void SetFromConfig(const Config& config) {
    // The cast selects the virtual overload. Passed without it, the wrapper would match this
    // template better than a conversion to its base class, and the template would instantiate
    // itself over and over with ever deeper wrappers. The wrapper is a temporary that lives until
    // this statement ends, so the virtual overload must not keep a reference to it.
    SetFromConfig(static_cast<const QuicConfigView&>(QuicConfigViewOf<Config>(config)));
  }

  void ResumeConnectionState(const CachedNetworkParameters& cached_network_params,
                             bool max_bandwidth_resumption);
  void SetNumOpenStreams(size_t num_streams);
  void SetMaxPacingRate(QuicBandwidth max_pacing_rate);
  // One-way: the class declares no call that takes the confirmation back.
  void SetHandshakeConfirmed() { handshake_confirmed_ = true; }
  // Stores the bare pointer, so the delegate must stay alive for as long as it is set here.
  void SetDebugDelegate(DebugDelegate* debug_delegate) { debug_delegate_ = debug_delegate; }
  void SetNetworkChangeVisitor(NetworkChangeVisitor* visitor);
  // Also the unacked packet map's notifier.
  void SetSessionNotifier(SessionNotifierInterface* session_notifier);
  void OnConnectionMigration(PeerAddressChangeType type);
  void OnApplicationLimited();
  // A type without a sender keeps the current sender.
  void SetSendAlgorithm(CongestionControlType congestion_control_type);
  void SetSendAlgorithm(SendAlgorithmInterface* send_algorithm);

  // True when the packet counts as in flight. Takes the packet's frames,
  // listeners and FEC frames.
  bool OnPacketSent(SerializedPacket* serialized_packet, QuicPacketNumber original_packet_number,
                    QuicTime sent_time, TransmissionType transmission_type,
                    HasRetransmittableData has_retransmittable_data);
  QuicTime::Delta TimeUntilSend(QuicTime now);
  // Looks at the queue alone: a packet whose timer has run out isn't counted until
  // OnRetransmissionTimeout has been called and has queued it.
  bool HasPendingRetransmissions() const { return !pending_retransmissions_.empty(); }
  // With nothing queued, an error is logged and the record has packet number 0
  // and no frames.
  QuicPendingRetransmission NextPendingRetransmission();
  void RetransmitUnackedPackets(TransmissionType retransmission_type);
  void NeuterUnencryptedPackets();
  void CancelRetransmissionsForStream(QuicStreamId stream_id);
  QuicByteCount cancel_retransmissions_for_block(QuicStreamId stream_id, QuicBlockId block_id);

  // The connection has validated the frame; numbers above the largest sent
  // are logged and acknowledge nothing of their own.
  void OnIncomingAck(const QuicAckFrame& ack_frame, QuicTime ack_receive_time);

  // The retransmission timer; the zero time for none.
  QuicTime GetRetransmissionTime() const;
  // The class holds no alarm of its own. After this call, as after sending a packet or taking an
  // acknowledgement, the owner should read GetRetransmissionTime again, because the old deadline
  // may no longer hold, and treat a zero time as no alarm, not as one already due.
  void OnRetransmissionTimeout();
  bool MaybeRetransmitTailLossProbe();
  RetransmissionTimeoutMode GetRetransmissionMode() const;
  QuicTime::Delta GetCryptoRetransmissionDelay() const;
  QuicTime::Delta GetTailLossProbeDelay() const;
  QuicTime::Delta GetRetransmissionDelay() const;

  QuicPacketNumber GetLeastUnacked() const { return unacked_packets_.GetLeastUnacked(); }
  bool HasUnackedPackets() const { return unacked_packets_.HasUnackedPackets(); }
  QuicPacketNumber GetLargestObserved() const { return unacked_packets_.largest_observed(); }
  QuicPacketNumber GetLargestSentPacket() const { return unacked_packets_.largest_sent_packet(); }
  QuicPacketNumber GetLeastPacketAwaitedByPeer() const { return least_packet_awaited_by_peer_; }
  // A live view of the member, not a snapshot: values read through it can change with the next
  // acknowledgement.
  const RttStats* GetRttStats() const { return &rtt_stats_; }
  QuicBandwidth BandwidthEstimate() const;
  const QuicSustainedBandwidthRecorder& SustainedBandwidthRecorder() const {
    return sustained_bandwidth_recorder_;
  }
  QuicPacketCount EstimateMaxPacketsInFlight(QuicByteCount max_packet_length) const;
  QuicByteCount GetCongestionWindowInBytes() const;
  QuicPacketCount GetCongestionWindowInTcpMss() const;
  QuicPacketCount GetSlowStartThresholdInTcpMss() const;
  QuicByteCount GetBytesInFlight() const { return unacked_packets_.bytes_in_flight(); }
  bool InSlowStart() const;
  size_t GetConsecutiveRtoCount() const { return consecutive_rto_count_; }
  size_t GetConsecutiveTlpCount() const { return consecutive_tlp_count_; }
  // Borrowed from the owning unique_ptr. Fetch it anew after SetSendAlgorithm, since replacing the
  // sender destroys the object an earlier result pointed to.
  const SendAlgorithmInterface* GetSendAlgorithm() const { return send_algorithm_.get(); }
  std::string GetDebugState() const;
  QuicPacketNumber largest_acked_known_by_peer() const { return largest_acked_known_by_peer_; }
  size_t max_consecutive_rto_count() const { return max_consecutive_rto_count_; }
  bool using_pacing() const { return using_pacing_; }
  const QuicUnackedPacketMap& unacked_packets() const { return unacked_packets_; }
  const PacingSender& pacing_sender() const { return pacing_sender_; }
  // Asks the built-in general_loss_algorithm_ directly, not whatever loss_algorithm_ points to.
  LossDetectionType loss_detection_type() const {
    return general_loss_algorithm_.GetLossDetectionType();
  }
  size_t pending_timer_transmission_count() const { return pending_timer_transmission_count_; }
  size_t max_tail_loss_probes() const { return max_tail_loss_probes_; }
  bool handshake_confirmed() const { return handshake_confirmed_; }
  // Counts packets, not FEC frames, because packets without such frames have an entry too. Five
  // packets sent, one of them carrying two FEC frames, give 5.
  size_t cached_inband_fec_frame_entries() const { return cached_inband_fec_frames_.size(); }
  // Distinct packet numbers acknowledgements reported missing.
  uint64_t missing_packet_count() const;
  // The missing numbers still kept one by one (at or above the least unacked).
  size_t tracked_missing_packets() const { return missing_packets_.size(); }

  float get_lattest_lost_rate() const;
  void invoke_loss_predict(PredictedLossInfo* info);
  void acked_block(int n);
  void acked_fec_block(int n);
  void acked_retransmited_block(int n);
  // Both results come back through the reference arguments, so the caller supplies the variables
  // to fill.
  void get_real_lost_info_for_debug(float& rate, std::string& pattern);
  void get_real_lost_interval_for_debug(IntervalSet<QuicPacketNumber>& intervals);
  void get_real_up_loss_info(RealUpLossInfo& info);
  // References obtained earlier from CachedInbandFecFrames are invalid once the entries are gone.
  void clear_cached_inband_fec_frames();

 private:
  // The entry of that packet number, made when absent.
  QuicFrames& CachedInbandFecFrames(QuicPacketNumber packet_number);
  bool MaybeUpdateRTT(const QuicAckFrame& ack_frame, QuicTime ack_receive_time);
  void HandleAckForSentPackets(const QuicAckFrame& ack_frame, QuicTime ack_receive_time);
  void handle_ack_for_sent_inband_fec_blocks(const QuicAckFrame& ack_frame);
  void MarkPacketHandled(QuicPacketNumber packet_number, QuicTime::Delta ack_delay_time);
  QuicPacketNumber GetNewestRetransmission(QuicPacketNumber packet_number,
                                           const QuicTransmissionInfo& info) const;
  void RecordSpuriousRetransmissions(const QuicTransmissionInfo& info);
  void RecordOneSpuriousRetransmission(const QuicTransmissionInfo& info);
  void InvokeLossDetection(QuicTime time);
  // prior_in_flight has to be read before acknowledged and lost packets are taken out of the
  // unacked map. With 10,000 bytes in flight and 3,000 of them just acknowledged, the right value
  // is 10,000, while GetBytesInFlight would by then give 7,000.
  void MaybeInvokeCongestionEvent(bool rtt_updated, QuicByteCount prior_in_flight,
                                  QuicTime event_time);
  void MarkForRetransmission(QuicPacketNumber packet_number, TransmissionType transmission_type);
  void RetransmitCryptoPackets();
  void RetransmitRtoPackets();
  // The queue stores packet numbers, not the packets, so a number can stay queued after its entry
  // in the unacked map has stopped being worth resending.
  void PrunePendingRetransmissions();
  // Moves numbers from the set into the counter without changing the total. With 5, 7 and 9
  // missing and the least unacked now 8, the set keeps 9, the counter grows by 2 and the total
  // stays 3.
  void ForgetMissingPacketsBelowLeastUnacked();

  QuicUnackedPacketMap unacked_packets_;
  // Maps a packet number to the reason for resending it. The linked map iterates in insertion
  // order, so packets can go out in the order they were queued, while the hash lookup holds each
  // number once and lets a single one be removed without a scan.
  linked_hash_map<QuicPacketNumber, TransmissionType> pending_retransmissions_;
  const Perspective perspective_;
  // The clock and the stats object are held by bare pointer and must outlive the manager.
  const QuicClock* clock_;
  QuicConnectionStats* stats_;
  DebugDelegate* debug_delegate_;
  NetworkChangeVisitor* network_change_visitor_;
  const QuicPacketCount initial_congestion_window_;
  // Declared ahead of the sender, hence destroyed after it, so a sender holding a pointer to these
  // statistics never outlasts them.
  RttStats rtt_stats_;
  std::unique_ptr<SendAlgorithmInterface> send_algorithm_;
  // Members are initialised in declaration order, so general_loss_algorithm_ doesn't exist yet
  // when this pointer is set. An initialiser may take its address but must not call through it.
  // The same holds for loss_prediction_algorithm_ and the object declared after it.
  LossDetectionInterface* loss_algorithm_;
  GeneralLossAlgorithm general_loss_algorithm_;
  bool n_connection_simulation_;
  QuicPacketNumber least_packet_awaited_by_peer_;
  QuicPacketNumber first_rto_transmission_;
  size_t consecutive_rto_count_;
  size_t max_consecutive_rto_count_;
  size_t consecutive_tlp_count_;
  size_t consecutive_crypto_retransmission_count_;
  size_t pending_timer_transmission_count_;
  size_t max_tail_loss_probes_;
  bool enable_half_rtt_tail_loss_probe_;
  bool using_pacing_;
  bool use_new_rto_;
  bool undo_pending_retransmits_;
  bool conservative_handshake_retransmits_;
  // This list and packets_lost_ gather the packets for one congestion event. Both must be empty
  // again before the next, or the sender would be told of the same packet twice.
  SendAlgorithmPacketList packets_acked_;
  SendAlgorithmPacketList packets_lost_;
  QuicPacketNumber largest_newly_acked_;
  QuicPacketLength largest_mtu_acked_;
  PacingSender pacing_sender_;
  bool handshake_confirmed_;
  QuicSustainedBandwidthRecorder sustained_bandwidth_recorder_;
  QuicPacketNumber largest_acked_known_by_peer_;
  // Numbers at or above the least unacked; those below only count, since no
  // acknowledgement walk reaches them again.
  std::set<QuicPacketNumber> missing_packets_;
  // A number must be either in missing_packets_ or in this counter, never in both, or it would be
  // counted twice.
  uint64_t missing_packets_below_least_unacked_;
  LossPredictionInterface* loss_prediction_algorithm_;
  GeneralLossPredictionAlgorithm general_loss_prediction_algorithm_;
  // Every sent packet's FEC frames (most lists empty), in rising packet-number order. Numbers
  // are sent rising, so entries join at the back: no tree node per sent packet.
  std::deque<std::pair<QuicPacketNumber, QuicFrames>> cached_inband_fec_frames_;
  // The unacked packet map has to hold the same notifier, so change it through SetSessionNotifier
  // rather than by assigning this field.
  SessionNotifierInterface* session_notifier_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_SENT_PACKET_MANAGER_H_
