/*
 * Runs the client end of a connection: it starts the crypto handshake, creates and gates streams,
 * and passes session events on to an optional visitor. Initialize must come before CryptoConnect
 * or any outgoing stream, because both go through the crypto stream it creates. Streams are built
 * by CreateStream, have one direction closed, and are then handed to ActivateStream, after which
 * callers hold only a raw pointer. The visitor may be null, and each event is checked for that
 * before it is forwarded.
 */
#include "quic/core/quic_client_block_session.h"

#include "quic/base/logging.h"
#include "quic/core/quic_block_stream.h"
#include "quic/core/quic_flags.h"

namespace net {

QuicClientBlockSession::QuicClientBlockSession(const QuicConfig& config, QuicConnection* connection,
                                               const QuicServerId& server_id,
                                               QuicCryptoClientConfig* crypto_config,
                                               Visitor* visitor, bool owns_connection)
    : QuicAsrSession(connection, config),
      owned_connection_(owns_connection ? connection : nullptr),
      server_id_(server_id),
      crypto_config_(crypto_config),
      visitor_(visitor) {}

QuicClientBlockSession::~QuicClientBlockSession() {
  // The connection goes first: nothing it does on the way out may reach a half-destroyed
  // session.
  connection()->SetSessionNotifier(nullptr);
  // Members are destroyed in reverse order of declaration, which would leave the connection until
  // after the crypto stream; resetting it here ends it while the other members still exist. With
  // an unowned connection this does nothing.
  owned_connection_.reset();
}

void QuicClientBlockSession::Initialize() {
  // The crypto stream is set before the base class initializes, so that GetMutableCryptoStream
  // already returns it if the base asks for it.
  crypto_stream_ = CreateQuicCryptoStream();
  QuicAsrSession::Initialize();
}

std::unique_ptr<QuicCryptoClientStream> QuicClientBlockSession::CreateQuicCryptoStream() {
  return std::make_unique<QuicCryptoClientStream>(server_id_, this, crypto_config_, this);
}

bool QuicClientBlockSession::CryptoConnect() { return crypto_stream_->CryptoConnect(); }

int QuicClientBlockSession::GetNumSentClientHellos() const {
  return crypto_stream_->num_sent_client_hellos();
}

int QuicClientBlockSession::GetNumReceivedServerConfigUpdates() const {
  return crypto_stream_->num_scup_messages_received();
}

void QuicClientBlockSession::OnWriteBlocked() {
  if (visitor_ != nullptr) visitor_->OnWriteBlocked();
}

void QuicClientBlockSession::OnConfigNegotiated() {
  QuicAsrSession::OnConfigNegotiated();
  if (visitor_ != nullptr) visitor_->OnHandshakeConfirmed();
}

void QuicClientBlockSession::OnStreamData(const char* data, int length) {
  if (visitor_ != nullptr) visitor_->OnStreamData(data, length);
}

void QuicClientBlockSession::CloseStreamInner(QuicStreamId stream_id, bool locally_reset) {
  // The base class closes the stream first, so the visitor hears of it only once that work is
  // done.
  QuicAsrSession::CloseStreamInner(stream_id, locally_reset);
  if (visitor_ != nullptr) visitor_->OnStreamClosed(stream_id);
}

std::unique_ptr<QuicStream> QuicClientBlockSession::CreateStream(QuicStreamId id, uint8_t kind) {
  if (kind != 0) return std::make_unique<QuicBlockStream>(id, this, kind);
  return std::make_unique<QuicAsrClientStream>(id, this);
}

QuicStream* QuicClientBlockSession::CreateOutgoingDynamicStream(uint8_t, uint8_t kind) {
  if (!ShouldCreateOutgoingDynamicStream()) return nullptr;
  std::unique_ptr<QuicStream> stream = CreateStream(GetNextOutgoingStreamId(), kind);
  // The raw pointer is taken now because the move into ActivateStream empties the unique_ptr.
  QuicStream* raw = stream.get();
  // An outgoing stream only sends.
  raw->CloseReadSide();
  // Nothing will arrive on it: it counts as finished in the receive direction.
  if (config()->IsUnidirectionalStreamEnabled(Perspective::IS_CLIENT)) raw->set_fin_received(true);
  ActivateStream(std::move(stream));
  return raw;
}

QuicStream* QuicClientBlockSession::MaybeCreateOutgoingDynamicStream(uint8_t priority,
                                                                     uint8_t kind) {
  // A request/response stream made by the base class stays in the session, but the caller gets
  // null for it.
  QuicStream* stream = QuicAsrSession::MaybeCreateOutgoingDynamicStream(priority, kind);
  return stream != nullptr && stream->is_block_stream() ? stream : nullptr;
}

QuicStream* QuicClientBlockSession::GetOrCreateOutgoingStream(QuicStreamId id, uint8_t kind) {
  // Only a data stream is handed back: the crypto stream is not one of the client's.
  auto it = dynamic_streams().find(id);
  if (it != dynamic_streams().end()) return it->second.get();
  // The new stream takes the next outgoing id, which may differ from the one asked for, so callers
  // should read the id from the result and expect null when creation is refused. The 3 fills the
  // priority parameter, which CreateOutgoingDynamicStream ignores.
  return CreateOutgoingDynamicStream(3, kind);
}

// The kind is reduced before CreateStream sees it: kind 3 gives a block stream of kind 3, while
// kind 2 becomes 0 and gives a request/response stream. An outgoing kind 2 would be a block
// stream.
QuicStream* QuicClientBlockSession::CreateIncomingDynamicStream(QuicStreamId id, uint8_t kind) {
  if (!ShouldCreateIncomingDynamicStream(id)) return nullptr;
  // Incoming: an odd kind makes a block stream, an even one a request/response stream.
  std::unique_ptr<QuicStream> stream = CreateStream(id, kind % 2 == 1 ? kind : 0);
  QuicStream* raw = stream.get();
  // An incoming stream only receives.
  raw->CloseWriteSide();
  // Nothing will be sent on it, so closing it owes the peer no reset.
  if (config()->IsUnidirectionalStreamEnabled(Perspective::IS_CLIENT)) raw->set_fin_sent(true);
  ActivateStream(std::move(stream));
  return raw;
}

bool QuicClientBlockSession::ShouldCreateIncomingDynamicStream(QuicStreamId) {
  QUIC_DCHECK(!FLAGS_quic_reloadable_flag_quic_refactor_stream_creation);
  if (!connection()->connected()) {
    QUIC_LOG(FATAL) << "ShouldCreateIncomingDynamicStream called when disconnected";
    return false;
  }
  if (goaway_received()) {
    QUIC_LOG(INFO) << "Failed to create a new outgoing stream. "
                   << "Already received goaway.";
    return false;
  }
  return true;
}

bool QuicClientBlockSession::ShouldCreateOutgoingDynamicStream() {
  QUIC_DCHECK(!FLAGS_quic_reloadable_flag_quic_refactor_stream_creation);
  if (!connection()->connected()) {
    QUIC_LOG(FATAL) << "ShouldCreateOutgoingDynamicStream called when disconnected";
    return false;
  }
  if (!crypto_stream_->encryption_established()) {
    QUIC_LOG(FATAL) << "Encryption not established so no outgoing stream created.";
    return false;
  }
  // The limit is exclusive: with a maximum of 100, the hundredth stream is allowed while 99 are
  // open, and the next is refused until one closes.
  if (GetNumOpenOutgoingStreams() < max_open_outgoing_streams()) return true;
  QUIC_VLOG(1) << "No more streams should be created. "
               << "Already " << GetNumOpenOutgoingStreams() << " open.";
  return false;
}

// Updates the first incoming block stream met in the map's iteration order and stops there;
// outgoing and request/response streams are passed over.
void QuicClientBlockSession::OnSampleAlarm() {
  for (auto& entry : dynamic_streams()) {
    QuicStream* stream = entry.second.get();
    if (IsIncomingStream(stream->id()) && stream->is_block_stream()) {
      static_cast<QuicBlockStream*>(stream)->update_heading_block_waiting_time();
      return;
    }
  }
}

}  // namespace net
