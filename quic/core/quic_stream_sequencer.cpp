/*
 * Passes a stream's frames to the reassembly buffer and calls the stream when its reader can make
 * progress. A frame goes through the offset check, then its fin is noted, then its data is stored.
 * Reading runs the other way: bytes leave the buffer and are reported to the stream as consumed.
 * The blocked flag holds notifications back, and the ignore flag turns reading into discarding.
 */
#include "quic/core/quic_stream_sequencer.h"

#include <limits>

#include "quic/base/logging.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/quic_clock.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_stream.h"

namespace net {

// The largest offset in close_offset_ stands for "no fin seen yet". The stream and the clock are
// borrowed, not owned.
QuicStreamSequencer::QuicStreamSequencer(QuicStream* stream, const QuicClock* clock)
    : stream_(stream),
      buffered_frames_(kStreamReceiveBufferBytes),
      close_offset_(std::numeric_limits<QuicStreamOffset>::max()),
      clock_(clock) {}

QuicStreamSequencer::~QuicStreamSequencer() = default;

void QuicStreamSequencer::OnStreamFrame(const QuicStreamFrame& frame) {
  ++num_frames_received_;
  const QuicStreamOffset byte_offset = frame.offset;
  const size_t data_len = frame.data_length;
  // Subtracting from the maximum keeps the test itself from wrapping; the fin offset computed
  // below relies on it.
  if (data_len > std::numeric_limits<QuicStreamOffset>::max() - byte_offset) {
    // No stream reaches 2^64 bytes: the peer made this offset up.
    stream_->CloseConnectionWithDetails(
        QUIC_INVALID_STREAM_DATA,
        "Stream " + std::to_string(stream_->id()) + ": frame ends past the largest stream offset");
    return;
  }
  if (frame.fin) {
    // Noted before the data is stored, so a reader called below already sees the end. With 100
    // bytes consumed, a 20-byte fin frame at 100 sets the close offset to 120, which is not
    // reached yet.
    CloseStreamAtOffset(frame.offset + data_len);
    if (data_len == 0) return;
  }
  size_t bytes_written = 0;
  std::string error_details;
  const QuicErrorCode result = buffered_frames_.OnStreamData(
      byte_offset, base::StringPiece(frame.data_buffer, frame.data_length),
      clock_->ApproximateNow(), &bytes_written, &error_details);
  if (result != QUIC_NO_ERROR) {
    const std::string details =
        "Stream " + std::to_string(stream_->id()) + ": " + QuicErrorCodeToString(result) + ": " +
        error_details + "\nPeer Address: " + stream_->PeerAddressOfLatestPacket().ToString();
    QUIC_LOG(WARNING) << QuicErrorCodeToString(result);
    QUIC_LOG(WARNING) << details;
    stream_->CloseConnectionWithDetails(result, details);
    return;
  }
  if (bytes_written == 0) {
    ++num_duplicate_frames_received_;
    return;
  }
  if (blocked_) return;
  // With 100 bytes consumed, a frame at 200 waits silently; the frame covering 100 to 199 then
  // announces both. A reader that left readable bytes behind gets no call for data appended after
  // them.
  if (byte_offset == buffered_frames_.BytesConsumed()) {
    if (ignore_read_data_) {
      FlushBufferedFrames();
    } else {
      stream_->OnDataAvailable();
    }
  }
}

void QuicStreamSequencer::CloseStreamAtOffset(QuicStreamOffset offset) {
  const QuicStreamOffset kMaxOffset = std::numeric_limits<QuicStreamOffset>::max();
  // A repeated fin at the same offset passes, and can notify the stream again if all bytes are
  // consumed.
  if (close_offset_ != kMaxOffset && offset != close_offset_) {
    stream_->Reset(QUIC_MULTIPLE_TERMINATION_OFFSETS);
    return;
  }
  close_offset_ = offset;
  MaybeCloseStream();
}

bool QuicStreamSequencer::MaybeCloseStream() {
  if (blocked_ || !IsClosed()) return false;
  QUIC_VLOG(1) << "Passing up termination, as we've processed " << buffered_frames_.BytesConsumed()
               << " of " << close_offset_ << " bytes.";
  if (ignore_read_data_) {
    stream_->OnFinRead();
  } else {
    stream_->OnDataAvailable();
  }
  // Runs after the callback, which must therefore leave this object alive. The read offset
  // survives, so IsClosed() stays true.
  buffered_frames_.Clear();
  return true;
}

int QuicStreamSequencer::GetReadableRegions(iovec* iov, size_t iov_len) const {
  QUIC_DCHECK(!blocked_);
  return buffered_frames_.GetReadableRegions(iov, static_cast<int>(iov_len));
}

bool QuicStreamSequencer::GetReadableRegion(iovec* iov, QuicTime* timestamp) const {
  QUIC_DCHECK(!blocked_);
  return buffered_frames_.GetReadableRegion(iov, timestamp);
}

// Does not announce the end: a reader that takes the last byte must check IsClosed() itself.
int QuicStreamSequencer::Readv(const struct iovec* iov, size_t iov_len) {
  QUIC_DCHECK(!blocked_);
  std::string error_details;
  size_t bytes_read = 0;
  const QuicErrorCode read_error =
      buffered_frames_.Readv(iov, iov_len, &bytes_read, &error_details);
  if (read_error != QUIC_NO_ERROR) {
    stream_->CloseConnectionWithDetails(
        read_error, "Stream " + std::to_string(stream_->id()) + ": " + error_details);
  } else {
    stream_->AddBytesConsumed(bytes_read);
  }
  return static_cast<int>(bytes_read);
}

void QuicStreamSequencer::MarkConsumed(size_t num_bytes_consumed) {
  QUIC_DCHECK(!blocked_);
  // The buffer refuses an excessive count before it changes anything.
  if (!buffered_frames_.MarkConsumed(num_bytes_consumed)) {
    QUIC_LOG(FATAL) << "Invalid argument to MarkConsumed."
                    << " expect to consume: " << num_bytes_consumed
                    << ", but not enough bytes available. " << DebugString();
    stream_->Reset(QUIC_ERROR_PROCESSING_STREAM);
    return;
  }
  stream_->AddBytesConsumed(num_bytes_consumed);
}

void QuicStreamSequencer::SetUnblocked() {
  // Cleared before the callback, because the reading methods require an unblocked sequencer.
  blocked_ = false;
  if (IsClosed() || HasBytesToRead()) stream_->OnDataAvailable();
}

void QuicStreamSequencer::StopReading() {
  if (ignore_read_data_) return;
  // Set before flushing: the flush asserts it, and it makes the end arrive as OnFinRead().
  ignore_read_data_ = true;
  FlushBufferedFrames();
}

void QuicStreamSequencer::ReleaseBufferIfEmpty() {
  // Releasing also drops unread data, hence the test, which covers data waiting behind a gap too.
  if (buffered_frames_.Empty()) buffered_frames_.ReleaseWholeBuffer();
}

void QuicStreamSequencer::FlushBufferedFrames() {
  QUIC_DCHECK(ignore_read_data_);
  const size_t bytes_flushed = buffered_frames_.FlushBufferedFrames();
  QUIC_VLOG(1) << "Flushing buffered data at offset " << buffered_frames_.BytesConsumed()
               << " length " << bytes_flushed << " for stream " << stream_->id();
  // The count includes gaps that were skipped, so the stream's consumed total keeps matching the
  // buffer's read offset.
  stream_->AddBytesConsumed(bytes_flushed);
  MaybeCloseStream();
}

std::string QuicStreamSequencer::DebugString() const {
  return std::string("QuicStreamSequencer:") +
         "\n  bytes buffered: " + std::to_string(NumBytesBuffered()) +
         "\n  bytes consumed: " + std::to_string(NumBytesConsumed()) +
         "\n  has bytes to read: " + (HasBytesToRead() ? "true" : "false") +
         "\n  frames received: " + std::to_string(num_frames_received_) +
         "\n  close offset bytes: " + std::to_string(close_offset_) +
         "\n  is closed: " + (IsClosed() ? "true" : "false");
}

}  // namespace net
