/*
 * Keeps the sending side's view of packets: which are unacknowledged, which must be sent again,
 * and when the retransmission timer should fire. OnPacketSent records a packet in
 * unacked_packets_; OnIncomingAck takes an RTT sample, marks packets handled, detects losses and
 * then reports both lists to the congestion sender. Loss detection and the timer put numbers in
 * pending_retransmissions_, which the caller reads with NextPendingRetransmission and which
 * OnPacketSent clears once the data goes out under a new number. In-band FEC frames are kept
 * apart, in a cache sorted by packet number, and are not retransmitted from there. Callbacks may
 * send packets, so map entries are looked up again after them.
 */
#include "quic/core/quic_sent_packet_manager.h"

#include <algorithm>
#include <cmath>

#include "quic/base/logging.h"
#include "quic/core/congestion_control/bbr_sender.h"
#include "quic/core/quic_clock.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_tag.h"

namespace net {

namespace {
constexpr QuicPacketCount kInitialCongestionWindow = 32;
constexpr QuicPacketCount kMaxCongestionWindowPackets = 2000;
// Bounds for an initial RTT that comes from configuration or a cache, 10 ms to 15 s; measured
// samples do not pass through them.
constexpr int64_t kMinInitialRoundTripTimeUs = 10000;
constexpr int64_t kMaxInitialRoundTripTimeUs = 15000000;
constexpr size_t kMinEmulatedConnections = 1;
constexpr size_t kMaxEmulatedConnections = 5;
// With a largest observed number of 50, frames of packet 40 are given up and those of packet 41
// are still kept.
constexpr QuicPacketNumber kFecFrameGiveUpDistance = 10;
constexpr size_t kDefaultMaxTailLossProbes = 2;
constexpr int64_t kDefaultRetransmissionTimeUs = 500000;
constexpr int64_t kMinRetransmissionTimeUs = 200000;
constexpr int64_t kMaxRetransmissionTimeMs = 60000;
constexpr size_t kMaxRetransmissionBackoffShift = 10;
constexpr size_t kMaxRetransmissionsOnTimeout = 2;
constexpr int64_t kMinTailLossProbeTimeoutMs = 10;
constexpr int64_t kLoneTailLossProbeExtraUs = kMinRetransmissionTimeUs / 2;
constexpr int64_t kMinHandshakeTimeoutMs = 10;
constexpr int64_t kConservativeMinHandshakeTimeoutMs = 25;
// The handshake time-out closes the connection long before this.
constexpr size_t kMaxCryptoBackoffShift = 30;
constexpr size_t kPathDegradingRtoCount = 2;

// Reads perspective_, so it works only inside member functions.
#define ENDPOINT (perspective_ == Perspective::IS_SERVER ? "Server: " : "Client: ")

// 5000 becomes 10000 and 20000000 becomes 15000000; values between the bounds pass unchanged.
int64_t ClampInitialRtt(int64_t rtt_us) {
  return std::max(kMinInitialRoundTripTimeUs, std::min(kMaxInitialRoundTripTimeUs, rtt_us));
}

// Allocated once and not freed, so a result that refers to the list stays valid even during
// program exit.
const QuicFrames& EmptyFrames() {
  static const QuicFrames* frames = new QuicFrames();
  return *frames;
}
}  // namespace

QuicSentPacketManager::QuicSentPacketManager(Perspective perspective, const QuicClock* clock,
                                             QuicConnectionStats* stats,
                                             CongestionControlType congestion_control_type,
                                             LossDetectionType loss_type)
    : perspective_(perspective),
      clock_(clock),
      stats_(stats),
      debug_delegate_(nullptr),
      network_change_visitor_(nullptr),
      initial_congestion_window_(kInitialCongestionWindow),
      loss_algorithm_(&general_loss_algorithm_),
      general_loss_algorithm_(loss_type),
      n_connection_simulation_(false),
      least_packet_awaited_by_peer_(1),
      first_rto_transmission_(0),
      consecutive_rto_count_(0),
      max_consecutive_rto_count_(0),
      consecutive_tlp_count_(0),
      consecutive_crypto_retransmission_count_(0),
      pending_timer_transmission_count_(0),
      max_tail_loss_probes_(kDefaultMaxTailLossProbes),
      enable_half_rtt_tail_loss_probe_(false),
      using_pacing_(false),
      use_new_rto_(false),
      undo_pending_retransmits_(false),
      conservative_handshake_retransmits_(false),
      largest_newly_acked_(0),
      largest_mtu_acked_(0),
      handshake_confirmed_(false),
      largest_acked_known_by_peer_(0),
      missing_packets_below_least_unacked_(0),
      loss_prediction_algorithm_(&general_loss_prediction_algorithm_),
      session_notifier_(nullptr) {
  // Done in the body because the sender is given pointers to rtt_stats_ and unacked_packets_ and
  // the initial window, which must all be constructed by then.
  SetSendAlgorithm(congestion_control_type);
}

// The cached frames are owned here since OnPacketSent took them from their packets, so they must
// be freed here.
QuicSentPacketManager::~QuicSentPacketManager() { clear_cached_inband_fec_frames(); }

// Order matters: the sender is chosen first, then pacing is decided from its type, then options
// and configuration are applied to it. An option applied earlier would be lost with the replaced
// sender.
void QuicSentPacketManager::SetFromConfig(const QuicConfigView& config) {
  int64_t initial_rtt_us = 0;
  // A value received from the peer outranks the one this side sends; zero counts as absent in both
  // cases, leaving the RTT statistics as they were.
  if (config.HasReceivedInitialRoundTripTimeUs() && config.ReceivedInitialRoundTripTimeUs() > 0) {
    initial_rtt_us = config.ReceivedInitialRoundTripTimeUs();
  } else if (config.HasInitialRoundTripTimeUsToSend() &&
             config.GetInitialRoundTripTimeUsToSend() > 0) {
    initial_rtt_us = config.GetInitialRoundTripTimeUsToSend();
  }
  if (initial_rtt_us > 0) rtt_stats_.set_initial_rtt_us(ClampInitialRtt(initial_rtt_us));

  // Two different queries: this one asks for options the client requested independently, the next
  // for connection options the client sent.
  auto requested = [&](char a, char b, char c, char d) {
    return config.HasClientRequestedIndependentOption(MakeQuicTag(a, b, c, d), perspective_);
  };
  auto sent = [&](char a, char b, char c, char d) {
    return config.HasClientSentConnectionOption(MakeQuicTag(a, b, c, d), perspective_);
  };

  // Only a first choice: the RENO, BYTE and PCC options below are looked at afterwards and can
  // replace it.
  if (FLAGS_quic_reloadable_flag_quic_allow_new_bbr && requested('T', 'B', 'B', 'R')) {
    SetSendAlgorithm(kBBR);
  }
  // RENO with BYTE asks for kRenoBytes, RENO alone for kReno and BYTE alone for kCubic; PCC is
  // considered only when neither is present. A type for which no sender can be created leaves the
  // current one in place.
  const bool reno = requested('R', 'E', 'N', 'O');
  const bool bytes = requested('B', 'Y', 'T', 'E');
  if (reno) {
    SetSendAlgorithm(bytes ? kRenoBytes : kReno);
  } else if (bytes) {
    SetSendAlgorithm(kCubic);
  } else if (FLAGS_quic_reloadable_flag_quic_enable_pcc && requested('P', 'C', 'C', '\0')) {
    SetSendAlgorithm(kPCC);
  }
  // Asks the installed sender rather than the option, so a refused PCC request does not turn
  // pacing off.
  using_pacing_ = !FLAGS_quic_disable_pacing_for_perf_tests &&
                  send_algorithm_->GetCongestionControlType() != kPCC;

  if (sent('1', 'C', 'O', 'N')) send_algorithm_->SetNumEmulatedConnections(1);
  if (sent('N', 'C', 'O', 'N')) n_connection_simulation_ = true;
  // With no probes allowed, GetRetransmissionMode goes straight to RTO_MODE once handshake and
  // loss timers do not apply.
  if (sent('N', 'T', 'L', 'P')) max_tail_loss_probes_ = 0;
  if (sent('T', 'L', 'P', 'R')) enable_half_rtt_tail_loss_probe_ = true;
  if (sent('N', 'R', 'T', 'O')) use_new_rto_ = true;
  // The three loss options are independent tests, so when several are present the last one wins:
  // LFAK over ATIM over TIME.
  if (requested('T', 'I', 'M', 'E')) {
    general_loss_algorithm_.SetLossDetectionType(LOSS_DETECTION_TIME);
  }
  if (requested('A', 'T', 'I', 'M')) {
    general_loss_algorithm_.SetLossDetectionType(LOSS_DETECTION_ADAPTIVE_TIME);
  }
  if (requested('L', 'F', 'A', 'K')) {
    general_loss_algorithm_.SetLossDetectionType(LOSS_DETECTION_LAZY_FACK);
  }
  if (sent('U', 'N', 'D', 'O')) undo_pending_retransmits_ = true;
  if (sent('C', 'O', 'N', 'H')) conservative_handshake_retransmits_ = true;

  send_algorithm_->SetFromConfig(config, perspective_);
  // The new sender may have another window, so the visitor is told to look again.
  if (network_change_visitor_ != nullptr) network_change_visitor_->OnCongestionChange();
}

void QuicSentPacketManager::ResumeConnectionState(
    const CachedNetworkParameters& cached_network_params, bool max_bandwidth_resumption) {
  // Widened to 64 bits before the multiplication, so that a large number of milliseconds does not
  // overflow on the way to microseconds. A cached 4 ms becomes 4000 and is raised to 10000.
  if (cached_network_params.has_min_rtt_ms()) {
    rtt_stats_.set_initial_rtt_us(
        ClampInitialRtt(static_cast<int64_t>(cached_network_params.min_rtt_ms()) * 1000));
  }
  send_algorithm_->ResumeConnectionState(cached_network_params, max_bandwidth_resumption);
}

// Acts only after the NCON option. The stream count is held between 1 and 5: 0 gives 1, 3 gives 3
// and 12 gives 5.
void QuicSentPacketManager::SetNumOpenStreams(size_t num_streams) {
  if (!n_connection_simulation_) return;
  send_algorithm_->SetNumEmulatedConnections(static_cast<int>(
      std::min(kMaxEmulatedConnections, std::max(kMinEmulatedConnections, num_streams))));
}

// Kept by the pacing sender, so it limits sending only while using_pacing_ is set.
void QuicSentPacketManager::SetMaxPacingRate(QuicBandwidth max_pacing_rate) {
  pacing_sender_.set_max_pacing_rate(max_pacing_rate);
}

// To be called once, with a visitor that is not null. The pointer is only stored, and its users
// test it for null.
void QuicSentPacketManager::SetNetworkChangeVisitor(NetworkChangeVisitor* visitor) {
  QUIC_DCHECK(!network_change_visitor_);
  QUIC_DCHECK(visitor);
  network_change_visitor_ = visitor;
}

// Needed in both places: this class reports the FEC frames from its own cache, while
// unacked_packets_ reports the frames of the packets it holds.
void QuicSentPacketManager::SetSessionNotifier(SessionNotifierInterface* session_notifier) {
  session_notifier_ = session_notifier;
  unacked_packets_.SetSessionNotifier(session_notifier);
}

// A new port or IPv4 subnet keeps all path state. Other changes restart the time-out and probe
// counts, so the next retransmission delay is not doubled because of failures on the old path, and
// the RTT statistics and sender adapt as well.
void QuicSentPacketManager::OnConnectionMigration(PeerAddressChangeType type) {
  if (type == PORT_CHANGE || type == IPV4_SUBNET_CHANGE) return;
  consecutive_rto_count_ = 0;
  consecutive_tlp_count_ = 0;
  rtt_stats_.OnConnectionMigration();
  send_algorithm_->OnConnectionMigration();
}

void QuicSentPacketManager::OnApplicationLimited() {
  send_algorithm_->OnApplicationLimited(unacked_packets_.bytes_in_flight());
}

// Creates the sender for a type and hands it to the overload below, which takes ownership.
void QuicSentPacketManager::SetSendAlgorithm(CongestionControlType congestion_control_type) {
  SendAlgorithmInterface* sender = SendAlgorithmInterface::Create(
      clock_, &rtt_stats_, &unacked_packets_, congestion_control_type, QuicRandom::GetInstance(),
      stats_, initial_congestion_window_);
  if (sender == nullptr) {
    // Only BBR exists here; the manager must never be left without a sender.
    QUIC_LOG(ERROR) << "No sender for congestion control type " << congestion_control_type
                    << "; keeping " << (send_algorithm_ ? "the current sender" : "BBR");
    // A later request that cannot be met changes nothing; the fallback is reached only from the
    // constructor, when there is no sender yet.
    if (send_algorithm_) return;
    sender = new BbrSender(&rtt_stats_, &unacked_packets_, initial_congestion_window_,
                           kMaxCongestionWindowPackets, QuicRandom::GetInstance());
  }
  SetSendAlgorithm(sender);
}

// Takes ownership. Null is refused because the rest of the class uses send_algorithm_ without
// testing it.
void QuicSentPacketManager::SetSendAlgorithm(SendAlgorithmInterface* send_algorithm) {
  if (send_algorithm == nullptr) {
    QUIC_LOG(ERROR) << "Refusing to replace the sender with none";
    return;
  }
  send_algorithm_.reset(send_algorithm);
  // The pacing sender keeps its own pointer and must be moved to the new sender at once, because
  // reset has just deleted the old one.
  pacing_sender_.set_sender(send_algorithm);
}

// Returns whether the packet counts as in flight, as decided by the sender. False is also the
// answer for a refused number, in which case nothing has been changed and the packet still owns
// its FEC frames.
bool QuicSentPacketManager::OnPacketSent(SerializedPacket* serialized_packet,
                                         QuicPacketNumber original_packet_number,
                                         QuicTime sent_time, TransmissionType transmission_type,
                                         HasRetransmittableData has_retransmittable_data) {
  const QuicPacketNumber packet_number = serialized_packet->packet_number;
  QUIC_DCHECK_LT(0u, packet_number);
  QUIC_DCHECK(!unacked_packets_.IsUnacked(packet_number));
  if (serialized_packet->encrypted_length == 0) QUIC_LOG(FATAL) << "Cannot send empty packets.";
  if (packet_number == 0 || packet_number <= unacked_packets_.largest_sent_packet()) {
    // Recording it would break the map's numbering; the packet stays with its owner.
    QUIC_LOG(ERROR) << "Packet number " << packet_number << " not above the largest sent "
                    << unacked_packets_.largest_sent_packet() << "; not recorded";
    return false;
  }

  // A nonzero original number means this packet carries the data of a queued one, whose request is
  // now met.
  if (original_packet_number != 0) pending_retransmissions_.erase(original_packet_number);
  // Any packet uses up one timer permission, new data as well as a retransmission. That is how
  // MaybeRetransmitTailLossProbe can tell that new data has already served as the probe.
  if (pending_timer_transmission_count_ > 0) --pending_timer_transmission_count_;

  // Read before AddSentPacket, so the sender gets the amount in flight without this packet, whose
  // size is passed separately.
  const QuicByteCount bytes_in_flight = unacked_packets_.bytes_in_flight();
  bool in_flight;
  // Exactly one of the two is told; the pacing sender was given the same congestion sender by
  // SetSendAlgorithm.
  if (using_pacing_) {
    in_flight =
        pacing_sender_.OnPacketSent(sent_time, bytes_in_flight, packet_number,
                                    serialized_packet->encrypted_length, has_retransmittable_data);
  } else {
    in_flight = send_algorithm_->OnPacketSent(sent_time, bytes_in_flight, packet_number,
                                              serialized_packet->encrypted_length,
                                              has_retransmittable_data);
  }

  // Moves the FEC frames out before unacked_packets_ takes the packet over, so they are not among
  // the data it tracks for retransmission. A packet without FEC frames gets an empty entry, which
  // is dropped when it is acknowledged or falls too far behind.
  QuicFrames& cached = CachedInbandFecFrames(packet_number);
  cached.insert(cached.end(), serialized_packet->fec_frames.begin(),
                serialized_packet->fec_frames.end());
  // The cache owns the frames now; left in the packet too, they would have two owners.
  serialized_packet->fec_frames.clear();

  unacked_packets_.AddSentPacket(serialized_packet, original_packet_number, transmission_type,
                                 sent_time, in_flight);
  QUIC_VLOG(1) << send_algorithm_->GetDebugState();
  if (FLAGS_quic_reloadable_flag_enable_loss_prediction) {
    loss_prediction_algorithm_->on_packet_sent(packet_number, sent_time);
  }
  return in_flight;
}

// A timer permission lets a packet go at once, past both pacing and the congestion window. Without
// that, a full window of lost packets could block the very probe meant to find out about them.
QuicTime::Delta QuicSentPacketManager::TimeUntilSend(QuicTime now) {
  if (pending_timer_transmission_count_ > 0) return QuicTime::Delta::Zero();
  if (using_pacing_) return pacing_sender_.TimeUntilSend(now, unacked_packets_.bytes_in_flight());
  return send_algorithm_->TimeUntilSend(now, unacked_packets_.bytes_in_flight());
}

// Only looks at the queue. The entry stays until OnPacketSent is given this number as
// original_packet_number, so asking again without sending returns the same data. A result with
// packet number 0 means there is nothing to send.
QuicPendingRetransmission QuicSentPacketManager::NextPendingRetransmission() {
  if (pending_retransmissions_.empty()) {
    QUIC_LOG(FATAL) << "Unexpected call to NextPendingRetransmission() with empty pending "
                    << "retransmission list. Corrupted memory usage imminent.";
    return QuicPendingRetransmission(0, NOT_RETRANSMISSION, EmptyFrames(), false, 0,
                                     ENCRYPTION_NONE, PACKET_1BYTE_PACKET_NUMBER);
  }
  // The front of the queue is the choice unless a handshake packet is found below.
  QuicPacketNumber packet_number = pending_retransmissions_.begin()->first;
  TransmissionType transmission_type = pending_retransmissions_.begin()->second;
  if (unacked_packets_.HasPendingCryptoPackets()) {
    // Handshake data goes first.
    for (const auto& pending : pending_retransmissions_) {
      const QuicTransmissionInfo* info = unacked_packets_.GetTransmissionInfo(pending.first);
      // The first queued packet with handshake data wins. If the pending handshake packets are not
      // queued, the front entry stands.
      if (info != nullptr && info->has_crypto_handshake) {
        packet_number = pending.first;
        transmission_type = pending.second;
        break;
      }
    }
  }
  QUIC_DCHECK(unacked_packets_.IsUnacked(packet_number)) << packet_number;
  const QuicTransmissionInfo* info = unacked_packets_.GetTransmissionInfo(packet_number);
  if (info != nullptr) {
    const QuicTransmissionInfo& transmission_info = *info;
    QUIC_DCHECK(!transmission_info.retransmittable_frames.empty());
  }
  if (info == nullptr || info->retransmittable_frames.empty()) {
    // A queued number without frames cannot be re-sent; drop it.
    pending_retransmissions_.erase(packet_number);
    return QuicPendingRetransmission(0, NOT_RETRANSMISSION, EmptyFrames(), false, 0,
                                     ENCRYPTION_NONE, PACKET_1BYTE_PACKET_NUMBER);
  }
  return QuicPendingRetransmission(packet_number, transmission_type, info->retransmittable_frames,
                                   info->has_crypto_handshake, info->num_padding_bytes,
                                   info->encryption_level, info->packet_number_length);
}

// Queues each packet that still has frames. ALL_INITIAL_RETRANSMISSION narrows this to packets
// encrypted at ENCRYPTION_INITIAL.
void QuicSentPacketManager::RetransmitUnackedPackets(TransmissionType retransmission_type) {
  QUIC_DCHECK(retransmission_type == ALL_UNACKED_RETRANSMISSION ||
              retransmission_type == ALL_INITIAL_RETRANSMISSION);
  // The map holds consecutive numbers and its entries do not carry their own, so a counter runs
  // beside the iterator. With a least unacked number of 7, the third entry is packet 9. The
  // increment is in the loop header so that continue cannot skip it.
  QuicPacketNumber packet_number = unacked_packets_.GetLeastUnacked();
  for (auto it = unacked_packets_.begin(); it != unacked_packets_.end(); ++it, ++packet_number) {
    if (it->retransmittable_frames.empty()) continue;
    if (retransmission_type == ALL_INITIAL_RETRANSMISSION &&
        it->encryption_level != ENCRYPTION_INITIAL) {
      continue;
    }
    MarkForRetransmission(packet_number, retransmission_type);
  }
  if (FLAGS_quic_reloadable_flag_enable_loss_prediction) {
    // Everything is being sent anew, so the predictor starts over with no record of earlier sends.
    loss_prediction_algorithm_->clear_recorded_sent_packets();
  }
}

// Gives up on data sent without encryption: it is neither awaited nor sent again. Packets at other
// encryption levels keep their frames and their place in flight.
void QuicSentPacketManager::NeuterUnencryptedPackets() {
  QuicPacketNumber packet_number = unacked_packets_.GetLeastUnacked();
  for (auto it = unacked_packets_.begin(); it != unacked_packets_.end(); ++it, ++packet_number) {
    if (it->retransmittable_frames.empty() || it->encryption_level != ENCRYPTION_NONE) continue;
    // Leaves the queue before its frames go, because NextPendingRetransmission expects a queued
    // number to have frames.
    pending_retransmissions_.erase(packet_number);
    unacked_packets_.RemoveFromInFlight(&*it);
    unacked_packets_.RemoveRetransmittability(&*it);
    clear_cached_inband_fec_frames();
  }
}

// Restores the rule that a queued number has frames to send. It must follow any step that takes
// frames out of unacked_packets_ without touching the queue.
void QuicSentPacketManager::PrunePendingRetransmissions() {
  for (auto it = pending_retransmissions_.begin(); it != pending_retransmissions_.end();) {
    if (unacked_packets_.HasRetransmittableFrames(it->first)) {
      ++it;
    } else {
      it = pending_retransmissions_.erase(it);
    }
  }
}

void QuicSentPacketManager::CancelRetransmissionsForStream(QuicStreamId stream_id) {
  unacked_packets_.CancelRetransmissionsForStream(stream_id);
  PrunePendingRetransmissions();
}

// Returns the byte count reported by unacked_packets_ for what was cancelled. The queue is pruned
// because a packet that carried only this block has nothing left to send.
QuicByteCount QuicSentPacketManager::cancel_retransmissions_for_block(QuicStreamId stream_id,
                                                                      QuicBlockId block_id) {
  QuicByteCount cancelled = unacked_packets_.CancelRetransmissionsForBlock(stream_id, block_id);
  PrunePendingRetransmissions();
  return cancelled;
}

// The steps depend on each other: the RTT sample needs the packet's entry as it was sent, loss
// detection needs the newly acknowledged packets, and the congestion event needs both lists. Only
// then are obsolete entries removed and the time-out counts reset.
void QuicSentPacketManager::OnIncomingAck(const QuicAckFrame& ack_frame,
                                          QuicTime ack_receive_time) {
  QUIC_DCHECK_LE(ack_frame.largest_observed, unacked_packets_.largest_sent_packet());
  // Taken before acknowledged and lost packets leave flight, because the congestion event reports
  // the amount before this ack.
  const QuicByteCount prior_in_flight = unacked_packets_.bytes_in_flight();
  // An ack with no packets and a largest observed number of 9 gives 10; one that holds 5 to 9
  // gives 5.
  least_packet_awaited_by_peer_ =
      ack_frame.packets.Empty() ? ack_frame.largest_observed + 1 : ack_frame.packets.Min();

  // Must come before HandleAckForSentPackets, which marks the packet unackable and takes away its
  // frames.
  const bool rtt_updated = MaybeUpdateRTT(ack_frame, ack_receive_time);
  QUIC_DCHECK_GE(ack_frame.largest_observed, unacked_packets_.largest_observed());
  unacked_packets_.IncreaseLargestObserved(ack_frame.largest_observed);

  if (FLAGS_quic_reloadable_flag_enable_loss_prediction) {
    loss_prediction_algorithm_->on_ack_received(ack_frame);
  }
  handle_ack_for_sent_inband_fec_blocks(ack_frame);
  HandleAckForSentPackets(ack_frame, ack_receive_time);
  // Runs after the acks are gathered, since it takes the largest newly acknowledged number from
  // packets_acked_.
  InvokeLossDetection(ack_receive_time);
  // Losses are not acted on while time-outs are outstanding.
  if (consecutive_rto_count_ > 0 && !use_new_rto_) packets_lost_.clear();
  MaybeInvokeCongestionEvent(rtt_updated, prior_in_flight, ack_receive_time);
  unacked_packets_.RemoveObsoletePackets();
  // Follows the removal of obsolete packets, which can raise the least unacked number.
  ForgetMissingPacketsBelowLeastUnacked();

  sustained_bandwidth_recorder_.RecordEstimate(
      send_algorithm_->InRecovery(), send_algorithm_->InSlowStart(),
      send_algorithm_->BandwidthEstimate(), ack_receive_time, clock_->WallNow(),
      rtt_stats_.smoothed_rtt());

  if (rtt_updated) {
    if (consecutive_rto_count_ > 0) {
      // If the largest sent number was 20 when the first time-out fired, first_rto_transmission_
      // is 21. An ack up to 20 shows that packets sent before the time-out arrived after all; an
      // ack of 21 or above answers something sent after it, and the time-out is taken as real.
      if (ack_frame.largest_observed < first_rto_transmission_) {
        // The time-out was spurious.
        rtt_stats_.ExpireSmoothedMetrics();
      } else if (!use_new_rto_) {
        // The sender hears of a time-out only here, once an ack confirms it, and not when the
        // timer fires.
        send_algorithm_->OnRetransmissionTimeout(true);
      }
    }
    // Cleared only with a new RTT sample, and only after the test above has used the count. Later
    // timers start again without backoff.
    consecutive_rto_count_ = 0;
    consecutive_tlp_count_ = 0;
    consecutive_crypto_retransmission_count_ = 0;
  }

  // Takes back queued losses above the largest newly acknowledged packet and counts them in flight
  // again. It stops at the first front entry that does not fit, so entries behind that one stay
  // queued.
  if (undo_pending_retransmits_) {
    while (!pending_retransmissions_.empty() &&
           pending_retransmissions_.front().first > largest_newly_acked_ &&
           pending_retransmissions_.front().second == LOSS_RETRANSMISSION) {
      unacked_packets_.RestoreToInFlight(pending_retransmissions_.front().first);
      pending_retransmissions_.pop_front();
    }
  }

  if (debug_delegate_ != nullptr) {
    debug_delegate_->OnIncomingAck(ack_frame, ack_receive_time, unacked_packets_.largest_observed(),
                                   rtt_updated, GetLeastUnacked());
  }
}

// Samples only from the largest observed packet, and only while that is still unacked. A packet
// sent at 100 ms and acknowledged at 160 ms with a reported delay of 10 ms gives UpdateRtt 60 ms
// and the delay separately.
bool QuicSentPacketManager::MaybeUpdateRTT(const QuicAckFrame& ack_frame,
                                           QuicTime ack_receive_time) {
  if (!unacked_packets_.IsUnacked(ack_frame.largest_observed)) return false;
  const QuicTransmissionInfo* info =
      unacked_packets_.GetTransmissionInfo(ack_frame.largest_observed);
  if (info == nullptr) return false;
  if (!info->sent_time.IsInitialized()) {
    QUIC_LOG(FATAL) << "Acked packet has zero sent time, largest_observed:"
                    << ack_frame.largest_observed;
    return false;
  }
  rtt_stats_.UpdateRtt(ack_receive_time - info->sent_time, ack_frame.ack_delay_time,
                       ack_receive_time);
  return true;
}

// Sorts the packets from the least unacked up to the largest observed into acknowledged and
// missing, and fills packets_acked_ in ascending order, which InvokeLossDetection relies on.
void QuicSentPacketManager::HandleAckForSentPackets(const QuicAckFrame& ack_frame,
                                                    QuicTime ack_receive_time) {
  // Walked by number: callbacks below may send packets and change the map.
  for (QuicPacketNumber packet_number = unacked_packets_.GetLeastUnacked();
       packet_number <= ack_frame.largest_observed; ++packet_number) {
    // A callback in an earlier round may have moved the start of the map past this number.
    if (packet_number < unacked_packets_.GetLeastUnacked()) continue;
    const QuicTransmissionInfo* info = unacked_packets_.GetTransmissionInfo(packet_number);
    // No entry here means the end of what was sent has been reached.
    if (info == nullptr) break;
    if (!ack_frame.packets.Contains(packet_number)) {
      // The same gap is usually reported by several acks; inserting by number counts it once.
      missing_packets_.insert(packet_number);
      continue;
    }
    QUIC_VLOG(1) << ENDPOINT << "Got an ack for packet " << packet_number;
    // This packet carried an ack of our own, and its arrival proves the peer has seen that ack up
    // to this number.
    if (info->largest_acked != 0) {
      largest_acked_known_by_peer_ = std::max(largest_acked_known_by_peer_, info->largest_acked);
    }
    // Only bytes still in flight are credited to the congestion sender. A packet taken out of
    // flight earlier, for instance when it was declared lost, just moves largest_newly_acked_,
    // provided it was not acknowledged before.
    if (info->in_flight) {
      packets_acked_.push_back(std::make_pair(packet_number, info->bytes_sent));
    } else if (!info->is_unackable) {
      largest_newly_acked_ = packet_number;
    }
    if (debug_delegate_ != nullptr) {
      // The peer's reported delay is subtracted, so the delegate sees the time without the wait
      // before the ack was sent.
      debug_delegate_->OnPacketAcked(
          packet_number, (ack_receive_time - ack_frame.ack_delay_time) - info->sent_time);
    }
    // Must be the last use of info: the notifications inside may change the map.
    MarkPacketHandled(packet_number, ack_frame.ack_delay_time);
  }
}

// Finds or creates the entry of a packet while keeping the cache sorted by number. Sent numbers
// rise, so the usual case is an append; the binary search handles a number at or below the last
// one. Use the reference before the cache changes again.
QuicFrames& QuicSentPacketManager::CachedInbandFecFrames(QuicPacketNumber packet_number) {
  auto& cache = cached_inband_fec_frames_;
  if (cache.empty() || cache.back().first < packet_number) {
    return cache.emplace_back(packet_number, QuicFrames()).second;
  }
  auto at = std::lower_bound(
      cache.begin(), cache.end(), packet_number,
      [](const auto& entry, QuicPacketNumber number) { return entry.first < number; });
  if (at == cache.end() || at->first != packet_number) {
    at = cache.emplace(at, packet_number, QuicFrames());
  }
  return at->second;
}

// An entry up to the largest observed number has three possible ends: covered by the ack, it is
// reported and freed; 10 or more behind, it is freed without a report; otherwise it waits for a
// later ack. The sorted order lets the loop stop at the first higher number.
void QuicSentPacketManager::handle_ack_for_sent_inband_fec_blocks(const QuicAckFrame& ack_frame) {
  for (auto it = cached_inband_fec_frames_.begin();
       it != cached_inband_fec_frames_.end() && it->first <= ack_frame.largest_observed;) {
    if (ack_frame.packets.Contains(it->first)) {
      // Checked as a whole first: freeing some frames and keeping the entry
      // would free them twice later.
      for (const QuicFrame& frame : it->second) {
        if (frame.type != BLOCK_STREAM_FRAME || frame.block_stream_frame == nullptr ||
            frame.block_stream_frame->block_type != BLOCK_TYPE_FEC) {
          QUIC_LOG(FATAL) << "Invalid block stream frame in fec map";
          return;
        }
      }
      // Reported before the frames are freed. Without a notifier the frames are still released.
      if (session_notifier_ != nullptr) {
        for (const QuicFrame& frame : it->second) {
          session_notifier_->OnFrameAcked(frame, ack_frame.ack_delay_time, NOT_RETRANSMISSION);
        }
      }
      DeleteFrames(&it->second);
      it = cached_inband_fec_frames_.erase(it);
    } else if (ack_frame.largest_observed - it->first >= kFecFrameGiveUpDistance) {
      DeleteFrames(&it->second);
      it = cached_inband_fec_frames_.erase(it);
    } else {
      ++it;
    }
  }
}

// Follows the links to the latest transmission of the same data: if 5 was sent again as 9 and 9 as
// 14, both 5 and 9 lead to 14. A packet never sent again gives its own number. The last number is
// returned even if its entry is gone, so callers must look it up and test for null.
QuicPacketNumber QuicSentPacketManager::GetNewestRetransmission(
    QuicPacketNumber packet_number, const QuicTransmissionInfo& info) const {
  QuicPacketNumber retransmission = info.retransmission;
  while (retransmission != 0) {
    packet_number = retransmission;
    const QuicTransmissionInfo* next = unacked_packets_.GetTransmissionInfo(retransmission);
    if (next == nullptr) break;
    retransmission = next->retransmission;
  }
  return packet_number;
}

// The arrival of any one transmission delivers the data, so listeners and frames are settled on
// the newest transmission, and the acknowledged packet itself is then retired.
void QuicSentPacketManager::MarkPacketHandled(QuicPacketNumber packet_number,
                                              QuicTime::Delta ack_delay_time) {
  QuicTransmissionInfo* info = unacked_packets_.GetMutableTransmissionInfo(packet_number);
  if (info == nullptr) return;
  const QuicPacketNumber newest_transmission = GetNewestRetransmission(packet_number, *info);
  // The data has arrived, so a queued resend of it is no longer wanted.
  pending_retransmissions_.erase(newest_transmission);
  if (newest_transmission == packet_number) {
    unacked_packets_.NotifyAndClearListeners(&info->ack_listeners, ack_delay_time);
    unacked_packets_.NotifyFramesAcked(*info, ack_delay_time);
  } else {
    // An older copy arrived. The listeners and frames are taken from the newest transmission, and
    // the copies sent after the acknowledged one were unnecessary.
    unacked_packets_.NotifyAndClearListeners(newest_transmission, ack_delay_time);
    RecordSpuriousRetransmissions(*info);
    QuicTransmissionInfo* newest_info =
        unacked_packets_.GetMutableTransmissionInfo(newest_transmission);
    if (newest_info != nullptr) {
      unacked_packets_.NotifyFramesAcked(*newest_info, ack_delay_time);
      // Fetched again because the notification may have changed the map.
      newest_info = unacked_packets_.GetMutableTransmissionInfo(newest_transmission);
      // Handshake data that has been delivered leaves flight at once. Newer copies of other data
      // stay in flight until they are acknowledged or declared lost themselves.
      if (newest_info != nullptr && newest_info->has_crypto_handshake) {
        const QuicTransmissionInfo& transmission_info = *newest_info;
        QUIC_DCHECK(!transmission_info.has_crypto_handshake ||
                    !transmission_info.retransmittable_frames.empty());
        unacked_packets_.RemoveFromInFlight(newest_info);
      }
    }
  }
  // The notifications may have sent packets; look the entry up again.
  info = unacked_packets_.GetMutableTransmissionInfo(packet_number);
  if (info == nullptr) return;
  // A larger packet than any before has arrived, so the path carries that size. The maximum is
  // raised before the call, so a nested ack does not report the same size again. It advances only
  // while a visitor is set.
  if (network_change_visitor_ != nullptr && info->bytes_sent > largest_mtu_acked_) {
    largest_mtu_acked_ = info->bytes_sent;
    network_change_visitor_->OnPathMtuIncreased(largest_mtu_acked_);
    info = unacked_packets_.GetMutableTransmissionInfo(packet_number);
    if (info == nullptr) return;
  }
  unacked_packets_.RemoveFromInFlight(info);
  unacked_packets_.RemoveRetransmittability(info);
  // A later ack for the same number is then not taken as news by HandleAckForSentPackets.
  info->is_unackable = true;
}

// Counts the transmissions after the acknowledged one. With 5 sent again as 9 and then 14, an ack
// of 5 counts 9 and 14, while an ack of 9 counts only 14.
void QuicSentPacketManager::RecordSpuriousRetransmissions(const QuicTransmissionInfo& info) {
  QuicPacketNumber retransmission = info.retransmission;
  while (retransmission != 0) {
    const QuicTransmissionInfo* retransmit_info =
        unacked_packets_.GetTransmissionInfo(retransmission);
    if (retransmit_info == nullptr) break;
    RecordOneSpuriousRetransmission(*retransmit_info);
    retransmission = retransmit_info->retransmission;
  }
  // The loss algorithm is told only when the first resend came from a loss verdict, since that
  // verdict was premature. Resends caused by a timer say nothing about its thresholds.
  const QuicTransmissionInfo* first = unacked_packets_.GetTransmissionInfo(info.retransmission);
  if (first != nullptr && first->transmission_type == LOSS_RETRANSMISSION) {
    loss_algorithm_->SpuriousRetransmitDetected(unacked_packets_, clock_->Now(), rtt_stats_,
                                                info.retransmission);
  }
}

void QuicSentPacketManager::RecordOneSpuriousRetransmission(const QuicTransmissionInfo& info) {
  stats_->bytes_spuriously_retransmitted += info.bytes_sent;
  ++stats_->packets_spuriously_retransmitted;
  if (debug_delegate_ != nullptr) {
    debug_delegate_->OnSpuriousPacketRetransmission(info.transmission_type, info.bytes_sent);
  }
}

// Serves both acks and the loss timer. On the timer packets_acked_ is empty, and
// largest_newly_acked_ keeps its value from an earlier ack. Losses stay in packets_lost_ for
// MaybeInvokeCongestionEvent.
void QuicSentPacketManager::InvokeLossDetection(QuicTime time) {
  if (!packets_acked_.empty()) {
    QUIC_DCHECK_LE(packets_acked_.front().first, packets_acked_.back().first);
    // The packets were added in ascending order, so the last one is the largest.
    largest_newly_acked_ = packets_acked_.back().first;
  }
  loss_algorithm_->DetectLosses(unacked_packets_, time, rtt_stats_, largest_newly_acked_,
                                &packets_lost_);
  for (const auto& pair : packets_lost_) {
    ++stats_->up_packets_lost;
    if (debug_delegate_ != nullptr) {
      debug_delegate_->OnPacketLoss(pair.first, LOSS_RETRANSMISSION, time);
    }
    if (unacked_packets_.HasRetransmittableFrames(pair.first)) {
      // This also takes the packet out of flight, so both branches end with the lost bytes no
      // longer counted.
      MarkForRetransmission(pair.first, LOSS_RETRANSMISSION);
    } else {
      // Its data went out again before, or it carries nothing to resend.
      unacked_packets_.RemoveFromInFlight(pair.first);
    }
  }
}

void QuicSentPacketManager::MaybeInvokeCongestionEvent(bool rtt_updated,
                                                       QuicByteCount prior_in_flight,
                                                       QuicTime event_time) {
  // With no sample, no acks and no losses, the sender has nothing to learn from the event.
  if (!rtt_updated && packets_acked_.empty() && packets_lost_.empty()) return;
  if (using_pacing_) {
    pacing_sender_.OnCongestionEvent(rtt_updated, prior_in_flight, event_time, packets_acked_,
                                     packets_lost_);
  } else {
    send_algorithm_->OnCongestionEvent(rtt_updated, prior_in_flight, event_time, packets_acked_,
                                       packets_lost_);
  }
  // Both lists are members filled during one event. Left in place, the same packets would be
  // reported again at the next one.
  packets_acked_.clear();
  packets_lost_.clear();
  if (network_change_visitor_ != nullptr) network_change_visitor_->OnCongestionChange();
}

// Only queues the number; nothing is sent here, and the frames stay in unacked_packets_ until the
// packet is sent again. The packet must still have frames.
void QuicSentPacketManager::MarkForRetransmission(QuicPacketNumber packet_number,
                                                  TransmissionType transmission_type) {
  QuicTransmissionInfo* info = unacked_packets_.GetMutableTransmissionInfo(packet_number);
  if (info == nullptr || info->retransmittable_frames.empty()) {
    QUIC_LOG(FATAL);
    return;
  }
  // Timer retransmissions stay in flight for loss detection to decide.
  if (transmission_type != RTO_RETRANSMISSION && transmission_type != TLP_RETRANSMISSION) {
    unacked_packets_.RemoveFromInFlight(info);
  }
  pending_retransmissions_.insert(std::make_pair(packet_number, transmission_type));
}

// Folds the numbers that have left the map into a counter so the set does not grow for the life of
// the connection. With 3, 5 and 8 missing and a least unacked number of 6, the counter rises by 2,
// the set keeps 8 and the total is still 3. HandleAckForSentPackets starts at the least unacked
// number, so a folded number is not inserted again.
void QuicSentPacketManager::ForgetMissingPacketsBelowLeastUnacked() {
  const QuicPacketNumber least_unacked = unacked_packets_.GetLeastUnacked();
  auto end = missing_packets_.lower_bound(least_unacked);
  missing_packets_below_least_unacked_ +=
      static_cast<uint64_t>(std::distance(missing_packets_.begin(), end));
  missing_packets_.erase(missing_packets_.begin(), end);
}

// Counts packets that some ack has reported missing; this code does not take a number out again
// when a later ack covers it.
uint64_t QuicSentPacketManager::missing_packet_count() const {
  return missing_packets_below_least_unacked_ + missing_packets_.size();
}

// The order is the priority: handshake data before confirmation, then a loss timer already set,
// then tail loss probes while any are left, and the full time-out last. With the default of 2
// probes, the third expiry in a row without an RTT sample is an RTO. Needs packets in flight.
QuicSentPacketManager::RetransmissionTimeoutMode QuicSentPacketManager::GetRetransmissionMode()
    const {
  QUIC_DCHECK(unacked_packets_.HasInFlightPackets());
  if (!handshake_confirmed_ && unacked_packets_.HasPendingCryptoPackets()) return HANDSHAKE_MODE;
  if (loss_algorithm_->GetLossTimeout() != QuicTime::Zero()) return LOSS_MODE;
  if (consecutive_tlp_count_ < max_tail_loss_probes_ &&
      unacked_packets_.HasUnackedRetransmittableFrames()) {
    return TLP_MODE;
  }
  return RTO_MODE;
}

// Zero means that no timer is to be set. Otherwise the time depends on the same mode that
// OnRetransmissionTimeout works out again when the timer fires.
QuicTime QuicSentPacketManager::GetRetransmissionTime() const {
  // A timer-permitted packet that has not gone out yet: no timer.
  if (!unacked_packets_.HasInFlightPackets() || pending_timer_transmission_count_ > 0 ||
      !unacked_packets_.HasUnackedRetransmittableFrames()) {
    return QuicTime::Zero();
  }
  switch (GetRetransmissionMode()) {
    case HANDSHAKE_MODE:
      return unacked_packets_.GetLastCryptoPacketSentTime() + GetCryptoRetransmissionDelay();
    case LOSS_MODE:
      return loss_algorithm_->GetLossTimeout();
    case TLP_MODE: {
      // The timer never lies in the past.
      QuicTime tlp_time = unacked_packets_.GetLastPacketSentTime() + GetTailLossProbeDelay();
      return std::max(clock_->ApproximateNow(), tlp_time);
    }
    case RTO_MODE: {
      // An outstanding tail loss probe is waited for.
      const QuicTime sent_time = unacked_packets_.GetLastPacketSentTime();
      QuicTime rto_time = sent_time + GetRetransmissionDelay();
      QuicTime tlp_time = sent_time + GetTailLossProbeDelay();
      // For a lone packet with a smoothed RTT of 100 ms and a deviation of 10 ms, the time-out
      // delay is 200 ms but the probe delay is 250 ms, so the timer waits for 250 ms.
      return std::max(tlp_time, rto_time);
    }
  }
  QUIC_DCHECK(false);
  return QuicTime::Zero();
}

// Works in milliseconds and uses the initial RTT until there is a sample. At 100 ms the delay is
// 150 ms, then 300 ms after one handshake retransmission; the conservative setting starts from 200
// ms. At 4 ms the result of 6 ms is raised to 10 ms.
QuicTime::Delta QuicSentPacketManager::GetCryptoRetransmissionDelay() const {
  const int64_t srtt_ms =
      (rtt_stats_.smoothed_rtt().IsZero() ? rtt_stats_.initial_rtt_us()
                                          : rtt_stats_.smoothed_rtt().ToMicroseconds()) /
      1000;
  int64_t delay_ms;
  if (conservative_handshake_retransmits_) {
    delay_ms = std::max(kConservativeMinHandshakeTimeoutMs, 2 * srtt_ms);
  } else {
    delay_ms =
        std::max(kMinHandshakeTimeoutMs, static_cast<int64_t>(1.5 * static_cast<double>(srtt_ms)));
  }
  return QuicTime::Delta::FromMilliseconds(
      delay_ms << std::min(consecutive_crypto_retransmission_count_, kMaxCryptoBackoffShift));
}

// At a smoothed RTT of 100 ms with several packets in flight the probe waits 200 ms; with an RTT
// of 3 ms it waits the minimum of 10 ms.
QuicTime::Delta QuicSentPacketManager::GetTailLossProbeDelay() const {
  const int64_t srtt_us = rtt_stats_.smoothed_rtt().IsZero()
                              ? rtt_stats_.initial_rtt_us()
                              : rtt_stats_.smoothed_rtt().ToMicroseconds();
  // Only the first probe in a row is shortened, 50 ms for an RTT of 100 ms; the next one uses the
  // rules below.
  if (enable_half_rtt_tail_loss_probe_ && consecutive_tlp_count_ == 0) {
    return QuicTime::Delta::FromMilliseconds(
        std::max(kMinTailLossProbeTimeoutMs, static_cast<int64_t>(0.5 * srtt_us) / 1000));
  }
  if (unacked_packets_.HasMultipleInFlightPackets()) {
    return QuicTime::Delta::FromMilliseconds(
        std::max(kMinTailLossProbeTimeoutMs, 2 * (srtt_us / 1000)));
  }
  // A lone packet also waits for a delayed acknowledgement.
  return QuicTime::Delta::FromMicroseconds(std::max<int64_t>(
      2 * srtt_us, std::llround(static_cast<double>(srtt_us) * 1.5) + kLoneTailLossProbeExtraUs));
}

// Smoothed RTT plus four deviations, doubled for each time-out in a row. With 100 ms and 40 ms
// this is 260 ms, and after two time-outs 1040 ms. Without a sample the base is 500 ms.
QuicTime::Delta QuicSentPacketManager::GetRetransmissionDelay() const {
  int64_t delay_us;
  if (rtt_stats_.smoothed_rtt().IsZero()) {
    delay_us = kDefaultRetransmissionTimeUs;
  } else {
    delay_us =
        std::max(kMinRetransmissionTimeUs, rtt_stats_.smoothed_rtt().ToMicroseconds() +
                                               4 * rtt_stats_.mean_deviation().ToMicroseconds());
  }
  delay_us *= int64_t{1} << std::min(consecutive_rto_count_, kMaxRetransmissionBackoffShift);
  // Applied after the doubling: 260 ms doubled 8 times is 66.56 s and is cut to 60 s.
  if (delay_us / 1000 > kMaxRetransmissionTimeMs) delay_us = kMaxRetransmissionTimeMs * 1000;
  return QuicTime::Delta::FromMicroseconds(delay_us);
}

// The mode is worked out afresh, as the state may have changed since the timer was set. Nothing is
// sent here: packets are queued or permissions granted, and the caller does the sending.
void QuicSentPacketManager::OnRetransmissionTimeout() {
  QUIC_DCHECK(unacked_packets_.HasInFlightPackets());
  QUIC_DCHECK_EQ(0u, pending_timer_transmission_count_);
  switch (GetRetransmissionMode()) {
    case HANDSHAKE_MODE:
      ++stats_->crypto_retransmit_count;
      RetransmitCryptoPackets();
      return;
    case LOSS_MODE: {
      ++stats_->loss_timeout_count;
      const QuicByteCount prior_in_flight = unacked_packets_.bytes_in_flight();
      const QuicTime now = clock_->Now();
      InvokeLossDetection(now);
      // No ack is involved, so no RTT sample is reported, only the losses just found. If there are
      // none the call does nothing.
      MaybeInvokeCongestionEvent(false, prior_in_flight, now);
      return;
    }
    case TLP_MODE:
      // New data gets the first chance; MaybeRetransmitTailLossProbe resends
      // old data only when none went out.
      ++stats_->tlp_count;
      ++consecutive_tlp_count_;
      // One permission, which TimeUntilSend honours even with a full window and which the next
      // packet sent uses up.
      pending_timer_transmission_count_ = 1;
      return;
    case RTO_MODE:
      ++stats_->rto_count;
      RetransmitRtoPackets();
      // RetransmitRtoPackets has just raised the count, so this is the second time-out in a row.
      // The test is for equality, so a third does not repeat the report.
      if (network_change_visitor_ != nullptr && consecutive_rto_count_ == kPathDegradingRtoCount) {
        network_change_visitor_->OnPathDegrading();
      }
      return;
  }
}

// Queues all handshake packets in flight and grants a permission for each, so the whole flight can
// go out past the congestion window.
void QuicSentPacketManager::RetransmitCryptoPackets() {
  QUIC_DCHECK_EQ(HANDSHAKE_MODE, GetRetransmissionMode());
  // Doubles the next handshake delay, until an ack with an RTT sample resets the count.
  ++consecutive_crypto_retransmission_count_;
  bool packet_retransmitted = false;
  QuicPacketNumber packet_number = unacked_packets_.GetLeastUnacked();
  for (auto it = unacked_packets_.begin(); it != unacked_packets_.end(); ++it, ++packet_number) {
    // Queuing takes a handshake packet out of flight, so one that is still waiting to be sent
    // again is passed over here.
    if (!it->in_flight || it->retransmittable_frames.empty() || !it->has_crypto_handshake) {
      continue;
    }
    packet_retransmitted = true;
    MarkForRetransmission(packet_number, HANDSHAKE_RETRANSMISSION);
    ++pending_timer_transmission_count_;
  }
  QUIC_DCHECK(packet_retransmitted) << "No crypto packets found to retransmit.";
}

// Queues the two oldest packets that still have frames and grants one permission for each. Further
// packets with frames stay as they are, for acks or a later time-out to settle.
void QuicSentPacketManager::RetransmitRtoPackets() {
  if (pending_timer_transmission_count_ > 0) {
    QUIC_LOG(FATAL) << "Retransmissions already queued:" << pending_timer_transmission_count_;
  }
  bool packets_retransmitted = false;
  QuicPacketNumber packet_number = unacked_packets_.GetLeastUnacked();
  for (auto it = unacked_packets_.begin(); it != unacked_packets_.end(); ++it, ++packet_number) {
    if (!it->retransmittable_frames.empty() &&
        pending_timer_transmission_count_ < kMaxRetransmissionsOnTimeout) {
      packets_retransmitted = true;
      MarkForRetransmission(packet_number, RTO_RETRANSMISSION);
      ++pending_timer_transmission_count_;
    } else if (it->retransmittable_frames.empty() && it->retransmission == 0 && it->in_flight) {
      // It would only occupy the window.
      unacked_packets_.RemoveFromInFlight(&*it);
      if (debug_delegate_ != nullptr) {
        debug_delegate_->OnPacketLoss(packet_number, RTO_RETRANSMISSION, clock_->Now());
      }
    }
  }
  if (packets_retransmitted) {
    if (consecutive_rto_count_ == 0) {
      // Marks the first number that can be sent after the time-out, which OnIncomingAck uses to
      // recognise a spurious one. It is set only at the start of a run, so an ack for any packet
      // sent since the first time-out counts as an answer.
      first_rto_transmission_ = unacked_packets_.largest_sent_packet() + 1;
    }
    ++consecutive_rto_count_;
    max_consecutive_rto_count_ = std::max(max_consecutive_rto_count_, consecutive_rto_count_);
  }
}

// To be called after the caller has tried to send new data. If that worked, OnPacketSent has used
// the permission and this returns false. Otherwise the oldest packet in flight with frames is
// queued, and the permission stays until it is sent.
bool QuicSentPacketManager::MaybeRetransmitTailLossProbe() {
  if (pending_timer_transmission_count_ == 0) return false;
  QuicPacketNumber packet_number = unacked_packets_.GetLeastUnacked();
  for (auto it = unacked_packets_.begin(); it != unacked_packets_.end(); ++it, ++packet_number) {
    if (it->in_flight && !it->retransmittable_frames.empty()) {
      MarkForRetransmission(packet_number, TLP_RETRANSMISSION);
      return true;
    }
  }
  QUIC_LOG(ERROR) << "No retransmittable packets, so RetransmitOldestPacket failed.";
  return false;
}

QuicBandwidth QuicSentPacketManager::BandwidthEstimate() const {
  return send_algorithm_->BandwidthEstimate();
}

// Whole packets only: a window of 32000 bytes and packets of 1350 give 23. A length of 0 gives 0
// instead of a division by zero.
QuicPacketCount QuicSentPacketManager::EstimateMaxPacketsInFlight(
    QuicByteCount max_packet_length) const {
  if (max_packet_length == 0) return 0;
  return send_algorithm_->GetCongestionWindow() / max_packet_length;
}

QuicByteCount QuicSentPacketManager::GetCongestionWindowInBytes() const {
  return send_algorithm_->GetCongestionWindow();
}

// Rounds down, so a window smaller than one segment shows as 0.
QuicPacketCount QuicSentPacketManager::GetCongestionWindowInTcpMss() const {
  return send_algorithm_->GetCongestionWindow() / kMaxSegmentSize;
}

QuicPacketCount QuicSentPacketManager::GetSlowStartThresholdInTcpMss() const {
  return send_algorithm_->GetSlowStartThreshold() / kMaxSegmentSize;
}

bool QuicSentPacketManager::InSlowStart() const { return send_algorithm_->InSlowStart(); }

std::string QuicSentPacketManager::GetDebugState() const {
  return send_algorithm_->GetDebugState();
}

// Packets reported missing over the largest number sent: 3 missing with a largest number of 60
// gives 0.05. Meaningful only once a packet has been sent.
float QuicSentPacketManager::get_lattest_lost_rate() const {
  return static_cast<float>(missing_packet_count()) /
         static_cast<float>(unacked_packets_.largest_sent_packet());
}

// Fills the caller's info from the predictor's own records of sends and acks, which are fed only
// while the loss prediction flag is on.
void QuicSentPacketManager::invoke_loss_predict(PredictedLossInfo* info) {
  loss_prediction_algorithm_->predict_losses(clock_->Now(), rtt_stats_, info);
}

// This and the two counters below add to the connection's statistics; n must not be negative,
// since the cast would turn it into a very large count.
void QuicSentPacketManager::acked_block(int n) {
  stats_->acked_block_count += static_cast<uint32_t>(n);
}

void QuicSentPacketManager::acked_fec_block(int n) {
  stats_->acked_fec_block_count += static_cast<uint32_t>(n);
}

void QuicSentPacketManager::acked_retransmited_block(int n) {
  stats_->acked_retransmission_count += static_cast<uint32_t>(n);
}

// Reads the general predictor directly, as the interval query below does, whichever algorithm
// loss_prediction_algorithm_ points to.
void QuicSentPacketManager::get_real_lost_info_for_debug(float& rate, std::string& pattern) {
  general_loss_prediction_algorithm_.get_real_sent_packet_lost(rate, pattern);
}

void QuicSentPacketManager::get_real_lost_interval_for_debug(
    IntervalSet<QuicPacketNumber>& intervals) {
  general_loss_prediction_algorithm_.get_real_sent_packet_lost_interval(intervals);
}

void QuicSentPacketManager::get_real_up_loss_info(RealUpLossInfo& info) {
  if (loss_prediction_algorithm_ != nullptr) loss_prediction_algorithm_->get_real_lost_info(info);
}

// The frames are freed before their entries go, because erasing an entry does not release what its
// frames point to. The cache is left empty and ready for further packets.
void QuicSentPacketManager::clear_cached_inband_fec_frames() {
  for (auto& entry : cached_inband_fec_frames_) DeleteFrames(&entry.second);
  cached_inband_fec_frames_.clear();
}

}  // namespace net
