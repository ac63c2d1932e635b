/*
 * Sends numbered blocks as block stream frames and passes received frames to the received block
 * manager. A request takes the next block id, is recorded in the sent block manager and goes
 * through WritevBlockData to the session; what the session does not take waits in _pending_blocks,
 * which OnCanWrite drains from the front. Cached FEC blocks go out after later blocks and from the
 * tail alarm, which is armed once the fin is buffered and nothing is pending. When
 * acknowledgements empty the sent block manager after the fin, the write side closes; the stream
 * itself closes once both sides have.
 */
#include "quic/core/quic_block_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "quic/base/logging.h"
#include "quic/core/quic_asr_session.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_session.h"

namespace net {
namespace {

// Wakes the received block manager when its wait for a late block runs out. It holds a bare stream
// pointer, so it must not fire once the stream is gone.
class DelaySendingAlarmDelegate : public QuicAlarm::Delegate {
 public:
  explicit DelaySendingAlarmDelegate(QuicBlockStream* stream) : stream_(stream) {}
  void OnAlarm() override { stream_->process_block_in_alarm(); }

 private:
  QuicBlockStream* stream_;
};

// Each firing runs one tail pass; the pass itself sets the alarm again or ends the series.
class TailFecAlarmDelegate : public QuicAlarm::Delegate {
 public:
  explicit TailFecAlarmDelegate(QuicBlockStream* stream) : stream_(stream) {}
  void OnAlarm() override { stream_->send_tail_fec_frames(); }

