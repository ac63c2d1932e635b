// The base of every stream a session owns: queues what the session cannot take at once, feeds
// received frames to its sequencer, keeps the stream's flow-control windows and feeds the
// connection's, sends and receives resets, and closes its read and write sides independently.
// When both sides are closed it asks the session to close it.
#ifndef QUIC_CORE_QUIC_STREAM_H_
#define QUIC_CORE_QUIC_STREAM_H_

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "quic/base/ref_counted.h"
#include "quic/base/string_piece.h"
#include "quic/core/quic_ack_listener_interface.h"
#include "quic/core/quic_connection_close_delegate_interface.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_flow_controller.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_stream_sequencer.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"
#include "quic/net/quic_socket_address.h"

namespace net {

class QuicSession;
struct QuicBlockStreamFrame;
struct QuicRstStreamFrame;
struct QuicStreamFrame;
struct QuicWindowUpdateFrame;

class QuicStream {
 public:
  // Send window when the peer announced none.
  static constexpr QuicStreamOffset kDefaultFlowControlSendWindow = 60 * 1024;

  QuicStream(QuicStreamId id, QuicSession* session);
  QuicStream(const QuicStream&) = delete;
  QuicStream& operator=(const QuicStream&) = delete;
  virtual ~QuicStream();

  virtual void OnStreamFrame(const QuicStreamFrame& frame);
  virtual void on_block_stream_frame(const QuicBlockStreamFrame& frame);
  // Drains the queued writes as far as the session takes them.
  virtual void OnCanWrite();
  // The session calls it just before destroying the stream.
  virtual void OnClose();
  virtual void OnStreamReset(const QuicRstStreamFrame& frame);
  virtual void OnConnectionClosed(QuicErrorCode error, ConnectionCloseSource source);
  // Everything up to the fin was consumed (or discarded).
  virtual void OnFinRead();
  // Data at the read offset, or the end of the stream, is there: read it from sequencer().
  virtual void OnDataAvailable() = 0;
  virtual void Reset(QuicRstStreamErrorCode error);
  virtual void CloseConnectionWithDetails(QuicErrorCode error, const std::string& details);
  virtual void OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame);
  virtual bool is_block_stream() const { return false; }
  // Block stream frames acknowledged, re-sent or lost early; only block streams have any.
  virtual bool on_block_stream_frame_acked(const QuicBlockStreamFrame* frame,
                                           QuicTime::Delta ack_delay_time,
                                           TransmissionType transmission_type);
  virtual void on_block_stream_frame_retransmitted(const QuicBlockStreamFrame&, QuicTime) {}
  virtual void on_block_stream_frame_lost(const QuicBlockStreamFrame&) {}
  // Hooks of the block machinery; a plain stream reports a call as a fault.
  virtual bool retransmit_block_stream_data(uint32_t block_id);
  virtual void set_delay_processing_alarm(QuicTime deadline);
  virtual void cancel_delay_processing_alarm();
  virtual bool is_delay_processing_alarm_set() const;
  virtual void StopReading();
  virtual QuicSocketAddress PeerAddressOfLatestPacket() const;
  virtual void CloseReadSide();
  virtual void CloseWriteSide();

  // Writes what the session accepts now and queues the rest, in order.
  void WriteOrBufferData(base::StringPiece data, bool fin, QuicAckListenerInterface* ack_listener);
  // The same for data the caller gives away: a tail that must wait is kept, not copied.
  void WriteOrBufferOwnedData(std::string data, bool fin, QuicAckListenerInterface* ack_listener);
  // One flow-controlled write attempt.
  QuicConsumedData WritevData(const struct iovec* iov, int iov_count, bool fin,
                              QuicAckListenerInterface* ack_listener);
  void AddBytesSent(QuicByteCount bytes);
  void AddBytesConsumed(QuicByteCount bytes);
  void SetBytesConsumed(QuicByteCount bytes);
  // False when the offset does not raise the highest received offset.
  bool MaybeIncreaseHighestReceivedOffset(QuicStreamOffset new_offset);
  void MaybeSendBlocked();
  void UpdateSendWindowOffset(QuicStreamOffset new_offset);
  bool HasBufferedData() const { return !queued_data_.empty(); }
  QuicVersion version() const;
  void AddRandomPaddingAfterFin() { add_random_padding_after_fin_ = true; }

