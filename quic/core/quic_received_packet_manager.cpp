/*
 * Keeps a single ack frame in step with the packets that arrive. RecordPacketReceived adds numbers
 * and arrival times, DontWaitForPacketsBefore takes out what the peer no longer waits for, and
 * GetUpdatedAckFrame fills in the delay, trims the lists and hands out that same frame.
 * `ack_frame_updated_` ties them together: it is set when the frame changes and reset when the
 * frame is taken. Callers ask IsAwaitingPacket before recording a packet, since recording merely
 * asserts it.
 */
#include "quic/core/quic_received_packet_manager.h"

#include <algorithm>

#include "quic/base/logging.h"

namespace net {

namespace {
constexpr QuicPacketNumber kMaxPacketGap = 255;
constexpr QuicPacketNumber kMaxPacketsAfterNewMissing = 4;
}  // namespace

QuicReceivedPacketManager::QuicReceivedPacketManager(QuicConnectionStats* stats)
    : peer_least_packet_awaiting_ack_(0),
      ack_frame_updated_(false),
      max_ack_ranges_(0),
      stats_(stats) {
  // No packet has arrived yet, so there is no delay to report.
  ack_frame_.ack_delay_time = QuicTime::Delta::Infinite();
}

QuicReceivedPacketManager::~QuicReceivedPacketManager() = default;

void QuicReceivedPacketManager::RecordPacketReceived(const QuicPacketHeader& header,
                                                     QuicTime receipt_time) {
  const QuicPacketNumber packet_number = header.packet_number;
  QUIC_DCHECK(IsAwaitingPacket(packet_number)) << " packet_number:" << packet_number;
  // The flag is false once the last frame has been taken; the times it carried are dropped here so
  // that the next ack does not repeat them.
  if (!ack_frame_updated_) ack_frame_.received_packet_times.clear();
  ack_frame_updated_ = true;
  ack_frame_.packets.Add(packet_number);

  // A number below the largest came late. If 10 is the largest and 7 arrives, the reordering is 3
  // packets, and the time is measured from the arrival of 10.
  if (packet_number < ack_frame_.largest_observed) {
    ++stats_->packets_reordered;
    stats_->max_sequence_reordering =
        std::max(stats_->max_sequence_reordering, ack_frame_.largest_observed - packet_number);
    const int64_t reordering_time_us = (receipt_time - time_largest_observed_).ToMicroseconds();
    stats_->max_time_reordering_us = std::max(stats_->max_time_reordering_us, reordering_time_us);
  }
  if (packet_number > ack_frame_.largest_observed) {
    ack_frame_.largest_observed = packet_number;
    time_largest_observed_ = receipt_time;
  }
  auto& times = ack_frame_.received_packet_times;
  times.push_back(std::make_pair(packet_number, receipt_time));
  // Packets that never call for an ack would let both lists grow until the
  // next ack; what the next ack would drop anyway goes now.
  if (times.size() > 2 * kMaxPacketGap) RemoveOldReceiptTimes();
}

bool QuicReceivedPacketManager::IsMissing(QuicPacketNumber packet_number) {
  return packet_number < ack_frame_.largest_observed && !ack_frame_.packets.Contains(packet_number);
}

bool QuicReceivedPacketManager::IsAwaitingPacket(QuicPacketNumber packet_number) {
  // The leading :: is required: inside the class the member of the same name hides the free
  // function.
  return ::net::IsAwaitingPacket(ack_frame_, packet_number, peer_least_packet_awaiting_ack_);
}

// The returned frame points at `ack_frame_` and is no copy: it must not outlive the manager, and
// packets recorded later change what it shows.
const QuicFrame QuicReceivedPacketManager::GetUpdatedAckFrame(QuicTime approximate_now) {
  ack_frame_updated_ = false;
  if (!time_largest_observed_.IsInitialized()) {
    ack_frame_.ack_delay_time = QuicTime::Delta::Infinite();
  } else {
    // The approximate clock can lag the arrival time.
    ack_frame_.ack_delay_time = approximate_now < time_largest_observed_
                                    ? QuicTime::Delta::Zero()
                                    : approximate_now - time_largest_observed_;
  }
  // A limit of 0 means no limit. Intervals removed here leave the stored set for good, so
  // IsMissing reports their numbers as missing from then on.
  if (max_ack_ranges_ > 0) {
    while (ack_frame_.packets.NumIntervals() > max_ack_ranges_) {
      ack_frame_.packets.RemoveSmallestInterval();
    }
  }
  RemoveOldReceiptTimes();
  return QuicFrame(&ack_frame_);
}

void QuicReceivedPacketManager::RemoveOldReceiptTimes() {
  const QuicPacketNumber largest = ack_frame_.largest_observed;
  auto& times = ack_frame_.received_packet_times;
  times.erase(std::remove_if(times.begin(), times.end(),
                             [largest](const std::pair<QuicPacketNumber, QuicTime>& p) {
                               // With 300 as the largest, 45 is dropped (distance 255) and 46
                               // stays (distance 254).
                               return largest - p.first >= kMaxPacketGap;
                             }),
              times.end());
}

// The bound only moves forward; an equal or lower value changes nothing. `least_unacked` itself
// stays in the set, and the frame counts as updated just when numbers were removed.
void QuicReceivedPacketManager::DontWaitForPacketsBefore(QuicPacketNumber least_unacked) {
  QUIC_DCHECK_LE(peer_least_packet_awaiting_ack_, least_unacked);
  if (least_unacked > peer_least_packet_awaiting_ack_) {
    peer_least_packet_awaiting_ack_ = least_unacked;
    if (ack_frame_.packets.RemoveUpTo(least_unacked)) ack_frame_updated_ = true;
  }
  QUIC_DCHECK(ack_frame_.packets.Empty() ||
              ack_frame_.packets.Min() >= peer_least_packet_awaiting_ack_);
}

// Packets are missing if there is a hole between intervals, or if the lowest received number lies
// above the first one expected. With no bound from the peer, receiving 3 to 5 means that 1 and 2
// are missing.
bool QuicReceivedPacketManager::HasMissingPackets() const {
  return ack_frame_.packets.NumIntervals() > 1 ||
         (!ack_frame_.packets.Empty() &&
          ack_frame_.packets.Min() >
              std::max<QuicPacketNumber>(1, peer_least_packet_awaiting_ack_));
}

// A gap counts as new while at most 4 packets follow it: with 1 to 5 and 7 to 10 received the
// result is true, and once 11 arrives it is false.
bool QuicReceivedPacketManager::HasNewMissingPackets() const {
  return HasMissingPackets() &&
         ack_frame_.packets.LastIntervalLength() <= kMaxPacketsAfterNewMissing;
}

void QuicReceivedPacketManager::clear_all_record() {
  ack_frame_updated_ = false;
  peer_least_packet_awaiting_ack_ = 0;
  ack_frame_.largest_observed = 0;
  max_ack_ranges_ = 0;
  time_largest_observed_ = QuicTime::Zero();
  ack_frame_.packets = PacketNumberQueue();
}

}  // namespace net
