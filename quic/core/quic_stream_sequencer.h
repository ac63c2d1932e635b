// The receiving front end of a stream: takes the stream's frames in any order, with duplicates
// and overlaps, stores them in its buffer and tells the stream when data at the read offset is
// there. It tracks the fin, and can switch to discarding data while still tracking it.
#ifndef QUIC_CORE_QUIC_STREAM_SEQUENCER_H_
#define QUIC_CORE_QUIC_STREAM_SEQUENCER_H_

#include <sys/uio.h>

#include <cstddef>
#include <string>

#include "quic/core/quic_stream_sequencer_buffer.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicClock;
class QuicStream;
struct QuicStreamFrame;

class QuicStreamSequencer {
 public:
  // Capacity of every stream's buffer.
  static constexpr size_t kStreamReceiveBufferBytes = 16 * 1024 * 1024;

  QuicStreamSequencer(QuicStream* stream, const QuicClock* clock);
  QuicStreamSequencer(const QuicStreamSequencer&) = delete;
  QuicStreamSequencer& operator=(const QuicStreamSequencer&) = delete;
  virtual ~QuicStreamSequencer();

  void OnStreamFrame(const QuicStreamFrame& frame);
  // A second, different fin offset resets the stream.
  void CloseStreamAtOffset(QuicStreamOffset offset);
  // Copies readable data out and credits the stream; returns the bytes read.
  int Readv(const struct iovec* iov, size_t iov_len);
  int GetReadableRegions(iovec* iov, size_t iov_len) const;
  bool GetReadableRegion(iovec* iov, QuicTime* timestamp) const;
  // Consumes bytes looked at in place; more than is readable resets the stream.
  void MarkConsumed(size_t num_bytes);
  bool HasBytesToRead() const { return buffered_frames_.HasBytesToRead(); }
  // All bytes up to the fin were consumed.
  bool IsClosed() const { return buffered_frames_.BytesConsumed() >= close_offset_; }
  void SetBlockedUntilFlush() { blocked_ = true; }
  void SetUnblocked();
  // From now on data is discarded (and credited to flow control) as it arrives.
  void StopReading();
  void ReleaseBuffer() { buffered_frames_.ReleaseWholeBuffer(); }
  void ReleaseBufferIfEmpty();
  // Restarts at stream offset 0 with nothing buffered.
  void ResetBuffer() { buffered_frames_.Reset(); }

  size_t NumBytesBuffered() const { return buffered_frames_.BytesBuffered(); }
  QuicStreamOffset NumBytesConsumed() const { return buffered_frames_.BytesConsumed(); }
  int num_frames_received() const { return num_frames_received_; }
  int num_duplicate_frames_received() const { return num_duplicate_frames_received_; }
  bool ignore_read_data() const { return ignore_read_data_; }
  QuicStreamOffset close_offset() const { return close_offset_; }
  const QuicStreamSequencerBuffer& buffer() const { return buffered_frames_; }
  std::string DebugString() const;

 private:
  void FlushBufferedFrames();
  // Tells the stream about the end once everything up to the fin was consumed.
  bool MaybeCloseStream();

  QuicStream* stream_;
  QuicStreamSequencerBuffer buffered_frames_;
  QuicStreamOffset close_offset_;
  bool blocked_ = false;
  int num_frames_received_ = 0;
  int num_duplicate_frames_received_ = 0;
  const QuicClock* clock_;
  bool ignore_read_data_ = false;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_STREAM_SEQUENCER_H_
