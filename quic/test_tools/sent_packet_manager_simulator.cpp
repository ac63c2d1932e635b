#include "quic/test_tools/sent_packet_manager_simulator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_packets.h"

namespace net {
namespace test {

namespace {
constexpr size_t kMaxAckRanges = 255;

std::string Encode(uint64_t value, size_t size) {
  std::string datagram(std::max(size, sizeof(value)), '\0');
  std::memcpy(&datagram[0], &value, sizeof(value));
  return datagram;
}

uint64_t Decode(const std::string& datagram) {
  uint64_t value = 0;
  std::memcpy(&value, datagram.data(), sizeof(value));
  return value;
}

SimulatedLink::Config DataLinkConfig(const SentPacketManagerSimulator::Link& link) {
  SimulatedLink::Config config;
  config.bandwidth = link.bandwidth;
  config.one_way_delay = QuicTime::Delta::FromMicroseconds(link.rtt.ToMicroseconds() / 2);
  config.queue_limit_bytes = link.queue_limit_bytes;
  config.drop_probability = link.drop_probability;
  config.duplicate_probability = link.duplicate_probability;
  config.reorder_probability = link.reorder_probability;
  config.reorder_delay = link.reorder_delay;
  config.seed = link.seed;
  return config;
}

SimulatedLink::Config AckLinkConfig(const SentPacketManagerSimulator::Link& link) {
  SimulatedLink::Config config;
  config.one_way_delay =
      link.rtt - QuicTime::Delta::FromMicroseconds(link.rtt.ToMicroseconds() / 2);
  return config;
}
}  // namespace

SentPacketManagerSimulator::SentPacketManagerSimulator(MockClock* clock,
                                                       QuicSentPacketManager* manager, Link link)
    : clock_(clock),
      manager_(manager),
      data_link_(clock, DataLinkConfig(link)),
      ack_link_(clock, AckLinkConfig(link)),
      bytes_to_send_(std::numeric_limits<QuicByteCount>::max()),
      packet_size_(1200),
      next_packet_number_(1),
      next_ack_id_(0),
      packets_sent_(0),
      retransmissions_sent_(0),
      acks_processed_(0) {
  data_link_.set_script(
      [this](uint64_t, const std::string& datagram) -> std::optional<SimulatedLink::Fate> {
        if (drop_ && drop_(Decode(datagram))) return SimulatedLink::Fate::kDrop;
        return std::nullopt;
      });
}

void SentPacketManagerSimulator::RunFor(QuicTime::Delta duration) {
  const QuicTime end = clock_->Now() + duration;
  while (clock_->Now() < end) {
    ReceiveData();
    ReceiveAcks();
    MaybeFireTimer();
    SendWhileAllowed();
    if (observer_) observer_();
    QuicTime next = std::min(NextEventTime(), end);
    if (next <= clock_->Now()) next = clock_->Now() + QuicTime::Delta::FromMicroseconds(1);
    clock_->AdvanceTime(next - clock_->Now());
  }
}

QuicTime SentPacketManagerSimulator::NextEventTime() const {
  QuicTime next = std::min(data_link_.NextArrivalTime(), ack_link_.NextArrivalTime());
  const QuicTime timer = manager_->GetRetransmissionTime();
  if (timer.IsInitialized()) next = std::min(next, timer);
  if (bytes_to_send_ > 0 || manager_->HasPendingRetransmissions()) {
    const QuicTime::Delta delay = manager_->TimeUntilSend(clock_->Now());
    if (!delay.IsInfinite()) next = std::min(next, clock_->Now() + delay);
  }
  return next;
}

void SentPacketManagerSimulator::ReceiveData() {
  for (const std::string& datagram : data_link_.TakeArrived()) {
    received_.Add(Decode(datagram));
    QuicAckFrame ack;
    ack.packets = received_;
    while (ack.packets.NumIntervals() > kMaxAckRanges) ack.packets.RemoveSmallestInterval();
    ack.largest_observed = ack.packets.Max();
    ack.ack_delay_time = QuicTime::Delta::Zero();
    acks_.emplace(next_ack_id_, std::move(ack));
    ack_link_.Send(Encode(next_ack_id_++, 0));
  }
}

void SentPacketManagerSimulator::ReceiveAcks() {
  for (const std::string& datagram : ack_link_.TakeArrived()) {
    auto it = acks_.find(Decode(datagram));
    if (it == acks_.end()) continue;
    manager_->OnIncomingAck(it->second, clock_->Now());
    acks_.erase(it);
    ++acks_processed_;
  }
}

void SentPacketManagerSimulator::MaybeFireTimer() {
  const QuicTime timer = manager_->GetRetransmissionTime();
  if (!timer.IsInitialized() || timer > clock_->Now()) return;
  manager_->OnRetransmissionTimeout();
  // A probe goes out with new data when there is some, else with old data.
  if (bytes_to_send_ == 0) manager_->MaybeRetransmitTailLossProbe();
}

void SentPacketManagerSimulator::SendWhileAllowed() {
  for (;;) {
    if (!manager_->TimeUntilSend(clock_->Now()).IsZero()) return;
    if (manager_->HasPendingRetransmissions()) {
      QuicPendingRetransmission pending = manager_->NextPendingRetransmission();
      if (pending.packet_number == 0) return;
      SendOnePacket(pending.packet_number, pending.transmission_type);
      ++retransmissions_sent_;
      continue;
    }
    if (bytes_to_send_ == 0) {
      manager_->OnApplicationLimited();
      return;
    }
    SendOnePacket(0, NOT_RETRANSMISSION);
    bytes_to_send_ -= std::min<QuicByteCount>(bytes_to_send_, packet_size_);
  }
}

void SentPacketManagerSimulator::SendOnePacket(QuicPacketNumber original_packet_number,
                                               TransmissionType type) {
  const QuicPacketNumber packet_number = next_packet_number_++;
  SerializedPacket packet(packet_number, PACKET_4BYTE_PACKET_NUMBER, nullptr, packet_size_, false,
                          false);
  packet.encryption_level = ENCRYPTION_FORWARD_SECURE;
  if (original_packet_number == 0) {
    packet.retransmittable_frames.push_back(QuicFrame(QuicPingFrame()));
  }
  manager_->OnPacketSent(&packet, original_packet_number, clock_->Now(), type,
                         HAS_RETRANSMITTABLE_DATA);
  ClearSerializedPacket(&packet);
  ++packets_sent_;
  data_link_.Send(Encode(packet_number, packet_size_));
}

}  // namespace test
}  // namespace net
