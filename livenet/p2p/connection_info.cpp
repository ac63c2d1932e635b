/*
 * Turns a relay connection's measurements into log text and a quality class. Rates come in as
 * bytes per second and are shown in bits, while totals stay in bytes; both scale by thousands
 * through one two-decimal formatter. The connection summaries are built from these helpers, the
 * periodic one subtracting a baseline record from its totals, and the loss records print
 * themselves. No state is kept here; the quality thresholds are read from the RTNConfig instance
 * at each call.
 */
#include "livenet/p2p/connection_info.h"

#include <cmath>
#include <cstdio>

#include "livenet/core/rtn_config.h"

namespace cricket {

namespace {

std::string Fixed2(float value, const char* unit) {
  char text[64];
  snprintf(text, sizeof text, "%.2f%s", static_cast<double>(value), unit);
  return text;
}

}  // namespace

const char* TransportQualityToString(int32_t quality) {
  switch (quality) {
    case TRANSPORT_QUALITY_GREAT: return "great";
    case TRANSPORT_QUALITY_GOOD: return "good";
    case TRANSPORT_QUALITY_MODERATE: return "moderate";
    case TRANSPORT_QUALITY_POOR: return "poor";
    case TRANSPORT_QUALITY_DISCONNECTED: return "disconnected";
    default: return "unknown";
  }
}

// The tests run from worst to best and the first match wins, so total loss is caught before the
// poor threshold can claim it.
TransportQuality TransportQualityFromLost(float loss) {
  const zkrtn::RTNConfig* config = zkrtn::RTNConfig::instance();
  if (loss == 1.0f) return TRANSPORT_QUALITY_DISCONNECTED;
  if (loss >= config->poor_connection_short_term_lost) return TRANSPORT_QUALITY_POOR;
  if (loss >= config->good_connection_short_term_lost) return TRANSPORT_QUALITY_MODERATE;
  if (loss > 0) return TRANSPORT_QUALITY_GOOD;
  return TRANSPORT_QUALITY_GREAT;
}

std::string BitRateText(uint64_t bytes_per_second) {
  const uint64_t bits = bytes_per_second * 8;
  // Both limits belong to the smaller unit: 125 bytes per second are 1000 bits and print
  // "1000bps", 126 give "1.01Kbps", and 125000 still print "1000.00Kbps".
  if (bits > 1000000) return Fixed2(static_cast<float>(bits) / 1000000.0f, "Mbps");
  if (bits <= 1000) return std::to_string(bits) + "bps";
  return Fixed2(static_cast<float>(bits) / 1000.0f, "Kbps");
}

std::string BitRateText(double bytes_per_second) {
  // The test below is false for negative values and NaN, which thus print as "0bps" and do not
  // reach the cast to unsigned. 12.5 rounds to 13 and prints "104bps".
  const double rounded = std::round(bytes_per_second);
  return BitRateText(rounded > 0 ? static_cast<uint64_t>(rounded) : uint64_t{0});
}

std::string ByteText(uint64_t bytes) {
  if (bytes > 1000000) return Fixed2(static_cast<float>(bytes) / 1000000.0f, "MB");
  if (bytes <= 1000) return std::to_string(bytes) + "B";
  return Fixed2(static_cast<float>(bytes) / 1000.0f, "KB");
}

// The totals are unsigned, so `baseline` must be an earlier record of the same connection: 1500
// packets against 1200 print 300, but a larger baseline would wrap to a huge number. Rates and rtt
// are printed as they are.
std::string ConnectionInfo::toString(const ConnectionInfo& baseline) const {
  return "ConnectionInfo[rtt:" + std::to_string(rtt) + "ms send_lost_rate:" +
         std::to_string(send_lost_rate) + "% sent_bytes_second:" + BitRateText(sent_bytes_second) +
         " sent_total_bytes:" + ByteText(sent_total_bytes - baseline.sent_total_bytes) +
         " sent_total_packets:" + std::to_string(sent_total_packets - baseline.sent_total_packets) +
         " sent_discarded_packets:" +
         std::to_string(sent_discarded_packets - baseline.sent_discarded_packets) +
         " recv_lost_rate:NaN recv_bytes_second:" + BitRateText(recv_bytes_second) +
         " recv_total_bytes:" + ByteText(recv_total_bytes - baseline.recv_total_bytes) + "]";
}

std::string ConnectionInfo::toLongTermString() const {
  return "ConnectionInfo[rtt:" + std::to_string(rtt) + "ms send_lost_rate:" +
         std::to_string(send_lost_rate) + "% sent_total_bytes:" + ByteText(sent_total_bytes) +
         " sent_total_packets:" + std::to_string(sent_total_packets) +
         " sent_discarded_packets:" + std::to_string(sent_discarded_packets) +
         " recv_lost_rate:NaN recv_total_bytes:" + ByteText(recv_total_bytes) + "]";
}

float PingLostHistogram::PingGroup::loss() const {
  // Rules out a division by zero and a negative loss.
  if (pings == 0 || received >= pings) return 0;
  return static_cast<float>(pings - received) / static_cast<float>(pings);
}

std::string PingLostHistogram::PingGroup::toString() const {
  return "<" + Fixed2(loss() * 100.0f, "% ") + std::to_string(received) + ":" +
         std::to_string(pings) + ">";
}

std::string PingLostHistogram::toString() const {
  std::string text = "pinglost[groups:" + std::to_string(groups.size()) + " ";
  for (size_t i = 0; i < groups.size() && i < 10; ++i) text += groups[i].toString();
  return text + " short term:" + short_term.toString() + " long term:" + long_term.toString() +
         "]";
}

std::string FeedbackLostHistogram::toString() const {
  return "lost[" + std::to_string(lost_percent) + "% samples:" + std::to_string(samples) + "]";
}

}  // namespace cricket
