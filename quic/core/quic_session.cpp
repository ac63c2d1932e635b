/*
 * Routes the frames and events of one connection to its streams, and creates, limits and retires
 * those streams. An incoming frame looks up its stream by id and may create it; outgoing data
 * comes from streams that queue in write_blocked_streams_ and get their turns in OnCanWrite.
 * Closing a stream moves it to closed_streams_, which PostProcessAfterData empties later, so a
 * stream can close itself while its own code is running. If the peer's final offset is not known
 * by then, the session remembers the highest offset received, so that the connection's flow
 * control can be settled when the final one arrives. Initialize has to run before frames are
 * processed.
 */
#include "quic/core/quic_session.h"

#include <algorithm>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/frames/quic_control_frames.h"
#include "quic/core/frames/quic_frame.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/quic_crypto_stream.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_packet_creator.h"
#include "quic/core/quic_stream.h"

namespace net {
namespace {

// Holds until OnConfigNegotiated replaces it with the negotiated number.
constexpr size_t kDefaultMaxStreamsPerConnection = 100;
// Write turns without progress before a stream counts as busy looping.
constexpr uint64_t kMaxBusyLoopCount = 20;
// Passed as the stream kind when a block frame may open its stream; the other frame handlers here
// pass 0.
constexpr uint8_t kBlockStreamKind = 7;

template <typename Map>
bool QuicContainsKey(const Map& map, const typename Map::key_type& key) {
  return map.find(key) != map.end();
}

}  // namespace

// Stream ids are split by parity: a server hands out 2, 4, 6 and a client 3, 5, 7. The largest
// peer id starts one step below the first id the peer may open, so on a server id 3 is the first
// new one after 1, and on a client id 2 is the first after 0. The flow controller gets id 0, which
// stands for the whole connection in window updates too.
QuicSession::QuicSession(QuicConnection* connection, const QuicConfig& config)
    : connection_(connection),
      config_(config),
      max_open_outgoing_streams_(kDefaultMaxStreamsPerConnection),
      max_open_incoming_streams_(config_.GetMaxIncomingDynamicStreamsToSend()),
      next_outgoing_stream_id_(connection->perspective() == Perspective::IS_SERVER ? 2 : 3),
      largest_peer_created_stream_id_(connection->perspective() == Perspective::IS_SERVER ? 1 : 0),
      flow_controller_(connection, 0, connection->perspective(),
                       QuicStream::kDefaultFlowControlSendWindow,
                       config_.GetInitialSessionFlowControlWindowToSend(),
                       connection->perspective() == Perspective::IS_SERVER, nullptr) {}

QuicSession::~QuicSession() {
  if (num_locally_closed_incoming_streams_highest_offset_ > max_open_incoming_streams_) {
    QUIC_LOG(WARNING) << "Surprisingly high number of locally closed peer initiated streams"
                         "still waiting for final byte offset: "
                      << num_locally_closed_incoming_streams_highest_offset_;
  }
  // The map holds both directions and the counter the incoming ones, so the difference is the
  // outgoing share.
  const size_t outgoing = locally_closed_streams_highest_offset_.size() -
                          num_locally_closed_incoming_streams_highest_offset_;
  if (outgoing > max_open_outgoing_streams_) {
    QUIC_LOG(WARNING) << "Surprisingly high number of locally closed self initiated streams"
                         "still waiting for final byte offset: "
                      << outgoing;
  }
  // Streams report their buffered bytes back as they go; they must go before the counters.
  dynamic_stream_map_.clear();
  closed_streams_.clear();
}

const char* QuicSession::Endpoint() const {
  return perspective() == Perspective::IS_CLIENT ? "Client: " : "Server: ";
}

// Makes the connection report to this session and enters the crypto stream in the static map.
// Without that entry GetOrCreateStream would treat its id as that of a dynamic stream. The config
// is applied here with its starting values and again in OnConfigNegotiated.
void QuicSession::Initialize() {
  connection_->set_visitor(this);
  connection_->SetSessionNotifier(this);
  connection_->SetFromConfig(config_);
  QUIC_DCHECK_EQ(kCryptoStreamId, GetMutableCryptoStream()->id());
  RegisterStaticStream(kCryptoStreamId, GetMutableCryptoStream());
}

// Static streams are held by raw pointer, so the session does not own them. CloseStreamInner looks
// in the dynamic map alone and therefore leaves them in place. Registering an id twice replaces
// the earlier pointer.
void QuicSession::RegisterStaticStream(QuicStreamId id, QuicStream* stream) {
  static_stream_map_[id] = stream;
}

void QuicSession::ProcessUdpPacket(const QuicSocketAddress& self_address,
                                   const QuicSocketAddress& peer_address,
                                   const QuicReceivedPacket& packet) {
  connection_->ProcessUdpPacket(self_address, peer_address, packet);
}

void QuicSession::OnStreamFrame(const QuicStreamFrame& frame) {
  QuicStream* stream = GetOrCreateStream(frame.stream_id, 0);
  if (stream == nullptr) {
    // The stream is gone (or refused): a fin still settles what the peer sent.
    if (frame.fin) {
      OnFinalByteOffsetReceived(frame.stream_id, frame.offset + frame.data_length);
    }
    return;
  }
  stream->OnStreamFrame(frame);
}

void QuicSession::OnBlockStreamFrame(const QuicBlockStreamFrame& frame) {
  QuicStream* stream = GetOrCreateStream(frame.stream_id, kBlockStreamKind);
  if (stream == nullptr) {
    // As for plain stream frames, the end of the frame is the final length of the stream: an
    // offset of 1000 with 200 bytes gives 1200.
    if (frame.fin_of_stream) {
      OnFinalByteOffsetReceived(frame.stream_id, frame.offset_in_stream + frame.data_length);
    }
    return;
  }
  stream->on_block_stream_frame(frame);
}

void QuicSession::OnRstStream(const QuicRstStreamFrame& frame) {
  // This check has to come first, because GetOrCreateDynamicStream must not be called with a
  // static id.
  if (static_stream_map_.count(frame.stream_id) != 0) {
    connection_->CloseConnection(QUIC_INVALID_STREAM_ID, "Attempt to reset a static stream",
                                 CLOSE_WITH_PACKET);
    return;
  }
  QuicStream* stream = GetOrCreateDynamicStream(frame.stream_id, 0);
  if (stream == nullptr) {
    // A null stream can mean closed, refused or invalid; the handler settles flow control for the
    // closed case.
    HandleRstOnValidNonexistentStream(frame);
    return;
  }
  stream->OnStreamReset(frame);
}

void QuicSession::OnGoAway(const QuicGoAwayFrame& frame) {
  QUIC_DCHECK_LT(frame.last_good_stream_id, next_outgoing_stream_id_);
}

void QuicSession::OnBlockedFrame(const QuicBlockedFrame& frame) {
  QUIC_LOG(INFO) << Endpoint() << "Received BLOCKED frame with stream id: " << frame.stream_id;
}

void QuicSession::OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) {
  // Id 0 addresses the connection's own window; other ids go to their stream.
  if (frame.stream_id == 0) {
    QUIC_LOG(INFO) << Endpoint()
                   << "Received connection level flow control window update with byte offset: "
                   << frame.byte_offset;
    flow_controller_.UpdateSendWindowOffset(frame.byte_offset);
    return;
  }
  QuicStream* stream = GetOrCreateStream(frame.stream_id, 0);
  // A null here is a stream that is closed or was refused, for which a larger send window has no
  // use.
  if (stream != nullptr) stream->OnWindowUpdateFrame(frame);
}

