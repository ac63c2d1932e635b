// One-shot timers that owners arm, move and cancel, calling a delegate when due.
#ifndef QUIC_CORE_QUIC_ALARM_H_
#define QUIC_CORE_QUIC_ALARM_H_

#include "quic/core/quic_arena_scoped_ptr.h"
#include "quic/core/quic_time.h"

namespace net {

class QuicAlarm {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void OnAlarm() = 0;
  };

  explicit QuicAlarm(QuicArenaScopedPtr<Delegate> delegate);
  QuicAlarm(const QuicAlarm&) = delete;
  QuicAlarm& operator=(const QuicAlarm&) = delete;
  virtual ~QuicAlarm();

  void Set(QuicTime new_deadline);
  void Cancel();
  // A zero deadline cancels; a move smaller than the granularity changes nothing.
  void Update(QuicTime new_deadline, QuicTime::Delta granularity);
  bool IsSet() const { return deadline_.IsInitialized(); }
  QuicTime deadline() const { return deadline_; }

 protected:
  virtual void SetImpl() = 0;
  virtual void CancelImpl() = 0;
  virtual void UpdateImpl();
  // Called by the implementation when the deadline has come.
  void Fire();

 private:
  QuicArenaScopedPtr<Delegate> delegate_;
  QuicTime deadline_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_ALARM_H_
