/*
 * Keeps the state of a one-shot timer and leaves the real scheduling to the Impl hooks. A nonzero
 * deadline_ means armed, so each change to it goes with a matching hook call.
 */
#include "quic/core/quic_alarm.h"

#include <cstdlib>

#include "quic/base/logging.h"

namespace net {

QuicAlarm::QuicAlarm(QuicArenaScopedPtr<Delegate> delegate)
    : delegate_(std::move(delegate)), deadline_(QuicTime::Zero()) {}

QuicAlarm::~QuicAlarm() = default;

void QuicAlarm::Set(QuicTime new_deadline) {
  QUIC_DCHECK(!IsSet());
  QUIC_DCHECK(new_deadline.IsInitialized());
  deadline_ = new_deadline;
  SetImpl();
}

void QuicAlarm::Cancel() {
  if (!IsSet()) return;
  deadline_ = QuicTime::Zero();
  CancelImpl();
}

void QuicAlarm::Update(QuicTime new_deadline, QuicTime::Delta granularity) {
  if (!new_deadline.IsInitialized()) {
    Cancel();
    return;
  }
  if (std::abs((new_deadline - deadline_).ToMicroseconds()) < granularity.ToMicroseconds()) {
    return;
  }
  const bool was_set = IsSet();
  deadline_ = new_deadline;
  if (was_set) {
    UpdateImpl();
  } else {
    SetImpl();
  }
}

void QuicAlarm::UpdateImpl() {
  const QuicTime new_deadline = deadline_;
  // CancelImpl runs with the alarm reading as unset, just as it does from Cancel.
  deadline_ = QuicTime::Zero();
  CancelImpl();
  deadline_ = new_deadline;
  SetImpl();
}

void QuicAlarm::Fire() {
  if (!IsSet()) return;
  // Cleared before the delegate runs, so OnAlarm may call Set again.
  deadline_ = QuicTime::Zero();
  delegate_->OnAlarm();
}

}  // namespace net