 private:
  QuicBlockStream* stream_;
};

// Largest stream offset, used to test a received frame's end by subtraction, which cannot wrap.
constexpr uint64_t kMaxOffset = std::numeric_limits<uint64_t>::max();

}  // namespace

QuicBlockStream::QuicBlockStream(QuicStreamId id, QuicSession* session, uint8_t)
    : QuicStream(id, session),
      _sent_block_manager(this),
      _received_block_manager(this, this, session->connection()->clock()),
      _block_session(dynamic_cast<QuicAsrSession*>(session)) {
  // A negative flag is raised to 0 before the cast; -1 would otherwise turn into a wait of
  // 4294967295 ms.
  _received_block_manager.set_max_waiting_time_ms(
      static_cast<uint32_t>(std::max(0, FLAGS_quic_max_waiting_time_for_p1_block)));
  // Paired with UnregisterStreamPriority in OnClose.
  if (_block_session != nullptr) _block_session->RegisterStreamPriority(id, 3);
  QuicAlarmFactory* factory = session->connection()->alarm_factory();
  _delay_processing_alarm.reset(factory->CreateAlarm(new DelaySendingAlarmDelegate(this)));
  _tail_fec_alarm.reset(factory->CreateAlarm(new TailFecAlarmDelegate(this)));
  QUIC_CHECK(_delay_processing_alarm);
}

// Both delegates point at this stream, so neither alarm may stay set past this point.
QuicBlockStream::~QuicBlockStream() {
  _delay_processing_alarm->Cancel();
  _tail_fec_alarm->Cancel();
}

QuicConnection* QuicBlockStream::connection() { return session()->connection(); }

bool QuicBlockStream::SendRequest(base::StringPiece data, QuicBlockType type, bool fin) {
  if (fin_buffered()) {
    QUIC_LOG(FATAL) << "Fin already buffered";
    return false;
  }
  if (data.empty() && !fin) {
    QUIC_LOG(ERROR) << "Try to write emppty body without fin";
    return false;
  }
  // Before the handshake is confirmed a P1 block goes out as P0, so it also takes a P0 sequence
  // number of its own below.
  if (type == BLOCK_TYPE_P1 && !session()->IsCryptoHandshakeConfirmed()) type = BLOCK_TYPE_P0;
  // Holds back the packets until the end of the call, so that the frames written here can share
  // them.
  QuicConnection::ScopedPacketBundler bundler(connection(), SEND_NO_ACK);
  // Ids start at 1, which leaves 0 free to mean "no block" in _fin_block_id and in the tail FEC
  // code.
  const uint32_t block_id = ++_last_block_id;
  // P0 blocks count the sequence up, and a P1 block repeats that of the last P0 block. Sending P0,
  // P1, P1, P0 gives ids 1, 2, 3, 4 with sequences 1, 1, 1, 2. Other types carry 0.
  uint32_t sequence = 0;
  if (type == BLOCK_TYPE_P0) {
    sequence = ++_last_p0_block_sequence;
  } else if (type == BLOCK_TYPE_P1) {
    sequence = _last_p0_block_sequence;
  }
  // Set before the write: if the block has to wait, write_pending_block finds out from these two
  // values that the fin belongs to it.
  if (fin) {
    _fin_block_id = block_id;
    set_fin_buffered(true);
  }
  // The record comes before the write, because WritevBlockData adds the written bytes to it and a
  // later pending write takes its offset from it.
  _sent_block_manager.on_block_sent(block_id, sequence, data);
  WriteOrBufferBlockData(block_id, sequence, type, data, fin);
  // With blocks still pending the alarm is left alone here; write_pending_block sets it once the
  // list is drained.
  if (fin && _pending_blocks.empty()) set_tail_fec_alarm();
  return true;
}

bool QuicBlockStream::SendRequest(base::StringPiece data, base::StringPiece fec, bool fin) {
  if (fin_buffered()) {
    QUIC_LOG(FATAL) << "Fin already buffered";
    return false;
  }
  QuicConnection::ScopedPacketBundler bundler(connection(), SEND_NO_ACK);
  const uint32_t block_id = ++_last_block_id;
  const uint32_t sequence = ++_last_p0_block_sequence;
  if (fin) {
    _fin_block_id = block_id;
    set_fin_buffered(true);
  }
  // Without an algorithm get_fec_block_count names no blocks, so a cached copy would have no
  // pattern to send it.
  if (!fec.empty() && _fec_algorithm != nullptr) {
    _sent_block_manager.cache_new_fec_block(block_id, sequence, fec);
  }
  uint64_t consumed = 0;
  if (!data.empty() || fin) {
    _sent_block_manager.on_block_sent(block_id, sequence, data);
    consumed = WriteOrBufferBlockData(block_id, sequence, BLOCK_TYPE_P0, data, fin).bytes_consumed;
  }
  if (fin && _pending_blocks.empty()) set_tail_fec_alarm();
  // FEC follows only when the whole block went out. If a part is pending, the connection is
  // already short of room and the FEC copy stays cached for a later pattern or tail pass. Empty
  // data without a fin gets here too, as 0 bytes consumed equals its size.
  if (consumed == data.size() && _fec_algorithm != nullptr)
    send_fec_blocks_after(block_id, consumed);
  return true;
}

// Writes the block at once if nothing waits before it, and queues what is left. The result counts
// only bytes written now: 0 can mean that the whole block was queued.
QuicConsumedData QuicBlockStream::WriteOrBufferBlockData(uint32_t block_id, uint32_t block_sequence,
                                                         QuicBlockType type, base::StringPiece data,
                                                         bool fin) {
  if (data.empty() && !fin) {
    QUIC_LOG(FATAL) << "data.empty() && !fin";
    return QuicConsumedData(0, false);
  }
  if (write_side_closed()) {
    QUIC_LOG(ERROR) << Endpoint() << "Attempt to write when the write side is closed";
    return QuicConsumedData(0, false);
  }
  record_bytes_sent(data.size(), fin);
  maybe_send_window_request_block();
  QUIC_VLOG(1) << "WriteOrBufferBlockData block_id " << block_id << " block_type " << int(type)
               << " fin " << fin;
  QuicConsumedData consumed(0, false);
  // A new block must not overtake the queued ones, so while any are pending it is queued whole.
  if (_pending_blocks.empty()) {
    iovec iov = {const_cast<char*>(data.data()), data.size()};
    consumed = WritevBlockData(block_id, block_sequence, type, &iov, 1, 0, fin);
    const QuicConsumedData& consumed_data = consumed;
    QUIC_CHECK_LE(consumed_data.bytes_consumed, data.length());
  }
  // The second test covers a fin that was not taken: a bare fin is queued as an entry with empty
  // data.
  if (consumed.bytes_consumed < data.size() || (fin && !consumed.fin_consumed)) {
    // FEC blocks are never queued: a later pattern or tail FEC sends them again.
    if (type != BLOCK_TYPE_FEC) {
      PendingBlockData entry;
      entry.block_id = block_id;
      // The entry holds only the unsent rest. Of a 3000-byte block with 1200 bytes taken it keeps
      // 1800, and its own `written` starts again at 0.
      const size_t taken = std::min(consumed.bytes_consumed, data.size());
      entry.data.assign(data.data() + taken, data.size() - taken);
      entry.block_sequence = block_sequence;
      entry.block_type = type;
      entry.enqueue_time = connection()->clock()->Now();
      _pending_blocks.push_back(std::move(entry));
    }
  }
  return consumed;
}

// Adds up the bytes asked for since the first write and, at the fin, turns them into the bandwidth
// the stream needed: 50000 bytes over 100 ms give 4 Mbit/s.
void QuicBlockStream::record_bytes_sent(uint64_t length, bool fin) {
  const QuicTime now = connection()->clock()->Now();
  if (!_first_send_time.IsInitialized()) _first_send_time = now;
  _total_bytes_requested += length;
  if (!fin) return;
  const QuicTime::Delta elapsed = now - _first_send_time;
  // A stream whose fin comes within 10 ms of its first write leaves the statistic as it was; a
  // single block with fin has an elapsed time of 0.
  if (elapsed.ToMicroseconds() > 10000) {
    connection()->mutable_stats()->required_bandwidth =
        QuicBandwidth::FromBytesAndTimeDelta(_total_bytes_requested, elapsed);
  }
}

void QuicBlockStream::maybe_send_window_request_block() {
  if (write_side_closed()) return;
  const QuicByteCount window = flow_controller()->SendWindowSize();
  const QuicStreamOffset offset = flow_controller()->send_window_offset();
  // Asks when a third or less of the offset is left as window, and once per offset. With a window
  // offset of 300000 the request is due at 100000 bytes or fewer, and the next one only after the
  // offset has moved.
  if (window > offset / 3 || offset == _last_window_request_offset) return;
  QUIC_VLOG(1) << "cid " << connection()->connection_id() << " send WINDOW_REQUEST block";
  _last_window_request_offset = offset;
  char bytes[8];
  // Lowest byte first, whatever the byte order of the machine: 0x0102 becomes 02 01 and six zero
  // bytes.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(offset >> (8 * i));
  iovec iov = {bytes, sizeof(bytes)};
  // It borrows the ids of the last block but belongs to none; WritevBlockData books no bytes for
  // this type, and the receiving stream drops the frame before reassembly.
  WritevBlockData(_last_block_id, _last_p0_block_sequence, BLOCK_TYPE_WINDOW_REQUEST, &iov, 1, 0,
                  false);
}

// Offers the session as much as the window allows, then books what it took. It queues nothing: the
// caller must keep the bytes beyond bytes_consumed.
QuicConsumedData QuicBlockStream::WritevBlockData(uint32_t block_id, uint32_t block_sequence,
                                                  QuicBlockType type, const struct iovec* iov,
                                                  int iov_count, uint64_t offset_in_block,
                                                  bool fin) {
  if (write_side_closed()) {
    QUIC_LOG(ERROR) << Endpoint() << "Stream " << id()
                    << "attempting to write when the write side is closed";
    return QuicConsumedData(0, false);
  }
  uint64_t total = 0;
  for (int i = 0; iov != nullptr && i < iov_count; ++i) total += iov[i].iov_len;
  // A fin without data needs no window, so it passes the zero-window test below.
  const bool bare_fin = fin && total == 0;
  QuicByteCount send_window = flow_controller()->SendWindowSize();
  if (counts_toward_connection_window()) {
    send_window = std::min(send_window, connection_flow_controller()->SendWindowSize());
  }
  // When another stream should go first, marking this one write blocked gets it a later
  // OnCanWrite; without the mark its pending data would have no wake-up.
  if (session()->ShouldYield(id())) {
    session()->MarkConnectionLevelWriteBlocked(id());
    QUIC_VLOG(1) << "consume data 0";
    return QuicConsumedData(0, false);
  }
  if (send_window == 0 && !bare_fin) {
    MaybeSendBlocked();
    QUIC_VLOG(1) << "sendwindow is 0";
    ++connection()->mutable_stats()->delay_by_flow_control_count;
    return QuicConsumedData(0, false);
  }
  uint64_t length = total;
  uint64_t offset_in_stream = stream_bytes_written();
  bool frame_fin = fin;
  if (type == BLOCK_TYPE_P0 || type == BLOCK_TYPE_P1) {
    // Only P0 and P1 are cut to the window. With 5000 bytes and a window of 2000, length becomes
    // 2000 and the fin is held back, since it may go only with the block's last byte.
    if (total > send_window) {
      QUIC_VLOG(1) << "stream " << id() << " shortens write length to " << send_window
                   << " due to flow control";
      length = send_window;
      frame_fin = false;
    }
  } else if (type == BLOCK_TYPE_FEC) {
    // An FEC frame is placed at the end of the P0 block it protects, as stored after that block's
    // write. 0 means no end is stored, and the frame then takes the current stream offset.
    const uint64_t protected_end = _sent_block_manager.get_offset_in_stream(block_id);
    if (protected_end != 0) offset_in_stream = protected_end;
  }
  // The iovecs cut to the length.
  std::vector<QuicIOVectorEntry> cut;
  // Pieces of 1000 and 1500 bytes with a length of 1200 become 1000 and 200.
  uint64_t left = length;
  for (int i = 0; iov != nullptr && i < iov_count && left > 0; ++i) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(iov[i].iov_len, left));
    cut.push_back({iov[i].iov_base, n});
    left -= n;
  }
  // The uncut total goes along with the cut data, so the two differ when the window shortened the
  // write.
  const QuicConsumedData consumed =
      WritevBlockDataInner(block_id, block_sequence, type,
                           QuicIOVector(cut.data(), static_cast<int>(cut.size()), length),
                           offset_in_block, offset_in_stream, frame_fin, total);
  // Only P0 and P1 use up flow-control window and move the stream offset. FEC bytes are counted on
  // the block's FEC record, apart from its data, so that they do not shift get_bytes_written for a
  // pending rest.
  switch (type) {
    case BLOCK_TYPE_P0:
    case BLOCK_TYPE_P1:
      AddBytesSent(consumed.bytes_consumed);
      AddStreamBytesWritten(consumed.bytes_consumed);
      _sent_block_manager.add_bytes_written(block_id, false, consumed.bytes_consumed);
      break;
    case BLOCK_TYPE_FEC:
      _sent_block_manager.add_bytes_written(block_id, true, consumed.bytes_consumed);
      break;
    case BLOCK_TYPE_WINDOW_REQUEST:
      break;
    default:
      _sent_block_manager.add_bytes_written(block_id, false, consumed.bytes_consumed);
      break;
  }
  // Tested again because the session call above can end in this side being closed, which clears
  // the block records.
  if (!write_side_closed()) {
    if (consumed.bytes_consumed == length) {
      if (type == BLOCK_TYPE_P0) {
        // This is the offset that FEC frames for the block are given above.
        _sent_block_manager.update_offset_in_stream(block_id, stream_bytes_written());
      }
      if (!bare_fin) MaybeSendBlocked();
      if (frame_fin && consumed.fin_consumed) set_fin_sent(true);
      // The data went but the fin did not, so the stream asks for another turn to write.
      if (frame_fin && !consumed.fin_consumed) session()->MarkConnectionLevelWriteBlocked(id());
    } else {
      session()->MarkConnectionLevelWriteBlocked(id());
      // The window was open, yet nothing was taken, so the wait is counted as pacing and not as
      // flow control.
      if (consumed.bytes_consumed == 0 && !bare_fin) {
        ++connection()->mutable_stats()->delay_by_pacing_count;
      }
    }
    if (consumed.bytes_consumed > 0 || consumed.fin_consumed) set_busy_counter(0);
  }
  return consumed;
}