void QuicSession::OnConnectionClosed(QuicErrorCode error, const std::string& error_details,
                                     ConnectionCloseSource source) {
  QUIC_DCHECK(!connection_->connected());
  // The first error is the one kept; a later close does not overwrite it.
  if (error_ == QUIC_NO_ERROR) {
    error_ = error;
    error_details_ = error_details;
  }
  // A stream is expected to leave the map while it handles OnConnectionClosed, so the loop
  // restarts from begin() and holds no iterator across the call. If the stream is still there,
  // CloseStream removes it, which also guarantees that the loop ends.
  while (!dynamic_stream_map_.empty()) {
    auto it = dynamic_stream_map_.begin();
    const QuicStreamId id = it->first;
    it->second->OnConnectionClosed(error, source);
    if (dynamic_stream_map_.count(id) != 0) {
      QUIC_LOG(FATAL) << Endpoint() << "Stream failed to close under OnConnectionClosed";
      CloseStream(id);
    }
  }
}

// The window update serves as the frame the connection asks for, so that the acknowledgement does
// not travel alone.
void QuicSession::OnAckNeedsRetransmittableFrame() { flow_controller_.SendWindowUpdate(); }

// Destroys the streams that CloseStreamInner set aside. It must not run while a method of such a
// stream is still on the call stack.
void QuicSession::PostProcessAfterData() {
  while (!closed_streams_.empty()) closed_streams_.pop_back();
}

void QuicSession::OnCanWrite() {
  // The count is fixed before the loop, so a stream that queues itself again while writing waits
  // for the next call instead of prolonging this one. When the connection is blocked by flow
  // control, the crypto stream alone may get a turn.
  const size_t num_writes = flow_controller_.IsBlocked()
                                ? (write_blocked_streams_.IsCryptoStreamBlocked() ? 1 : 0)
                                : write_blocked_streams_.BlockedStreamCount();
  if (num_writes == 0) return;
  // While the bundler lives, the writes of several streams can share packets, and a queued
  // acknowledgement can go with them.
  QuicConnection::ScopedPacketBundler bundler(connection_, SEND_ACK_IF_QUEUED);
  for (size_t i = 0; i < num_writes; ++i) {
    if (!(write_blocked_streams_.IsCryptoStreamBlocked() ||
          write_blocked_streams_.HasReadyDataStreams())) {
      QUIC_LOG(FATAL) << "WriteBlockedStream is missing";
      connection_->CloseConnection(QUIC_INTERNAL_ERROR, "WriteBlockedStream is missing",
                                   CLOSE_SILENTLY);
      return;
    }
    // Checked before the pop, so when the connection cannot take more the stream keeps its place
    // in the queue.
    if (!connection_->CanWriteStreamData()) return;
    // ShouldYield reads this id to let the stream go on with its turn. It is set back to 0 after
    // the turn.
    currently_writing_stream_id_ = write_blocked_streams_.PopFront();
    QuicStream* stream = GetOrCreateStream(currently_writing_stream_id_, 0);
    // The pop has taken the stream off the list. One that is blocked by its own flow control is
    // not put back here.
    if (stream != nullptr && !stream->flow_controller()->IsBlocked()) {
      const QuicStreamOffset previous_bytes_written = stream->stream_bytes_written();
      const bool previous_fin_sent = stream->fin_sent();
      QUIC_VLOG(1) << "stream " << stream->id() << " bytes_written " << previous_bytes_written
                   << " fin " << previous_fin_sent;
      // The stream may close itself in this call. The pointer still works below because
      // CloseStreamInner moves the object to closed_streams_ and does not destroy it.
      stream->OnCanWrite();
      if (!CheckStreamNotBusyLooping(stream, previous_bytes_written, previous_fin_sent)) {
        QUIC_LOG(FATAL) << "Check failed: CheckStreamNotBusyLooping(stream, "
                           "previous_bytes_written, previous_fin_sent). ";
      }
    }
    currently_writing_stream_id_ = 0;
  }
}

