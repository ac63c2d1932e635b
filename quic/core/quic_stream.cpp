/*
 * Carries one stream's bytes in both directions and keeps them within the stream's own flow
 * control window and the connection's, which it shares with the session's other streams. A write
 * goes straight to WritevData if nothing is queued; what is not consumed waits in queued_data_
 * until OnCanWrite drains it in order. Incoming frames are charged to the windows first and then
 * handed to the sequencer. The read and write sides close separately, and closing the second one
 * calls the session's CloseStream. Once a fin has been accepted for writing, no further data may
 * be written.
 */
#include "quic/core/quic_stream.h"

#include <algorithm>

#include "quic/base/logging.h"
#include "quic/core/frames/quic_control_frames.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_session.h"

namespace net {
namespace {

QuicStreamOffset GetInitialStreamFlowControlWindowToSend(QuicSession* session) {
  return session->config()->GetInitialStreamFlowControlWindowToSend();
}

// The send window is what the peer announced. Until its value has arrived the default applies, and
// UpdateSendWindowOffset can move the window afterwards.
QuicStreamOffset GetReceivedFlowControlWindow(QuicSession* session) {
  if (session->config()->HasReceivedInitialStreamFlowControlWindowBytes()) {
    return session->config()->ReceivedInitialStreamFlowControlWindowBytes();
  }
  return QuicStream::kDefaultFlowControlSendWindow;
}

// A null `iov` counts as zero bytes whatever `iov_count` says, which is how a write of a lone fin
// may look.
size_t TotalLength(const struct iovec* iov, int iov_count) {
  size_t total = 0;
  for (int i = 0; iov != nullptr && i < iov_count; ++i) total += iov[i].iov_len;
  return total;
}

}  // namespace

// `offset` counts the bytes of `data` already sent, so a partly written entry keeps its string and
// only moves the offset forward.
QuicStream::PendingData::PendingData(std::string data_in, QuicAckListenerInterface* ack_listener_in)
    : data(std::move(data_in)), offset(0), ack_listener(ack_listener_in) {}

// The initialiser of flow_controller_ reads id_ and perspective_, so the class must declare both
// ahead of it; members are initialised in declaration order, not in the order listed here.
QuicStream::QuicStream(QuicStreamId id, QuicSession* session)
    : sequencer_(this, session->connection()->clock()),
      id_(id),
      session_(session),
      perspective_(session->connection()->perspective()),
      flow_controller_(session->connection(), id_, perspective_,
                       GetReceivedFlowControlWindow(session),
                       GetInitialStreamFlowControlWindowToSend(session),
                       session->flow_controller()->auto_tune_enabled(), session->flow_controller()),
      connection_flow_controller_(session->flow_controller()) {}

QuicStream::~QuicStream() = default;

const char* QuicStream::Endpoint() const {
  return perspective_ == Perspective::IS_CLIENT ? "Client: " : "Server: ";
}

void QuicStream::OnStreamFrame(const QuicStreamFrame& frame) {
  QUIC_DCHECK_EQ(frame.stream_id, id_);
  QUIC_DCHECK(!(read_side_closed_ && write_side_closed_));
  // The fin is recorded even if the read side is already closed, because draining depends on both
  // directions: the session hears of it here when our fin went out first, and in WritevData when
  // the peer's fin came first.
  if (frame.fin) {
    fin_received_ = true;
    if (fin_sent_) session_->StreamDraining(id_);
  }
  if (read_side_closed_) {
    QUIC_LOG(INFO) << Endpoint() << "Stream " << frame.stream_id
                   << " is closed for reading. Ignoring newly received stream data.";
    return;
  }
  // Counts frame lengths as they arrive, so data received twice is counted twice; flow control
  // uses the highest offset instead.
  stream_bytes_read_ += frame.data_length;
  if (frame.data_length > 0) {
    // The peer chose the offset: an end past 2^64 - 1 is refused by the sequencer, not wrapped
    // into the window check here.
    const bool end_wraps = frame.data_length > UINT64_MAX - frame.offset;
    // The windows are checked only if the frame raised the stream's highest offset. Gaps count as
    // well: a first frame at offset 1000 with 10 bytes charges 1010 bytes.
    if (!end_wraps && MaybeIncreaseHighestReceivedOffset(frame.offset + frame.data_length) &&
        (flow_controller_.FlowControlViolation() ||
         connection_flow_controller_->FlowControlViolation())) {
      CloseConnectionWithDetails(QUIC_FLOW_CONTROL_RECEIVED_TOO_MUCH_DATA,
                                 "Flow control violation after increasing offset");
      return;
    }
  }
  // A frame with only a fin skips the window check above but still has to reach the sequencer.
  sequencer_.OnStreamFrame(frame);
}

// This and the five block and delay alarm methods below are placeholders: a stream type that
// handles blocks has to override them, as each body here only logs a fatal error.
void QuicStream::on_block_stream_frame(const QuicBlockStreamFrame&) {
  QUIC_LOG(FATAL) << "unreachable code";
}

bool QuicStream::on_block_stream_frame_acked(const QuicBlockStreamFrame*, QuicTime::Delta,
                                             TransmissionType) {
  QUIC_LOG(FATAL) << "unreachable code";
  return false;
}

bool QuicStream::retransmit_block_stream_data(uint32_t) {
  QUIC_LOG(FATAL) << "Should be overrided";
  return false;
}

void QuicStream::set_delay_processing_alarm(QuicTime) { QUIC_LOG(FATAL) << "should be overrided"; }

void QuicStream::cancel_delay_processing_alarm() { QUIC_LOG(FATAL) << "should be overrided"; }

bool QuicStream::is_delay_processing_alarm_set() const {
  QUIC_LOG(FATAL) << "should be overrided";
  return false;
}

void QuicStream::OnStreamReset(const QuicRstStreamFrame& frame) {
  rst_received_ = true;
  MaybeIncreaseHighestReceivedOffset(frame.byte_offset);
  // Stored before the sides close, because closing the second side already calls the session's
  // CloseStream.
  stream_error_ = frame.error_code;
  CloseWriteSide();
  CloseReadSide();
}

void QuicStream::OnConnectionClosed(QuicErrorCode error, ConnectionCloseSource) {
  // A stream with both sides closed keeps the errors it ended with.
  if (read_side_closed_ && write_side_closed_) return;
  if (error != QUIC_NO_ERROR) {
    stream_error_ = QUIC_STREAM_CONNECTION_ERROR;
    connection_error_ = error;
  }
  CloseWriteSide();
  CloseReadSide();
}

void QuicStream::OnFinRead() {
  QUIC_DCHECK(sequencer_.IsClosed());
  fin_received_ = true;
  QUIC_VLOG(1) << "close read side after fin read [" << id_ << " ]";
  CloseReadSide();
}

void QuicStream::Reset(QuicRstStreamErrorCode error) {
  stream_error_ = error;
  // The offset covers only bytes the session consumed; data still in queued_data_ is not part of
  // it.
  session_->SendRstStream(id_, error, stream_bytes_written_);
  rst_sent_ = true;
}

void QuicStream::CloseConnectionWithDetails(QuicErrorCode error, const std::string& details) {
  session_->connection()->CloseConnection(error, details, CLOSE_WITH_PACKET);
}

void QuicStream::StopReading() {
  QUIC_LOG(INFO) << "Stop reading from stream " << id_;
  sequencer_.StopReading();
}

QuicSocketAddress QuicStream::PeerAddressOfLatestPacket() const {
  return session_->connection()->last_packet_source_address();
}

QuicVersion QuicStream::version() const { return session_->connection()->version(); }

void QuicStream::WriteOrBufferData(base::StringPiece data, bool fin,
                                   QuicAckListenerInterface* ack_listener) {
  WriteOrBufferData(data, nullptr, fin, ack_listener);
}

void QuicStream::WriteOrBufferOwnedData(std::string data, bool fin,
                                        QuicAckListenerInterface* ack_listener) {
  // The view points into `data` itself, so it must not be read once the string has been moved into
  // the queue.
  const base::StringPiece view(data);
  WriteOrBufferData(view, &data, fin, ack_listener);
}

// `owned`, when given, holds `data` and may be taken: the unsent tail then stays in it.
void QuicStream::WriteOrBufferData(base::StringPiece data, std::string* owned, bool fin,
                                   QuicAckListenerInterface* ack_listener) {
  // An empty write has a meaning only if it carries the fin.
  if (data.empty() && !fin) {
    QUIC_LOG(FATAL) << "data.empty() && !fin";
    return;
  }
  if (fin_buffered_) {
    QUIC_LOG(FATAL) << "Fin already buffered";
    return;
  }
  if (write_side_closed_) {
    QUIC_LOG(ERROR) << Endpoint() << "Attempt to write when the write side is closed";
    return;
  }
  QuicConsumedData consumed_data(0, false);
  // Set before the write and left set even when the fin goes out at once, so a later call is
  // refused above.
  fin_buffered_ = fin;
  // With older data still queued the new data must not overtake it: nothing is written,
  // consumed_data stays at zero and the whole of `data` joins the queue.
  if (queued_data_.empty()) {
    struct iovec iov = {const_cast<char*>(data.data()), data.size()};
    consumed_data = WritevData(&iov, 1, fin, ack_listener);
    QUIC_DCHECK_LE(consumed_data.bytes_consumed, data.length());
  }
  if (consumed_data.bytes_consumed < data.size() || (fin && !consumed_data.fin_consumed)) {
    const size_t sent = consumed_data.bytes_consumed;
    // If 4 of 10 bytes were sent, the count grows by 6. An owned string is queued whole with
    // offset 4, while a borrowed one is queued as a 6-byte copy with offset 0.
    queued_data_bytes_ += data.size() - sent;
    // Only the fin left: an empty entry, as the copy gives (an offset at the end reads as an
    // overrun).
    if (owned != nullptr && sent < data.size()) {
      queued_data_.emplace_back(std::move(*owned), ack_listener);
      queued_data_.back().offset = sent;
    } else {
      queued_data_.emplace_back(std::string(data.data() + sent, data.size() - sent), ack_listener);
    }
  }
}

void QuicStream::OnCanWrite() {
  bool fin = false;
  while (!queued_data_.empty()) {
    PendingData* pending_data = &queued_data_.front();
    QuicAckListenerInterface* ack_listener = pending_data->ack_listener.get();
    // The fin may go only with the last entry; sent with an earlier one it would end the stream
    // before the remaining data.
    if (queued_data_.size() == 1 && fin_buffered_) fin = true;
    if (pending_data->offset > 0 && pending_data->offset >= pending_data->data.size()) {
      QUIC_LOG(FATAL) << "Pending offset is beyond available data. offset: " << pending_data->offset
                      << " vs: " << pending_data->data.size();
      return;
    }
    // An entry holding just the fin has a remaining length of 0, which WritevData lets through
    // even when the window is empty.
    const size_t remaining_len = pending_data->data.size() - pending_data->offset;
    struct iovec iov = {const_cast<char*>(pending_data->data.data()) + pending_data->offset,
                        remaining_len};
    const QuicConsumedData consumed_data = WritevData(&iov, 1, fin, ack_listener);
    queued_data_bytes_ -= consumed_data.bytes_consumed;
    if (remaining_len == consumed_data.bytes_consumed && fin == consumed_data.fin_consumed) {
      queued_data_.pop_front();
    } else {
      if (consumed_data.bytes_consumed > 0) pending_data->offset += consumed_data.bytes_consumed;
      break;
    }
  }
}

void QuicStream::MaybeSendBlocked() {
  flow_controller_.MaybeSendBlocked();
  // A stream exempt from connection flow control never waits for the connection's window.
  if (!stream_contributes_to_connection_flow_control_) return;
  connection_flow_controller_->MaybeSendBlocked();
  // The stream could write but the connection cannot: it waits for the connection's window.
  if (!flow_controller_.IsBlocked() && connection_flow_controller_->IsBlocked()) {
    session_->MarkConnectionLevelWriteBlocked(id());
  }
}

QuicConsumedData QuicStream::WritevData(const struct iovec* iov, int iov_count, bool fin,
                                        QuicAckListenerInterface* ack_listener) {
  if (write_side_closed_) {
    QUIC_LOG(ERROR) << Endpoint() << "Stream " << id()
                    << "attempting to write when the write side is closed";
    return QuicConsumedData(0, false);
  }
  size_t write_length = TotalLength(iov, iov_count);
  const bool fin_with_zero_data = fin && write_length == 0;
  // The smaller of the two windows limits the write, unless the stream is exempt from the
  // connection level.
  QuicByteCount send_window = flow_controller_.SendWindowSize();
  if (stream_contributes_to_connection_flow_control_) {
    send_window = std::min(send_window, connection_flow_controller_->SendWindowSize());
  }
  // Giving way must also put the stream on the write blocked list, or nothing here would bring it
  // back to write its data.
  if (session_->ShouldYield(id())) {
    session_->MarkConnectionLevelWriteBlocked(id());
    return QuicConsumedData(0, false);
  }
  // A lone fin uses no flow control credit, so it may go out with a window of 0.
  if (send_window == 0 && !fin_with_zero_data) {
    MaybeSendBlocked();
    return QuicConsumedData(0, false);
  }
  if (write_length > send_window) {
    // The fin is held back because bytes remain after this write. With 100 bytes left in the
    // stream's window, 40 in the connection's and 70 to write with a fin, 40 bytes go out without
    // it.
    fin = false;
    write_length = static_cast<size_t>(send_window);
    QUIC_VLOG(1) << "stream " << id() << " shortens write length to " << write_length
                 << " due to flow control";
  }
  // The iovecs cut to the write length; writes of a few buffers (nearly all) cut them on the stack.
  constexpr int kInlineEntries = 4;
  QuicIOVectorEntry inline_entries[kInlineEntries];
  std::vector<QuicIOVectorEntry> more_entries;
  QuicIOVectorEntry* entries = inline_entries;
  if (iov_count > kInlineEntries) {
    more_entries.resize(static_cast<size_t>(iov_count));
    entries = more_entries.data();
  }
  int entry_count = 0;
  size_t left = write_length;
  // Only pointers and lengths are copied; the bytes stay in the caller's buffers. Buffers of 30
  // and 50 bytes with a write length of 40 give entries of 30 and 10.
  for (int i = 0; iov != nullptr && i < iov_count && left > 0; ++i) {
    const size_t len = std::min(left, iov[i].iov_len);
    entries[entry_count++] = QuicIOVectorEntry{iov[i].iov_base, len};
    left -= len;
  }
  // stream_bytes_written_ is the stream offset of the first byte of this write, so it may advance
  // only after the call and only by what was consumed.
  const QuicConsumedData consumed_data = WritevDataInner(
      QuicIOVector(entries, entry_count, write_length), stream_bytes_written_, fin, ack_listener);
  stream_bytes_written_ += consumed_data.bytes_consumed;
  AddBytesSent(consumed_data.bytes_consumed);
  // A write error may have closed the stream meanwhile.
  if (write_side_closed_) return consumed_data;
  // write_length may have been cut to the window, so full consumption can also mean that the
  // window is used up; MaybeSendBlocked deals with that case.
  if (consumed_data.bytes_consumed == write_length) {
    if (!fin_with_zero_data) MaybeSendBlocked();
    if (fin && consumed_data.fin_consumed) {
      fin_sent_ = true;
      // Draining is reported before CloseWriteSide, which may itself close the stream in the
      // session.
      if (fin_received_) session_->StreamDraining(id_);
      CloseWriteSide();
    } else if (fin && !consumed_data.fin_consumed) {
      // All data went out but the fin did not, so the stream needs another turn to write.
      session_->MarkConnectionLevelWriteBlocked(id());
    }
  } else {
    // The session took less than the windows allowed, so the stream queues for the next chance to
    // write.
    session_->MarkConnectionLevelWriteBlocked(id());
  }
  // Any progress, even a lone fin, restarts the count of fruitless attempts.
  if (consumed_data.bytes_consumed > 0 || consumed_data.fin_consumed) busy_counter_ = 0;
  return consumed_data;
}

QuicConsumedData QuicStream::WritevDataInner(QuicIOVector iov, QuicStreamOffset offset, bool fin,
                                             QuicAckListenerInterface* ack_listener) {
  // Padding is tied to the fin, so a write whose fin was held back gets none.
  StreamSendingState state = fin ? (add_random_padding_after_fin_ ? FIN_AND_PADDING : FIN) : NO_FIN;
  return session_->WritevData(this, id(), iov, offset, state, ack_listener);
}

void QuicStream::CloseReadSide() {
  if (read_side_closed_) return;
  QUIC_VLOG(1) << Endpoint() << "Done reading from stream " << id();
  // Set before the session is called, so that a nested call returns at the check above.
  read_side_closed_ = true;
  sequencer_.ReleaseBuffer();
  if (write_side_closed_) {
    QUIC_VLOG(1) << Endpoint() << "Closing stream " << id();
    session_->CloseStream(id());
  }
}

void QuicStream::CloseWriteSide() {
  if (write_side_closed_) return;
  QUIC_VLOG(1) << Endpoint() << "Done writing to stream " << id();
  write_side_closed_ = true;
  if (read_side_closed_) {
    QUIC_VLOG(1) << Endpoint() << "Closing stream " << id();
    session_->CloseStream(id());
  }
}

void QuicStream::OnClose() {
  CloseReadSide();
  CloseWriteSide();
  // The peer must learn where the stream ends. If neither a fin nor a reset has told it, a reset
  // carrying the number of bytes written does so now.
  if (!fin_sent_ && !rst_sent_) {
    QUIC_VLOG(1) << Endpoint() << "Sending RST_STREAM in OnClose: " << id();
    session_->SendRstStream(id(), QUIC_RST_ACKNOWLEDGEMENT, stream_bytes_written_);
    rst_sent_ = true;
  }
  // Bytes that will never be read still count as consumed at the connection level, so both
  // ends' connection windows stay in step.
  if (flow_controller_.highest_received_offset() > flow_controller_.bytes_consumed()) {
    // With 1000 bytes as the highest offset and 600 consumed, 400 are credited. The read side is
    // closed by now, so they reach only the connection's controller.
    AddBytesConsumed(flow_controller_.highest_received_offset() -
                     flow_controller_.bytes_consumed());
  }
}

void QuicStream::OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) {
  // Queued data is retried at once if the controller's result calls for it, without waiting for
  // the session's next write round.
  if (flow_controller_.UpdateSendWindowOffset(frame.byte_offset)) OnCanWrite();
}

