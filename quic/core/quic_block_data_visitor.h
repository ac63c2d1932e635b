// What a block stream hears from its block managers: a complete block in block-id order, and
// a block (or the FEC copy of one) acknowledged whole. Also the delay alarm the received
// manager arms through its stream.
#ifndef QUIC_CORE_QUIC_BLOCK_DATA_VISITOR_H_
#define QUIC_CORE_QUIC_BLOCK_DATA_VISITOR_H_

#include <cstdint>

#include "quic/base/string_piece.h"
#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicBlockDataVisitorInterface {
 public:
  virtual void on_block_data_available(uint32_t block_id, base::StringPiece data,
                                       QuicBlockType block_type, bool fin) = 0;
  virtual void on_block_acked(uint32_t block_id, bool is_fec_block,
                              TransmissionType transmission_type) = 0;

 protected:
  ~QuicBlockDataVisitorInterface() = default;
};

// The stream's delay alarm, armed for the waiting limit of one pending block.
class QuicBlockDelayAlarmInterface {
 public:
  virtual void set_delay_processing_alarm(QuicTime deadline) = 0;
  virtual void cancel_delay_processing_alarm() = 0;
  virtual bool is_delay_processing_alarm_set() const = 0;

 protected:
  ~QuicBlockDelayAlarmInterface() = default;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_BLOCK_DATA_VISITOR_H_