// Compares the stream with the state saved before its turn. New bytes, a newly sent fin, a closed
// write side or a blocked connection explain the turn and reset the counter. Otherwise the counter
// grows, and the 21st fruitless turn in a row is the first to exceed kMaxBusyLoopCount and return
// false.
bool QuicSession::CheckStreamNotBusyLooping(QuicStream* stream,
                                            QuicStreamOffset previous_bytes_written,
                                            bool previous_fin_sent) {
  if (stream->write_side_closed() || flow_controller_.IsBlocked() ||
      previous_bytes_written != stream->stream_bytes_written() ||
      previous_fin_sent != stream->fin_sent()) {
    stream->set_busy_counter(0);
    return true;
  }
  stream->set_busy_counter(stream->busy_counter() + 1);
  QUIC_VLOG(1) << "Suspected busy loop on stream id " << stream->id() << " stream_bytes_written "
               << stream->stream_bytes_written() << " fin " << stream->fin_sent() << " count "
               << stream->busy_counter();
  if (stream->busy_counter() > kMaxBusyLoopCount) {
    QUIC_LOG(ERROR) << "Detected busy loop on stream id " << stream->id()
                    << " stream_bytes_written " << stream->stream_bytes_written() << " fin "
                    << stream->fin_sent();
    return false;
  }
  return true;
}

// Follows the same rule as OnCanWrite: the crypto stream may write although the connection is
// blocked by flow control, while data streams may not.
bool QuicSession::WillingAndAbleToWrite() const {
  return write_blocked_streams_.IsCryptoStreamBlocked() ||
         (!flow_controller_.IsBlocked() && write_blocked_streams_.HasReadyDataStreams());
}

bool QuicSession::HasPendingHandshake() const {
  return write_blocked_streams_.IsCryptoStreamBlocked();
}

// Draining streams no longer count as open, but streams closed here whose final offset is
// outstanding do. With 3 dynamic streams, all of them draining, and 1 such record the sum is 1 and
// the result true. Draining ids are also in the dynamic map, so the subtraction does not go below
// zero.
bool QuicSession::HasOpenDynamicStreams() const {
  return dynamic_stream_map_.size() - draining_streams_.size() +
             locally_closed_streams_highest_offset_.size() >
         0;
}

bool QuicSession::OnFrameAcked(const QuicFrame& frame, QuicTime::Delta ack_delay_time,
                               TransmissionType transmission_type) {
  // Only block stream frames are acknowledged to their stream; stream data has ack listeners.
  if (frame.type != BLOCK_STREAM_FRAME) return false;
  const QuicBlockStreamFrame* block_frame = frame.block_stream_frame;
  if (block_frame == nullptr) {
    QUIC_LOG(FATAL) << "Check failed: p_block_frame != nullptr. ";
    return false;
  }
  // GetStream does not create, so an acknowledgement that arrives after the stream has closed is
  // ignored and does not bring the id back.
  QuicStream* stream = GetStream(block_frame->stream_id);
  if (stream == nullptr) return false;
  return stream->on_block_stream_frame_acked(block_frame, ack_delay_time, transmission_type);
}

void QuicSession::OnBlockStreamFrameRetransmitted(const QuicBlockStreamFrame& frame,
                                                  QuicTime time) {
  QuicStream* stream = GetStream(frame.stream_id);
  if (stream != nullptr) stream->on_block_stream_frame_retransmitted(frame, time);
}

void QuicSession::OnEarlyLost(const QuicFrame& frame) {
  // The type is tested before the pointer, since block_stream_frame has meaning for that type
  // alone.
  if (frame.type != BLOCK_STREAM_FRAME || frame.block_stream_frame == nullptr) return;
  QuicStream* stream = GetStream(frame.block_stream_frame->stream_id);
  if (stream != nullptr) stream->on_block_stream_frame_lost(*frame.block_stream_frame);
}

QuicConsumedData QuicSession::WritevBlockData(QuicStream* stream, QuicStreamId id,
                                              uint32_t block_id, uint32_t block_sequence,
                                              QuicBlockType block_type, QuicIOVector iov,
                                              QuicStreamOffset offset_in_block,
                                              QuicStreamOffset offset_in_stream,
                                              StreamSendingState state, uint64_t total_length) {
  if (!MayWrite(stream, id)) {
    if (id != kCryptoStreamId) QUIC_VLOG(1) << "encryption is not established";
    // Reporting zero bytes and no fin consumed leaves the data with the stream, which can offer it
    // again later.
    return QuicConsumedData(0, false);
  }
  // No ack listener is passed: acknowledgements of block frames reach the stream through
  // OnFrameAcked.
  QuicConsumedData data = connection_->SendBlockStreamData(
      block_id, block_sequence, block_type, id, iov, offset_in_block, offset_in_stream, state,
      nullptr, static_cast<size_t>(total_length));
  // The bytes actually taken are charged to the stream, so the scheduler can weigh them when it
  // picks the next one.
  write_blocked_streams_.ChargeBatchWrite(id, data.bytes_consumed);
  return data;
}

// Drops pending retransmissions for one block and adds the result to the connection's statistics.
// The block counter goes up once per call, even when nothing was left to cancel.
uint64_t QuicSession::CancelRetransmissionForBlock(QuicStreamId stream_id, uint32_t block_id) {
  const uint64_t cancelled =
      connection_->sent_packet_manager().cancel_retransmissions_for_block(stream_id, block_id);
  QuicConnectionStats* stats = connection_->mutable_stats();
  stats->bytes_cancelled_by_fec += cancelled;
  ++stats->blocks_cancelled_by_fec;
  return cancelled;
}

