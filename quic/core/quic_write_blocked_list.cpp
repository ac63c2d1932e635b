/*
 * Decides which write-blocked stream writes next. PriorityWriteScheduler keeps one ready queue per
 * priority level and serves the most urgent non-empty one from its front; QuicWriteBlockedList
 * puts the crypto stream ahead of it as a plain flag and adds batching on top. A stream is
 * registered first, then marked ready, popped, charged for what it wrote and added again if still
 * blocked. The queues hold pointers into stream_infos_, and a stream's ready flag, its place in a
 * queue and num_ready_streams_ have to change together.
 */
#include "quic/core/quic_write_blocked_list.h"

#include <algorithm>

#include "quic/base/logging.h"
#include "quic/core/quic_packet_creator.h"

namespace net {

template <typename StreamIdType>
void PriorityWriteScheduler<StreamIdType>::RegisterStream(StreamIdType stream_id,
                                                          SpdyPriority priority) {
  // Zero is reserved: PopNextReadyStreamAndPrecedence returns it when nothing is ready, and the
  // batch slots use it for "no stream".
  if (stream_id == 0) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " already registered";
    return;
  }
  if (StreamRegistered(stream_id)) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " already registered yes";
    return;
  }
  // Larger numbers are less urgent. Clamping keeps the value within the levels that the pop loop
  // scans.
  priority = std::min(priority, kLowestPriority);
  stream_infos_.emplace(stream_id, StreamInfo{priority, stream_id, false});
}

template <typename StreamIdType>
void PriorityWriteScheduler<StreamIdType>::UnregisterStream(StreamIdType stream_id) {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " not registered";
    return;
  }
  StreamInfo& info = it->second;
  // The queue holds a pointer to this entry, so it must be taken out before the map erase or it
  // would dangle.
  if (info.ready) {
    const bool erased = Erase(&priority_infos_[info.priority].ready_list, info);
    QUIC_DCHECK(erased);
  }
  stream_infos_.erase(it);
}

template <typename StreamIdType>
SpdyPriority PriorityWriteScheduler<StreamIdType>::GetStreamPriority(StreamIdType stream_id) const {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_VLOG(1) << "Stream " << stream_id << " not registered";
    return kLowestPriority;
  }
  return it->second.priority;
}

template <typename StreamIdType>
void PriorityWriteScheduler<StreamIdType>::UpdateStreamPrecedence(StreamIdType stream_id,
                                                                  SpdyPriority priority) {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_VLOG(1) << "Stream " << stream_id << " not registered";
    return;
  }
  StreamInfo& info = it->second;
  priority = std::min(priority, kLowestPriority);
  // An unchanged priority returns early, so the stream keeps its place in the queue.
  if (info.priority == priority) return;
  if (info.ready) {
    const bool erased = Erase(&priority_infos_[info.priority].ready_list, info);
    QUIC_DCHECK(erased);
    priority_infos_[priority].ready_list.push_back(&info);
    // Erase has already lowered the count, and this restores it, since the stream stays ready and
    // only moves to the back of its new level.
    ++num_ready_streams_;
  }
  info.priority = priority;
}

template <typename StreamIdType>
void PriorityWriteScheduler<StreamIdType>::RecordStreamEventTime(StreamIdType stream_id,
                                                                 int64_t now_in_usec) {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " not registered";
    return;
  }
  // The time is stored per level, not per stream, and never moves backwards, so it remains after
  // the stream is unregistered.
  PriorityInfo& priority_info = priority_infos_[it->second.priority];
  priority_info.last_event_time_usec = std::max(priority_info.last_event_time_usec, now_in_usec);
}

template <typename StreamIdType>
int64_t PriorityWriteScheduler<StreamIdType>::GetLatestEventWithPrecedence(
    StreamIdType stream_id) const {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " not registered";
    return 0;
  }
  int64_t last_event_time_usec = 0;
  // Only strictly more urgent levels count. If those levels last saw events at 100 and 250, the
  // result is 250; a stream at the highest priority gets 0.
  for (SpdyPriority p = kHighestPriority; p < it->second.priority; ++p) {
    last_event_time_usec = std::max(last_event_time_usec, priority_infos_[p].last_event_time_usec);
  }
  return last_event_time_usec;
}

template <typename StreamIdType>
std::pair<StreamIdType, SpdyPriority>
PriorityWriteScheduler<StreamIdType>::PopNextReadyStreamAndPrecedence() {
  for (SpdyPriority p = kHighestPriority; p <= kLowestPriority; ++p) {
    auto& ready_list = priority_infos_[p].ready_list;
    if (ready_list.empty()) continue;
    StreamInfo* info = ready_list.front();
    ready_list.pop_front();
    --num_ready_streams_;
    QUIC_DCHECK(stream_infos_.find(info->stream_id) != stream_infos_.end());
    // Clearing the flag lets a later MarkStreamReady queue the stream again; left set, that call
    // would return without doing anything.
    info->ready = false;
    return {info->stream_id, info->priority};
  }
  return {0, kLowestPriority};
}

