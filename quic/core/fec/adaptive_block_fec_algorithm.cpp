#include "quic/core/fec/adaptive_block_fec_algorithm.h"

#include <algorithm>

#include "quic/base/logging.h"
#include "quic/core/quic_sent_block_manager.h"

namespace net {

int AdaptiveBlockFecAlgorithm::get_fec_block_pattern(uint32_t block_id, uint32_t* ids, int,
                                                     const CachedFecBlocks* cached_fec_blocks, int,
                                                     const PredictedLossInfo& info) {
  QUIC_CHECK(cached_fec_blocks != nullptr);
  if (cached_fec_blocks == nullptr) return 0;
  // Orders come from the predictor as 0 to 10; anything else is clamped so the pattern stays
  // within the callers' arrays.
  const uint64_t order = static_cast<uint64_t>(std::clamp<int64_t>(info.ack_based_order, 0, 10));
  if (order != _order) {
    if (cached_fec_blocks->empty()) return 0;
    const uint64_t count = (order + 1) / 2;
    const uint64_t interleaved = order + 1 > 3 ? 2 : 1;
    const uint64_t distance = interleaved * count;
    QUIC_LOG(INFO) << "AdaptiveBlockFecAlgorithm:: update new order from: " << _order
                   << " to: " << order << " _fec_count from: " << _fec_count << " to: " << count
                   << " distance from: " << _distance << " to: " << distance
                   << " interleaved from: " << _interleaved << " to: " << interleaved;
    _order = order;
    _distance = distance;
    _fec_count = count;
    _interleaved = interleaved;
  }
  const int count = static_cast<int>(_fec_count);
  int appended = 0;
  auto taken = [&](uint32_t id) { return std::find(ids, ids + appended, id) != ids + appended; };
  for (uint64_t j = 0; j < _fec_count; ++j) {
    const uint32_t id = static_cast<uint32_t>(block_id - _distance + _interleaved * j);
    if (cached_fec_blocks->count(id) != 0) ids[appended++] = id;
  }
  for (auto it = cached_fec_blocks->rbegin(); appended < count && it != cached_fec_blocks->rend();
       ++it) {
    if (it->first == block_id || taken(it->first)) continue;
    ids[appended++] = it->first;
  }
  return count;
}

}  // namespace net
