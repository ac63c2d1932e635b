/*
 * Keeps sent pings in a map ordered by send time, groups them newest first into a loss histogram,
 * and turns the newest groups into a quality class. The histogram is rebuilt in full from the map,
 * and evaluation sees only the histogram, a configured burst threshold and the previous class, so
 * new pings count only after a rebuild. Feedback loss sampling stands apart and shares nothing
 * with the pings. No function here takes a lock.
 */
#include "livenet/p2p/connection_quality.h"

#include <algorithm>
#include <cstdlib>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/rtn_config.h"

namespace cricket {

namespace {

constexpr int64_t kPingRecordMs = 15000;
constexpr int32_t kGroupPings = 10;
constexpr int64_t kGroupSpanMs = 3000;
constexpr size_t kShortTermGroups = 3;
constexpr size_t kLongTermGroups = 10;
constexpr int32_t kReportStep = 10;

using Group = PingLostHistogram::PingGroup;

// `from` must be the older group: `last_ms` moves back to its end while `first_ms` keeps the newer
// start.
void Append(Group& into, const Group& from) {
  into.pings += from.pings;
  into.received += from.received;
  into.lost_seqs.insert(into.lost_seqs.end(), from.lost_seqs.begin(), from.lost_seqs.end());
  into.last_ms = from.last_ms;
}

// A closed window of fewer than 10 pings joins the newer one before it.
void MergeShortLast(std::vector<Group>& groups) {
  if (groups.size() >= 2 && groups.back().pings < kGroupPings) {
    Append(groups[groups.size() - 2], groups.back());
    groups.pop_back();
  }
}

Group Sum(const std::vector<Group>& groups, size_t count) {
  Group sum;
  for (size_t i = 0; i < groups.size() && i < count; ++i) Append(sum, groups[i]);
  return sum;
}

}  // namespace

bool SentPingCmp::operator()(const SentPing& a, const SentPing& b) const {
  if (a.send_time_ms != b.send_time_ms) return a.send_time_ms < b.send_time_ms;
  if (a.sequence_number == b.sequence_number) return false;
  const uint32_t diff = b.sequence_number - a.sequence_number;
  // At half the range both subtractions give 2^31, so without this line neither ping would sort
  // first and the map would treat them as one key.
  if (diff == 0x80000000u) return a.sequence_number < b.sequence_number;
  return diff < 0x80000000u;
}

void RecordSentPing(SentPings& pings, uint32_t sequence_number, int64_t now_ms, int64_t t_ms) {
  // The first entry is the oldest, so the loop can stop at the first one young enough: with `t_ms`
  // 500, a ping sent 15500 ms ago stays and one sent 15501 ms ago goes.
  while (!pings.empty() && now_ms - pings.begin()->first.send_time_ms - t_ms > kPingRecordMs) {
    pings.erase(pings.begin());
  }
  pings.emplace(SentPing{sequence_number, now_ms}, 0);
}

bool MarkPingResponse(SentPings& pings, uint32_t sequence_number, int64_t send_time_ms) {
  const auto found = pings.find(SentPing{sequence_number, send_time_ms});
  if (found == pings.end()) return false;
  ++found->second;
  return true;
}

void RebuildPingLostHistogram(PingLostHistogram& histogram, const SentPings& pings,
                              int64_t now_ms, int64_t t_ms) {
  auto& groups = histogram.groups;
  groups.clear();
  for (auto it = pings.rbegin(); it != pings.rend(); ++it) {
    const int64_t sent = it->first.send_time_ms;
    const int32_t answers = it->second;
    if (answers <= 0 && now_ms - sent <= t_ms) continue;  // too young to be lost
    if (groups.empty()) groups.emplace_back();
    const Group& last = groups.back();
    // `first_ms` is the time of the group's newest ping. With pings 500 ms apart, those at 10000
    // down to 7500 share a group and the one at 7000 opens the next.
    if (last.first_ms != 0 && (last.first_ms - sent >= kGroupSpanMs || last.pings >= kGroupPings)) {
      MergeShortLast(groups);
      groups.emplace_back();
    }
    // Fetched again because the merge and `emplace_back` can leave `last` dangling.
    Group& group = groups.back();
    ++group.pings;
    if (answers <= 0) {
      group.lost_seqs.push_back(it->first.sequence_number);
    } else {
      group.received += answers;
    }
    if (group.first_ms == 0) group.first_ms = sent;
    group.last_ms = sent;
  }
  MergeShortLast(groups);
  histogram.short_term = Sum(groups, kShortTermGroups);
  histogram.long_term = Sum(groups, kLongTermGroups);
}

TransportQuality EvaluateTransportQuality(const PingLostHistogram& histogram,
                                          TransportQuality old) {
  const auto& groups = histogram.groups;
  if (groups.size() < kShortTermGroups) return old;
  const float burst = zkrtn::RTNConfig::instance()->poor_connection_burst_lost;
  int q = groups.front().loss() >= burst ? TRANSPORT_QUALITY_POOR : 0;
  q = std::max<int>(q, TransportQualityFromLost(histogram.short_term.loss()));
  if (q == TRANSPORT_QUALITY_POOR) return TRANSPORT_QUALITY_POOR;
  // With 3 to 9 groups the class can only turn poor or stay as it was.
  if (groups.size() < kLongTermGroups) return old;
  if (TransportQualityFromLost(histogram.long_term.loss()) == TRANSPORT_QUALITY_DISCONNECTED) {
    return TRANSPORT_QUALITY_DISCONNECTED;
  }
  int worst = TRANSPORT_QUALITY_UNKNOWN;
  // Eight overlapping windows, from groups 0-2 to groups 7-9, so a bad spell keeps counting until
  // it has left the newest ten.
  for (size_t start = 0; start + kShortTermGroups <= kLongTermGroups; ++start) {
    Group window;
    for (size_t i = start; i < start + kShortTermGroups; ++i) Append(window, groups[i]);
    worst = std::max<int>(worst, TransportQualityFromLost(window.loss()));
  }
  return static_cast<TransportQuality>(worst);
}

bool SampleFeedbackLoss(FeedbackLostHistogram& record, int64_t lost) {
  record.lost_percent = zkrtn::LossPercent(lost);
  record.samples = zkrtn::LossSamples(lost);
  const int32_t p = record.lost_percent;
  const int32_t r = record.last_reported_percent;
  // The comparison is with the last reported value, so slow drift adds up: after a report of 0,
  // samples of 6 and 10 stay quiet and 11 is reported.
  if (r < 0 || std::abs(p - r) > kReportStep || (p == 0 && r > 0)) {
    record.last_reported_percent = p;
    return true;
  }
  return false;
}

}  // namespace cricket
