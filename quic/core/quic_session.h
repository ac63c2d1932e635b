// The layer between one connection and its streams: hands out stream ids, decides whether a
// peer's id may open a stream, owns every stream but the crypto stream, closes streams and
// keeps the connection-level flow control right after they are gone. As the connection's
// visitor it dispatches stream frames, serves write opportunities by priority and hears
// the end of the connection. Closed streams are destroyed only after the current packet, since
// streams close themselves from inside their own callbacks.
#ifndef QUIC_CORE_QUIC_SESSION_H_
#define QUIC_CORE_QUIC_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "quic/base/small_map.h"
#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/quic_config.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_flow_controller.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_write_blocked_list.h"
#include "quic/core/session_notifier_interface.h"

namespace net {

class CryptoHandshakeMessage;
class QuicCryptoStream;
class QuicStream;

class QuicSession : public QuicConnectionVisitorInterface, public SessionNotifierInterface {
 public:
  // Up to 10 streams are kept in opening order (a closed one's place taken by the newest), then
  // in a hash map: iteration follows that order.
  using DynamicStreamMap =
      base::small_map<std::unordered_map<QuicStreamId, std::unique_ptr<QuicStream>>, 10>;
  using StaticStreamMap = base::small_map<std::unordered_map<QuicStreamId, QuicStream*>, 2>;

  enum CryptoHandshakeEvent {
    // Streams may write; the client handshake never raises it.
    ENCRYPTION_READY = 0,
    // Initial keys are in place after a full hello.
    ENCRYPTION_RENEWED = 1,
    // Forward-secure keys are in place and the configuration processed.
    HANDSHAKE_COMPLETE = 2,
  };

  QuicSession(QuicConnection* connection, const QuicConfig& config);
  QuicSession(const QuicSession&) = delete;
  QuicSession& operator=(const QuicSession&) = delete;
  ~QuicSession() override;

  // Once, after the crypto stream exists and before anything is sent.
  virtual void Initialize();

  // QuicConnectionVisitorInterface
  void OnStreamFrame(const QuicStreamFrame& frame) override;
  void OnBlockStreamFrame(const QuicBlockStreamFrame& frame) override;
  void OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) override;
  void OnBlockedFrame(const QuicBlockedFrame& frame) override;
  void OnRstStream(const QuicRstStreamFrame& frame) override;
  void OnGoAway(const QuicGoAwayFrame& frame) override;
  void OnConnectionClosed(QuicErrorCode error, const std::string& error_details,
                          ConnectionCloseSource source) override;
  void OnWriteBlocked() override {}
  void OnSuccessfulVersionNegotiation(const QuicVersion&) override {}
  void OnCanWrite() override;
  void OnCongestionWindowChange(QuicTime) override {}
  void OnConnectionMigration(PeerAddressChangeType) override {}
  void OnPathDegrading() override {}
  void PostProcessAfterData() override;
  void OnAckNeedsRetransmittableFrame() override;
  bool WillingAndAbleToWrite() const override;
  bool HasPendingHandshake() const override;
  bool HasOpenDynamicStreams() const override;

  // SessionNotifierInterface
  bool OnFrameAcked(const QuicFrame& frame, QuicTime::Delta ack_delay_time,
                    TransmissionType transmission_type) override;
  void OnStreamFrameRetransmitted(const QuicStreamFrame&) override {}
  void OnFrameLost(const QuicFrame&) override {}
  void OnFramesToRetransmit(const QuicFrames&, TransmissionType) override {}
  bool IsFrameOutstanding(const QuicFrame&) const override { return false; }
  bool HasPendingCryptoData() const override { return false; }
  void OnBlockStreamFrameRetransmitted(const QuicBlockStreamFrame& frame, QuicTime time) override;
  // A block stream frame was found lost before its retransmission time.
  virtual void OnEarlyLost(const QuicFrame& frame);

