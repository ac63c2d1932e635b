/*
 * Builds the congestion controller for a requested type, passing on the RTT statistics, packet map
 * and random source it works with.
 */
#include "quic/core/congestion_control/send_algorithm_interface.h"

#include "quic/core/congestion_control/bbr_sender.h"
#include "quic/core/quic_flags.h"

namespace net {

namespace {
constexpr QuicPacketCount kMaxCongestionWindowPackets = 2000;
}  // namespace

SendAlgorithmInterface* SendAlgorithmInterface::Create(
    const QuicClock* /*clock*/, const RttStats* rtt_stats,
    const QuicUnackedPacketMap* unacked_packets, CongestionControlType type, QuicRandom* random,
    QuicConnectionStats* /*stats*/, QuicPacketCount initial_congestion_window) {
  // Both the type and the runtime flag must agree, so a BBR request also yields null while the
  // flag is off.
  if (type == kBBR && FLAGS_quic_reloadable_flag_quic_allow_new_bbr) {
    return new BbrSender(rtt_stats, unacked_packets, initial_congestion_window,
                         kMaxCongestionWindowPackets, random);
  }
  return nullptr;
}

}  // namespace net
