// A stream's reassembly store: a ring of fixed capacity made of 8 KiB blocks that exist only
// while they hold unread bytes, a list of the ranges still missing above the read offset, and
// the arrival time of every frame so that a reader can take data that arrived together.
// Data is accepted only below the read offset plus the capacity, so unread bytes are never
// overwritten and a peer cannot make the store grow past its capacity.
#ifndef QUIC_CORE_QUIC_STREAM_SEQUENCER_BUFFER_H_
#define QUIC_CORE_QUIC_STREAM_SEQUENCER_BUFFER_H_

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_sequencer_ranges.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicStreamSequencerBuffer {
 public:
  static constexpr size_t kBlockSizeBytes = 8 * 1024;
  // A frame that would split a gap when this many exist is refused.
  static constexpr size_t kMaxNumGapsAllowed = kMaxSequencerGaps;

  using Gap = SequencerGap;
  using FrameInfo = SequencerFrameInfo;
  struct BufferBlock {
    char buffer[kBlockSizeBytes];
  };

  explicit QuicStreamSequencerBuffer(size_t max_capacity_bytes);
  QuicStreamSequencerBuffer(const QuicStreamSequencerBuffer&) = delete;
  QuicStreamSequencerBuffer& operator=(const QuicStreamSequencerBuffer&) = delete;
  ~QuicStreamSequencerBuffer();

  // Stores [offset, offset + data.size()). A duplicate buffers nothing and is no error; a
  // refused frame changes nothing and sets `error_details`.
  QuicErrorCode OnStreamData(QuicStreamOffset offset, base::StringPiece data, QuicTime timestamp,
                             size_t* bytes_buffered, std::string* error_details);
  // Copies readable bytes out in order; `bytes_read` counts what was copied even on an error.
  QuicErrorCode Readv(const struct iovec* dest_iov, size_t dest_count, size_t* bytes_read,
                      std::string* error_details);
  // In-place views of the readable bytes, one per block; returns how many were filled.
  int GetReadableRegions(struct iovec* iov, int iov_len) const;
  // The first region of bytes that arrived at the same time; false when nothing is readable.
  bool GetReadableRegion(iovec* iov, QuicTime* timestamp) const;
  // False, changing nothing, when fewer than `bytes_used` bytes are readable.
  bool MarkConsumed(size_t bytes_used);
  // Everything received counts as read, holes below it included; returns how far that moved.
  size_t FlushBufferedFrames();
  void Clear();
  // Back to stream offset 0 with nothing buffered.
  void Reset();
  void ReleaseWholeBuffer();

  bool Empty() const;
  bool HasBytesToRead() const { return ReadableBytes() > 0; }
  size_t ReadableBytes() const;
  QuicStreamOffset BytesConsumed() const { return total_bytes_read_; }
  size_t BytesBuffered() const { return bytes_buffered_; }
  size_t NumGaps() const { return gaps_.size(); }
  // Blocks holding memory now, and retired blocks kept for reuse.
  size_t NumAllocatedBlocks() const;
  size_t NumSpareBlocks() const { return num_spare_blocks_; }

  std::string GapsDebugString() const;
  std::string ReceivedFramesDebugString() const;

 private:
  size_t GetBlockIndex(QuicStreamOffset offset) const;
  size_t GetInBlockOffset(QuicStreamOffset offset) const;
  size_t GetBlockCapacity(size_t index) const;
  size_t NextBlockToRead() const { return GetBlockIndex(total_bytes_read_); }
  size_t ReadOffset() const { return GetInBlockOffset(total_bytes_read_); }
  bool RetireBlock(size_t index);
  bool RetireBlockIfEmpty(size_t block_index);
  void UpdateFrameArrivalMap(QuicStreamOffset offset);
  void CheckAlive() const;

  const size_t max_buffer_capacity_bytes_;
  const size_t blocks_count_;
  QuicStreamOffset total_bytes_read_ = 0;
  std::list<Gap> gaps_;
  std::unique_ptr<std::unique_ptr<BufferBlock>[]> blocks_;
  // The last retired blocks, kept for the next ones to be allocated: a reader that keeps up
  // empties the buffer after every frame, and each frame would otherwise cost a fresh block from
  // the heap. Two, because a frame that crosses into the next block needs it before the reader
  // has left the one before.
  static constexpr size_t kMaxSpareBlocks = 2;
  std::unique_ptr<BufferBlock> spare_blocks_[kMaxSpareBlocks];
  size_t num_spare_blocks_ = 0;
  size_t bytes_buffered_ = 0;
  SequencerFrameMap frame_arrival_time_map_;
  int32_t destruction_indicator_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_STREAM_SEQUENCER_BUFFER_H_
