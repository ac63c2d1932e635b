// A stream of numbered blocks. Each SendRequest writes one block as block stream frames; the
// peer reassembles every block apart and hands complete blocks to its application in block-id
// order, waiting a bounded time for late P1 blocks (Part of the received block manager). Caller
// supplied FEC blocks are cached and sent again after later blocks and in timed tail passes
// until the block or its FEC copy is acknowledged. Flow-control windows, resets and closing are
// the plain stream's.
#ifndef QUIC_CORE_QUIC_BLOCK_STREAM_H_
#define QUIC_CORE_QUIC_BLOCK_STREAM_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/fec/adaptive_block_fec_algorithm.h"
#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/quic_alarm.h"
#include "quic/core/quic_block_data_visitor.h"
#include "quic/core/quic_received_block_manager.h"
#include "quic/core/quic_sent_block_manager.h"
#include "quic/core/quic_stream.h"

namespace net {

class QuicAsrSession;

class QuicBlockStream : public QuicStream,
                        public QuicBlockDataVisitorInterface,
                        public QuicBlockDelayAlarmInterface {
 public:
  // Most FEC blocks one pattern names.
  static constexpr int kMaxFecBlocksPerRequest = 10;
  // Tail passes before tail FEC gives up and closes the write side.
  static constexpr uint32_t kMaxTailFecPasses = 7;

  struct PendingBlockData {
    uint32_t block_id = 0;
    std::string data;
    uint64_t written = 0;
    std::vector<uint32_t> fec_block_ids;
    uint64_t fec_offset = 0;
    uint32_t block_sequence = 0;
    QuicBlockType block_type = BLOCK_TYPE_P0;
    QuicTime enqueue_time = QuicTime::Zero();
    void pend_new_fec_block(uint32_t id, uint64_t value) {
      fec_block_ids.push_back(id);
      if (value != 0 && fec_offset == 0) fec_offset = value;
    }
  };

  static bool should_be_added_into_send_window(QuicBlockType type) { return type < 2; }
  static bool should_respect_pacing(QuicBlockType type) {
    return type != BLOCK_TYPE_WINDOW_REQUEST;
  }
  static bool should_be_retransmitted(QuicBlockType type) {
    return type == BLOCK_TYPE_P0 || type == BLOCK_TYPE_WINDOW_REQUEST;
  }

  QuicBlockStream(QuicStreamId id, QuicSession* session, uint8_t kind = 0);
  ~QuicBlockStream() override;

  // One block of the type; false after the fin was queued or for an empty block without fin.
  bool SendRequest(base::StringPiece data, QuicBlockType type, bool fin);
  bool SendRequest(base::StringPiece data, uint8_t type, bool fin) {
    return SendRequest(data, static_cast<QuicBlockType>(type), fin);
  }
  // One P0 block with the caller's FEC block for it; FEC blocks due after it are sent too.
  bool SendRequest(base::StringPiece data, base::StringPiece fec, bool fin);
  QuicConsumedData WriteOrBufferBlockData(uint32_t block_id, uint32_t block_sequence,
                                          QuicBlockType type, base::StringPiece data, bool fin);
  QuicConsumedData WritevBlockData(uint32_t block_id, uint32_t block_sequence, QuicBlockType type,
                                   const struct iovec* iov, int iov_count, uint64_t offset_in_block,
                                   bool fin);

  // QuicStream
  void on_block_stream_frame(const QuicBlockStreamFrame& frame) override;
  void OnCanWrite() override;
  void OnClose() override;
  void OnFinRead() override;
  void OnDataAvailable() override {}
  bool is_block_stream() const override { return true; }
  void CloseReadSide() override;
  void CloseWriteSide() override;
  bool on_block_stream_frame_acked(const QuicBlockStreamFrame* frame, QuicTime::Delta delta,
                                   TransmissionType transmission_type) override;
  void on_block_stream_frame_retransmitted(const QuicBlockStreamFrame& frame,
                                           QuicTime time) override;
  void on_block_stream_frame_lost(const QuicBlockStreamFrame&) override {}

  // QuicBlockDataVisitorInterface
  void on_block_data_available(uint32_t block_id, base::StringPiece data, QuicBlockType type,
                               bool fin) override;
  void on_block_acked(uint32_t block_id, bool is_fec_block,
                      TransmissionType transmission_type) override;
  void on_all_blocks_acked();

  // QuicBlockDelayAlarmInterface
  void set_delay_processing_alarm(QuicTime deadline) override;
  void cancel_delay_processing_alarm() override;
  bool is_delay_processing_alarm_set() const override;
  void process_block_in_alarm() { _received_block_manager.process_block_in_alarm(); }

  // FEC.
  int get_fec_block_count(uint32_t block_id, uint32_t* ids, int capacity);
  void set_tail_fec_alarm();
  void cancel_tail_fec_alarm();
  void send_tail_fec_frames();
  bool should_stop_sending_tail_fec_frames() const;
  void update_heading_block_waiting_time();

  void set_fec_algorithm(BlockFecInterface* algorithm) { _fec_algorithm = algorithm; }
  QuicSentBlockManager* sent_block_manager() { return &_sent_block_manager; }
  QuicReceivedBlockManager* received_block_manager() { return &_received_block_manager; }
  size_t pending_block_count() const { return _pending_blocks.size(); }
  uint32_t last_block_id() const { return _last_block_id; }
  uint32_t last_p0_block_sequence() const { return _last_p0_block_sequence; }
  uint32_t tail_fec_count() const { return _tail_fec_count; }
  bool is_tail_fec_alarm_set() const { return _tail_fec_alarm->IsSet(); }
  uint64_t max_fec_order() const { return _max_fec_order; }

 protected:
  virtual QuicConsumedData WritevBlockDataInner(uint32_t block_id, uint32_t block_sequence,
                                                QuicBlockType type, QuicIOVector iov,
                                                uint64_t offset_in_block, uint64_t offset_in_stream,
                                                bool fin, uint64_t total_length);

 private:
  void record_bytes_sent(uint64_t length, bool fin);
  void maybe_send_window_request_block();
  void write_pending_block();
  QuicConsumedData write_pending_data(PendingBlockData& entry, bool fin);
  void send_fec_blocks_after(uint32_t block_id, uint64_t consumed);
  QuicConnection* connection();

  QuicSentBlockManager _sent_block_manager;
  QuicReceivedBlockManager _received_block_manager;
  QuicAsrSession* _block_session;  // not owned; null for another kind of session
  std::list<PendingBlockData> _pending_blocks;
  BlockFecInterface* _fec_algorithm = nullptr;  // not owned
  uint32_t _last_block_id = 0;
  uint32_t _last_p0_block_sequence = 0;
  uint32_t _tail_fec_count = 0;
  std::unique_ptr<QuicAlarm> _delay_processing_alarm;
  std::unique_ptr<QuicAlarm> _tail_fec_alarm;
  uint32_t _fin_block_id = 0;
  uint32_t _next_tail_fec_block_id = 0;
  uint64_t _max_fec_order = 0;
  uint64_t _last_window_request_offset = 0;
  QuicTime _first_send_time = QuicTime::Zero();
  uint64_t _total_bytes_requested = 0;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_BLOCK_STREAM_H_