// Gate for both write paths. Writing under the crypto id is reserved for the crypto stream itself,
// because that id is exempt from the encryption check below; another stream using it closes the
// connection.
bool QuicSession::MayWrite(QuicStream* stream, QuicStreamId id) {
  if (id == kCryptoStreamId && stream != GetMutableCryptoStream()) {
    QUIC_LOG(FATAL) << "Stream id mismatch";
    connection_->CloseConnection(QUIC_INTERNAL_ERROR,
                                 "Non-crypto stream attempted to write data as crypto stream.",
                                 CLOSE_WITH_PACKET);
    return false;
  }
  // Only the crypto stream writes before encryption is established.
  return id == kCryptoStreamId || IsEncryptionEstablished();
}

QuicConsumedData QuicSession::WritevData(QuicStream* stream, QuicStreamId id, QuicIOVector iov,
                                         QuicStreamOffset offset, StreamSendingState state,
                                         QuicAckListenerInterface* ack_listener) {
  if (!MayWrite(stream, id)) return QuicConsumedData(0, false);
  QuicConsumedData data = connection_->SendStreamData(id, iov, offset, state, ack_listener);
  write_blocked_streams_.ChargeBatchWrite(id, data.bytes_consumed);
  return data;
}

// Also used to refuse a stream that was not created: the reset goes out, and CloseStreamInner then
// finds no entry and returns. A static stream cannot be reset, so such an id is turned away before
// anything is sent.
void QuicSession::SendRstStream(QuicStreamId id, QuicRstStreamErrorCode error,
                                QuicStreamOffset bytes_written) {
  if (static_stream_map_.count(id) != 0) {
    QUIC_LOG(FATAL) << "Cannot send RST for a static stream with ID " << id;
    return;
  }
  // After a disconnect no frame goes out, but the stream is still closed locally.
  if (connection_->connected()) connection_->SendRstStream(id, error, bytes_written);
  CloseStreamInner(id, true);
}

void QuicSession::SendGoAway(QuicErrorCode error_code, const std::string& reason) {
  // The connection remembers that it has sent one, so a second call has no effect.
  if (connection_->goaway_sent()) return;
  connection_->SendGoAway(error_code, largest_peer_created_stream_id_, reason);
}

void QuicSession::CloseStream(QuicStreamId stream_id) { CloseStreamInner(stream_id, false); }

// Call once per stream: the counter grows even if the id is already in the map, and
// OnFinalByteOffsetReceived lowers it once when it erases the record. CloseStreamInner ensures
// this by returning early when the stream has left the dynamic map.
void QuicSession::InsertLocallyClosedStreamsHighestOffset(QuicStreamId id,
                                                          QuicStreamOffset offset) {
  locally_closed_streams_highest_offset_[id] = offset;
  if (IsIncomingStream(id)) ++num_locally_closed_incoming_streams_highest_offset_;
}

// Takes a stream out of service without destroying it. The maps and counters are brought up to
// date before OnClose runs, so code called from there sees the stream as closed, and a nested
// close of the same id returns at the lookup.
void QuicSession::CloseStreamInner(QuicStreamId stream_id, bool locally_reset) {
  QUIC_VLOG(1) << Endpoint() << "Closing stream " << stream_id;
  auto it = dynamic_stream_map_.find(stream_id);
  if (it == dynamic_stream_map_.end()) {
    QUIC_VLOG(1) << Endpoint() << "Stream is already closed: " << stream_id;
    return;
  }
  QuicStream* stream = it->second.get();
  if (locally_reset) stream->set_rst_sent(true);
  // Ownership moves to closed_streams_, and the raw pointer taken above stays good. Destroying the
  // stream here would pull it from under a caller that is one of its own methods.
  closed_streams_.push_back(std::move(it->second));
  if (!stream->fin_received() && !stream->rst_received()) {
    // The peer still owes the final offset; the difference is credited when it comes.
    InsertLocallyClosedStreamsHighestOffset(stream_id,
                                            stream->flow_controller()->highest_received_offset());
  }
  dynamic_stream_map_.erase(it);
  if (IsIncomingStream(stream_id)) --num_dynamic_incoming_streams_;
  // A draining stream is counted in two places, so both counts have to drop; otherwise
  // GetNumOpenIncomingStreams would subtract a stream that has gone.
  if (draining_streams_.erase(stream_id) > 0 && IsIncomingStream(stream_id)) {
    --num_draining_incoming_streams_;
  }
  stream->OnClose();
  connection_->SetNumOpenStreams(dynamic_stream_map_.size());
}

// Settles connection flow control for a stream that closed here before the peer's final offset was
// known. If 500 was the highest offset received and the final one is 800, the missing 300 bytes
// are added to the connection's highest received offset and then to its consumed bytes, since no
// stream is left to read them. An id without a record is ignored, so a repeated fin or reset is
// not credited twice.
void QuicSession::OnFinalByteOffsetReceived(QuicStreamId stream_id,
                                            QuicStreamOffset final_byte_offset) {
  auto it = locally_closed_streams_highest_offset_.find(stream_id);
  if (it == locally_closed_streams_highest_offset_.end()) return;
  QUIC_VLOG(1) << Endpoint() << "Received final byte offset " << final_byte_offset << " for stream "
               << stream_id;
  // A final offset below what the stream already received is no credit at all.
  const QuicByteCount offset_diff =
      final_byte_offset > it->second ? final_byte_offset - it->second : 0;
  const QuicStreamOffset highest = flow_controller_.highest_received_offset();
  // The sum stops at the maximum instead of wrapping, because a wrapped value would look small and
  // get past the violation check below.
  const QuicStreamOffset new_highest =
      offset_diff > UINT64_MAX - highest ? UINT64_MAX : highest + offset_diff;
  if (flow_controller_.UpdateHighestReceivedOffset(new_highest) &&
      flow_controller_.FlowControlViolation()) {
    connection_->CloseConnection(QUIC_FLOW_CONTROL_RECEIVED_TOO_MUCH_DATA,
                                 "Connection level flow control violation", CLOSE_WITH_PACKET);
    return;
  }
  // Credited after the violation check, so that bytes beyond the advertised window do not widen
  // it.
  flow_controller_.AddBytesConsumed(offset_diff);
  // Without the erase, a second final offset for the stream would be credited again.
  locally_closed_streams_highest_offset_.erase(it);
  if (IsIncomingStream(stream_id)) --num_locally_closed_incoming_streams_highest_offset_;
}

