/*
 * Carries requests and answers over ordinary streams. A request is written under one packet
 * bundler; an answer is drained from the sequencer into a string and handed to the session in one
 * piece after the fin. Streams enter the session's write-blocked list when built and leave it when
 * destroyed, so the session's destructor has to cut that link first.
 */
#include "quic/core/quic_asr_session.h"

#include <algorithm>
#include <limits>

#include "quic/base/logging.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/quic_connection.h"

namespace net {

QuicAsrSession::QuicAsrSession(QuicConnection* connection, const QuicConfig& config)
    : QuicSession(connection, config) {}

QuicAsrSession::~QuicAsrSession() {
  // Streams outlive this part of the session briefly; they must not reach its write-blocked
  // list when they go.
  for (auto& entry : dynamic_streams()) {
    if (auto* stream = dynamic_cast<QuicAsrStream*>(entry.second.get())) stream->ClearSession();
  }
  for (const std::unique_ptr<QuicStream>& closed : closed_streams()) {
    if (auto* stream = dynamic_cast<QuicAsrStream*>(closed.get())) stream->ClearSession();
  }
}

void QuicAsrSession::OnStreamFrameData(QuicStreamId stream_id, const char* data, uint64_t length,
                                       bool fin) {
  QuicStream* stream = GetOrCreateDynamicStream(stream_id, 0);
  if (stream == nullptr) return;
  // Read once before the loop: delivering a frame may raise the highest received offset, so later
  // pieces are placed by adding done to this start.
  const QuicStreamOffset offset = stream->flow_controller()->highest_received_offset();
  QUIC_VLOG(1) << "De-encapsulating DATA frame for stream " << stream_id << " offset " << offset
               << " len " << length << " fin " << fin;
  // A frame holds at most 65535 bytes: longer data goes as consecutive frames, the fin on the
  // last.
  constexpr uint64_t kMaxFrameData = std::numeric_limits<QuicPacketLength>::max();
  uint64_t done = 0;
  // Runs at least once, so zero length still delivers an empty frame that can carry the fin. With
  // 70000 bytes and fin set, the first pass sends 65535 bytes without the fin, the second 4465
  // bytes at offset + 65535 with it.
  do {
    const uint64_t piece = std::min(length - done, kMaxFrameData);
    const bool last = done + piece == length;
    // Handling a frame may close the connection or remove the stream, so the loop condition looks
    // at both again before the next piece.
    OnStreamFrame(QuicStreamFrame(stream_id, fin && last, offset + done,
                                  base::StringPiece(data + done, static_cast<size_t>(piece))));
    done += piece;
  } while (done < length && connection()->connected() && GetStream(stream_id) == stream);
}

QuicStream* QuicAsrSession::MaybeCreateOutgoingDynamicStream(uint8_t priority,
                                                             uint8_t stream_kind) {
  QuicStream* stream = QuicSession::MaybeCreateOutgoingDynamicStream(priority, stream_kind);
  // The stream registered itself at its default priority while being built, so the requested one
  // is applied afterwards. The cast gives null for a failed creation and for other stream types,
  // and both are returned unchanged.
  if (auto* asr = dynamic_cast<QuicAsrStream*>(stream)) asr->SetPriority(priority);
  return stream;
}

void QuicAsrSession::RegisterStreamPriority(QuicStreamId id, uint8_t priority) {
  write_blocked_list()->RegisterStream(id, priority);
}

void QuicAsrSession::UnregisterStreamPriority(QuicStreamId id) {
  write_blocked_list()->UnregisterStream(id);
}

void QuicAsrSession::UpdateStreamPriority(QuicStreamId id, uint8_t priority) {
  write_blocked_list()->UpdateStreamPriority(id, priority);
}

void QuicAsrSession::CloseConnectionWithDetails(QuicErrorCode error, const std::string& details) {
  connection()->CloseConnection(error, details, CLOSE_WITH_PACKET);
}

QuicAsrStream::QuicAsrStream(QuicStreamId id, QuicAsrSession* session)
    : QuicStream(id, session), asr_session_(session) {
  QUIC_DCHECK_NE(kCryptoStreamId, id);
  // priority_ already holds its default of 3, because member initializers run before the
  // constructor body.
  asr_session_->RegisterStreamPriority(id, priority_);
}

QuicAsrStream::~QuicAsrStream() {
  // The pointer is null once ClearSession has run; the list is then out of reach and the entry is
  // left alone.
  if (asr_session_ != nullptr) asr_session_->UnregisterStreamPriority(id());
}

void QuicAsrStream::OnCanWrite() {
  QuicStream::OnCanWrite();
  // An empty buffer alone is not enough: until the fin has gone out, more data may still be
  // written.
  if (!HasBufferedData() && fin_sent()) CloseWriteSide();
}

void QuicAsrStream::OnClose() { QuicStream::OnClose(); }

void QuicAsrStream::OnStreamReset(const QuicRstStreamFrame& frame) {
  if (frame.error_code != QUIC_STREAM_NO_ERROR) {
    QuicStream::OnStreamReset(frame);
    return;
  }
  // The peer wants no more of the request but still sends its answer to the end.
  QUIC_VLOG(1) << "Received QUIC_STREAM_NO_ERROR, not discarding response";
  // The base handler is bypassed on this path, so the reset is recorded step by step here. Only
  // the write side closes; reading goes on.
  set_rst_received(true);
  MaybeIncreaseHighestReceivedOffset(frame.byte_offset);
  set_stream_error(frame.error_code);
  CloseWriteSide();
}

int QuicAsrStream::Readv(const struct iovec* iov, size_t iov_len) {
  return sequencer()->Readv(iov, iov_len);
}

int QuicAsrStream::GetReadableRegions(iovec* iov, size_t iov_len) const {
  return const_cast<QuicAsrStream*>(this)->sequencer()->GetReadableRegions(iov, iov_len);
}

void QuicAsrStream::MarkConsumed(size_t num_bytes) { sequencer()->MarkConsumed(num_bytes); }

bool QuicAsrStream::IsDoneReading() const {
  return const_cast<QuicAsrStream*>(this)->sequencer()->IsClosed();
}

bool QuicAsrStream::HasBytesToRead() const {
  return const_cast<QuicAsrStream*>(this)->sequencer()->HasBytesToRead();
}

void QuicAsrStream::SetPriority(uint8_t priority) {
  QUIC_DCHECK_EQ(0u, stream_bytes_written());
  // After ClearSession only the stream's own value changes.
  if (asr_session_ != nullptr) asr_session_->UpdateStreamPriority(id(), priority);
  priority_ = priority;
}

QuicAsrClientStream::QuicAsrClientStream(QuicStreamId id, QuicAsrSession* session)
    : QuicAsrStream(id, session), response_session_(session) {}

void QuicAsrClientStream::OnStreamFrame(const QuicStreamFrame& frame) {
  if (!write_side_closed()) {
    QUIC_VLOG(1) << "Got a response before the request was complete.  "
                 << "Aborting request.";
    CloseWriteSide();
  }
  // A request stream's read side is closed, so the stream drops the bytes; the stream itself
  // lives on until the session has processed the packet.
  QuicStream::OnStreamFrame(frame);
}

// May run many times for one answer. Each call moves what is readable into response_, and only a
// call that finds the sequencer closed delivers it.
void QuicAsrClientStream::OnDataAvailable() {
  while (HasBytesToRead()) {
    struct iovec iov;
    if (GetReadableRegions(&iov, 1) == 0) break;
    QUIC_VLOG(1) << "Client processed " << iov.iov_len << " bytes for stream " << id();
    response_.append(static_cast<const char*>(iov.iov_base), iov.iov_len);
    MarkConsumed(iov.iov_len);
  }
  if (!IsDoneReading()) {
    // More is still to come, so the sequencer is left unblocked and can call this method again for
    // later bytes.
    sequencer()->SetUnblocked();
    return;
  }
  OnFinRead();
  QUIC_VLOG(1) << "received data +++++++++++++++ len " << response_.size();
  // An answer made up of nothing but a fin is not reported to the session.
  if (!response_.empty()) {
    response_session_->OnStreamData(response_.data(), static_cast<int>(response_.size()));
  }
}

// The result counts bytes accepted, not bytes sent: some may stay buffered until OnCanWrite.
uint64_t QuicAsrClientStream::SendRequest(const std::string& request, bool fin) {
  // One bundler for the call, so the request leaves in as few packets as it can.
  QuicConnection::ScopedPacketBundler bundler(response_session_->connection(), SEND_ACK_IF_QUEUED);
  if (!request.empty()) WriteOrBufferData(request, fin, nullptr);
  return request.size();
}

}  // namespace net
