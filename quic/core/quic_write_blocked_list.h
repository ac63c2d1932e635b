// Which streams wait for a write opportunity: the crypto stream before anything else, the
// others strictly by priority (0 highest, 7 lowest) and first come first served within one,
// except that the stream last chosen at a priority keeps the head of it for a batch of 16000
// bytes.
#ifndef QUIC_CORE_QUIC_WRITE_BLOCKED_LIST_H_
#define QUIC_CORE_QUIC_WRITE_BLOCKED_LIST_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quic/core/quic_types.h"

namespace net {

using SpdyPriority = uint8_t;
inline constexpr SpdyPriority kHighestPriority = 0;
inline constexpr SpdyPriority kLowestPriority = 7;

// Per-priority ready queues of registered streams.
template <typename StreamIdType>
class PriorityWriteScheduler {
 public:
  void RegisterStream(StreamIdType stream_id, SpdyPriority priority);
  void UnregisterStream(StreamIdType stream_id);
  bool StreamRegistered(StreamIdType stream_id) const {
    return stream_infos_.find(stream_id) != stream_infos_.end();
  }
  // kLowestPriority for a stream that is not registered.
  SpdyPriority GetStreamPriority(StreamIdType stream_id) const;
  void UpdateStreamPrecedence(StreamIdType stream_id, SpdyPriority priority);
  std::vector<StreamIdType> GetStreamChildren(StreamIdType) const { return {}; }
  void RecordStreamEventTime(StreamIdType stream_id, int64_t now_in_usec);
  int64_t GetLatestEventWithPrecedence(StreamIdType stream_id) const;
  StreamIdType PopNextReadyStream() { return PopNextReadyStreamAndPrecedence().first; }
  // Id 0 when nothing is ready.
  std::pair<StreamIdType, SpdyPriority> PopNextReadyStreamAndPrecedence();
  bool ShouldYield(StreamIdType stream_id) const;
  void MarkStreamReady(StreamIdType stream_id, bool add_to_front);
  void MarkStreamNotReady(StreamIdType stream_id);
  bool HasReadyStreams() const { return num_ready_streams_ > 0; }
  size_t NumReadyStreams() const { return num_ready_streams_; }

 private:
  struct StreamInfo {
    SpdyPriority priority;
    StreamIdType stream_id;
    bool ready;
  };
  struct PriorityInfo {
    std::deque<StreamInfo*> ready_list;
    int64_t last_event_time_usec = 0;
  };
  bool Erase(std::deque<StreamInfo*>* ready_list, const StreamInfo& info);

  size_t num_ready_streams_ = 0;
  PriorityInfo priority_infos_[kLowestPriority + 1];
  std::unordered_map<StreamIdType, StreamInfo> stream_infos_;
};

extern template class PriorityWriteScheduler<QuicStreamId>;

class QuicWriteBlockedList {
 public:
  // Bytes a stream may write before another stream of its priority gets a turn.
  static constexpr int32_t kBatchWriteSize = 16000;

  bool HasReadyDataStreams() const { return priority_write_scheduler_.HasReadyStreams(); }
  bool IsCryptoStreamBlocked() const { return crypto_stream_blocked_; }
  size_t BlockedStreamCount() const {
    return priority_write_scheduler_.NumReadyStreams() + (crypto_stream_blocked_ ? 1 : 0);
  }
  bool ShouldYield(QuicStreamId id) const;
  // The next stream to serve, crypto first; 0 when none waits.
  QuicStreamId PopFront();
  void RegisterStream(QuicStreamId stream_id, SpdyPriority priority) {
    priority_write_scheduler_.RegisterStream(stream_id, priority);
  }
  void UnregisterStream(QuicStreamId stream_id) {
    priority_write_scheduler_.UnregisterStream(stream_id);
  }
  void UpdateStreamPriority(QuicStreamId stream_id, SpdyPriority new_priority) {
    priority_write_scheduler_.UpdateStreamPrecedence(stream_id, new_priority);
  }
  SpdyPriority GetStreamPriority(QuicStreamId stream_id) const {
    return priority_write_scheduler_.GetStreamPriority(stream_id);
  }
  // Counts a write against the batch of the stream that holds it.
  void ChargeBatchWrite(QuicStreamId stream_id, size_t bytes);
  void AddStream(QuicStreamId stream_id);

 private:
  PriorityWriteScheduler<QuicStreamId> priority_write_scheduler_;
  QuicStreamId batch_write_stream_id_[kLowestPriority + 1] = {};
  int32_t bytes_left_for_batch_write_[kLowestPriority + 1] = {};
  SpdyPriority last_priority_popped_ = 0;
  bool crypto_stream_blocked_ = false;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_WRITE_BLOCKED_LIST_H_