QuicConsumedData QuicBlockStream::WritevBlockDataInner(uint32_t block_id, uint32_t block_sequence,
                                                       QuicBlockType type, QuicIOVector iov,
                                                       uint64_t offset_in_block,
                                                       uint64_t offset_in_stream, bool fin,
                                                       uint64_t total_length) {
  return session()->WritevBlockData(this, id(), block_id, block_sequence, type, iov,
                                    offset_in_block, offset_in_stream, fin ? FIN : NO_FIN,
                                    total_length);
}

void QuicBlockStream::OnCanWrite() {
  QUIC_VLOG(1) << "QuicBlockStream OnCanWrite";
  if (!_pending_blocks.empty()) write_pending_block();
}

// Offers the unsent rest of one entry; the caller advances entry.written by the result.
QuicConsumedData QuicBlockStream::write_pending_data(PendingBlockData& entry, bool fin) {
  // An entry with data must have some left. One with empty data and `written` 0 passes, as it
  // carries a bare fin.
  if (entry.written > 0 && entry.written >= entry.data.size()) {
    QUIC_LOG(FATAL) << "Pending offset is beyond available data. offset: " << entry.written
                    << " vs: " << entry.data.size();
    return QuicConsumedData(0, false);
  }
  maybe_send_window_request_block();
  iovec iov = {entry.data.data() + entry.written,
               static_cast<size_t>(entry.data.size() - entry.written)};
  // entry.written misses the bytes sent before the block was queued, so the offset comes from the
  // sent block manager. If 1200 bytes went directly and 800 from the queue, entry.written is 800
  // but the offset is 2000.
  const uint64_t offset_in_block =
      entry.block_type == BLOCK_TYPE_FEC
          ? entry.written
          : _sent_block_manager.get_bytes_written(entry.block_id, false);
  return WritevBlockData(entry.block_id, entry.block_sequence, entry.block_type, &iov, 1,
                         offset_in_block, fin);
}