  virtual void ProcessUdpPacket(const QuicSocketAddress& self_address,
                                const QuicSocketAddress& peer_address,
                                const QuicReceivedPacket& packet);
  // Writes for a stream; only the crypto stream writes before encryption is established.
  virtual QuicConsumedData WritevData(QuicStream* stream, QuicStreamId id, QuicIOVector iov,
                                      QuicStreamOffset offset, StreamSendingState state,
                                      QuicAckListenerInterface* ack_listener);
  // Writes one piece of a block for a block stream; same checks as WritevData.
  virtual QuicConsumedData WritevBlockData(QuicStream* stream, QuicStreamId id, uint32_t block_id,
                                           uint32_t block_sequence, QuicBlockType block_type,
                                           QuicIOVector iov, QuicStreamOffset offset_in_block,
                                           QuicStreamOffset offset_in_stream,
                                           StreamSendingState state, uint64_t total_length);
  // Drops every pending retransmission of the block's frames; returns the bytes cancelled.
  uint64_t CancelRetransmissionForBlock(QuicStreamId stream_id, uint32_t block_id);
  virtual void SendRstStream(QuicStreamId id, QuicRstStreamErrorCode error,
                             QuicStreamOffset bytes_written);
  virtual void CloseStream(QuicStreamId stream_id);
  virtual bool IsEncryptionEstablished() const;
  virtual bool IsCryptoHandshakeConfirmed() const;
  virtual void OnConfigNegotiated();
  virtual void OnCryptoHandshakeEvent(CryptoHandshakeEvent event);
  virtual void OnCryptoHandshakeMessageSent(const CryptoHandshakeMessage&) {}
  virtual void OnCryptoHandshakeMessageReceived(const CryptoHandshakeMessage&) {}
  // A stream whose fin was both sent and received.
  virtual void StreamDraining(QuicStreamId id);

  virtual QuicCryptoStream* GetMutableCryptoStream() = 0;
  virtual const QuicCryptoStream* GetCryptoStream() const = 0;

  void SendGoAway(QuicErrorCode error_code, const std::string& reason);
  void MarkConnectionLevelWriteBlocked(QuicStreamId id);
  // False for the stream the write loop is serving.
  bool ShouldYield(QuicStreamId stream_id);
  bool HasDataToWrite() const;
  bool IsConnectionFlowControlBlocked() const;
  bool IsStreamFlowControlBlocked();

  QuicStreamId GetNextOutgoingStreamId();
  bool IsIncomingStream(QuicStreamId id) const;
  QuicStream* GetOrCreateStream(QuicStreamId stream_id, uint8_t stream_kind);
  QuicStream* GetOrCreateDynamicStream(QuicStreamId stream_id, uint8_t stream_kind);
  // Never creates.
  QuicStream* GetStream(QuicStreamId id) const;
  bool IsOpenStream(QuicStreamId id) const;
  bool IsClosedStream(QuicStreamId id) const;

  size_t GetNumOpenIncomingStreams() const;
  size_t GetNumOpenOutgoingStreams() const;
  size_t GetNumDynamicOutgoingStreams() const;
  size_t GetNumDrainingOutgoingStreams() const;
  size_t GetNumLocallyClosedOutgoingStreamsHighestOffset() const;
  size_t GetNumActiveStreams() const {
    return dynamic_stream_map_.size() - draining_streams_.size();
  }
  size_t GetNumAvailableStreams() const { return available_streams_.size(); }
  size_t GetNumLocallyClosedStreams() const {
    return locally_closed_streams_highest_offset_.size();
  }
  size_t MaxAvailableStreams() const { return max_open_incoming_streams_ * 10; }
  void set_max_open_outgoing_streams(size_t max_open_outgoing_streams);
  void set_max_open_incoming_streams(size_t max_open_incoming_streams);
  size_t max_open_outgoing_streams() const { return max_open_outgoing_streams_; }
  size_t max_open_incoming_streams() const { return max_open_incoming_streams_; }
  QuicStreamId largest_peer_created_stream_id() const { return largest_peer_created_stream_id_; }

  QuicConnection* connection() { return connection_; }
  const QuicConnection* connection() const { return connection_; }
  QuicConfig* config() { return &config_; }
  QuicFlowController* flow_controller() { return &flow_controller_; }
  QuicWriteBlockedList* write_blocked_list() { return &write_blocked_streams_; }
  QuicErrorCode error() const { return error_; }
  const std::string& error_details() const { return error_details_; }
  Perspective perspective() const { return connection_->perspective(); }
  bool goaway_sent() const { return connection_->goaway_sent(); }
  bool goaway_received() const { return connection_->goaway_received(); }
  size_t num_streams_pending_deletion() const { return closed_streams_.size(); }

