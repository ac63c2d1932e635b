// The connection's single entry point for what it sends: decides what goes in
// the next packet and in which order (ack, stop waiting, control frames, then
// data), batching packets until full when asked to.
#ifndef QUIC_CORE_QUIC_PACKET_GENERATOR_H_
#define QUIC_CORE_QUIC_PACKET_GENERATOR_H_

#include <cstddef>
#include <memory>

#include "quic/core/congestion_control/send_algorithm_interface.h"
#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_packet_creator.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_types.h"

namespace net {

// Tells the delegate whether the packet carries crypto stream data; ConsumeData is the one caller
// that passes IS_HANDSHAKE.
enum IsHandshake : uint8_t {
  NOT_HANDSHAKE = 0,
  IS_HANDSHAKE = 1,
};

// Code tests for a fin with != NO_FIN, so a new value added here would count as a fin.
enum StreamSendingState {
  NO_FIN = 0,
  FIN = 1,
  // A fin followed by random padding.
  FIN_AND_PADDING = 2,
};

class QuicPacketGenerator {
 public:
  // Supplies the send decision and the contents of acks and stop waiting frames, on top of what
  // the packet creator needs.
  class DelegateInterface : public QuicPacketCreator::DelegateInterface {
   public:
    ~DelegateInterface() override = default;
    // Asked before each new packet of data. A false answer makes the Consume methods stop early
    // and leaves queued frames waiting, unless a flush is forced.
    virtual bool ShouldGeneratePacket(HasRetransmittableData retransmittable,
                                      IsHandshake handshake) = 0;
    // Called at the moment the ack is added, and again if that add fails.
    virtual const QuicFrame GetUpdatedAckFrame() = 0;
    // Writes into storage owned by the generator, which the queued frame then points to.
    virtual void PopulateStopWaitingFrame(QuicStopWaitingFrame* stop_waiting) = 0;
  };

  QuicPacketGenerator(QuicConnectionId connection_id, QuicFramer* framer,
                      QuicRandom* random_generator, QuicBufferAllocator* buffer_allocator,
                      DelegateInterface* delegate);
  // Copying is barred because the destructor deletes the queued frames' records, which two copies
  // would both try to do.
  QuicPacketGenerator(const QuicPacketGenerator&) = delete;
  QuicPacketGenerator& operator=(const QuicPacketGenerator&) = delete;
  ~QuicPacketGenerator();

  // May send at once when the delegate agrees; otherwise the request is remembered in the two
  // flags.
  void SetShouldSendAck(bool also_send_stop_waiting);
  // Takes the frame's record.
  void AddControlFrame(const QuicFrame& frame);

  // The result may cover only part of iov. The caller must keep the rest and offer it again with
  // the offset moved on by the bytes consumed.
  QuicConsumedData ConsumeData(QuicStreamId id, QuicIOVector iov, QuicStreamOffset offset,
                               StreamSendingState state, QuicAckListenerInterface* listener);
  QuicConsumedData ConsumeBlockData(QuicBlockId block_id, QuicBlockSequence block_sequence,
                                    QuicBlockType block_type, QuicStreamId stream_id,
                                    QuicIOVector iov, QuicStreamOffset offset_in_block,
                                    QuicStreamOffset offset_in_stream, StreamSendingState state,
                                    QuicAckListenerInterface* listener, size_t block_data_length);
  // Takes a plain bool for the fin, so random padding cannot be requested on this path.
  QuicConsumedData ConsumeDataFastPath(QuicStreamId id, const QuicIOVector& iov,
                                       QuicStreamOffset offset, bool fin,
                                       QuicAckListenerInterface* listener);
  QuicConsumedData ConsumeBlockDataFastPath(QuicBlockId block_id, QuicBlockSequence block_sequence,
                                            QuicBlockType block_type, QuicStreamId stream_id,
                                            const QuicIOVector& iov,
                                            QuicStreamOffset offset_in_block,
                                            QuicStreamOffset offset_in_stream, bool fin,
                                            QuicAckListenerInterface* listener,
                                            size_t block_data_length);