// Writes the queue in order and stops at the first block that does not go out whole, so that
// blocks stay in id order.
void QuicBlockStream::write_pending_block() {
  QuicConnection::ScopedPacketBundler bundler(connection(), SEND_NO_ACK);
  uint64_t since_flush = 0;
  while (!_pending_blocks.empty()) {
    PendingBlockData& entry = _pending_blocks.front();
    // The fin is not stored in the entry; it is worked out from the id, and only the last block
    // can match.
    const bool fin = entry.block_id == _fin_block_id && fin_buffered();
    const uint64_t left = entry.data.size() - entry.written;
    const QuicConsumedData consumed = write_pending_data(entry, fin);
    entry.written += consumed.bytes_consumed;
    // The entry stays at the front with its progress, and the next OnCanWrite goes on from there.
    if (consumed.bytes_consumed < left) break;
    since_flush += consumed.bytes_consumed;
    // Flushes after about a packet's worth of data, so that small blocks do not wait for the whole
    // queue; a flag of 0 turns this off.
    if (FLAGS_quic_max_packet_size_for_block_stream != 0 &&
        since_flush >= static_cast<uint64_t>(FLAGS_quic_max_packet_size_for_block_stream)) {
      connection()->FlushAllQueuedFrames();
      since_flush = 0;
    }
    if (entry.written != entry.data.size() || consumed.fin_consumed != fin) break;
    // Delay from queuing to the last byte written; it must be read before the entry is popped.
    connection()->record_pending_delay(
        entry.block_id, (connection()->clock()->Now() - entry.enqueue_time).ToMilliseconds());
    _pending_blocks.pop_front();
  }
  // Takes the place of the alarm that SendRequest left unset while blocks were pending.
  if (fin_buffered() && _pending_blocks.empty()) set_tail_fec_alarm();
}

