/*
 * Estimates delivery rate by storing a snapshot of byte counters and reference times with each
 * tracked packet, then comparing it with the counters when that packet is acknowledged. A sample
 * is the lower of the rate at which data was sent and the rate at which it was acknowledged.
 * Acknowledgement and loss both drop the packet's entry, and RemoveObsoletePackets clears what
 * neither reached. Entries live in a map or an indexed queue, picked once at construction, so the
 * methods that touch them have one branch per container.
 */
#include "quic/core/congestion_control/bandwidth_sampler.h"

#include <algorithm>

#include "quic/base/logging.h"
#include "quic/core/quic_flags.h"

namespace net {

namespace {
constexpr QuicPacketCount kMaxTrackedPackets = 10000;
}  // namespace

// Copies the sampler's state as it stands now, so OnPacketSent must have updated the totals first.
// total_bytes_sent therefore includes this packet's own size.
BandwidthSampler::ConnectionStateOnSentPacket::ConnectionStateOnSentPacket(
    QuicTime sent_time, QuicByteCount size, const BandwidthSampler& sampler)
    : sent_time(sent_time),
      size(size),
      total_bytes_sent(sampler.total_bytes_sent_),
      total_bytes_sent_at_last_acked_packet(sampler.total_bytes_sent_at_last_acked_packet_),
      last_acked_packet_sent_time(sampler.last_acked_packet_sent_time_),
      last_acked_packet_ack_time(sampler.last_acked_packet_ack_time_),
      total_bytes_acked_at_the_last_acked_packet(sampler.total_bytes_acked_),
      is_app_limited(sampler.is_app_limited_) {}

BandwidthSampler::BandwidthSampler()
    : total_bytes_sent_(0),
      total_bytes_acked_(0),
      total_bytes_sent_at_last_acked_packet_(0),
      last_sent_packet_(0),
      is_app_limited_(false),
      end_of_app_limited_phase_(0),
      use_indexed_queue_(FLAGS_quic_reloadable_flag_quic_faster_bandwidth_sampler) {}

void BandwidthSampler::OnPacketSent(QuicTime sent_time, QuicPacketNumber packet_number,
                                    QuicByteCount bytes, QuicByteCount bytes_in_flight,
                                    HasRetransmittableData has_retransmittable_data) {
  last_sent_packet_ = packet_number;
  if (has_retransmittable_data != HAS_RETRANSMITTABLE_DATA) return;
  total_bytes_sent_ += bytes;

  // From idle a new sampling interval starts, so samples after a quiet period
  // come out low rather than missing.
  if (bytes_in_flight == 0) {
    // The packet acts as its own reference point: 1,000 bytes sent at 0 ms from idle and
    // acknowledged at 100 ms give an infinite send rate and an ack rate of 10,000 bytes per
    // second, and the lower one is the sample.
    last_acked_packet_ack_time_ = sent_time;
    total_bytes_sent_at_last_acked_packet_ = total_bytes_sent_;
    last_acked_packet_sent_time_ = sent_time;
  }

  if (use_indexed_queue_) {
    // The limit here is on the span of packet numbers: after 500, number 10,500 passes and 10,501
    // is fatal. The map branch below limits the number of entries instead.
    if (!connection_state_queue_.IsEmpty() &&
        packet_number > connection_state_queue_.last_packet() + kMaxTrackedPackets) {
      QUIC_LOG(FATAL) << "BandwidthSampler in-flight packet map has exceeded maximum number "
                         "of tracked packets.";
    }
    if (!connection_state_queue_.Emplace(packet_number, sent_time, bytes, *this)) {
      QUIC_LOG(FATAL) << "BandwidthSampler failed to insert the packet into the map, most "
                         "likely because it's already in it.";
    }
    return;
  }
  QUIC_DCHECK(connection_state_map_.find(packet_number) == connection_state_map_.end());
  connection_state_map_.insert(
      std::make_pair(packet_number, ConnectionStateOnSentPacket(sent_time, bytes, *this)));
  if (connection_state_map_.size() > kMaxTrackedPackets) {
    QUIC_LOG(FATAL) << "BandwidthSampler in-flight packet map has exceeded maximum number "
                       "of tracked packets.";
  }
}

BandwidthSample BandwidthSampler::OnPacketAcknowledged(QuicTime ack_time,
                                                       QuicPacketNumber packet_number) {
  if (use_indexed_queue_) {
    const ConnectionStateOnSentPacket* sent_packet =
        connection_state_queue_.GetEntry(packet_number);
    // No entry means the packet was not tracked or has already been acknowledged, lost or cleared;
    // the totals then stay untouched and the sample is empty.
    if (sent_packet == nullptr) return BandwidthSample();
    BandwidthSample sample = OnPacketAcknowledgedInner(ack_time, packet_number, *sent_packet);
    // The sample is computed from a pointer into the queue, so the entry may go only now.
    connection_state_queue_.Remove(packet_number);
    QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_faster_bandwidth_sampler: "
                 << FLAGS_quic_reloadable_flag_quic_faster_bandwidth_sampler;
    return sample;
  }
  auto it = connection_state_map_.find(packet_number);
  if (it == connection_state_map_.end()) return BandwidthSample();
  BandwidthSample sample = OnPacketAcknowledgedInner(ack_time, packet_number, it->second);
  connection_state_map_.erase(it);
  return sample;
}

BandwidthSample BandwidthSampler::OnPacketAcknowledgedInner(
    QuicTime ack_time, QuicPacketNumber packet_number,
    const ConnectionStateOnSentPacket& sent_packet) {
  // These totals move before the early returns below, so a packet that yields no sample still
  // counts for later ones.
  total_bytes_acked_ += sent_packet.size;
  total_bytes_sent_at_last_acked_packet_ = sent_packet.total_bytes_sent;
  last_acked_packet_sent_time_ = sent_packet.sent_time;
  last_acked_packet_ack_time_ = ack_time;

  // The phase ends with the first acknowledged packet sent after the boundary: with a boundary of
  // 40, packet 40 leaves it on and 41 ends it.
  if (is_app_limited_ && packet_number > end_of_app_limited_phase_) is_app_limited_ = false;

  if (!sent_packet.last_acked_packet_sent_time.IsInitialized()) return BandwidthSample();

  // A packet sent at the same moment as its reference has no send interval, so the infinite rate
  // leaves the result to the ack rate.
  QuicBandwidth send_rate = QuicBandwidth::Infinite();
  if (sent_packet.sent_time > sent_packet.last_acked_packet_sent_time) {
    send_rate = QuicBandwidth::FromBytesAndTimeDelta(
        sent_packet.total_bytes_sent - sent_packet.total_bytes_sent_at_last_acked_packet,
        sent_packet.sent_time - sent_packet.last_acked_packet_sent_time);
  }
  if (ack_time <= sent_packet.last_acked_packet_ack_time) {
    QUIC_LOG(FATAL) << "Time of the previously acked packet is larger than the time of the "
                       "current packet.";
    return BandwidthSample();
  }
  QuicBandwidth ack_rate = QuicBandwidth::FromBytesAndTimeDelta(
      total_bytes_acked_ - sent_packet.total_bytes_acked_at_the_last_acked_packet,
      ack_time - sent_packet.last_acked_packet_ack_time);

  BandwidthSample sample;
  sample.bandwidth = std::min(send_rate, ack_rate);
  sample.rtt = ack_time - sent_packet.sent_time;
  // Taken from the send-time snapshot, as the current flag may have changed while the packet was
  // in flight.
  sample.is_app_limited = sent_packet.is_app_limited;
  return sample;
}

void BandwidthSampler::OnPacketLost(QuicPacketNumber packet_number) {
  if (use_indexed_queue_) {
    connection_state_queue_.Remove(packet_number);
    QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_faster_bandwidth_sampler: "
                 << FLAGS_quic_reloadable_flag_quic_faster_bandwidth_sampler;
    return;
  }
  connection_state_map_.erase(packet_number);
}

void BandwidthSampler::OnAppLimited() {
  is_app_limited_ = true;
  // Calling this again while limited moves the boundary to the newest packet sent, which prolongs
  // the phase.
  end_of_app_limited_phase_ = last_sent_packet_;
}

void BandwidthSampler::RemoveObsoletePackets(QuicPacketNumber least_unacked) {
  if (use_indexed_queue_) {
    while (!connection_state_queue_.IsEmpty() &&
           connection_state_queue_.first_packet() < least_unacked) {
      connection_state_queue_.Remove(connection_state_queue_.first_packet());
    }
    return;
  }
  // Relies on packets being sent in rising number order: the linked map keeps insertion order, so
  // the front is the lowest number and the loop can stop at the first one still needed.
  while (!connection_state_map_.empty() && connection_state_map_.begin()->first < least_unacked) {
    connection_state_map_.pop_front();
  }
}

size_t BandwidthSampler::tracked_packet_count() const {
  return use_indexed_queue_ ? connection_state_queue_.number_of_present_entries()
                            : connection_state_map_.size();
}

}  // namespace net
