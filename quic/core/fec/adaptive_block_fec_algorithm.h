// Which cached FEC blocks to send again after a new P0 block. The FEC bytes are the caller's and
// opaque: a complete FEC block replaces its whole data block at the receiver, nothing is coded
// here. The pattern reaches further back and sends more copies as the predicted loss order grows.
#ifndef QUIC_CORE_FEC_ADAPTIVE_BLOCK_FEC_ALGORITHM_H_
#define QUIC_CORE_FEC_ADAPTIVE_BLOCK_FEC_ALGORITHM_H_

#include <cstdint>
#include <map>
#include <memory>

#include "quic/core/fec/loss_prediction_interface.h"

namespace net {

class QuicSentBlock;
using CachedFecBlocks = std::map<uint32_t, std::unique_ptr<QuicSentBlock>>;

class BlockFecInterface {
 public:
  // How many FEC blocks to send after block `block_id`, their ids in `ids` (zeroed by the
  // caller; unfilled places stay 0, which is never a cached id).
  virtual int get_fec_block_pattern(uint32_t block_id, uint32_t* ids, int capacity,
                                    const CachedFecBlocks* cached_fec_blocks, int latest_rtt_ms,
                                    const PredictedLossInfo& info) = 0;
  virtual ~BlockFecInterface() = default;
};

class AdaptiveBlockFecAlgorithm : public BlockFecInterface {
 public:
  int get_fec_block_pattern(uint32_t block_id, uint32_t* ids, int capacity,
                            const CachedFecBlocks* cached_fec_blocks, int latest_rtt_ms,
                            const PredictedLossInfo& info) override;

  uint64_t order() const { return _order; }
  uint64_t distance() const { return _distance; }
  uint64_t fec_count() const { return _fec_count; }
  uint64_t interleaved() const { return _interleaved; }

 private:
  uint64_t _order = 0;
  uint64_t _distance = 0;
  uint64_t _fec_count = 0;
  uint64_t _interleaved = 0;
};

}  // namespace net

#endif  // QUIC_CORE_FEC_ADAPTIVE_BLOCK_FEC_ALGORITHM_H_