  // Requires that the open packet has no frames, because the packet length is changed for the
  // probe.
  void GenerateMtuDiscoveryPacket(QuicByteCount target_mtu, QuicAckListenerInterface* listener);

  bool InBatchMode() const { return batch_mode_; }
  // Must be paired with FinishBatchOperations; until then a partly filled packet can stay open
  // without being sent.
  void StartBatchOperations() { batch_mode_ = true; }
  void FinishBatchOperations();
  void FlushAllQueuedFrames();

  // True if anything waits, whether already in the open packet or not yet added to it.
  bool HasQueuedFrames() const;
  bool IsPendingPacketEmpty() const;
  bool HasRetransmittableFrames() const;
  // Covers only what has not reached the packet creator: the two flags and the control frame
  // queue. Frames in the open packet are reported by IsPendingPacketEmpty.
  bool HasPendingFrames() const;

  void StopSendingVersion() { packet_creator_.StopSendingVersion(); }
  void SetDiversificationNonce(const DiversificationNonce& nonce) {
    packet_creator_.SetDiversificationNonce(nonce);
  }
  void UpdateSequenceNumberLength(QuicPacketNumber least_packet_awaited_by_peer,
                                  QuicPacketCount max_packets_in_flight) {
    packet_creator_.UpdatePacketNumberLength(least_packet_awaited_by_peer, max_packets_in_flight);
  }
  void SetConnectionIdLength(uint32_t length);
  void set_encryption_level(EncryptionLevel level) { packet_creator_.set_encryption_level(level); }
  void SetEncrypter(EncryptionLevel level, QuicEncrypter* encrypter) {
    packet_creator_.SetEncrypter(level, encrypter);
  }
  void SetTransmissionType(TransmissionType type) { packet_creator_.SetTransmissionType(type); }
  std::unique_ptr<QuicEncryptedPacket> SerializeVersionNegotiationPacket(
      const QuicVersionVector& supported_versions) {
    return packet_creator_.SerializeVersionNegotiationPacket(supported_versions);
  }
  void ReserializeAllFrames(const QuicPendingRetransmission& retransmission, char* buffer,
                            size_t buffer_len) {
    packet_creator_.ReserializeAllFrames(retransmission, buffer, buffer_len);
  }

  QuicPacketNumber packet_number() const { return packet_creator_.packet_number(); }
  QuicByteCount GetCurrentMaxPacketLength() const { return packet_creator_.max_packet_length(); }
  // Call only while the open packet holds no frames.
  void SetMaxPacketLength(QuicByteCount length);
  void AddRandomPadding();

  QuicPacketCreator* packet_creator() { return &packet_creator_; }
  const QuicFrames& queued_control_frames() const { return queued_control_frames_; }
  bool should_send_ack() const { return should_send_ack_; }
  bool should_send_stop_waiting() const { return should_send_stop_waiting_; }

 private:
  void SendQueuedFrames(bool flush);
  bool CanSendWithNextPendingFrameAddition() const;
  bool AddNextPendingFrame();

  // Not owned.
  DelegateInterface* delegate_;
  QuicPacketCreator packet_creator_;
  // Owns the records of frames the creator has not yet accepted; the destructor deletes what is
  // left.
  QuicFrames queued_control_frames_;
  bool batch_mode_;
  // Only the wish to send is stored. The ack itself is fetched from the delegate when it is added,
  // so repeated requests merge into one.
  bool should_send_ack_;
  bool should_send_stop_waiting_;
  // Kept as a member because the QuicFrame made from it holds its address, which must stay valid
  // after AddNextPendingFrame returns.
  QuicStopWaitingFrame pending_stop_waiting_frame_;
  QuicRandom* random_generator_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_PACKET_GENERATOR_H_
