#pragma once
// The clock and one-shot timers of the meeting records. Production runs on
// the engine's Qt event loop; tests use the virtual clock, which jumps from
// one due timer to the next. The engine scheduler replaces this seam when it
// lands, with the same calls.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class MeetingTimer {
 public:
  virtual ~MeetingTimer() = default;
  virtual void cancel() = 0;
  virtual bool isActive() const = 0;
};

class MeetingScheduler {
 public:
  virtual ~MeetingScheduler() = default;
  // Wall time, milliseconds since 1970-01-01 UTC.
  virtual int64_t nowMs() = 0;
  virtual std::shared_ptr<MeetingTimer> singleShot(int64_t delayMs, std::function<void()> fire) = 0;

  // The engine's scheduler; the Qt one unless another was installed.
  static MeetingScheduler& current();
  // Installs a scheduler (not owned); nullptr goes back to the Qt one.
  static void setCurrent(MeetingScheduler* scheduler);
};

class QtMeetingScheduler : public MeetingScheduler {
 public:
  int64_t nowMs() override;
  std::shared_ptr<MeetingTimer> singleShot(int64_t delayMs, std::function<void()> fire) override;
};

class VirtualMeetingScheduler : public MeetingScheduler {
 public:
  explicit VirtualMeetingScheduler(int64_t startMs = 1700000000000);
  int64_t nowMs() override { return now_; }
  std::shared_ptr<MeetingTimer> singleShot(int64_t delayMs, std::function<void()> fire) override;
  // Moves the clock forward, firing every timer that falls due on the way, in
  // order of due time and then of creation.
  void advance(int64_t ms);
  size_t pendingCount() const;

 private:
  class Timer;
  int64_t now_;
  uint64_t nextSeq_ = 0;
  std::map<std::pair<int64_t, uint64_t>, std::shared_ptr<Timer>> queue_;
};