bool QuicSession::IsEncryptionEstablished() const {
  return GetCryptoStream()->encryption_established();
}

bool QuicSession::IsCryptoHandshakeConfirmed() const {
  return GetCryptoStream()->handshake_confirmed();
}

// Applies the negotiated values to a session that is already running. The window options come
// first because they change the windows of this side; the windows received from the peer are
// applied at the end and govern sending.
void QuicSession::OnConfigNegotiated() {
  connection_->SetFromConfig(config_);
  set_max_open_outgoing_streams(config_.HasReceivedMaxIncomingDynamicStreams()
                                    ? config_.ReceivedMaxIncomingDynamicStreams()
                                    : config_.MaxStreamsPerConnection());
  if (perspective() == Perspective::IS_SERVER && config_.HasReceivedConnectionOptions()) {
    const QuicTagVector options = config_.ReceivedConnectionOptions();
    const struct {
      QuicTag tag;
      size_t window;
    } windows[] = {{MakeQuicTag('I', 'F', 'W', '6'), 65536},
                   {MakeQuicTag('I', 'F', 'W', '7'), 131072},
                   {MakeQuicTag('I', 'F', 'W', '8'), 262144},
                   {MakeQuicTag('I', 'F', 'W', '9'), 524288},
                   {MakeQuicTag('I', 'F', 'W', 'a'), 1048576}};
    // The loop does not stop at a match, so if the peer sent several of these tags the last one in
    // the table, which has the largest window, decides.
    for (const auto& w : windows) {
      if (std::find(options.begin(), options.end(), w.tag) != options.end()) {
        AdjustInitialFlowControlWindows(w.window);
      }
    }
  }
  const uint32_t n = config_.GetMaxIncomingDynamicStreamsToSend();
  // Leaves slack above the advertised limit, as the peer may open a stream before it learns that
  // another has ended. The fixed 10 decides for small limits and the tenth for large ones: 50
  // gives 60, and 200 gives 220.
  set_max_open_incoming_streams(
      std::max<size_t>(n + 10, static_cast<size_t>(static_cast<float>(n) * 1.1f)));
  if (config_.HasReceivedInitialStreamFlowControlWindowBytes()) {
    OnNewStreamFlowControlWindow(config_.ReceivedInitialStreamFlowControlWindowBytes());
  }
  if (config_.HasReceivedInitialSessionFlowControlWindowBytes()) {
    OnNewSessionFlowControlWindow(config_.ReceivedInitialSessionFlowControlWindowBytes());
  }
}

// Sets a new stream window and scales the session window to keep their ratio. With 16384 for
// streams and 24576 for the session the ratio is 1.5, so a stream window of 65536 gives a session
// window of 98304. The ratio must be read before the config is overwritten below. If the stream
// window is 0, 1.5 is used, which avoids a division by zero.
void QuicSession::AdjustInitialFlowControlWindows(size_t stream_window) {
  const uint32_t stream_to_send = config_.GetInitialStreamFlowControlWindowToSend();
  const float session_window_multiplier =
      stream_to_send == 0 ? 1.5f
                          : static_cast<float>(config_.GetInitialSessionFlowControlWindowToSend()) /
                                static_cast<float>(stream_to_send);
  QUIC_VLOG(1) << Endpoint() << "Set stream receive window to " << stream_window;
  config_.SetInitialStreamFlowControlWindowToSend(static_cast<uint32_t>(stream_window));
  const size_t session_window =
      static_cast<size_t>(session_window_multiplier * static_cast<float>(stream_window));
  QUIC_VLOG(1) << Endpoint() << "Set session receive window to " << session_window;
  config_.SetInitialSessionFlowControlWindowToSend(static_cast<uint32_t>(session_window));
  flow_controller_.UpdateReceiveWindowSize(session_window);
  // Streams that exist already are updated one by one, since the new config value alone does not
  // reach their flow controllers.
  for (auto& kv : static_stream_map_) {
    kv.second->flow_controller()->UpdateReceiveWindowSize(stream_window);
  }
  for (auto& kv : dynamic_stream_map_) {
    kv.second->flow_controller()->UpdateReceiveWindowSize(stream_window);
  }
}

void QuicSession::OnNewStreamFlowControlWindow(QuicStreamOffset new_window) {
  // A window below the minimum is not applied; it ends the connection, unless that is closed
  // already.
  if (new_window < kMinimumFlowControlSendWindow) {
    QUIC_LOG(ERROR) << "Peer sent us an invalid stream flow control send window: " << new_window
                    << ", below default: " << kMinimumFlowControlSendWindow;
    if (connection_->connected()) {
      connection_->CloseConnection(QUIC_FLOW_CONTROL_INVALID_WINDOW, "New stream window too low",
                                   CLOSE_WITH_PACKET);
    }
    return;
  }
  // A stream the new window unblocks may finish and close at once: walk a copy of the ids.
  std::vector<QuicStreamId> ids;
  ids.reserve(static_stream_map_.size() + dynamic_stream_map_.size());
  for (const auto& kv : static_stream_map_) ids.push_back(kv.first);
  for (const auto& kv : dynamic_stream_map_) ids.push_back(kv.first);
  for (QuicStreamId id : ids) {
    // The lookup is repeated for each id, because a stream handled earlier in the loop may have
    // closed this one.
    QuicStream* stream = GetStream(id);
    if (stream != nullptr) stream->UpdateSendWindowOffset(new_window);
  }
}

