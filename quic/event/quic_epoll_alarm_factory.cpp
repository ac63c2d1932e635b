#include "quic/event/quic_epoll_alarm_factory.h"

#include "quic/base/logging.h"

namespace net {
namespace {

class QuicEpollAlarm : public QuicAlarm {
 public:
  QuicEpollAlarm(EpollServer* epoll_server, QuicArenaScopedPtr<QuicAlarm::Delegate> delegate)
      : QuicAlarm(std::move(delegate)), epoll_server_(epoll_server), epoll_alarm_impl_(this) {}

 protected:
  void SetImpl() override {
    QUIC_DCHECK(deadline().IsInitialized());
    epoll_server_->RegisterAlarm((deadline() - QuicTime::Zero()).ToMicroseconds(),
                                 &epoll_alarm_impl_);
  }

  void CancelImpl() override {
    QUIC_DCHECK(!deadline().IsInitialized());
    epoll_alarm_impl_.UnregisterIfRegistered();
  }

 private:
  class EpollAlarmImpl : public EpollAlarm {
   public:
    explicit EpollAlarmImpl(QuicEpollAlarm* alarm) : alarm_(alarm) {}
    int64_t OnAlarm() override {
      EpollAlarm::OnAlarm();
      alarm_->Fire();
      // The delegate re-arms through Set; the loop must not register it again.
      return 0;
    }

   private:
    QuicEpollAlarm* alarm_;
  };

  EpollServer* epoll_server_;
  EpollAlarmImpl epoll_alarm_impl_;
};

}  // namespace

QuicAlarm* QuicEpollAlarmFactory::CreateAlarm(QuicAlarm::Delegate* delegate) {
  return new QuicEpollAlarm(epoll_server_, QuicArenaScopedPtr<QuicAlarm::Delegate>(delegate));
}

QuicArenaScopedPtr<QuicAlarm> QuicEpollAlarmFactory::CreateAlarm(
    QuicArenaScopedPtr<QuicAlarm::Delegate> delegate, QuicConnectionArena* arena) {
  if (arena != nullptr) return arena->New<QuicEpollAlarm>(epoll_server_, std::move(delegate));
  return QuicArenaScopedPtr<QuicAlarm>(new QuicEpollAlarm(epoll_server_, std::move(delegate)));
}

}  // namespace net