void QuicBlockStream::on_block_stream_frame(const QuicBlockStreamFrame& frame) {
  // The peer picks both numbers: an end past 2^64 - 1 is no offset of any stream.
  if (frame.data_length > kMaxOffset - frame.offset_in_stream) {
    CloseConnectionWithDetails(QUIC_INVALID_STREAM_DATA, "Block stream frame ends beyond 2^64");
    return;
  }
  const uint64_t end = frame.offset_in_stream + frame.data_length;
  // Every stream byte up to the frame's end counts as consumed at once, so the peer's window
  // reopens without waiting for the application.
  if (frame.block_type != BLOCK_TYPE_FEC) SetBytesConsumed(end);
  // FEC frames stay out of the window: their sender writes them whatever its window (they sit at
  // the end of the block they protect and may reach past it), so testing them would close a
  // healthy connection; the reassembly pool bounds them.
  if (frame.data_length != 0 && frame.block_type != BLOCK_TYPE_FEC &&
      MaybeIncreaseHighestReceivedOffset(end) &&
      (flow_controller()->FlowControlViolation() ||
       connection_flow_controller()->FlowControlViolation())) {
    CloseConnectionWithDetails(QUIC_FLOW_CONTROL_RECEIVED_TOO_MUCH_DATA,
                               "Flow control violation after increasing offset");
    return;
  }
  // A window request has no block data, so it must not reach reassembly.
  if (frame.block_type == BLOCK_TYPE_WINDOW_REQUEST) return;
  _received_block_manager.on_block_stream_frame(frame);
}