  QuicStreamId id() const { return id_; }
  QuicRstStreamErrorCode stream_error() const { return stream_error_; }
  QuicErrorCode connection_error() const { return connection_error_; }
  bool reading_stopped() const { return sequencer_.ignore_read_data() || read_side_closed_; }
  bool read_side_closed() const { return read_side_closed_; }
  bool write_side_closed() const { return write_side_closed_; }
  bool fin_received() const { return fin_received_; }
  bool fin_sent() const { return fin_sent_; }
  // The session marks a one-way stream finished in the direction it never uses.
  void set_fin_sent(bool fin_sent) { fin_sent_ = fin_sent; }
  void set_fin_received(bool fin_received) { fin_received_ = fin_received; }
  bool rst_sent() const { return rst_sent_; }
  void set_rst_sent(bool rst_sent) { rst_sent_ = rst_sent; }
  bool rst_received() const { return rst_received_; }
  uint64_t stream_bytes_read() const { return stream_bytes_read_; }
  uint64_t stream_bytes_written() const { return stream_bytes_written_; }
  size_t queued_data_bytes() const { return queued_data_bytes_; }
  int num_frames_received() const { return sequencer_.num_frames_received(); }
  int num_duplicate_frames_received() const { return sequencer_.num_duplicate_frames_received(); }
  QuicFlowController* flow_controller() { return &flow_controller_; }
  const QuicFlowController* flow_controller() const { return &flow_controller_; }
  uint64_t busy_counter() const { return busy_counter_; }
  void set_busy_counter(uint64_t busy_counter) { busy_counter_ = busy_counter; }
  QuicStreamSequencer* sequencer() { return &sequencer_; }
  QuicSession* session() const { return session_; }

 protected:
  // Hands the bytes to the session; block streams replace it.
  virtual QuicConsumedData WritevDataInner(QuicIOVector iov, QuicStreamOffset offset, bool fin,
                                           QuicAckListenerInterface* ack_listener);
  void set_rst_received(bool rst_received) { rst_received_ = rst_received; }
  void set_stream_error(QuicRstStreamErrorCode error) { stream_error_ = error; }
  // The crypto stream's bytes do not count against the connection's windows.
  void DisableConnectionFlowControlForThisStream() {
    stream_contributes_to_connection_flow_control_ = false;
  }
  // For streams that close their sides their own way (block streams).
  void set_read_side_closed(bool closed) { read_side_closed_ = closed; }
  void set_write_side_closed(bool closed) { write_side_closed_ = closed; }
  bool fin_buffered() const { return fin_buffered_; }
  void set_fin_buffered(bool fin_buffered) { fin_buffered_ = fin_buffered; }
  void AddStreamBytesWritten(uint64_t bytes) { stream_bytes_written_ += bytes; }
  QuicFlowController* connection_flow_controller() { return connection_flow_controller_; }
  bool counts_toward_connection_window() const {
    return stream_contributes_to_connection_flow_control_;
  }
  Perspective perspective() const { return perspective_; }
  // Zeroes the count of bytes written (a restart of the crypto stream at offset 0).
  void ResetStreamBytesWritten() { stream_bytes_written_ = 0; }
  void ResetStreamBytesRead() { stream_bytes_read_ = 0; }
  const char* Endpoint() const;

 private:
  void WriteOrBufferData(base::StringPiece data, std::string* owned, bool fin,
                         QuicAckListenerInterface* ack_listener);

  struct PendingData {
    PendingData(std::string data_in, QuicAckListenerInterface* ack_listener_in);
    std::string data;
    // Bytes of `data` the session accepted since the write was queued.
    size_t offset;
    base::scoped_refptr<QuicAckListenerInterface> ack_listener;
  };

  std::list<PendingData> queued_data_;
  size_t queued_data_bytes_ = 0;
  QuicStreamSequencer sequencer_;
  QuicStreamId id_;
  QuicSession* session_;
  uint64_t stream_bytes_read_ = 0;
  uint64_t stream_bytes_written_ = 0;
  QuicRstStreamErrorCode stream_error_ = QUIC_STREAM_NO_ERROR;
  QuicErrorCode connection_error_ = QUIC_NO_ERROR;
  bool read_side_closed_ = false;
  bool write_side_closed_ = false;
  bool fin_buffered_ = false;
  bool fin_sent_ = false;
  bool fin_received_ = false;
  bool rst_sent_ = false;
  bool rst_received_ = false;
  Perspective perspective_;
  QuicFlowController flow_controller_;
  QuicFlowController* connection_flow_controller_;
  bool stream_contributes_to_connection_flow_control_ = true;
  uint64_t busy_counter_ = 0;
  bool add_random_padding_after_fin_ = false;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_STREAM_H_
