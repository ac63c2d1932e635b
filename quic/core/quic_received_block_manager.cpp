/*
 * Turns block frames into whole blocks and hands them to the block visitor by rising id. A frame
 * goes through the manager to the QuicReceivedBlock of its id; once that record has all its bytes
 * it calls back into the manager, which drops the record and either delivers the block or keeps it
 * in the pending map. `_next_block_id` and `_next_block_sequence` together decide what may go
 * next, so each delivery is followed by mark_block_handled before the pending map is looked at
 * again. The delay alarm is the way past ids that never arrive.
 */
#include "quic/core/quic_received_block_manager.h"

#include <cmath>
#include <limits>
#include <utility>

#include "quic/base/logging.h"
#include "quic/core/quic_framer.h"

namespace net {
namespace {

// Widened to 64 bits before the multiplication: in 32 bits, any limit from 4294968 ms up would
// wrap.
QuicTime::Delta WaitingLimit(uint32_t ms) {
  return QuicTime::Delta::FromMicroseconds(int64_t{ms} * 1000);
}

}  // namespace

// Subtracts the smaller from the larger, since an unsigned difference the other way round would
// wrap to a huge number.
uint64_t delta(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

// A tie goes to `b`: closest_to(10, 8, 12) gives 12.
uint64_t closest_to(uint64_t x, uint64_t a, uint64_t b) {
  return delta(x, a) < delta(x, b) ? a : b;
}

QuicReceivedBlock::QuicReceivedBlock(uint32_t block_id, uint32_t block_sequence,
                                     QuicBlockType block_type, BlockBufferAllocator* allocator,
                                     Visitor* visitor)
    : _block_id(block_id),
      _block_sequence(block_sequence),
      _block_type(block_type),
      _block_buffer(QuicBlockSequencerBuffer::kBlockModeCapacity, allocator),
      _visitor(visitor),
      _allocator(allocator) {
  QUIC_CHECK(_visitor != nullptr);
  QUIC_CHECK(_allocator != nullptr);
}

QuicReceivedBlock::QuicReceivedBlock(QuicReceivedBlock&& other)
    : _block_id(other._block_id),
      _block_sequence(other._block_sequence),
      _block_type(other._block_type),
      _block_length(other._block_length),
      _block_buffer(QuicBlockSequencerBuffer::kBlockModeCapacity, other._allocator),
      _visitor(other._visitor),
      _is_complete(other._is_complete),
      _data(std::move(other._data)),
      _complete_time(other._complete_time),
      _fin_of_stream(other._fin_of_stream),
      _is_length_known(other._is_length_known),
      _allocator(other._allocator) {
  // The new record starts with an empty buffer, so bytes already stored in the old one would be
  // lost; the check stops that.
  QUIC_CHECK(other._block_buffer.Empty());
}

// Frames may come in any order. The one with fin_of_block fixes the length: offset 1000 with 200
// bytes makes a block of 1200. An empty frame with fin_of_block at offset 0 completes an empty
// block at once.
void QuicReceivedBlock::on_block_stream_frame(const QuicBlockStreamFrame& frame,
                                              QuicTime arrival_time) {
  if (_is_complete) return;
  if (frame.fin_of_stream) _fin_of_stream = true;
  if (frame.fin_of_block) {
    _block_length = frame.offset_in_block + frame.data_length;
    _is_length_known = true;
  }
  if (frame.data_length > 0) {
    size_t buffered = 0;
    std::string details;
    const QuicErrorCode error = _block_buffer.OnBlockData(
        frame.offset_in_block, base::StringPiece(frame.data_buffer, frame.data_length),
        arrival_time, &buffered, &details);
    if (error != QUIC_NO_ERROR) {
      QUIC_LOG(ERROR) << "buffer block data failed " << details;
      return;
    }
  }
  // Completion goes by byte count, not by which frame came last: if bytes 1000 to 1199 arrive
  // first with the end mark, the block completes when 0 to 999 fill the gap.
  if (!_is_length_known || _block_buffer.BytesBuffered() != _block_length) return;
  _is_complete = true;
  _complete_time = arrival_time;
  _data.clear();
  // The stored bytes may lie in several regions, so they are taken one at a time. MarkConsumed
  // moves on to the next region; without it the loop would append the same bytes again.
  while (_block_buffer.HasBytesToRead()) {
    iovec iov;
    if (_block_buffer.GetReadableRegions(&iov, 1) == 0) break;
    _data.append(static_cast<const char*>(iov.iov_base), iov.iov_len);
    _block_buffer.MarkConsumed(iov.iov_len);
  }
  // Must stay the last statement: the manager destroys this record inside the call, so no member
  // may be touched afterwards.
  _visitor->on_block_data_available(_block_id, _block_sequence, _block_type, _complete_time, _data,
                                    _fin_of_stream);
}

QuicReceivedBlockManager::QuicReceivedBlockManager(QuicBlockDataVisitorInterface* visitor,
                                                   QuicBlockDelayAlarmInterface* stream,
                                                   const QuicClock* clock)
    : _block_data_visitor(visitor),
      _block_allocator(QuicBlockSequencerBuffer::kBlockModeMaxSlots),
      _stream(stream),
      _clock(clock) {
  QUIC_CHECK(_block_data_visitor != nullptr && _clock != nullptr && _clock != nullptr);
}

QuicReceivedBlockManager::~QuicReceivedBlockManager() { clear(); }

// Drops unfinished and waiting blocks but keeps the delivery position, so frames of ids already
// passed are still ignored.
void QuicReceivedBlockManager::clear() {
  _fec_blocks.clear();
  _data_blocks.clear();
  _pending_received_blocks.clear();
}

// Data and FEC frames of one id are assembled in separate maps, so both copies can be under way at
// once and either may finish first.
void QuicReceivedBlockManager::on_block_stream_frame(const QuicBlockStreamFrame& frame) {
  if (frame.block_id < _next_block_id || _last_id_delivered) return;
  if (frame.block_type == BLOCK_TYPE_FEC) {
    process_block_frame(frame, _fec_blocks);
  } else {
    QUIC_CHECK(frame.block_type == BLOCK_TYPE_P0 || frame.block_type == BLOCK_TYPE_P1);
    process_block_frame(frame, _data_blocks);
  }
}

void QuicReceivedBlockManager::process_block_frame(
    const QuicBlockStreamFrame& frame,
    std::map<uint32_t, std::unique_ptr<QuicReceivedBlock>>& blocks) {
  // The wire value is resolved against the largest id seen so far, so that maximum is raised after
  // the calculation and never lowered. The sequence below is treated the same way.
  const uint32_t block_id =
      static_cast<uint32_t>(calculate_number_from_wire(_largest_block_id, frame.block_id));
  if (block_id > _largest_block_id) _largest_block_id = block_id;
  const uint32_t block_sequence = static_cast<uint32_t>(
      calculate_number_from_wire(_largest_block_sequence, frame.block_sequence));
  if (block_sequence > _largest_block_sequence) _largest_block_sequence = block_sequence;
  auto it = blocks.find(block_id);
  if (it == blocks.end()) {
    it = blocks
             .emplace(block_id,
                      std::make_unique<QuicReceivedBlock>(
                          block_id, block_sequence, frame.block_type, &_block_allocator, this))
             .first;
  }
  // If this frame completes the block, the record is erased from `blocks` during the call and `it`
  // is no longer valid, so nothing may use it after this line.
  it->second->on_block_stream_frame(frame, _clock->ApproximateNow());
}

void QuicReceivedBlockManager::on_block_data_available(uint32_t block_id, uint32_t block_sequence,
                                                       QuicBlockType block_type,
                                                       const QuicTime& complete_time,
                                                       std::string& data, bool fin) {
  // Built before the erase because `complete_time` and `data` refer to fields of the record about
  // to be destroyed.
  PendingReceivedBlockData entry{block_id,      block_sequence,  block_type,
                                 complete_time, std::move(data), fin};
  // The record that called is destroyed here; it touches nothing of itself afterwards.
  if (block_type == BLOCK_TYPE_FEC) {
    _fec_blocks.erase(block_id);
  } else {
    _data_blocks.erase(block_id);
  }
  process_received_block(std::move(entry));
}

// The block that is next in line is delivered at once and may release pending ones behind it. Any
// other block is stored and not tried here; it gets its turn after a later delivery or from the
// alarm.
void QuicReceivedBlockManager::process_received_block(PendingReceivedBlockData entry) {
  if (entry.block_id == _next_block_id) {
    handle_block(entry);
    mark_block_handled(entry.block_id, entry.block_sequence, entry.block_type);
    process_pending_blocks();
  } else {
    pend_block(std::move(entry));
  }
  maybe_set_next_alarm();
}

void QuicReceivedBlockManager::handle_block(const PendingReceivedBlockData& entry) {
  maybe_update_heading_block_waiting_time(entry.complete_time);
  _block_data_visitor->on_block_data_available(entry.block_id, entry.data, entry.block_type,
                                               entry.fin);
}

// Moves the delivery position past a block. P0 and FEC blocks advance the sequence; a P1 block
// leaves it alone, since it carries the sequence of the P0 block before it. After P0 with sequence
// 1 the next sequence is 2, and P1 blocks with sequence 1 do not change that.
void QuicReceivedBlockManager::mark_block_handled(uint32_t block_id, uint32_t block_sequence,
                                                  QuicBlockType block_type) {
  if (block_type == BLOCK_TYPE_P0 || block_type == BLOCK_TYPE_FEC) {
    _next_block_sequence = block_sequence + 1;
  }
  // The last id there is: the next one would wrap to 0 and let every old id in again.
  if (block_id == std::numeric_limits<uint32_t>::max()) {
    _last_id_delivered = true;
    _next_block_id = block_id;
  } else {
    _next_block_id = block_id + 1;
  }
  // The block the alarm was waiting for is through, so the alarm has no purpose left. An
  // `_alarm_block_id` of 0 means that none is armed.
  if (_alarm_block_id == block_id) {
    _alarm_block_id = 0;
    if (_stream != nullptr) _stream->cancel_delay_processing_alarm();
  }
  // Blocks passed over are given up; their later frames are ignored.
  if (_last_id_delivered) {
    _data_blocks.clear();
    _fec_blocks.clear();
    _pending_received_blocks.clear();
    return;
  }
  _data_blocks.erase(_data_blocks.begin(), _data_blocks.lower_bound(_next_block_id));
  _fec_blocks.erase(_fec_blocks.begin(), _fec_blocks.lower_bound(_next_block_id));
}

// Holds one entry per id. The first complete copy stays and later ones are dropped, except that a
// P0 block takes the place of a FEC block.
void QuicReceivedBlockManager::pend_block(PendingReceivedBlockData entry) {
  auto existing = _pending_received_blocks.find(entry.block_id);
  const bool replaces_fec = existing != _pending_received_blocks.end() &&
                            entry.block_type == BLOCK_TYPE_P0 &&
                            existing->second.block_type == BLOCK_TYPE_FEC;
  if (existing != _pending_received_blocks.end() && !replaces_fec) return;
  if (replaces_fec) {
    // The data block replaces its FEC copy and keeps its place in the wait.
    entry.complete_time = existing->second.complete_time;
    // Needed before the emplace below, which leaves an existing key as it is.
    _pending_received_blocks.erase(existing);
  }
  auto inserted = _pending_received_blocks.emplace(entry.block_id, std::move(entry)).first;
  auto next = std::next(inserted);
  // A block waits at least since the block behind it completed.
  if (next != _pending_received_blocks.end() &&
      next->second.complete_time < inserted->second.complete_time) {
    // If block 5 completed at 100 ms and block 4 at 130 ms, block 4 is given 100 ms, so its
    // waiting limit runs from there.
    inserted->second.complete_time = next->second.complete_time;
  }
}

void QuicReceivedBlockManager::process_pending_blocks() {
  while (!_pending_received_blocks.empty()) {
    auto first = _pending_received_blocks.begin();
    // Stops at the first block that has to wait, so that no higher id overtakes it.
    if (!can_be_handled(first->second)) return;
    // Out of the list before delivery: marking it handled may empty the list.
    PendingReceivedBlockData entry = std::move(first->second);
    _pending_received_blocks.erase(first);
    handle_block(entry);
    mark_block_handled(entry.block_id, entry.block_sequence, entry.block_type);
  }
}

// Tells whether a P0 block is missing before this entry. With next sequence 2, a P0 or FEC block
// of sequence 2 fits, and so does a P1 block of sequence 1; a P0 block of sequence 3 does not,
// because the one with sequence 2 has not been handled.
bool QuicReceivedBlockManager::sequence_allows(const PendingReceivedBlockData& entry) const {
  switch (entry.block_type) {
    case BLOCK_TYPE_P0:
    case BLOCK_TYPE_FEC:
      return entry.block_sequence == _next_block_sequence;
    case BLOCK_TYPE_P1:
      return entry.block_sequence + 1 == _next_block_sequence;
    default:
      return false;
  }
}

// A block whose turn has come goes without further tests. One that is ahead must have waited out
// the limit and also fit the sequence: with a limit of 200 ms, a block completed at 1000 ms is
// held at 1199 and may go from 1200.
bool QuicReceivedBlockManager::can_be_handled(const PendingReceivedBlockData& entry) const {
  if (entry.block_id <= _next_block_id) return true;
  if (_clock->Now() - entry.complete_time < WaitingLimit(_max_waiting_time_ms)) return false;
  return sequence_allows(entry);
}

// A limit of 0 or a missing stream means no alarm, and an alarm already set is left as it is. If
// the sequence does not fit, waiting longer would not release the block, so no alarm is armed for
// it.
bool QuicReceivedBlockManager::can_set_alarm(const PendingReceivedBlockData& entry) const {
  if (_max_waiting_time_ms == 0 || _stream == nullptr || _stream->is_delay_processing_alarm_set()) {
    return false;
  }
  return sequence_allows(entry);
}

// Looks at the lowest pending id alone, since the blocks behind it cannot go before it.
void QuicReceivedBlockManager::maybe_set_next_alarm() {
  if (_pending_received_blocks.empty()) return;
  const PendingReceivedBlockData& first = _pending_received_blocks.begin()->second;
  if (!can_set_alarm(first)) return;
  _alarm_block_id = first.block_id;
  _stream->set_delay_processing_alarm(first.complete_time + WaitingLimit(_max_waiting_time_ms));
}

void QuicReceivedBlockManager::set_processing_alarm(uint32_t block_id, QuicTime time) {
  _alarm_block_id = block_id;
  if (_stream != nullptr) {
    _stream->set_delay_processing_alarm(time + WaitingLimit(_max_waiting_time_ms));
  }
}

void QuicReceivedBlockManager::cancel_processing_alarm() {
  _alarm_block_id = 0;
  if (_stream != nullptr) _stream->cancel_delay_processing_alarm();
}

// An alarm for a block already passed is ignored. Otherwise the position jumps to the alarm's
// block, which lets it through without the time and sequence tests: with next id 3 and alarm id 6,
// blocks 3 to 5 are given up once 6 is handled.
void QuicReceivedBlockManager::process_block_in_alarm() {
  if (_alarm_block_id == 0 || _alarm_block_id < _next_block_id) return;
  _next_block_id = _alarm_block_id;
  // Cleared before delivery, so that mark_block_handled does not cancel an alarm that has already
  // fired.
  _alarm_block_id = 0;
  process_pending_blocks();
  maybe_set_next_alarm();
}

// Keeps the latest, the largest and a smoothed wait. The smoothed value takes 7/8 of the old and
// 1/8 of the new: 80 ms followed by a wait of 160 ms gives 70 + 20 = 90 ms. While it is zero, the
// next sample is taken whole.
void QuicReceivedBlockManager::maybe_update_heading_block_waiting_time(QuicTime complete_time) {
  const QuicTime::Delta latest = _clock->ApproximateNow() - complete_time;
  _latest_heading_waiting_time = latest;
  if (latest > _max_heading_waiting_time) _max_heading_waiting_time = latest;
  if (_smoothed_heading_waiting_time.IsZero()) {
    _smoothed_heading_waiting_time = latest;
  } else {
    const double old_part =
        std::round(static_cast<double>(_smoothed_heading_waiting_time.ToMicroseconds()) * 0.875);
    const double new_part = std::round(static_cast<double>(latest.ToMicroseconds()) * 0.125);
    _smoothed_heading_waiting_time =
        QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(old_part + new_part));
  }
}

// Not a plain read: with blocks pending, each call adds the first one's wait so far as a new
// sample, which moves the average and may raise the maximum.
void QuicReceivedBlockManager::get_heading_block_waiting_time(QuicTime::Delta* latest,
                                                              QuicTime::Delta* smoothed,
                                                              QuicTime::Delta* maximum) {
  if (!_pending_received_blocks.empty()) {
    maybe_update_heading_block_waiting_time(_pending_received_blocks.begin()->second.complete_time);
  }
  *latest = _latest_heading_waiting_time;
  *smoothed = _smoothed_heading_waiting_time;
  *maximum = _max_heading_waiting_time;
}

}  // namespace net
