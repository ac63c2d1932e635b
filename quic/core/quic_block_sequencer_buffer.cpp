/*
 * Reassembles bytes that arrive out of order, in a ring of fixed-size slots borrowed from an
 * allocator. OnBlockData copies bytes in and records them in gaps_; whatever lies between
 * total_bytes_read_ and the first gap is readable. Readers view those bytes in place through the
 * region getters and then call MarkConsumed, which advances the read offset and gives finished
 * slots back, so region pointers must not be used after that. A slot is found from the offset
 * modulo the capacity, which is why nothing may be stored at or past the read offset plus the
 * capacity.
 */
#include "quic/core/quic_block_sequencer_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "quic/base/logging.h"

namespace net {
namespace {

constexpr int32_t kAlive = 123456;
constexpr int32_t kDestructed = 654321;
constexpr QuicStreamOffset kMaxOffset = std::numeric_limits<QuicStreamOffset>::max();

}  // namespace

// Only slots on the free list are deleted, so buffers that borrow from this allocator have to
// return theirs before it is destroyed.
BlockBufferAllocator::~BlockBufferAllocator() {
  QUIC_DCHECK_EQ(_free_blocks.size(), _allocated_count) << "slots still handed out";
  for (BlockBuffer* buffer : _free_blocks) delete buffer;
}

// Prefers a returned slot, then allocates until _max_block_count slots exist, and after that gives
// null. A reused slot still holds its old bytes, so only ranges recorded as received may be read.
BlockBuffer* BlockBufferAllocator::get_new_block_buffer() {
  if (!_free_blocks.empty()) {
    BlockBuffer* buffer = _free_blocks.front();
    _free_blocks.pop_front();
    return buffer;
  }
  if (_allocated_count >= _max_block_count) return nullptr;
  ++_allocated_count;
  return new BlockBuffer();
}

// Null is ignored, which lets Clear pass unused ring positions. Releasing one slot twice would
// hand it to two holders.
void BlockBufferAllocator::release_block_buffer(BlockBuffer* buffer) {
  if (buffer != nullptr) _free_blocks.push_back(buffer);
}

QuicBlockSequencerBuffer::QuicBlockSequencerBuffer(uint64_t max_capacity_bytes,
                                                   BlockBufferAllocator* allocator)
    : max_buffer_capacity_bytes_(max_capacity_bytes),
      destruction_indicator_(kAlive),
      blocks_count_((max_capacity_bytes + BlockBuffer::kSize - 1) / BlockBuffer::kSize),
      block_allocator_(allocator) {
  // The count is rounded up: a capacity of 2 * kSize + 100 gives 3 slots.
  QUIC_CHECK_GT(blocks_count_, 1u)
      << "blocks_count_ = " << blocks_count_
      << ", max_buffer_capacity_bytes_ = " << max_buffer_capacity_bytes_;
  Clear();
}

QuicBlockSequencerBuffer::~QuicBlockSequencerBuffer() {
  Clear();
  destruction_indicator_ = kDestructed;
}

void QuicBlockSequencerBuffer::CheckAlive() const {
  // The literal equals kAlive, so the two have to change together.
  QUIC_DCHECK_EQ(destruction_indicator_, 123456) << "This object has been destructed";
}

// Drops unread bytes but keeps the read offset: the one new gap starts there, and those bytes
// count as missing again. Reset zeroes the offset first because the gap is built from it.
void QuicBlockSequencerBuffer::Clear() {
  for (BlockBuffer*& slot : blocks_) {
    block_allocator_->release_block_buffer(slot);
    slot = nullptr;
  }
  bytes_buffered_ = 0;
  gaps_ = SequencerGaps(1, SequencerGap(total_bytes_read_, kMaxOffset));
  frame_arrival_time_map_.clear();
}

void QuicBlockSequencerBuffer::Reset() {
  total_bytes_read_ = 0;
  Clear();
}

bool QuicBlockSequencerBuffer::RetireBlock(size_t index) {
  // blocks_ grows on demand, so a valid ring index can still lie beyond its end.
  if (index < blocks_.size()) {
    block_allocator_->release_block_buffer(blocks_[index]);
    blocks_[index] = nullptr;
  }
  QUIC_VLOG(1) << "Retired block with index: " << index;
  return true;
}

QuicErrorCode QuicBlockSequencerBuffer::OnBlockData(QuicStreamOffset starting_offset,
                                                    base::StringPiece data, QuicTime timestamp,
                                                    size_t* bytes_buffered,
                                                    std::string* error_details) {
  CheckAlive();
  *bytes_buffered = 0;
  // Compared by subtraction, so the sum cannot wrap around near the largest offset.
  const QuicStreamOffset read_limit = total_bytes_read_ > kMaxOffset - max_buffer_capacity_bytes_
                                          ? kMaxOffset
                                          : total_bytes_read_ + max_buffer_capacity_bytes_;
  SequencerGaps::iterator current_gap;
  bool duplicate = false;
  const QuicErrorCode checked =
      CheckSequencerFrame(gaps_, frame_arrival_time_map_, starting_offset, data, read_limit,
                          &current_gap, &duplicate, error_details);
  // A duplicate leaves here too, with *bytes_buffered still 0 and nothing copied.
  if (checked != QUIC_NO_ERROR || duplicate) return checked;

  const size_t size = data.size();
  size_t total_written = 0;
  QuicStreamOffset offset = starting_offset;
  const char* source = data.data();
  // Splits the data at slot edges and wraps at the capacity. If kSize were 100 and the capacity
  // 250, 60 bytes at offset 230 would put 20 into slot 2, which holds only 50, and 40 at the start
  // of slot 0.
  while (total_written < size) {
    const size_t index = GetBlockIndex(offset);
    const size_t in_block = GetInBlockOffset(offset);
    size_t room = GetBlockCapacity(index) - in_block;
    // Never past the read offset plus the capacity: the ring would overwrite unread bytes.
    if (offset + room > read_limit) room = static_cast<size_t>(read_limit - offset);
    if (index >= blocks_count_) {
      *error_details = "OnStreamData() exceed array bounds.";
      return QUIC_STREAM_SEQUENCER_INVALID_STATE;
    }
    if (blocks_.size() <= index) blocks_.resize(index + 1, nullptr);
    // A slot already present may hold bytes from an earlier frame, so it is kept and filled
    // further.
    if (blocks_[index] == nullptr) blocks_[index] = block_allocator_->get_new_block_buffer();
    const size_t count = std::min(room, size - total_written);
    QUIC_VLOG(1) << "Write at offset: " << offset << " length: " << count;
    if (blocks_[index] == nullptr || source == nullptr) {
      *error_details =
          std::string("QuicBlockSequencerBuffer error: OnStreamData() dest == nullptr: ") +
          (blocks_[index] == nullptr ? "1" : "0") +
          " source == nullptr: " + (source == nullptr ? "1" : "0") + " Writing at offset " +
          std::to_string(offset) + " Gaps: " + GapsDebugString() +
          " Remaining frames: " + ReceivedFramesDebugString() +
          " total_bytes_read_ = " + std::to_string(total_bytes_read_);
      return QUIC_STREAM_SEQUENCER_INVALID_STATE;
    }
    std::memcpy(blocks_[index]->data + in_block, source, count);
    source += count;
    offset += count;
    total_written += count;
  }
  QUIC_DCHECK_GT(total_written, 0u);
  *bytes_buffered = total_written;
  // Recorded only after the whole copy: if the loop fails midway, the bytes already written still
  // count as missing.
  RecordSequencerFrame(gaps_, frame_arrival_time_map_, current_gap, starting_offset, size,
                       timestamp);
  bytes_buffered_ += total_written;
  return QUIC_NO_ERROR;
}

// Fills entries in stream order and returns how many it used, consuming nothing. Too few entries
// merely shorten the view.
int QuicBlockSequencerBuffer::GetReadableRegions(struct iovec* iov, int iov_count) const {
  CheckAlive();
  QUIC_DCHECK(iov != nullptr);
  QUIC_DCHECK_GT(iov_count, 0);
  if (iov == nullptr || iov_count <= 0) return 0;
  if (ReadableBytes() == 0) {
    iov[0].iov_base = nullptr;
    iov[0].iov_len = 0;
    return 0;
  }
  const size_t start = NextBlockToRead();
  const QuicStreamOffset readable_offset_end = gaps_.front().begin_offset - 1;
  QUIC_DCHECK_GE(readable_offset_end + 1, total_bytes_read_);
  const size_t end_in_block = GetInBlockOffset(readable_offset_end);
  const size_t end_index = GetBlockIndex(readable_offset_end);
  iov[0].iov_base = blocks_[start]->data + ReadOffset();
  // Sharing a slot does not prove there is one region, since the data may have wrapped. With kSize
  // 100, capacity 250, read offset 60 and the first gap at 290, both ends fall in slot 0, but the
  // end is at 39, before 60. The regions are then 40, 100, 50 and 40 bytes, 230 in all.
  if (start == end_index && ReadOffset() <= end_in_block) {
    iov[0].iov_len = ReadableBytes();
    QUIC_VLOG(1) << "Got only a single block with index: " << start;
    return 1;
  }
  iov[0].iov_len = GetBlockCapacity(start) - ReadOffset();
  QUIC_VLOG(1) << "Got first block " << start << " with len " << iov[0].iov_len;
  QUIC_DCHECK_GT(readable_offset_end + 1, total_bytes_read_ + iov[0].iov_len)
      << "there should be more available data";
  int used = 1;
  size_t index = (start + 1) % blocks_count_;
  while (index != end_index && used < iov_count) {
    QUIC_DCHECK(static_cast<BlockBuffer*>(nullptr) != blocks_[index]);
    iov[used].iov_base = blocks_[index]->data;
    iov[used].iov_len = GetBlockCapacity(index);
    QUIC_VLOG(1) << "Got block with index: " << index;
    ++used;
    index = (start + static_cast<size_t>(used)) % blocks_count_;
  }
  if (used < iov_count) {
    QUIC_DCHECK(static_cast<BlockBuffer*>(nullptr) != blocks_[end_index]);
    iov[used].iov_base = blocks_[end_index]->data;
    // end_in_block is the position of the last readable byte, so the length is one more.
    iov[used].iov_len = end_in_block + 1;
    QUIC_VLOG(1) << "Got last block with index: " << end_index;
    ++used;
  }
  return used;
}

bool QuicBlockSequencerBuffer::GetReadableRegion(iovec* iov, QuicTime* timestamp) const {
  CheckAlive();
  if (ReadableBytes() == 0) {
    iov->iov_base = nullptr;
    iov->iov_len = 0;
    return false;
  }
  const size_t start = NextBlockToRead();
  iov->iov_base = blocks_[start]->data + ReadOffset();
  // A region stops at the slot's edge or the first gap, whichever is nearer; the arrival times
  // then decide the length reported.
  const size_t readable_in_block =
      std::min<size_t>(GetBlockCapacity(start) - ReadOffset(), ReadableBytes());
  QUIC_VLOG(1) << "Readable bytes in block: " << readable_in_block;
  iov->iov_len = SequencerRegionByArrival(frame_arrival_time_map_, readable_in_block, timestamp);
  return true;
}

bool QuicBlockSequencerBuffer::MarkConsumed(size_t count) {
  CheckAlive();
  // Refused as a whole: nothing is consumed when count exceeds the readable bytes.
  if (count > ReadableBytes()) return false;
  if (count == 0) return true;
  size_t left = count;
  while (left > 0) {
    const size_t index = NextBlockToRead();
    const size_t available =
        std::min<size_t>(GetBlockCapacity(index) - ReadOffset(), ReadableBytes());
    const size_t consumed = std::min(available, left);
    bytes_buffered_ -= consumed;
    total_bytes_read_ += consumed;
    // left has not been reduced yet, so this holds when the pass took all that was available,
    // meaning the slot's end or a gap was reached.
    if (left >= available) RetireBlockIfEmpty(index);
    left -= consumed;
  }
  UpdateFrameArrivalMap(total_bytes_read_);
  return true;
}

void QuicBlockSequencerBuffer::UpdateFrameArrivalMap(QuicStreamOffset offset) {
  TrimSequencerFrames(frame_arrival_time_map_, offset);
}

bool QuicBlockSequencerBuffer::RetireBlockIfEmpty(size_t index) {
  QUIC_DCHECK(ReadableBytes() == 0 || GetInBlockOffset(total_bytes_read_) == 0)
      << "RetireBlockIfEmpty() should only be called when advancing to next "
      << "block or a gap has been reached.";
  // With nothing stored beyond the read offset, even a partly used slot can go; later bytes get
  // another one.
  if (Empty()) return RetireBlock(index);
  // The highest byte received lives in this slot: more may follow into it.
  if (GetBlockIndex(gaps_.back().begin_offset - 1) == index) return true;
  if (NextBlockToRead() == index) {
    const SequencerGap& first_gap = gaps_.front();
    QUIC_DCHECK_EQ(first_gap.begin_offset, total_bytes_read_);
    // The gap ends inside this slot, so bytes behind it are already waiting here. If it ends in
    // another slot, this one holds nothing unread and is released.
    if (GetBlockIndex(first_gap.end_offset) == index) return true;
  }
  return RetireBlock(index);
}

// Stricter than ReadableBytes() being 0, which is also true when data waits behind a gap.
bool QuicBlockSequencerBuffer::Empty() const {
  return gaps_.size() == 1 && gaps_.front().begin_offset == total_bytes_read_;
}

size_t QuicBlockSequencerBuffer::ReadableBytes() const {
  return static_cast<size_t>(gaps_.front().begin_offset - total_bytes_read_);
}

size_t QuicBlockSequencerBuffer::GetBlockIndex(QuicStreamOffset offset) const {
  // The modulus is the capacity, not the slot count times kSize, so the ring wraps straight after
  // a short last slot.
  return static_cast<size_t>(offset % max_buffer_capacity_bytes_) / BlockBuffer::kSize;
}

size_t QuicBlockSequencerBuffer::GetInBlockOffset(QuicStreamOffset offset) const {
  return static_cast<size_t>(offset % max_buffer_capacity_bytes_) % BlockBuffer::kSize;
}

size_t QuicBlockSequencerBuffer::GetBlockCapacity(size_t index) const {
  // Only the last slot can be short; a capacity that is an exact multiple of kSize leaves them all
  // full size.
  if (index + 1 == blocks_count_ && max_buffer_capacity_bytes_ % BlockBuffer::kSize != 0) {
    return max_buffer_capacity_bytes_ % BlockBuffer::kSize;
  }
  return BlockBuffer::kSize;
}

}  // namespace net
