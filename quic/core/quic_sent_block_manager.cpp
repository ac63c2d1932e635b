/*
 * Tracks each written block, and the FEC block cached for it, until its bytes are acknowledged. A
 * block enters one of two maps keyed by block id, on_frame_acked picks the map by the frame's
 * block type, and the record found there credits the byte range. When the last byte is credited
 * the record calls the visitor, which may come back through mark_block_handled and erase the very
 * record that is reporting. Send counts live in a separate map, so they outlast the records.
 */
#include "quic/core/quic_sent_block_manager.h"

#include "quic/base/logging.h"

namespace net {

// Form for data blocks: only the length is taken, so data() stays empty for them.
QuicSentBlock::QuicSentBlock(uint32_t block_id, uint32_t block_sequence, uint64_t length,
                             bool is_fec_block, QuicBlockDataVisitorInterface* visitor)
    : _block_id(block_id),
      _remaining_bytes(length),
      _is_fec_block(is_fec_block),
      _visitor(visitor),
      _block_sequence(block_sequence) {}

// Form for FEC blocks: the bytes are copied into _data, because a StringPiece does not own what it
// points at and the cached block must outlive the caller's buffer.
QuicSentBlock::QuicSentBlock(uint32_t block_id, uint32_t block_sequence, base::StringPiece data,
                             bool is_fec_block, QuicBlockDataVisitorInterface* visitor)
    : _block_id(block_id),
      _remaining_bytes(data.size()),
      _data(data.data(), data.size()),
      _is_fec_block(is_fec_block),
      _visitor(visitor),
      _block_sequence(block_sequence) {}

// For a block of 3000 bytes, [0, 1000) and [2000, 3000) leave 1000. A frame for [500, 1500) then
// overlaps and is refused whole, leaving 1000, and [1000, 2000) brings the count to 0 and triggers
// the report.
bool QuicSentBlock::on_frame_acked(uint64_t offset, uint64_t length,
                                   TransmissionType transmission_type) {
  // A length past what is left would wrap the count; such a frame is not one of this block's.
  if (length > _remaining_bytes) return false;
  // Ranges are half-open, so [0, 1000) and [1000, 2000) do not overlap. Empty frames skip both the
  // test and the set, having no bytes to credit.
  if (length > 0 && !_acked_intervals.IsDisjoint(Interval<uint64_t>(offset, offset + length))) {
    QUIC_LOG(INFO) << "Got joint interval  [" << offset << ", " << offset + length << ")";
    return false;
  }
  if (length > 0) _acked_intervals.Add(offset, offset + length);
  _remaining_bytes -= length;
  // A block of 0 bytes is done with its one empty frame; any block is reported once.
  if (_remaining_bytes == 0 && !_acked_reported) {
    // Set before the call, since the record may no longer exist when the visitor returns.
    _acked_reported = true;
    // The visitor may drop this record: nothing of it is used after the call.
    if (_visitor != nullptr) _visitor->on_block_acked(_block_id, _is_fec_block, transmission_type);
  }
  return true;
}

void QuicSentBlockManager::on_block_sent(uint32_t block_id, uint32_t block_sequence,
                                         base::StringPiece data) {
  // An id may be opened once; it can be used again only after its record has been removed.
  QUIC_CHECK(_sent_block_map.find(block_id) == _sent_block_map.end());
  _sent_block_map.emplace(
      block_id, std::make_unique<QuicSentBlock>(block_id, block_sequence, uint64_t{data.size()},
                                                false, _visitor));
}

void QuicSentBlockManager::cache_new_fec_block(uint32_t block_id, uint32_t block_sequence,
                                               base::StringPiece fec) {
  QUIC_VLOG(1) << "cached new fec_block for block_id " << block_id;
  QUIC_CHECK(_cached_fec_block_map.find(block_id) == _cached_fec_block_map.end());
  _cached_fec_block_map.emplace(
      block_id, std::make_unique<QuicSentBlock>(block_id, block_sequence, fec, true, _visitor));
}

// The manager keeps ownership: the pointer is good until the FEC block is removed, handled or
// cleared.
QuicSentBlock* QuicSentBlockManager::get_cached_fec_block(uint32_t block_id) {
  auto it = _cached_fec_block_map.find(block_id);
  if (it == _cached_fec_block_map.end()) {
    QUIC_VLOG(1) << "failed to get cached fec_block for block_id " << block_id;
    return nullptr;
  }
  return it->second.get();
}

void QuicSentBlockManager::remove_cached_fec_block(uint32_t block_id) {
  QUIC_VLOG(1) << "remove fec_block for block_id " << block_id;
  _cached_fec_block_map.erase(block_id);
}

void QuicSentBlockManager::remove_sent_block_info(uint32_t block_id) {
  _sent_block_map.erase(block_id);
}

// Either copy arriving ends both records, so the flag is not needed. Later frames for this id find
// no record and on_frame_acked returns false. The call may come from inside one of the erased
// records.
void QuicSentBlockManager::mark_block_handled(uint32_t block_id, bool) {
  remove_cached_fec_block(block_id);
  _sent_block_map.erase(block_id);
}

void QuicSentBlockManager::clear() {
  _sent_block_map.clear();
  _cached_fec_block_map.clear();
}

uint64_t QuicSentBlockManager::get_bytes_written(uint32_t block_id, bool is_fec_block) const {
  const auto& map = is_fec_block ? _cached_fec_block_map : _sent_block_map;
  auto it = map.find(block_id);
  return it == map.end() ? 0 : it->second->get_bytes_written();
}

void QuicSentBlockManager::add_bytes_written(uint32_t block_id, bool is_fec_block, uint64_t count) {
  auto& map = is_fec_block ? _cached_fec_block_map : _sent_block_map;
  auto it = map.find(block_id);
  if (it != map.end()) it->second->add_bytes_written(count);
}

// The map is ordered by id, so its last key is the largest. Block id 0 gives the same answer as an
// empty cache; cached_fec_block_count tells them apart.
uint32_t QuicSentBlockManager::get_largest_unacked_fec_block_id() const {
  return _cached_fec_block_map.empty() ? 0 : _cached_fec_block_map.rbegin()->first;
}

uint32_t QuicSentBlockManager::get_least_unacked_fec_block_id() const {
  return _cached_fec_block_map.empty() ? 0 : _cached_fec_block_map.begin()->first;
}

// The first send of an id creates its entry with both counts at zero.
void QuicSentBlockManager::record_block_sent(uint32_t block_id, bool is_fec_block, QuicTime time) {
  BlockTransmissionInfo& info = _block_transmission_info_map[block_id];
  ++info.sent_count[is_fec_block ? 1 : 0];
  info.last_sent_time = time;
}

uint32_t QuicSentBlockManager::get_block_sent_count(uint32_t block_id, int which) const {
  auto it = _block_transmission_info_map.find(block_id);
  if (it == _block_transmission_info_map.end()) return 0;
  if (which == 2) return it->second.sent_count[1];
  if (which == 1) return it->second.sent_count[0];
  return it->second.sent_count[0] + it->second.sent_count[1];
}

void QuicSentBlockManager::update_offset_in_stream(uint32_t block_id, uint64_t offset) {
  auto it = _sent_block_map.find(block_id);
  if (it != _sent_block_map.end()) it->second->set_offset_in_stream(offset);
}

uint64_t QuicSentBlockManager::get_offset_in_stream(uint32_t block_id) const {
  auto it = _sent_block_map.find(block_id);
  return it == _sent_block_map.end() ? 0 : it->second->offset_in_stream();
}

bool QuicSentBlockManager::on_frame_acked(const QuicBlockStreamFrame* frame, QuicTime::Delta,
                                          TransmissionType transmission_type) {
  QUIC_CHECK(frame != nullptr);
  if (frame == nullptr) return false;
  // Answered before any lookup, because a request's block id could match a data block and credit
  // bytes to it.
  if (frame->block_type == BLOCK_TYPE_WINDOW_REQUEST) return true;
  auto& map = frame->block_type == BLOCK_TYPE_FEC ? _cached_fec_block_map : _sent_block_map;
  auto it = map.find(frame->block_id);
  if (it == map.end()) return false;
  // The record may go inside: the visitor hears of the whole block and marks it handled.
  return it->second->on_frame_acked(frame->offset_in_block, frame->data_length, transmission_type);
}

}  // namespace net
