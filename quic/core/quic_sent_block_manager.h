// The sending side of a block stream: one record per written block until the peer has
// acknowledged all of its bytes (each byte counted once, however often it was sent), the cache
// of FEC blocks supplied for P0 blocks, and per-block retransmission counts.
#ifndef QUIC_CORE_QUIC_SENT_BLOCK_MANAGER_H_
#define QUIC_CORE_QUIC_SENT_BLOCK_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/interval_set.h"
#include "quic/core/quic_block_data_visitor.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicSentBlock {
 public:
  QuicSentBlock(uint32_t block_id, uint32_t block_sequence, uint64_t length, bool is_fec_block,
                QuicBlockDataVisitorInterface* visitor);
  QuicSentBlock(uint32_t block_id, uint32_t block_sequence, base::StringPiece data,
                bool is_fec_block, QuicBlockDataVisitorInterface* visitor);

  // Credits [offset, offset + length); false, counting nothing, when some of it was credited
  // before. The visitor hears once, when the last byte is credited.
  bool on_frame_acked(uint64_t offset, uint64_t length, TransmissionType transmission_type);
  uint64_t get_bytes_written() const { return _bytes_written; }
  void add_bytes_written(uint64_t count) { _bytes_written += count; }

  uint32_t block_id() const { return _block_id; }
  uint32_t block_sequence() const { return _block_sequence; }
  uint64_t remaining_bytes() const { return _remaining_bytes; }
  const std::string& data() const { return _data; }
  bool is_fec_block() const { return _is_fec_block; }
  uint64_t offset_in_stream() const { return _offset_in_stream; }
  void set_offset_in_stream(uint64_t offset) { _offset_in_stream = offset; }

 private:
  uint32_t _block_id;
  IntervalSet<uint64_t> _acked_intervals;
  uint64_t _remaining_bytes;
  std::string _data;
  uint64_t _bytes_written = 0;
  bool _is_fec_block;
  QuicBlockDataVisitorInterface* _visitor;  // not owned
  uint32_t _block_sequence;
  uint64_t _offset_in_stream = 0;
  bool _acked_reported = false;
};

class QuicSentBlockManager {
 public:
  struct BlockTransmissionInfo {
    uint32_t sent_count[2] = {0, 0};  // by the FEC flag
    QuicTime last_sent_time = QuicTime::Zero();
  };

  explicit QuicSentBlockManager(QuicBlockDataVisitorInterface* visitor) : _visitor(visitor) {}
  QuicSentBlockManager(const QuicSentBlockManager&) = delete;
  QuicSentBlockManager& operator=(const QuicSentBlockManager&) = delete;

  // Opens a data block's record; the bytes are not kept.
  void on_block_sent(uint32_t block_id, uint32_t block_sequence, base::StringPiece data);
  // Keeps a copy of the FEC block protecting block `block_id`.
  void cache_new_fec_block(uint32_t block_id, uint32_t block_sequence, base::StringPiece fec);
  // Null when no FEC block is cached under the id.
  QuicSentBlock* get_cached_fec_block(uint32_t block_id);
  void remove_cached_fec_block(uint32_t block_id);
  void remove_sent_block_info(uint32_t block_id);
  // The block or its FEC copy is wholly acknowledged: both records go.
  void mark_block_handled(uint32_t block_id, bool is_fec_block);
  void clear();
  uint64_t get_bytes_written(uint32_t block_id, bool is_fec_block) const;
  void add_bytes_written(uint32_t block_id, bool is_fec_block, uint64_t count);
  // 0 when the cache is empty.
  uint32_t get_largest_unacked_fec_block_id() const;
  uint32_t get_least_unacked_fec_block_id() const;
  void record_block_sent(uint32_t block_id, bool is_fec_block, QuicTime time);
  // which 2: FEC sends, 1: data sends, anything else: both.
  uint32_t get_block_sent_count(uint32_t block_id, int which) const;
  void update_offset_in_stream(uint32_t block_id, uint64_t offset);
  uint64_t get_offset_in_stream(uint32_t block_id) const;
  // False when the block has no record (acknowledged, handled or cleared before) or the range
  // was credited before; window requests have no record and count as credited.
  bool on_frame_acked(const QuicBlockStreamFrame* frame, QuicTime::Delta delta,
                      TransmissionType transmission_type);

  bool empty() const { return _sent_block_map.empty() && _cached_fec_block_map.empty(); }
  size_t sent_block_count() const { return _sent_block_map.size(); }
  size_t cached_fec_block_count() const { return _cached_fec_block_map.size(); }
  const std::map<uint32_t, std::unique_ptr<QuicSentBlock>>& cached_fec_blocks() const {
    return _cached_fec_block_map;
  }

 private:
  std::map<uint32_t, std::unique_ptr<QuicSentBlock>> _sent_block_map;
  std::map<uint32_t, std::unique_ptr<QuicSentBlock>> _cached_fec_block_map;
  QuicBlockDataVisitorInterface* _visitor;  // not owned
  std::map<uint32_t, BlockTransmissionInfo> _block_transmission_info_map;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_SENT_BLOCK_MANAGER_H_