bool QuicStream::MaybeIncreaseHighestReceivedOffset(QuicStreamOffset new_offset) {
  // Taken before the update, which changes the highest offset. For a lower `new_offset` the
  // unsigned difference wraps, but it is then dropped by the early return.
  const uint64_t increment = new_offset - flow_controller_.highest_received_offset();
  if (!flow_controller_.UpdateHighestReceivedOffset(new_offset)) return false;
  if (stream_contributes_to_connection_flow_control_) {
    // Saturates: a connection-level offset past 2^64 - 1 is a violation in any case.
    const QuicStreamOffset connection_offset =
        connection_flow_controller_->highest_received_offset();
    // The connection's offset is the sum over its streams, so it grows by the increment: a stream
    // going from 100 to 130 moves a connection at 500 to 530.
    connection_flow_controller_->UpdateHighestReceivedOffset(
        increment > UINT64_MAX - connection_offset ? UINT64_MAX : connection_offset + increment);
  }
  return true;
}

void QuicStream::AddBytesSent(QuicByteCount bytes) {
  // Both levels are charged with the same bytes, since WritevData takes the smaller of their
  // windows as its limit.
  flow_controller_.AddBytesSent(bytes);
  if (stream_contributes_to_connection_flow_control_) {
    connection_flow_controller_->AddBytesSent(bytes);
  }
}

void QuicStream::AddBytesConsumed(QuicByteCount bytes) {
  // Only the connection level is credited once the read side closed.
  if (!read_side_closed_) flow_controller_.AddBytesConsumed(bytes);
  if (stream_contributes_to_connection_flow_control_) {
    connection_flow_controller_->AddBytesConsumed(bytes);
  }
}

void QuicStream::SetBytesConsumed(QuicByteCount bytes) {
  // `bytes` is a total, while the connection's controller takes an increase, so the old total is
  // read before it is overwritten. Going from 300 to 450 credits the connection with 150; an equal
  // or lower total credits nothing.
  const QuicByteCount old_bytes = flow_controller_.bytes_consumed();
  if (!read_side_closed_) flow_controller_.SetBytesConsumed(bytes);
  if (old_bytes < bytes && stream_contributes_to_connection_flow_control_) {
    connection_flow_controller_->AddBytesConsumed(bytes - old_bytes);
  }
}

void QuicStream::UpdateSendWindowOffset(QuicStreamOffset new_window) {
  if (flow_controller_.UpdateSendWindowOffset(new_window)) OnCanWrite();
}

}  // namespace net