void QuicSession::OnNewSessionFlowControlWindow(QuicStreamOffset new_window) {
  if (new_window < kMinimumFlowControlSendWindow) {
    QUIC_LOG(ERROR) << "Peer sent us an invalid session flow control send window: " << new_window
                    << ", below default: " << kMinimumFlowControlSendWindow;
    if (connection_->connected()) {
      connection_->CloseConnection(QUIC_FLOW_CONTROL_INVALID_WINDOW,
                                   "New connection window too low", CLOSE_WITH_PACKET);
    }
    return;
  }
  // This window belongs to the whole connection, so the session's own controller takes it and the
  // streams keep theirs.
  flow_controller_.UpdateSendWindowOffset(new_window);
}

void QuicSession::OnCryptoHandshakeEvent(CryptoHandshakeEvent event) {
  switch (event) {
    case ENCRYPTION_READY:
      // Data streams were held back by MayWrite until now, so the queued ones get their turn.
      OnCanWrite();
      break;
    case ENCRYPTION_RENEWED:
      // Data sent under the earlier keys goes out again first, and new data follows.
      connection_->RetransmitUnackedPackets(ALL_INITIAL_RETRANSMISSION);
      OnCanWrite();
      break;
    case HANDSHAKE_COMPLETE:
      if (!config_.negotiated()) {
        QUIC_LOG(FATAL) << Endpoint() << "Handshake confirmed without parameter negotiation.";
      }
      // Packets sent without encryption need no retransmission once the handshake is complete.
      connection_->NeuterUnencryptedPackets();
      break;
    default:
      QUIC_LOG(ERROR) << Endpoint() << "Got unknown handshake event: " << event;
  }
}

// Marks a stream that stays in the dynamic map but stops counting against the stream limits. The
// insert reports whether the id is new, so a repeated call does not raise the counter twice.
// CloseStreamInner undoes both steps.
void QuicSession::StreamDraining(QuicStreamId stream_id) {
  QUIC_DCHECK(QuicContainsKey(dynamic_stream_map_, stream_id));
  if (draining_streams_.insert(stream_id).second && IsIncomingStream(stream_id)) {
    ++num_draining_incoming_streams_;
  }
}

void QuicSession::MarkConnectionLevelWriteBlocked(QuicStreamId id) {
  if (GetOrCreateStream(id, 0) == nullptr) {
    QUIC_LOG(FATAL) << "Marking unknown stream " << id << " blocked.";
  }
  write_blocked_streams_.AddStream(id);
}

bool QuicSession::ShouldYield(QuicStreamId stream_id) {
  // The stream whose turn it is has been popped from the list and does not give way in the middle
  // of its turn.
  if (stream_id == currently_writing_stream_id_) return false;
  return write_blocked_streams_.ShouldYield(stream_id);
}

// Unlike WillingAndAbleToWrite, this disregards connection flow control and also counts data
// queued in the connection.
bool QuicSession::HasDataToWrite() const {
  return write_blocked_streams_.IsCryptoStreamBlocked() ||
         write_blocked_streams_.HasReadyDataStreams() || connection_->HasQueuedData();
}

bool QuicSession::IsConnectionFlowControlBlocked() const { return flow_controller_.IsBlocked(); }

bool QuicSession::IsStreamFlowControlBlocked() {
  for (auto& kv : static_stream_map_) {
    if (kv.second->flow_controller()->IsBlocked()) return true;
  }
  for (auto& kv : dynamic_stream_map_) {
    if (kv.second->flow_controller()->IsBlocked()) return true;
  }
  return false;
}

// The step of 2 keeps the parity that marks ids of this side.
QuicStreamId QuicSession::GetNextOutgoingStreamId() {
  const QuicStreamId id = next_outgoing_stream_id_;
  next_outgoing_stream_id_ += 2;
  return id;
}

// Compares parities, which works because next_outgoing_stream_id_ moves in steps of 2. On a server
// it is even, so id 5 is incoming and id 4 is not.
bool QuicSession::IsIncomingStream(QuicStreamId id) const {
  return (id % 2) != (next_outgoing_stream_id_ % 2);
}

QuicStream* QuicSession::GetOrCreateStream(QuicStreamId stream_id, uint8_t stream_kind) {
  auto it = static_stream_map_.find(stream_id);
  if (it != static_stream_map_.end()) return it->second;
  return GetOrCreateDynamicStream(stream_id, stream_kind);
}

// Returns the stream or creates it on the peer's first use of the id. A null result means the id
// is closed, was refused, or was invalid and closed the connection, so callers have to handle it.
QuicStream* QuicSession::GetOrCreateDynamicStream(QuicStreamId stream_id, uint8_t stream_kind) {
  QUIC_DCHECK(!QuicContainsKey(static_stream_map_, stream_id))
      << "Attempt to call GetOrCreateDynamicStream for a static stream";
  auto it = dynamic_stream_map_.find(stream_id);
  if (it != dynamic_stream_map_.end()) return it->second.get();
  // Must precede the creation steps below, or a late frame would revive a finished stream.
  if (IsClosedStream(stream_id)) return nullptr;
  if (!IsIncomingStream(stream_id)) {
    // An id of this side's parity that is neither open nor closed has not been handed out yet, so
    // the peer cannot have a frame for it.
    HandleFrameOnNonexistentOutgoingStream(stream_id);
    return nullptr;
  }
  // Once off the available list, an id at or below the largest one counts as closed whenever it is
  // not open. A stream refused below therefore stays refused, and its later frames are dropped.
  available_streams_.erase(stream_id);
  if (!MaybeIncreaseLargestPeerStreamId(stream_id)) return nullptr;
  if (FLAGS_quic_reloadable_flag_quic_refactor_stream_creation) {
    return MaybeCreateIncomingDynamicStream(stream_id);
  }
  if (GetNumOpenIncomingStreams() >= max_open_incoming_streams_) {
    SendRstStream(stream_id, QUIC_REFUSED_STREAM, 0);
    return nullptr;
  }
  return CreateIncomingDynamicStream(stream_id, stream_kind);
}

