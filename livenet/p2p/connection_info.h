#pragma once
// What a relay connection measures, and the texts and quality classes made of it: the
// statistics record, the ping-loss and feedback-loss records, and the rate and byte texts of
// the summaries.
#include <cstdint>
#include <string>
#include <vector>

#include "livenet/p2p/candidate.h"

namespace cricket {

class Connection;

// Higher is worse; the channel takes the worst over a network's selected connections.
enum TransportQuality : int32_t {
  TRANSPORT_QUALITY_UNKNOWN = 0,
  TRANSPORT_QUALITY_GREAT = 1,
  TRANSPORT_QUALITY_GOOD = 2,
  TRANSPORT_QUALITY_MODERATE = 3,
  TRANSPORT_QUALITY_POOR = 4,
  TRANSPORT_QUALITY_DISCONNECTED = 5,
};
// "great", ...; "unknown" for other values.
const char* TransportQualityToString(int32_t quality);
// The class of a loss fraction by the thresholds of RTNConfig: exactly 1.0 disconnected, from
// the poor threshold poor, from the good threshold moderate, above 0 good, else (also NaN)
// great.
TransportQuality TransportQualityFromLost(float loss);

// "1000bps", "1.01Kbps", "1.00Mbps" of a rate in bytes per second.
std::string BitRateText(uint64_t bytes_per_second);
std::string BitRateText(double bytes_per_second);
// "1000B", "1.00KB", "1.50MB".
std::string ByteText(uint64_t bytes);

struct ConnectionInfo {
  // The 3 s summary; totals are differences to `baseline`.
  std::string toString(const ConnectionInfo& baseline) const;
  // Totals as they are, no rates.
  std::string toLongTermString() const;

  Candidate local_candidate;
  Candidate remote_candidate;
  const Connection* key = nullptr;
  bool writable = false;
  bool receiving = false;
  bool timeout = false;
  bool connected = false;
  int32_t state = 0;
  uint64_t recv_total_bytes = 0;
  uint64_t recv_bytes_second = 0;
  uint64_t sent_total_bytes = 0;
  uint64_t sent_bytes_second = 0;
  uint64_t sent_total_packets = 0;
  uint64_t sent_discarded_packets = 0;
  uint64_t rtt = 0;
  int64_t last_rtt_sample = 0;
  uint64_t sent_ping_requests_total = 0;
  uint64_t sent_ping_requests_before_first_response = 0;
  uint64_t sent_ping_responses = 0;
  uint64_t recv_ping_requests = 0;
  uint64_t recv_ping_responses = 0;
  int64_t rtt_update_ms = 0;
  int32_t ping_lost_rate = 0;
  int32_t send_lost_rate = 0;
  int32_t recv_lost_rate = 0;
  float spare_float = -1.0f;
  int32_t spare_int_a = -1;
  int32_t spare_int_b = -1;
};

class PingLostHistogram {
 public:
  struct PingGroup {
    // (pings - received) / pings, 0 for no pings or all answered.
    float loss() const;
    // "<12.50% 7:8>"
    std::string toString() const;

    int32_t pings = 0;
    int32_t received = 0;
    std::vector<uint32_t> lost_seqs;
    int64_t first_ms = 0;
    int64_t last_ms = 0;
  };

  // "pinglost[groups:" count " " at most ten groups " short term:" ... " long term:" ... "]"
  std::string toString() const;

  std::vector<PingGroup> groups;  // newest first
  PingGroup short_term;
  PingGroup long_term;
};

struct FeedbackLostHistogram {
  // "lost[" percent "% samples:" samples "]"
  std::string toString() const;

  int32_t lost_percent = 0;
  int32_t samples = 0;
  int32_t last_reported_percent = -1;
};

}  // namespace cricket