  // The creation path taken instead of the limit check in GetOrCreateDynamicStream when
  // FLAGS_quic_reloadable_flag_quic_refactor_stream_creation is set.
  virtual bool ShouldCreateIncomingDynamicStream2(QuicStreamId id);
  virtual bool ShouldCreateOutgoingDynamicStream2();
  virtual QuicStream* MaybeCreateIncomingDynamicStream(QuicStreamId id);
  virtual QuicStream* MaybeCreateOutgoingDynamicStream(uint8_t priority, uint8_t stream_kind);
  // The active stream of ours with the id, else a new outgoing one; a concrete session supplies
  // it, this one has none.
  virtual QuicStream* GetOrCreateOutgoingStream(QuicStreamId id, uint8_t stream_kind);

 protected:
  // A new stream of the kind (0: request/response), not yet activated; null here.
  virtual std::unique_ptr<QuicStream> CreateStream(QuicStreamId id, uint8_t stream_kind);
  QuicStream* CreateAndActivateStream(QuicStreamId id, uint8_t stream_kind);
  // Builds a stream of the kind (0: request/response) for a peer's id, or null to refuse it.
  virtual QuicStream* CreateIncomingDynamicStream(QuicStreamId id, uint8_t stream_kind) = 0;
  // Takes the stream into the registry.
  virtual void ActivateStream(std::unique_ptr<QuicStream> stream);
  virtual void CloseStreamInner(QuicStreamId stream_id, bool locally_reset);
  virtual void OnFinalByteOffsetReceived(QuicStreamId id, QuicStreamOffset final_byte_offset);
  virtual void HandleFrameOnNonexistentOutgoingStream(QuicStreamId stream_id);
  virtual void HandleRstOnValidNonexistentStream(const QuicRstStreamFrame& frame);
  bool MaybeIncreaseLargestPeerStreamId(QuicStreamId stream_id);
  void InsertLocallyClosedStreamsHighestOffset(QuicStreamId id, QuicStreamOffset offset);
  void RegisterStaticStream(QuicStreamId id, QuicStream* stream);
  const char* Endpoint() const;

  DynamicStreamMap& dynamic_streams() { return dynamic_stream_map_; }
  // Closed streams the session destroys after the current event.
  std::vector<std::unique_ptr<QuicStream>>& closed_streams() { return closed_streams_; }

 private:
  // False when the write must not reach the connection: a stream other than the crypto stream
  // using its id (the connection is closed) or a data stream before encryption is established.
  bool MayWrite(QuicStream* stream, QuicStreamId id);
  bool CheckStreamNotBusyLooping(QuicStream* stream, QuicStreamOffset previous_bytes_written,
                                 bool previous_fin_sent);
  void AdjustInitialFlowControlWindows(size_t stream_window);
  void OnNewStreamFlowControlWindow(QuicStreamOffset new_window);
  void OnNewSessionFlowControlWindow(QuicStreamOffset new_window);

  std::map<QuicStreamId, QuicStreamOffset> locally_closed_streams_highest_offset_;
  QuicConnection* connection_;
  std::vector<std::unique_ptr<QuicStream>> closed_streams_;
  QuicConfig config_;
  size_t max_open_outgoing_streams_;
  size_t max_open_incoming_streams_;
  StaticStreamMap static_stream_map_;
  DynamicStreamMap dynamic_stream_map_;
  QuicStreamId next_outgoing_stream_id_;
  std::set<QuicStreamId> available_streams_;
  std::set<QuicStreamId> draining_streams_;
  QuicWriteBlockedList write_blocked_streams_;
  QuicStreamId largest_peer_created_stream_id_;
  size_t num_dynamic_incoming_streams_ = 0;
  size_t num_draining_incoming_streams_ = 0;
  size_t num_locally_closed_incoming_streams_highest_offset_ = 0;
  QuicErrorCode error_ = QUIC_NO_ERROR;
  std::string error_details_;
  QuicFlowController flow_controller_;
  QuicStreamId currently_writing_stream_id_ = 0;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_SESSION_H_
