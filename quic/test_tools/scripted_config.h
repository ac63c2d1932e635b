// A negotiated configuration whose options and initial RTT a test sets directly.
#ifndef QUIC_TEST_TOOLS_SCRIPTED_CONFIG_H_
#define QUIC_TEST_TOOLS_SCRIPTED_CONFIG_H_

#include <cstdint>
#include <set>

#include "quic/core/quic_config_view.h"

namespace net {
namespace test {

// Derives from no interface and its accessors are not virtual, so users bind to them by name and
// signature.
class ScriptedConfig {
 public:
  std::set<QuicTag> requested_options;
  std::set<QuicTag> sent_options;
  // Each flag is independent of its value: setting only the microseconds leaves the RTT reported
  // as absent.
  bool has_received_initial_rtt = false;
  uint32_t received_initial_rtt_us = 0;
  bool has_initial_rtt_to_send = false;
  uint32_t initial_rtt_to_send_us = 0;

  bool HasReceivedInitialRoundTripTimeUs() const { return has_received_initial_rtt; }
  uint32_t ReceivedInitialRoundTripTimeUs() const { return received_initial_rtt_us; }
  bool HasInitialRoundTripTimeUsToSend() const { return has_initial_rtt_to_send; }
  uint32_t GetInitialRoundTripTimeUsToSend() const { return initial_rtt_to_send_us; }
  // The perspective is ignored, so both ends get the same answer.
  bool HasClientRequestedIndependentOption(QuicTag tag, Perspective) const {
    return requested_options.count(tag) != 0;
  }
  bool HasClientSentConnectionOption(QuicTag tag, Perspective) const {
    // Looks only at `sent_options`; a tag in `requested_options` does not count here.
    return sent_options.count(tag) != 0;
  }
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_SCRIPTED_CONFIG_H_
