/*
 * Reassembles a byte stream in a ring of fixed-size blocks, where a byte's place is its stream
 * offset modulo the capacity. The gap list records which ranges are still missing: bytes between
 * the read offset and the first gap are readable, and the last gap starts just past the highest
 * byte received. Writing checks a frame against the gaps, copies it and then records it. Readers
 * either copy data out or look at it in place and then mark it consumed; both ways advance the
 * read offset and retire finished blocks. Blocks are allocated when data first lands in them, and
 * a few retired ones are kept for reuse.
 */
#include "quic/core/quic_stream_sequencer_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "quic/base/logging.h"

namespace net {
namespace {

// The value CheckAlive looks for is written out there, as its check reports it.
constexpr int32_t kAlive = 123456;
constexpr int32_t kDestructed = 654321;
constexpr QuicStreamOffset kMaxOffset = std::numeric_limits<QuicStreamOffset>::max();

using BufferBlock = QuicStreamSequencerBuffer::BufferBlock;

// Lets the region walk check a block slot against a plain null block pointer.
bool operator!=(const BufferBlock* block, const std::unique_ptr<BufferBlock>& slot) {
  return block != slot.get();
}

// Rounds up, so a capacity that is no multiple of the block size gets a shorter last block: with 8
// KiB blocks, 20,000 bytes need 3.
size_t CalculateBlockCount(size_t max_capacity_bytes) {
  return static_cast<size_t>(std::ceil(static_cast<double>(max_capacity_bytes) /
                                       QuicStreamSequencerBuffer::kBlockSizeBytes));
}

}  // namespace

// Allocates no block yet; Clear() only sets up the single gap that covers the whole stream. At
// least 2 blocks are required, so that reading past a block's end always leads to a different
// index.
QuicStreamSequencerBuffer::QuicStreamSequencerBuffer(size_t max_capacity_bytes)
    : max_buffer_capacity_bytes_(max_capacity_bytes),
      blocks_count_(CalculateBlockCount(max_capacity_bytes)),
      destruction_indicator_(kAlive) {
  QUIC_CHECK_GE(blocks_count_, 2u) << "Sequencer buffer should have at least 2 blocks.";
  Clear();
}

QuicStreamSequencerBuffer::~QuicStreamSequencerBuffer() {
  Clear();
  destruction_indicator_ = kDestructed;
}

// Detects calls on a destroyed object through the indicator, which the destructor overwrites.
void QuicStreamSequencerBuffer::CheckAlive() const {
  QUIC_DCHECK_EQ(destruction_indicator_, 123456) << "This object has been destructed";
}

// Forgets all buffered data but keeps the read offset, the block table and the spare blocks.
// Callers that move the read offset must do so first, because the new gap starts there.
void QuicStreamSequencerBuffer::Clear() {
  if (blocks_ != nullptr) {
    for (size_t i = 0; i < blocks_count_; ++i) blocks_[i].reset();
  }
  bytes_buffered_ = 0;
  gaps_ = std::list<Gap>(1, Gap(total_bytes_read_, kMaxOffset));
  frame_arrival_time_map_.clear();
}

// The offset is zeroed before Clear(), so that the only gap starts at 0 again.
void QuicStreamSequencerBuffer::Reset() {
  total_bytes_read_ = 0;
  Clear();
}

// Also frees the table and the spares. The buffer stays usable: the next write allocates the table
// again.
void QuicStreamSequencerBuffer::ReleaseWholeBuffer() {
  Clear();
  blocks_.reset();
  for (auto& spare : spare_blocks_) spare.reset();
  num_spare_blocks_ = 0;
}

// Empties the slot either way: the block becomes a spare while there is room and is freed
// otherwise. Returns false if the slot was already empty.
bool QuicStreamSequencerBuffer::RetireBlock(size_t index) {
  if (blocks_ == nullptr || blocks_[index] == nullptr) {
    QUIC_LOG(FATAL) << "Try to retire block twice";
    return false;
  }
  if (num_spare_blocks_ < kMaxSpareBlocks) {
    spare_blocks_[num_spare_blocks_++] = std::move(blocks_[index]);
  } else {
    blocks_[index].reset();
  }
  QUIC_VLOG(1) << "Retired block with index: " << index;
  return true;
}

// Counts blocks in the ring only; spares are left out.
size_t QuicStreamSequencerBuffer::NumAllocatedBlocks() const {
  if (blocks_ == nullptr) return 0;
  size_t n = 0;
  for (size_t i = 0; i < blocks_count_; ++i) n += blocks_[i] != nullptr;
  return n;
}

// Stores one frame and reports how many bytes it wrote. A duplicate returns no error with a count
// of 0, which is how the sequencer recognises it.
QuicErrorCode QuicStreamSequencerBuffer::OnStreamData(QuicStreamOffset starting_offset,
                                                      base::StringPiece data, QuicTime timestamp,
                                                      size_t* const bytes_buffered,
                                                      std::string* error_details) {
  CheckAlive();
  *bytes_buffered = 0;
  const size_t size = data.size();
  // First offset that may not be written, one capacity past the read offset. It is capped at the
  // largest offset because the sum would wrap near the top of the range.
  const QuicStreamOffset read_limit = total_bytes_read_ > kMaxOffset - max_buffer_capacity_bytes_
                                          ? kMaxOffset
                                          : total_bytes_read_ + max_buffer_capacity_bytes_;
  std::list<Gap>::iterator current_gap;
  bool duplicate = false;
  const QuicErrorCode checked =
      CheckSequencerFrame(gaps_, frame_arrival_time_map_, starting_offset, data, read_limit,
                          &current_gap, &duplicate, error_details);
  // Up to here nothing has been changed, so a refused frame leaves the buffer as it was.
  if (checked != QUIC_NO_ERROR || duplicate) return checked;

  size_t total_written = 0;
  QuicStreamOffset offset = starting_offset;
  const char* source = data.data();
  // Each round fills part of one block. With 8 KiB blocks, 500 bytes at offset 8000 split into 192
  // bytes at the end of block 0 and 308 at the start of block 1.
  while (total_written < size) {
    const size_t write_block_num = GetBlockIndex(offset);
    const size_t write_block_offset = GetInBlockOffset(offset);
    QUIC_DCHECK_GT(blocks_count_, write_block_num);
    size_t block_capacity = GetBlockCapacity(write_block_num);
    size_t bytes_avail = block_capacity - write_block_offset;
    // Never past the read offset plus the capacity: the ring would overwrite unread bytes.
    if (offset + bytes_avail > read_limit) bytes_avail = static_cast<size_t>(read_limit - offset);
    // First data since construction or a release: this creates only the table of null slots.
    if (blocks_ == nullptr) {
      blocks_.reset(new std::unique_ptr<BufferBlock>[blocks_count_]());
    }
    if (write_block_num >= blocks_count_) {
      *error_details =
          "QuicStreamSequencerBuffer error: OnStreamData() exceed array bounds.write offset = " +
          std::to_string(offset) + " write_block_num = " + std::to_string(write_block_num) +
          " blocks_count_ = " + std::to_string(blocks_count_);
      return QUIC_STREAM_SEQUENCER_INVALID_STATE;
    }
    const size_t bytes_to_copy = std::min(bytes_avail, size - total_written);
    if (blocks_[write_block_num] == nullptr) {
      if (num_spare_blocks_ > 0) {
        // The spare holds only bytes this stream has read already, and the gap list keeps every
        // byte that is not rewritten out of a reader's reach; clearing it again for each frame
        // cost a reader that keeps up 8 KiB of stores per frame.
        blocks_[write_block_num] = std::move(spare_blocks_[--num_spare_blocks_]);
      } else {
        // Fresh heap memory: cleared around what this write fills, so that no byte of the block
        // is ever left uninitialised.
        blocks_[write_block_num].reset(new BufferBlock);
        char* block = blocks_[write_block_num]->buffer;
        std::memset(block, 0, write_block_offset);
        std::memset(block + write_block_offset + bytes_to_copy, 0,
                    kBlockSizeBytes - write_block_offset - bytes_to_copy);
      }
    }
    char* dest = blocks_[write_block_num]->buffer + write_block_offset;
    QUIC_VLOG(1) << "Write at offset: " << offset << " length: " << bytes_to_copy;
    std::memcpy(dest, source, bytes_to_copy);
    source += bytes_to_copy;
    offset += bytes_to_copy;
    total_written += bytes_to_copy;
  }
  QUIC_DCHECK_GT(total_written, 0u);
  *bytes_buffered = total_written;

  // Recorded only after the copy, so bytes become readable once they are really in place. The gap
  // iterator comes from the check above, so the gap list must not change in between.
  RecordSequencerFrame(gaps_, frame_arrival_time_map_, current_gap, starting_offset, size,
                       timestamp);
  bytes_buffered_ += total_written;
  return QUIC_NO_ERROR;
}

// Copies readable bytes into the caller's regions in order, stopping when either side runs out. On
// an error, bytes_read still counts what was copied before it.
QuicErrorCode QuicStreamSequencerBuffer::Readv(const iovec* dest_iov, size_t dest_count,
                                               size_t* bytes_read, std::string* error_details) {
  CheckAlive();
  *bytes_read = 0;
  for (size_t i = 0; i < dest_count && ReadableBytes() > 0; ++i) {
    char* dest = reinterpret_cast<char*>(dest_iov[i].iov_base);
    QUIC_DCHECK(dest != nullptr);
    size_t dest_remaining = dest_iov[i].iov_len;
    while (dest_remaining > 0 && ReadableBytes() > 0) {
      const size_t block_idx = NextBlockToRead();
      const size_t start_offset_in_block = ReadOffset();
      const size_t block_capacity = GetBlockCapacity(block_idx);
      // Bounded by the first gap as well as by the block's end, so missing bytes are not handed
      // out.
      const size_t bytes_available_in_block =
          std::min(ReadableBytes(), block_capacity - start_offset_in_block);
      const size_t bytes_to_copy = std::min(bytes_available_in_block, dest_remaining);
      QUIC_DCHECK_GT(bytes_to_copy, 0UL);
      // A readable byte must have a block behind it; a null slot here means that the gap list and
      // the ring disagree.
      if (blocks_ == nullptr || blocks_[block_idx] == nullptr || dest == nullptr) {
        *error_details =
            std::string("QuicStreamSequencerBuffer error: Readv() dest == nullptr: ") +
            (dest == nullptr ? "1" : "0") + " blocks_[" + std::to_string(block_idx) +
            "] == nullptr: " + (blocks_ == nullptr || blocks_[block_idx] == nullptr ? "1" : "0") +
            " Gaps: " + GapsDebugString() + " Remaining frames: " + ReceivedFramesDebugString() +
            " total_bytes_read_ = " + std::to_string(total_bytes_read_);
        return QUIC_STREAM_SEQUENCER_INVALID_STATE;
      }
      std::memcpy(dest, blocks_[block_idx]->buffer + start_offset_in_block, bytes_to_copy);
      dest += bytes_to_copy;
      dest_remaining -= bytes_to_copy;
      bytes_buffered_ -= bytes_to_copy;
      // Advanced before the retire call below, which judges the block by the new read offset.
      total_bytes_read_ += bytes_to_copy;
      *bytes_read += bytes_to_copy;
      // True when the copy reached the block's end or the first gap, the two situations
      // RetireBlockIfEmpty() expects.
      if (bytes_to_copy == bytes_available_in_block && !RetireBlockIfEmpty(block_idx)) {
        *error_details = "QuicStreamSequencerBuffer error: fail to retire block " +
                         std::to_string(block_idx) +
                         " as the block is already released, total_bytes_read_ = " +
                         std::to_string(total_bytes_read_) + " Gaps: " + GapsDebugString();
        return QUIC_STREAM_SEQUENCER_INVALID_STATE;
      }
    }
  }
  if (*bytes_read > 0) UpdateFrameArrivalMap(total_bytes_read_);
  return QUIC_NO_ERROR;
}

// Describes readable data in place, one region per block, and consumes nothing. The regions point
// into the blocks, so they must be used before MarkConsumed() retires those blocks.
int QuicStreamSequencerBuffer::GetReadableRegions(struct iovec* iov, int iov_count) const {
  CheckAlive();
  QUIC_DCHECK(iov != nullptr);
  QUIC_DCHECK_GT(iov_count, 0);
  if (ReadableBytes() == 0) {
    iov[0].iov_base = nullptr;
    iov[0].iov_len = 0;
    return 0;
  }
  const size_t start_block_idx = NextBlockToRead();
  // Offset of the last readable byte, not one past it. The early return above guarantees that
  // there is one.
  const QuicStreamOffset readable_offset_end = gaps_.front().begin_offset - 1;
  QUIC_DCHECK_GE(readable_offset_end + 1, total_bytes_read_);
  const size_t end_block_offset = GetInBlockOffset(readable_offset_end);
  const size_t end_block_idx = GetBlockIndex(readable_offset_end);

  // The same index alone does not prove a single region, because a nearly full ring can end in the
  // block it starts in. With 16 MiB in 8 KiB blocks, reading at 5000 with the last byte at
  // 16,778,215 gives in-block offsets 5000 and 999, so the data goes all the way round.
  if (start_block_idx == end_block_idx && ReadOffset() <= end_block_offset) {
    iov[0].iov_base = blocks_[start_block_idx]->buffer + ReadOffset();
    iov[0].iov_len = ReadableBytes();
    QUIC_VLOG(1) << "Got only a single block with index: " << start_block_idx;
    return 1;
  }
  iov[0].iov_base = blocks_[start_block_idx]->buffer + ReadOffset();
  iov[0].iov_len = GetBlockCapacity(start_block_idx) - ReadOffset();
  QUIC_VLOG(1) << "Got first block " << start_block_idx << " with len " << iov[0].iov_len;
  QUIC_DCHECK_GT(readable_offset_end + 1, total_bytes_read_ + iov[0].iov_len)
      << "there should be more available data";

  int iov_used = 1;
  size_t block_idx = (start_block_idx + iov_used) % blocks_count_;
  // Middle blocks are readable in full. The modulo carries the walk from the last slot back to
  // slot 0.
  while (block_idx != end_block_idx && iov_used < iov_count) {
    QUIC_DCHECK(static_cast<BufferBlock*>(nullptr) != blocks_[block_idx]);
    iov[iov_used].iov_base = blocks_[block_idx]->buffer;
    iov[iov_used].iov_len = GetBlockCapacity(block_idx);
    QUIC_VLOG(1) << "Got block with index: " << block_idx;
    ++iov_used;
    block_idx = (start_block_idx + iov_used) % blocks_count_;
  }
  // Reached with room left only at the end block. If the caller's array is full, the result is a
  // shorter prefix of the readable data.
  if (iov_used < iov_count) {
    QUIC_DCHECK(blocks_[block_idx] != nullptr);
    iov[iov_used].iov_base = blocks_[end_block_idx]->buffer;
    iov[iov_used].iov_len = end_block_offset + 1;
    QUIC_VLOG(1) << "Got last block with index: " << end_block_idx;
    ++iov_used;
  }
  return iov_used;
}

// Offers one region that starts at the read offset. When nothing is readable, the timestamp is
// left untouched.
bool QuicStreamSequencerBuffer::GetReadableRegion(iovec* iov, QuicTime* timestamp) const {
  CheckAlive();
  if (ReadableBytes() == 0) {
    iov[0].iov_base = nullptr;
    iov[0].iov_len = 0;
    return false;
  }
  const size_t start_block_idx = NextBlockToRead();
  iov->iov_base = blocks_[start_block_idx]->buffer + ReadOffset();
  // Stops at the block's end, since the next block lies elsewhere in memory.
  const size_t readable_bytes_in_block =
      std::min<size_t>(GetBlockCapacity(start_block_idx) - ReadOffset(), ReadableBytes());
  QUIC_VLOG(1) << "Readable bytes in block: " << readable_bytes_in_block;
  const size_t region_len =
      SequencerRegionByArrival(frame_arrival_time_map_, readable_bytes_in_block, timestamp);
  iov->iov_len = region_len;
  return true;
}

// Advances past bytes the caller has seen in place. A count beyond the readable bytes is refused
// whole, before any state changes.
bool QuicStreamSequencerBuffer::MarkConsumed(size_t bytes_used) {
  CheckAlive();
  if (bytes_used > ReadableBytes()) return false;
  size_t bytes_to_consume = bytes_used;
  while (bytes_to_consume > 0) {
    const size_t block_idx = NextBlockToRead();
    const size_t offset_in_block = ReadOffset();
    const size_t bytes_available =
        std::min<size_t>(ReadableBytes(), GetBlockCapacity(block_idx) - offset_in_block);
    const size_t bytes_read = std::min(bytes_to_consume, bytes_available);
    total_bytes_read_ += bytes_read;
    bytes_buffered_ -= bytes_read;
    bytes_to_consume -= bytes_read;
    // A partly used block stays, because its remaining bytes are still to be read.
    if (bytes_available == bytes_read) RetireBlockIfEmpty(block_idx);
  }
  if (bytes_used > 0) UpdateFrameArrivalMap(total_bytes_read_);
  return true;
}

// Skips to just past the highest byte received, gaps included, and returns the distance. With 100
// bytes read and 100 to 199 and 300 to 499 buffered, the read offset becomes 500 and the result is
// 400.
size_t QuicStreamSequencerBuffer::FlushBufferedFrames() {
  const QuicStreamOffset prev_total_bytes_read = total_bytes_read_;
  total_bytes_read_ = gaps_.back().begin_offset;
  Clear();
  return static_cast<size_t>(total_bytes_read_ - prev_total_bytes_read);
}

// Both tests are needed: a second gap means that data waits behind the first, and a single gap
// starting past the read offset means that readable bytes remain.
bool QuicStreamSequencerBuffer::Empty() const {
  return gaps_.size() == 1 && gaps_.front().begin_offset == total_bytes_read_;
}

// Data behind the first gap does not count. With the read offset at 100 and the first gap at 150,
// the result is 50 even if 200 onwards is buffered.
size_t QuicStreamSequencerBuffer::ReadableBytes() const {
  return static_cast<size_t>(gaps_.front().begin_offset - total_bytes_read_);
}

// With a capacity of 16 MiB and 8 KiB blocks, offset 16,785,508 wraps to 8292, which is block 1
// and in-block offset 100.
size_t QuicStreamSequencerBuffer::GetBlockIndex(QuicStreamOffset offset) const {
  return static_cast<size_t>(offset % max_buffer_capacity_bytes_) / kBlockSizeBytes;
}

size_t QuicStreamSequencerBuffer::GetInBlockOffset(QuicStreamOffset offset) const {
  return static_cast<size_t>(offset % max_buffer_capacity_bytes_) % kBlockSizeBytes;
}

// Only the last block can be shorter: with 20,000 bytes and 8 KiB blocks it holds 3616. Using the
// full size there would run past the point where offsets wrap to block 0.
size_t QuicStreamSequencerBuffer::GetBlockCapacity(size_t block_index) const {
  if (block_index + 1 == blocks_count_ && max_buffer_capacity_bytes_ % kBlockSizeBytes != 0) {
    return max_buffer_capacity_bytes_ % kBlockSizeBytes;
  }
  return kBlockSizeBytes;
}

// Retires a block once no unread data is left in it. True also covers a block that rightly stays;
// false means that its slot was already empty.
bool QuicStreamSequencerBuffer::RetireBlockIfEmpty(size_t block_index) {
  QUIC_DCHECK(ReadableBytes() == 0 || GetInBlockOffset(total_bytes_read_) == 0)
      << "RetireBlockIfEmpty() should only be called when advancing to next "
      << "block or a gap has been reached.";
  // With nothing buffered, the block can go even if the read offset is in its middle: the next
  // write gets a block and fills it from that position.
  if (Empty()) return RetireBlock(block_index);
  // The highest byte received lives in this block: keep it for what follows.
  if (GetBlockIndex(gaps_.back().begin_offset - 1) == block_index) return true;
  // Reading stopped at a gap inside this block. With 8 KiB blocks, reading at 3000 and data up to
  // 20,000, a gap ending at 6000 keeps block 0, while one ending at 10,000 lets it go.
  if (NextBlockToRead() == block_index) {
    const Gap& first_gap = gaps_.front();
    QUIC_DCHECK_EQ(first_gap.begin_offset, total_bytes_read_);
    // Data after the gap is in this block too.
    if (GetBlockIndex(first_gap.end_offset) == block_index) return true;
  }
  return RetireBlock(block_index);
}

// Runs once per successful read or consume that took bytes, with the new read offset. Clear()
// empties the whole map instead.
void QuicStreamSequencerBuffer::UpdateFrameArrivalMap(QuicStreamOffset offset) {
  TrimSequencerFrames(frame_arrival_time_map_, offset);
}

std::string QuicStreamSequencerBuffer::GapsDebugString() const {
  return SequencerGapsDebugString(gaps_);
}

std::string QuicStreamSequencerBuffer::ReceivedFramesDebugString() const {
  return SequencerFramesDebugString(frame_arrival_time_map_);
}

}  // namespace net
