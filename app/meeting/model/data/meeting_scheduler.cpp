/*
 * Supplies the current time and one-shot timers through a replaceable scheduler. Callers go
 * through current(), which gives the installed scheduler or else a Qt one built on first use. The
 * Qt timers fire from the event loop, while the virtual ones wait in a queue ordered by due time
 * and fire only inside advance().
 */
#include "app/meeting/model/data/meeting_scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace {
// Not owned: whoever installs a scheduler must set nullptr or another one before destroying it.
MeetingScheduler* g_installed = nullptr;

class QtTimer : public MeetingTimer {
 public:
  // The QTimer lives inside the returned handle, so dropping the last handle stops the timer. The
  // thread that creates it needs a running Qt event loop.
  QtTimer(int64_t delayMs, std::function<void()> fire) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    timer_.start(static_cast<int>(delayMs));
  }
  void cancel() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};
}  // namespace

MeetingScheduler& MeetingScheduler::current() {
  static QtMeetingScheduler qt;
  return g_installed ? *g_installed : qt;
}

void MeetingScheduler::setCurrent(MeetingScheduler* scheduler) { g_installed = scheduler; }

int64_t QtMeetingScheduler::nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

std::shared_ptr<MeetingTimer> QtMeetingScheduler::singleShot(int64_t delayMs,
                                                             std::function<void()> fire) {
  return std::make_shared<QtTimer>(delayMs, std::move(fire));
}

class VirtualMeetingScheduler::Timer : public MeetingTimer {
 public:
  explicit Timer(std::function<void()> fire) : fire_(std::move(fire)) {}
  void cancel() override { active_ = false; }
  bool isActive() const override { return active_; }
  void fire() {
    if (!active_) return;
    // Cleared before the callback runs, so the callback sees its own timer as inactive.
    active_ = false;
    fire_();
  }

 private:
  std::function<void()> fire_;
  bool active_ = true;
};

VirtualMeetingScheduler::VirtualMeetingScheduler(int64_t startMs) : now_(startMs) {}

std::shared_ptr<MeetingTimer> VirtualMeetingScheduler::singleShot(int64_t delayMs,
                                                                  std::function<void()> fire) {
  auto timer = std::make_shared<Timer>(std::move(fire));
  // The key pairs due time with a running number, which keeps equal due times apart and in
  // creation order: at 1000, two delays of 50 become (1050, 0) and (1050, 1). A negative delay
  // counts as 0.
  queue_.emplace(std::make_pair(now_ + std::max<int64_t>(delayMs, 0), nextSeq_++), timer);
  return timer;
}

void VirtualMeetingScheduler::advance(int64_t ms) {
  const int64_t target = now_ + ms;
  while (!queue_.empty() && queue_.begin()->first.first <= target) {
    auto entry = queue_.begin();
    // The clock stands at the due time while the callback runs, so timers it creates count from
    // there. From 0, advance(100) fires a timer due at 30, and one its callback sets for 50 later
    // fires at 80 in the same call. The entry leaves the queue before firing, as the callback may
    // change the queue.
    now_ = entry->first.first;
    auto timer = entry->second;
    queue_.erase(entry);
    timer->fire();
  }
  now_ = target;
}

size_t VirtualMeetingScheduler::pendingCount() const {
  size_t n = 0;
  // Cancelled timers stay queued until their due time, so the queue's size would count too many.
  for (const auto& [key, timer] : queue_) n += timer->isActive() ? 1 : 0;
  return n;
}