void QuicBlockStream::on_block_data_available(uint32_t block_id, base::StringPiece data,
                                              QuicBlockType type, bool fin) {
  // An empty block is not handed on, but its fin still counts below.
  if (_block_session != nullptr && !data.empty()) {
    QUIC_VLOG(1) << "cid " << connection()->connection_id() << " sid " << id() << " handle block "
                 << block_id << " length " << data.size() << " type " << int(type);
    _block_session->OnStreamData(data.data(), static_cast<int>(data.size()));
    if (type == BLOCK_TYPE_P0) ++connection()->mutable_stats()->P0_block_handled;
  }
  if (fin) OnFinRead();
}

void QuicBlockStream::OnFinRead() {
  set_fin_received(true);
  CloseReadSide();
}

bool QuicBlockStream::on_block_stream_frame_acked(const QuicBlockStreamFrame* frame,
                                                  QuicTime::Delta delta,
                                                  TransmissionType transmission_type) {
  return _sent_block_manager.on_frame_acked(frame, delta, transmission_type);
}

void QuicBlockStream::on_block_acked(uint32_t block_id, bool is_fec_block,
                                     TransmissionType transmission_type) {
  QUIC_LOG(INFO) << "cid " << connection()->connection_id() << " block is acked block_id "
                 << block_id << " is_fec_block " << is_fec_block
                 << " transmission_type: " << static_cast<char>(transmission_type);
  QuicSentPacketManager& manager = connection()->sent_packet_manager();
  // An acknowledged FEC copy stands for its block, so queued retransmissions of the data are no
  // longer needed.
  if (is_fec_block) {
    session()->CancelRetransmissionForBlock(id(), block_id);
    manager.acked_fec_block(1);
  } else if (transmission_type != NOT_RETRANSMISSION) {
    manager.acked_retransmited_block(1);
  } else {
    manager.acked_block(1);
  }
  _sent_block_manager.mark_block_handled(block_id, is_fec_block);
  // An empty manager means no block is waiting for an acknowledgement. Without a fin the stream
  // stays open for more requests.
  if (_sent_block_manager.empty()) {
    _tail_fec_alarm->Cancel();
    if (fin_buffered()) CloseWriteSide();
  }
}

void QuicBlockStream::on_all_blocks_acked() {
  _tail_fec_alarm->Cancel();
  if (fin_buffered()) CloseWriteSide();
}

void QuicBlockStream::on_block_stream_frame_retransmitted(const QuicBlockStreamFrame& frame,
                                                          QuicTime time) {
  // Data and FEC copy of a block have separate records, so the id alone would not pick the right
  // one.
  _sent_block_manager.record_block_sent(frame.block_id, frame.block_type == BLOCK_TYPE_FEC, time);
}

// Blocks never pass through the sequencer, so closing a side touches nothing of it.
void QuicBlockStream::CloseReadSide() {
  if (read_side_closed()) return;
  QUIC_VLOG(1) << Endpoint() << "Done reading from block stream " << id();
  set_read_side_closed(true);
  if (write_side_closed()) {
    QUIC_VLOG(1) << Endpoint() << "Closing block stream " << id();
    session()->CloseStream(id());
  }
}

