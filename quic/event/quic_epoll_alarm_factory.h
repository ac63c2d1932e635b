// Creates transport alarms that run as event-loop alarms.
#ifndef QUIC_EVENT_QUIC_EPOLL_ALARM_FACTORY_H_
#define QUIC_EVENT_QUIC_EPOLL_ALARM_FACTORY_H_

#include "quic/core/quic_alarm_factory.h"
#include "quic/event/epoll_server.h"

namespace net {

class QuicEpollAlarmFactory : public QuicAlarmFactory {
 public:
  explicit QuicEpollAlarmFactory(EpollServer* epoll_server) : epoll_server_(epoll_server) {}
  QuicAlarm* CreateAlarm(QuicAlarm::Delegate* delegate) override;
  QuicArenaScopedPtr<QuicAlarm> CreateAlarm(QuicArenaScopedPtr<QuicAlarm::Delegate> delegate,
                                            QuicConnectionArena* arena) override;

 private:
  EpollServer* epoll_server_;
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_EPOLL_ALARM_FACTORY_H_