template <typename StreamIdType>
bool PriorityWriteScheduler<StreamIdType>::ShouldYield(StreamIdType stream_id) const {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " not registered";
    return false;
  }
  const StreamInfo& info = it->second;
  for (SpdyPriority p = kHighestPriority; p < info.priority; ++p) {
    if (!priority_infos_[p].ready_list.empty()) return true;
  }
  // Within its own level a stream yields only when another stream is at the front; an empty queue
  // means nobody to yield to.
  const auto& ready_list = priority_infos_[info.priority].ready_list;
  if (ready_list.empty()) return false;
  return ready_list.front()->stream_id != stream_id;
}

template <typename StreamIdType>
void PriorityWriteScheduler<StreamIdType>::MarkStreamReady(StreamIdType stream_id,
                                                           bool add_to_front) {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " not registered";
    return;
  }
  StreamInfo& info = it->second;
  // A stream already queued keeps its position, even when add_to_front is set. This also prevents
  // duplicate entries.
  if (info.ready) return;
  auto& ready_list = priority_infos_[info.priority].ready_list;
  if (add_to_front) {
    ready_list.push_front(&info);
  } else {
    ready_list.push_back(&info);
  }
  ++num_ready_streams_;
  info.ready = true;
}

template <typename StreamIdType>
void PriorityWriteScheduler<StreamIdType>::MarkStreamNotReady(StreamIdType stream_id) {
  auto it = stream_infos_.find(stream_id);
  if (it == stream_infos_.end()) {
    QUIC_LOG(FATAL) << "Stream " << stream_id << " not registered";
    return;
  }
  StreamInfo& info = it->second;
  if (!info.ready) return;
  const bool erased = Erase(&priority_infos_[info.priority].ready_list, info);
  QUIC_DCHECK(erased);
  info.ready = false;
}

// Searches linearly by address and lowers num_ready_streams_ itself, so callers must not decrement
// it again. The ready flag is left for the caller to handle.
template <typename StreamIdType>
bool PriorityWriteScheduler<StreamIdType>::Erase(std::deque<StreamInfo*>* ready_list,
                                                 const StreamInfo& info) {
  auto it = std::find(ready_list->begin(), ready_list->end(), &info);
  if (it == ready_list->end()) return false;
  ready_list->erase(it);
  --num_ready_streams_;
  return true;
}

// The member templates are defined in this .cpp, so another stream ID type needs its own
// instantiation here to link.
template class PriorityWriteScheduler<QuicStreamId>;

bool QuicWriteBlockedList::ShouldYield(QuicStreamId id) const {
  // The crypto stream is answered before any scheduler lookup, as it is tracked by
  // crypto_stream_blocked_ and not by a queue.
  if (id == kCryptoStreamId) return false;
  if (crypto_stream_blocked_) return true;
  // The first stream a client opens never yields to other data streams.
  if (id == 3) return false;
  return priority_write_scheduler_.ShouldYield(id);
}

// Batching example: streams 5 and 7 wait at one level. Popping 5 while 7 waits gives 5 a budget of
// kBatchWriteSize. While budget remains, AddStream returns 5 to the front, and popping it again
// does not refill the budget. Once it is spent, 5 goes to the back, and 7 is popped next.
QuicStreamId QuicWriteBlockedList::PopFront() {
  if (crypto_stream_blocked_) {
    crypto_stream_blocked_ = false;
    return kCryptoStreamId;
  }
  const QuicStreamId id = priority_write_scheduler_.PopNextReadyStreamAndPrecedence().first;
  // With nothing ready, id is 0 and this lookup falls back to kLowestPriority, so the array
  // indexing below still has a level to use.
  const SpdyPriority priority = priority_write_scheduler_.GetStreamPriority(id);
  if (!priority_write_scheduler_.HasReadyStreams()) {
    // Nobody else waits: no batch to hold.
    batch_write_stream_id_[priority] = 0;
    last_priority_popped_ = priority;
  } else if (batch_write_stream_id_[priority] != id) {
    batch_write_stream_id_[priority] = id;
    bytes_left_for_batch_write_[priority] = kBatchWriteSize;
    last_priority_popped_ = priority;
  }
  return id;
}

void QuicWriteBlockedList::ChargeBatchWrite(QuicStreamId stream_id, size_t bytes) {
  if (batch_write_stream_id_[last_priority_popped_] == stream_id) {
    // The budget is signed and may go below zero: 500 left minus 1200 written gives -700, which
    // AddStream treats as spent.
    bytes_left_for_batch_write_[last_priority_popped_] -= static_cast<int32_t>(bytes);
  }
}

void QuicWriteBlockedList::AddStream(QuicStreamId stream_id) {
  if (stream_id == kCryptoStreamId) {
    crypto_stream_blocked_ = true;
    return;
  }
  // Both conditions refer to the level in last_priority_popped_, so a stream that does not hold
  // that level's batch joins the back of its queue.
  const bool push_front = stream_id == batch_write_stream_id_[last_priority_popped_] &&
                          bytes_left_for_batch_write_[last_priority_popped_] > 0;
  priority_write_scheduler_.MarkStreamReady(stream_id, push_front);
}

}  // namespace net