void QuicBlockStream::CloseWriteSide() {
  if (write_side_closed()) return;
  QUIC_VLOG(1) << Endpoint() << "Done writing to block stream " << id();
  set_write_side_closed(true);
  // Drops the block records, so a QuicSentBlock pointer taken earlier must not be used after a
  // call that may lead here.
  _sent_block_manager.clear();
  if (read_side_closed()) {
    QUIC_VLOG(1) << Endpoint() << "Closing block stream " << id();
    session()->CloseStream(id());
  }
}

void QuicBlockStream::OnClose() {
  _received_block_manager.clear();
  QuicStream::OnClose();
  // The session is about to destroy the stream; its scheduler entry goes now, while it can.
  if (_block_session != nullptr) _block_session->UnregisterStreamPriority(id());
}

void QuicBlockStream::set_delay_processing_alarm(QuicTime deadline) {
  // Set is for an alarm that is not running; to move the deadline, cancel first.
  _delay_processing_alarm->Set(deadline);
}

void QuicBlockStream::cancel_delay_processing_alarm() { _delay_processing_alarm->Cancel(); }

bool QuicBlockStream::is_delay_processing_alarm_set() const {
  return _delay_processing_alarm->IsSet();
}

// Asks the algorithm which cached FEC blocks to send after this block, fills `ids` and returns
// their number, 0 without an algorithm. As a side effect it raises _max_fec_order, on which the
// tail passes depend.
int QuicBlockStream::get_fec_block_count(uint32_t block_id, uint32_t* ids, int capacity) {
  if (_fec_algorithm == nullptr) return 0;
  QuicSentPacketManager& manager = connection()->sent_packet_manager();
  const int rtt_ms = static_cast<int>(manager.GetRttStats()->latest_rtt().ToMicroseconds() / 1000);
  PredictedLossInfo info;
  manager.invoke_loss_predict(&info);
  // Keeps the highest prediction seen: 2, 5, 3 leaves 5. Testing for above 0 first keeps a
  // negative value from becoming a huge unsigned one.
  if (info.ack_based_order > 0) {
    _max_fec_order =
        std::max<uint64_t>(_max_fec_order, static_cast<uint64_t>(info.ack_based_order));
  }
  return _fec_algorithm->get_fec_block_pattern(
      block_id, ids, capacity, &_sent_block_manager.cached_fec_blocks(), rtt_ms, info);
}

void QuicBlockStream::send_fec_blocks_after(uint32_t block_id, uint64_t consumed) {
  uint32_t ids[kMaxFecBlocksPerRequest] = {};
  const int count = get_fec_block_count(block_id, ids, kMaxFecBlocksPerRequest);
  if (count <= 0) return;
  // The block just written is probably still in the open packet, so its bytes count toward the
  // first flush.
  uint64_t since_flush = consumed;
  const uint64_t flush_size =
      static_cast<uint64_t>(std::max(0, FLAGS_quic_max_packet_size_for_block_stream));
  for (int i = 0; i < count && i < kMaxFecBlocksPerRequest; ++i) {
    QuicSentBlock* fec = _sent_block_manager.get_cached_fec_block(ids[i]);
    if (fec == nullptr) continue;
    // Flushes first if the FEC block would reach the limit. With a flush size of 1000, 700 bytes
    // so far and a 400-byte FEC block, the packet goes out and the count restarts, ending at 400.
    if (flush_size != 0 && since_flush + fec->data().size() >= flush_size) {
      QUIC_VLOG(1) << "packet is flush size " << since_flush;
      connection()->FlushAllQueuedFrames();
      since_flush = 0;
    }
    // At most two tries per block: a cancelled write is repeated after a flush, and since_flush is
    // then 0, so a second failure returns.
    for (;;) {
      QUIC_VLOG(1) << "write fec_block " << ids[i];
      // A copy: the write may end in this block's record being dropped.
      const std::string bytes = fec->data();
      const QuicConsumedData result = WriteOrBufferBlockData(
          ids[i], fec->block_sequence(), BLOCK_TYPE_FEC, bytes, ids[i] == _fin_block_id);
      if (result.bytes_consumed == bytes.size()) {
        since_flush += bytes.size();
        break;
      }
      if (since_flush == 0 || !result.is_cancelled) return;
      QUIC_VLOG(1) << "packet is flush because fec frame can't fill in size " << since_flush;
      connection()->FlushAllQueuedFrames();
      since_flush = 0;
      // Looked up again because the flush may have led to the record being dropped.
      fec = _sent_block_manager.get_cached_fec_block(ids[i]);
      if (fec == nullptr) break;
    }
  }
}

