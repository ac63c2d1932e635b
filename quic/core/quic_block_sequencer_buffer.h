// Reassembly of one block of a block stream: the block's frames arrive at their offsets in the
// block in any order and land in 1 KiB slots from a pool that all blocks of the stream share,
// so the stream's incomplete blocks together hold no more than the pool allows.
#ifndef QUIC_CORE_QUIC_BLOCK_SEQUENCER_BUFFER_H_
#define QUIC_CORE_QUIC_BLOCK_SEQUENCER_BUFFER_H_

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_sequencer_ranges.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

struct BlockBuffer {
  static constexpr size_t kSize = 1024;
  char data[kSize];
};

// A pool of slots with a cap on how many it ever creates; returned slots are reused oldest
// first. Every slot handed out must be back before the pool is destroyed.
class BlockBufferAllocator {
 public:
  explicit BlockBufferAllocator(uint64_t max_block_count) : _max_block_count(max_block_count) {}
  BlockBufferAllocator(const BlockBufferAllocator&) = delete;
  BlockBufferAllocator& operator=(const BlockBufferAllocator&) = delete;
  ~BlockBufferAllocator();

  // A zero-filled slot, or null when the cap is reached and none was returned.
  BlockBuffer* get_new_block_buffer();
  void release_block_buffer(BlockBuffer* buffer);

  uint64_t allocated_count() const { return _allocated_count; }
  size_t free_count() const { return _free_blocks.size(); }

 private:
  uint64_t _max_block_count;
  uint64_t _allocated_count = 0;
  std::list<BlockBuffer*> _free_blocks;
};

class QuicBlockSequencerBuffer {
 public:
  // Capacity of every block's buffer and slots of every stream's pool in block mode: 16 MiB.
  static constexpr uint64_t kBlockModeCapacity = 16777216;
  static constexpr uint64_t kBlockModeMaxSlots = 16384;

  QuicBlockSequencerBuffer(uint64_t max_capacity_bytes, BlockBufferAllocator* allocator);
  QuicBlockSequencerBuffer(const QuicBlockSequencerBuffer&) = delete;
  QuicBlockSequencerBuffer& operator=(const QuicBlockSequencerBuffer&) = delete;
  ~QuicBlockSequencerBuffer();

  // Stores [offset, offset + data.size()) of the block. A duplicate buffers nothing and is no
  // error; a refused frame changes nothing (except after a slot the pool refused: the bytes
  // copied before stay uncounted) and sets `error_details`.
  QuicErrorCode OnBlockData(QuicStreamOffset offset, base::StringPiece data, QuicTime timestamp,
                            size_t* bytes_buffered, std::string* error_details);
  // In-place views of the readable bytes, one per slot; returns how many were filled.
  int GetReadableRegions(struct iovec* iov, int iov_count) const;
  // The bytes of the first slot that arrived with the first frame; false when none is readable.
  bool GetReadableRegion(iovec* iov, QuicTime* timestamp) const;
  // False, changing nothing, when fewer than `count` bytes are readable.
  bool MarkConsumed(size_t count);
  // Gives every slot back; the read offset stays.
  void Clear();
  // Back to offset 0 with nothing buffered.
  void Reset();

  bool Empty() const;
  bool HasBytesToRead() const { return ReadableBytes() != 0; }
  size_t ReadableBytes() const;
  QuicStreamOffset BytesConsumed() const { return total_bytes_read_; }
  size_t BytesBuffered() const { return bytes_buffered_; }
  size_t NumGaps() const { return gaps_.size(); }
  size_t SlotTableLength() const { return blocks_.size(); }
  std::string GapsDebugString() const { return SequencerGapsDebugString(gaps_); }
  std::string ReceivedFramesDebugString() const {
    return SequencerFramesDebugString(frame_arrival_time_map_);
  }

  // Where an offset of the ring lives: its slot, its place in the slot, and the slot's size.
  size_t GetBlockIndex(QuicStreamOffset offset) const;
  size_t GetInBlockOffset(QuicStreamOffset offset) const;
  size_t GetBlockCapacity(size_t index) const;
  size_t NextBlockToRead() const { return GetBlockIndex(total_bytes_read_); }
  size_t ReadOffset() const { return GetInBlockOffset(total_bytes_read_); }
  // Gives the slot's buffer back to the pool; always true.
  bool RetireBlock(size_t index);
  // Retires the slot unless more bytes may still arrive into it; true when kept or retired.
  bool RetireBlockIfEmpty(size_t index);
  // Keeps only the arrival records of the bytes from `offset` on.
  void UpdateFrameArrivalMap(QuicStreamOffset offset);

 private:
  void CheckAlive() const;

  uint64_t max_buffer_capacity_bytes_;
  QuicStreamOffset total_bytes_read_ = 0;
  SequencerGaps gaps_;
  std::vector<BlockBuffer*> blocks_;
  size_t bytes_buffered_ = 0;
  SequencerFrameMap frame_arrival_time_map_;
  int32_t destruction_indicator_;
  uint64_t blocks_count_;
  BlockBufferAllocator* block_allocator_;  // not owned
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_BLOCK_SEQUENCER_BUFFER_H_