// Accepts a new highest peer id and records the ids it skips as available, so the peer can still
// open them later. With 5 as the largest so far, id 11 adds (11 - 5) / 2 - 1 = 2 ids, 7 and 9,
// while id 7 adds none. An id that is not above the largest changes nothing.
bool QuicSession::MaybeIncreaseLargestPeerStreamId(QuicStreamId stream_id) {
  if (stream_id <= largest_peer_created_stream_id_) return true;
  const size_t additional_available_streams = (stream_id - largest_peer_created_stream_id_) / 2 - 1;
  const size_t new_num_available_streams = GetNumAvailableStreams() + additional_available_streams;
  // Tested before the loop below, so a huge jump in ids closes the connection instead of filling
  // the set.
  if (new_num_available_streams > MaxAvailableStreams()) {
    QUIC_LOG(INFO) << Endpoint() << "Failed to create a new incoming stream with id:" << stream_id
                   << ".  There are already " << GetNumAvailableStreams()
                   << " streams available, which would become " << new_num_available_streams
                   << ", which exceeds the limit " << MaxAvailableStreams() << ".";
    connection_->CloseConnection(QUIC_TOO_MANY_AVAILABLE_STREAMS,
                                 std::to_string(new_num_available_streams) + " above " +
                                     std::to_string(MaxAvailableStreams()),
                                 CLOSE_WITH_PACKET);
    return false;
  }
  for (QuicStreamId id = largest_peer_created_stream_id_ + 2; id < stream_id; id += 2) {
    available_streams_.insert(id);
  }
  largest_peer_created_stream_id_ = stream_id;
  return true;
}

// Looks up without creating, for callers to whom a missing stream is an ordinary case, such as
// acknowledgements.
QuicStream* QuicSession::GetStream(QuicStreamId id) const {
  auto static_it = static_stream_map_.find(id);
  if (static_it != static_stream_map_.end()) return static_it->second;
  auto it = dynamic_stream_map_.find(id);
  return it == dynamic_stream_map_.end() ? nullptr : it->second.get();
}

bool QuicSession::IsOpenStream(QuicStreamId id) const {
  QUIC_DCHECK_NE(0u, id);
  return static_stream_map_.count(id) != 0 || dynamic_stream_map_.count(id) != 0;
}

// Tells a finished id from one not yet used. An id of this side is closed if it was handed out and
// is no longer open. A peer id is closed if it is at or below the largest seen and not waiting in
// available_streams_: after a jump from 5 to 11, id 9 is not closed until it has been used.
bool QuicSession::IsClosedStream(QuicStreamId id) const {
  QUIC_DCHECK_NE(0u, id);
  if (IsOpenStream(id)) return false;
  if (!IsIncomingStream(id)) return id < next_outgoing_stream_id_;
  if (id > largest_peer_created_stream_id_) return false;
  return available_streams_.count(id) == 0;
}

void QuicSession::HandleFrameOnNonexistentOutgoingStream(QuicStreamId stream_id) {
  QUIC_DCHECK(!IsClosedStream(stream_id));
  connection_->CloseConnection(QUIC_INVALID_STREAM_ID, "Data for nonexistent stream",
                               CLOSE_WITH_PACKET);
}

// A reset carries the final offset, so it settles flow control as a fin would. For a refused
// stream there is no record, and the call has no effect.
void QuicSession::HandleRstOnValidNonexistentStream(const QuicRstStreamFrame& frame) {
  if (IsClosedStream(frame.stream_id)) {
    OnFinalByteOffsetReceived(frame.stream_id, frame.byte_offset);
  }
}

// Takes ownership of the stream. The id must be in neither map, since an existing entry would be
// replaced and the incoming counter raised a second time.
void QuicSession::ActivateStream(std::unique_ptr<QuicStream> stream) {
  const QuicStreamId stream_id = stream->id();
  QUIC_VLOG(1) << Endpoint() << "num_streams: " << dynamic_stream_map_.size() << ". activating "
               << stream_id;
  QUIC_DCHECK(!QuicContainsKey(dynamic_stream_map_, stream_id));
  QUIC_DCHECK(!QuicContainsKey(static_stream_map_, stream_id));
  dynamic_stream_map_[stream_id] = std::move(stream);
  if (IsIncomingStream(stream_id)) ++num_dynamic_incoming_streams_;
  connection_->SetNumOpenStreams(dynamic_stream_map_.size());
}

// The number compared with max_open_incoming_streams_. With 10 dynamic streams, 3 of them
// draining, and 2 closed here but still awaiting the peer's final offset, the result is 9.
// Counting the last group keeps a peer from gaining room while it has not finished those streams.
size_t QuicSession::GetNumOpenIncomingStreams() const {
  return num_dynamic_incoming_streams_ - num_draining_incoming_streams_ +
         num_locally_closed_incoming_streams_highest_offset_;
}

size_t QuicSession::GetNumDynamicOutgoingStreams() const {
  QUIC_DCHECK_GE(dynamic_stream_map_.size(), num_dynamic_incoming_streams_);
  return dynamic_stream_map_.size() - num_dynamic_incoming_streams_;
}

