#pragma once
// The measuring half of a relay connection: the record of recent pings and their answers, the
// loss histogram grouped from it, the quality class derived from that, and the rule by which a
// sampled feedback loss is worth reporting.
#include <cstdint>
#include <map>

#include "livenet/p2p/connection_info.h"

namespace cricket {

struct SentPing {
  uint32_t sequence_number = 0;  // the packet number that carried the ping
  int64_t send_time_ms = 0;
};

// By send time, then by packet number in serial order (a difference of exactly 2^31 puts the
// smaller number first).
struct SentPingCmp {
  bool operator()(const SentPing& a, const SentPing& b) const;
};

// Pings sent and how many answers each got.
using SentPings = std::map<SentPing, int32_t, SentPingCmp>;

// Drops pings sent more than 15000 ms + `t_ms` ago, then adds this one unanswered (an equal one
// keeps its count).
void RecordSentPing(SentPings& pings, uint32_t sequence_number, int64_t now_ms, int64_t t_ms);
// Counts an answer to the ping carried by `sequence_number` at `send_time_ms`; false when no
// such ping is recorded.
bool MarkPingResponse(SentPings& pings, uint32_t sequence_number, int64_t send_time_ms);

// Groups the pings, newest first, into windows of at most 10 pings or 3000 ms (closed windows
// of fewer than 10 merged into the newer one), leaving out unanswered pings not older than
// `t_ms`; sums the newest 3 into the short term and the newest 10 into the long term.
void RebuildPingLostHistogram(PingLostHistogram& histogram, const SentPings& pings,
                              int64_t now_ms, int64_t t_ms);

// The class of a selected connection from its histogram: unchanged with fewer than 3 groups;
// poor on a burst or a poor short term; with 10 groups or more disconnected on a total
// long-term loss, else the worst window of three consecutive groups among the newest ten.
TransportQuality EvaluateTransportQuality(const PingLostHistogram& histogram,
                                          TransportQuality old);

// Stores a sampled loss (`lost` as FeedbackAdapter::lost gives it) and tells whether it is worth
// a report: nothing reported yet, a move of more than 10 points, or a fall to 0.
bool SampleFeedbackLoss(FeedbackLostHistogram& record, int64_t lost);

}  // namespace cricket
