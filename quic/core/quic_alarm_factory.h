#ifndef QUIC_CORE_QUIC_ALARM_FACTORY_H_
#define QUIC_CORE_QUIC_ALARM_FACTORY_H_

#include "quic/core/quic_alarm.h"
#include "quic/core/quic_one_block_arena.h"

namespace net {

class QuicAlarmFactory {
 public:
  virtual ~QuicAlarmFactory() = default;
  // The caller owns the alarm; the alarm owns the delegate.
  virtual QuicAlarm* CreateAlarm(QuicAlarm::Delegate* delegate) = 0;
  // Placed in the arena when one is given and has room, else on the heap.
  virtual QuicArenaScopedPtr<QuicAlarm> CreateAlarm(
      QuicArenaScopedPtr<QuicAlarm::Delegate> delegate, QuicConnectionArena* arena) = 0;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_ALARM_FACTORY_H_