size_t QuicSession::GetNumDrainingOutgoingStreams() const {
  QUIC_DCHECK_GE(draining_streams_.size(), num_draining_incoming_streams_);
  return draining_streams_.size() - num_draining_incoming_streams_;
}

size_t QuicSession::GetNumLocallyClosedOutgoingStreamsHighestOffset() const {
  QUIC_DCHECK_GE(locally_closed_streams_highest_offset_.size(),
                 num_locally_closed_incoming_streams_highest_offset_);
  return locally_closed_streams_highest_offset_.size() -
         num_locally_closed_incoming_streams_highest_offset_;
}

// Mirrors the incoming count, with the outgoing parts derived as total minus incoming. Adding
// before subtracting keeps the unsigned result from dipping below zero on the way.
size_t QuicSession::GetNumOpenOutgoingStreams() const {
  QUIC_DCHECK_GE(GetNumDynamicOutgoingStreams() + GetNumLocallyClosedOutgoingStreamsHighestOffset(),
                 GetNumDrainingOutgoingStreams());
  return GetNumDynamicOutgoingStreams() + GetNumLocallyClosedOutgoingStreamsHighestOffset() -
         GetNumDrainingOutgoingStreams();
}

// Creation depends on the concrete session. The base versions here log a fatal error and return
// null, so a subclass that uses these paths has to override them.
QuicStream* QuicSession::GetOrCreateOutgoingStream(QuicStreamId, uint8_t) {
  QUIC_LOG(FATAL) << "This method should be overrided";
  return nullptr;
}

std::unique_ptr<QuicStream> QuicSession::CreateStream(QuicStreamId, uint8_t) {
  QUIC_LOG(FATAL) << "Should be overrided";
  return nullptr;
}

QuicStream* QuicSession::CreateAndActivateStream(QuicStreamId id, uint8_t stream_kind) {
  std::unique_ptr<QuicStream> stream = CreateStream(id, stream_kind);
  if (stream == nullptr) return nullptr;
  // The raw pointer is taken before the move empties the unique_ptr; the session owns the stream
  // from then on.
  QuicStream* raw = stream.get();
  ActivateStream(std::move(stream));
  return raw;
}

bool QuicSession::ShouldCreateIncomingDynamicStream2(QuicStreamId id) {
  QUIC_DCHECK(FLAGS_quic_reloadable_flag_quic_refactor_stream_creation);
  if (goaway_received()) {
    QUIC_LOG(INFO) << "Failed to create a new outgoing stream. "
                   << "Already received goaway.";
    return false;
  }
  if (!IsIncomingStream(id)) {
    QUIC_LOG(INFO) << "invalid incoming stream id: " << id;
    return false;
  }
  if (!connection_->connected()) {
    QUIC_LOG(INFO) << "ShouldCreateIncomingDynamicStream called when disconnected";
    return false;
  }
  // Being over the limit is the one refusal that is answered with a reset, so the peer learns that
  // this stream will not be served. The refusals above send nothing.
  if (GetNumOpenIncomingStreams() < max_open_incoming_streams_) return true;
  QUIC_VLOG(1) << "Reset stream (refused) " << id;
  SendRstStream(id, QUIC_REFUSED_STREAM, 0);
  return false;
}

// Without a connection, without encryption or after a goaway from the peer no new stream is
// started. At the limit the caller just gets false: no id has been taken yet, so there is nothing
// to reset.
bool QuicSession::ShouldCreateOutgoingDynamicStream2() {
  QUIC_DCHECK(FLAGS_quic_reloadable_flag_quic_refactor_stream_creation);
  if (!connection_->connected()) {
    QUIC_LOG(INFO) << "ShouldCreateOutgoingDynamicStream called when disconnected";
    return false;
  }
  if (!IsEncryptionEstablished()) {
    QUIC_LOG(INFO) << "Encryption not established so no outgoing stream "
                   << "created.";
    return false;
  }
  if (goaway_received()) {
    QUIC_LOG(INFO) << "Failed to create a new outgoing stream. "
                   << "Already received goaway.";
    return false;
  }
  if (GetNumOpenOutgoingStreams() < max_open_outgoing_streams_) return true;
  QUIC_LOG(INFO) << "Failed to create a new outgoing stream. "
                 << "Already " << GetNumOpenOutgoingStreams() << " open.";
  return false;
}

QuicStream* QuicSession::MaybeCreateIncomingDynamicStream(QuicStreamId id) {
  if (!ShouldCreateIncomingDynamicStream2(id)) return nullptr;
  return CreateAndActivateStream(id, 0);
}

QuicStream* QuicSession::MaybeCreateOutgoingDynamicStream(uint8_t, uint8_t stream_kind) {
  if (!ShouldCreateOutgoingDynamicStream2()) return nullptr;
  // The id is taken after permission is granted, so a refusal leaves no hole in the sequence. If
  // CreateStream returns null, the id has still been used up.
  return CreateAndActivateStream(GetNextOutgoingStreamId(), stream_kind);
}

void QuicSession::set_max_open_outgoing_streams(size_t max_open_outgoing_streams) {
  QUIC_LOG(INFO) << "Setting max_open_outgoing_streams_ to " << max_open_outgoing_streams;
  max_open_outgoing_streams_ = max_open_outgoing_streams;
}

// Streams already open are not closed when the limit drops below their number; the new value
// counts from the next creation on.
void QuicSession::set_max_open_incoming_streams(size_t max_open_incoming_streams) {
  QUIC_LOG(INFO) << "Setting max_open_incoming_streams_ to " << max_open_incoming_streams;
  max_open_incoming_streams_ = max_open_incoming_streams;
  QUIC_LOG(INFO) << "MaxAvailableStreams() became " << MaxAvailableStreams();
}

}  // namespace net
