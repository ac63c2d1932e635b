// The receiving side of a block stream: every incoming block is reassembled apart (data blocks
// and FEC blocks side by side) on one pool of slots per stream, and complete blocks reach the
// stream strictly in block-id order. A block that completes early waits; after the waiting
// limit it may go ahead of missing P1 blocks, never of a missing P0 block, for which only its
// FEC block can stand in.
#ifndef QUIC_CORE_QUIC_RECEIVED_BLOCK_MANAGER_H_
#define QUIC_CORE_QUIC_RECEIVED_BLOCK_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/quic_block_data_visitor.h"
#include "quic/core/quic_block_sequencer_buffer.h"
#include "quic/core/quic_clock.h"
#include "quic/core/quic_time.h"

namespace net {

class QuicReceivedBlock {
 public:
  class Visitor {
   public:
    // The block is complete; `data` may be moved out. The record is dropped inside the call.
    virtual void on_block_data_available(uint32_t block_id, uint32_t block_sequence,
                                         QuicBlockType block_type, const QuicTime& complete_time,
                                         std::string& data, bool fin) = 0;

   protected:
    ~Visitor() = default;
  };

  QuicReceivedBlock(uint32_t block_id, uint32_t block_sequence, QuicBlockType block_type,
                    BlockBufferAllocator* allocator, Visitor* visitor);
  // Takes every field and starts an empty buffer on the same pool: a record is moved only
  // before any of its frames is stored.
  QuicReceivedBlock(QuicReceivedBlock&& other);
  QuicReceivedBlock(const QuicReceivedBlock&) = delete;
  QuicReceivedBlock& operator=(const QuicReceivedBlock&) = delete;

  void on_block_stream_frame(const QuicBlockStreamFrame& frame, QuicTime arrival_time);

  size_t bytes_buffered() const { return _block_buffer.BytesBuffered(); }

 private:
  uint32_t _block_id;
  uint32_t _block_sequence;
  QuicBlockType _block_type;
  uint64_t _block_length = 0;
  QuicBlockSequencerBuffer _block_buffer;
  Visitor* _visitor;  // not owned
  bool _is_complete = false;
  std::string _data;
  QuicTime _complete_time = QuicTime::Zero();
  bool _fin_of_stream = false;
  bool _is_length_known = false;
  BlockBufferAllocator* _allocator;  // not owned
};

class QuicReceivedBlockManager : public QuicReceivedBlock::Visitor {
 public:
  struct PendingReceivedBlockData {
    uint32_t block_id;
    uint32_t block_sequence;
    QuicBlockType block_type;
    QuicTime complete_time;
    std::string data;
    bool fin;
  };

  QuicReceivedBlockManager(QuicBlockDataVisitorInterface* visitor,
                           QuicBlockDelayAlarmInterface* stream, const QuicClock* clock);
  QuicReceivedBlockManager(const QuicReceivedBlockManager&) = delete;
  QuicReceivedBlockManager& operator=(const QuicReceivedBlockManager&) = delete;
  ~QuicReceivedBlockManager();

  // One received P0, P1 or FEC frame.
  void on_block_stream_frame(const QuicBlockStreamFrame& frame);
  void on_block_data_available(uint32_t block_id, uint32_t block_sequence, QuicBlockType block_type,
                               const QuicTime& complete_time, std::string& data, bool fin) override;
  // The delay alarm fired: the block it was armed for goes ahead.
  void process_block_in_alarm();
  void get_heading_block_waiting_time(QuicTime::Delta* latest, QuicTime::Delta* smoothed,
                                      QuicTime::Delta* maximum);
  void set_processing_alarm(uint32_t block_id, QuicTime time);
  void cancel_processing_alarm();
  void clear();

  void set_max_waiting_time_ms(uint32_t ms) { _max_waiting_time_ms = ms; }
  uint32_t next_block_id() const { return _next_block_id; }
  uint32_t next_block_sequence() const { return _next_block_sequence; }
  uint32_t alarm_block_id() const { return _alarm_block_id; }
  size_t pending_block_count() const { return _pending_received_blocks.size(); }
  size_t reassembling_block_count() const { return _data_blocks.size() + _fec_blocks.size(); }

 private:
  void process_block_frame(const QuicBlockStreamFrame& frame,
                           std::map<uint32_t, std::unique_ptr<QuicReceivedBlock>>& blocks);
  void process_received_block(PendingReceivedBlockData entry);
  void handle_block(const PendingReceivedBlockData& entry);
  void mark_block_handled(uint32_t block_id, uint32_t block_sequence, QuicBlockType block_type);
  void pend_block(PendingReceivedBlockData entry);
  void process_pending_blocks();
  bool sequence_allows(const PendingReceivedBlockData& entry) const;
  bool can_be_handled(const PendingReceivedBlockData& entry) const;
  bool can_set_alarm(const PendingReceivedBlockData& entry) const;
  void maybe_set_next_alarm();
  void maybe_update_heading_block_waiting_time(QuicTime complete_time);

  uint32_t _next_block_id = 1;
  uint32_t _next_block_sequence = 1;
  QuicBlockDataVisitorInterface* _block_data_visitor;  // not owned
  BlockBufferAllocator _block_allocator;
  std::map<uint32_t, std::unique_ptr<QuicReceivedBlock>> _data_blocks;
  std::map<uint32_t, std::unique_ptr<QuicReceivedBlock>> _fec_blocks;
  QuicBlockDelayAlarmInterface* _stream;  // not owned
  const QuicClock* _clock;                // not owned
  std::map<uint32_t, PendingReceivedBlockData> _pending_received_blocks;
  uint32_t _alarm_block_id = 0;
  uint32_t _max_waiting_time_ms = 0;
  uint32_t _largest_block_id = 0;
  uint32_t _largest_block_sequence = 0;
  QuicTime::Delta _max_heading_waiting_time = QuicTime::Delta::Zero();
  QuicTime::Delta _latest_heading_waiting_time = QuicTime::Delta::Zero();
  QuicTime::Delta _smoothed_heading_waiting_time = QuicTime::Delta::Zero();
  // Block 4294967295 was delivered: no id is left to take.
  bool _last_id_delivered = false;
};

uint64_t delta(uint64_t a, uint64_t b);
uint64_t closest_to(uint64_t x, uint64_t a, uint64_t b);

}  // namespace net

#endif  // QUIC_CORE_QUIC_RECEIVED_BLOCK_MANAGER_H_
