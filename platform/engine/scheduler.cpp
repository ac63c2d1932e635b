#include "platform/engine/scheduler.h"

#include "platform/engine/qt_scheduler.h"

namespace engine {
namespace {

Scheduler* installed = nullptr;

}  // namespace

Scheduler& Scheduler::current() {
  if (installed) return *installed;
  // Never destroyed: a task still waiting on one of its timers when the
  // process ends (a request whose answer never came) would otherwise lose
  // its frame, and all that the frame holds, with the timer at exit.
  static QtScheduler* qtScheduler = new QtScheduler;
  return *qtScheduler;
}

TimerId Scheduler::nextTimerId() {
  static TimerId next = 1;
  return next++;
}

void Scheduler::setCurrent(Scheduler* scheduler) { installed = scheduler; }

ScopedScheduler::ScopedScheduler(Scheduler& scheduler) : previous_(installed) {
  Scheduler::setCurrent(&scheduler);
}

ScopedScheduler::~ScopedScheduler() { Scheduler::setCurrent(previous_); }

}  // namespace engine