void QuicBlockStream::set_tail_fec_alarm() {
  QUIC_VLOG(1) << "set tail fec alarm";
  // The wait grows with each pass: a flag of 50 gives 50 ms, then 100, then 150. A negative flag
  // counts as 0.
  const int64_t delay_ms =
      int64_t{_tail_fec_count + 1} * std::max(0, FLAGS_quic_tail_fec_frames_delay);
  _tail_fec_alarm->Update(
      connection()->clock()->ApproximateNow() + QuicTime::Delta::FromMilliseconds(delay_ms),
      QuicTime::Delta::FromMilliseconds(1));
}

void QuicBlockStream::cancel_tail_fec_alarm() { _tail_fec_alarm->Cancel(); }

bool QuicBlockStream::should_stop_sending_tail_fec_frames() const {
  if (_max_fec_order == 0 || _sent_block_manager.get_largest_unacked_fec_block_id() == 0) {
    return true;
  }
  // The same limit as kMaxTailFecPasses in send_tail_fec_frames; change both together.
  return _tail_fec_count > 6;
}

// Sends a few cached FEC blocks per firing and walks through the unacknowledged ids in turn. With
// ids 3 to 8 and a limit of 2, the passes send 3 and 4, 5 and 6, 7 and 8, then start again at 3.
void QuicBlockStream::send_tail_fec_frames() {
  QUIC_VLOG(1) << "sending tail fec frames";
  const uint32_t largest = _sent_block_manager.get_largest_unacked_fec_block_id();
  const uint32_t least = _sent_block_manager.get_least_unacked_fec_block_id();
  // Ends the series when no loss was ever predicted, no FEC block is unacknowledged or the passes
  // are used up. Closing also drops the records of blocks not yet acknowledged.
  if (_max_fec_order == 0 || largest == 0 || _tail_fec_count >= kMaxTailFecPasses) {
    _tail_fec_alarm->Cancel();
    CloseWriteSide();
    return;
  }
  ++_tail_fec_count;
  uint32_t ids[kMaxFecBlocksPerRequest] = {};
  // Only the size of the pattern matters here; the ids sent come from the walk below. At least one
  // block goes out per pass.
  int limit = get_fec_block_count(largest, ids, 9);
  if (limit == 0) limit = 1;
  uint32_t id = _next_tail_fec_block_id != 0 ? _next_tail_fec_block_id : least;
  if (id > largest) id = least;
  int written = 0;
  for (; id <= largest && written < limit; ++id) {
    QuicSentBlock* fec = _sent_block_manager.get_cached_fec_block(id);
    // Ids without a cached copy are passed over and do not use up the limit.
    if (fec == nullptr) continue;
    const std::string bytes = fec->data();
    iovec iov = {const_cast<char*>(bytes.data()), bytes.size()};
    // Written directly, so nothing is queued if the session refuses; the block gets another chance
    // when the walk comes round.
    WritevBlockData(id, fec->block_sequence(), BLOCK_TYPE_FEC, &iov, 1, 0, id == _fin_block_id);
    QUIC_LOG(INFO) << "write tail fec_block id " << id;
    ++written;
    // Once the side is closed the records are gone, and setting the alarm again would only wake a
    // finished stream.
    if (write_side_closed()) return;
  }
  _next_tail_fec_block_id = id;
  set_tail_fec_alarm();
}

void QuicBlockStream::update_heading_block_waiting_time() {
  QuicTime::Delta latest = QuicTime::Delta::Zero();
  QuicTime::Delta smoothed = QuicTime::Delta::Zero();
  QuicTime::Delta maximum = QuicTime::Delta::Zero();
  _received_block_manager.get_heading_block_waiting_time(&latest, &smoothed, &maximum);
  connection()->update_heading_block_time(latest, smoothed, maximum);
}

}  // namespace net
