/*
 * Checks the alarm's state handling and the placement of objects in a one-block arena. The alarm
 * under test does no real timing: its set and cancel hooks append to a log, and the test fires it
 * by hand, so the log shows which calls reached the implementation. The arena tests count
 * destructor runs and ask each pointer where its object lives.
 */
#include "quic/core/quic_alarm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/quic_one_block_arena.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace {

QuicTime At(int64_t us) { return QuicTime::Zero() + QuicTime::Delta::FromMicroseconds(us); }

class RecordingAlarm : public QuicAlarm {
 public:
  // The alarm takes ownership of the delegate through the scoped pointer, so the test allocates it
  // with new and does not delete it.
  RecordingAlarm(Delegate* delegate, std::vector<std::string>* log)
      : QuicAlarm(QuicArenaScopedPtr<Delegate>(delegate)), log_(log) {}
  void FireAlarm() { Fire(); }

 protected:
  void SetImpl() override {
    log_->push_back("set " + std::to_string(deadline().ToDebuggingValue()));
  }
  void CancelImpl() override { log_->push_back("cancel"); }

 private:
  std::vector<std::string>* log_;
};

class CountingDelegate : public QuicAlarm::Delegate {
 public:
  explicit CountingDelegate(int* fired) : fired_(fired) {}
  void OnAlarm() override {
    ++*fired_;
    // Setting the alarm from inside its own callback tests that Fire copes with being re-armed
    // while it runs.
    if (rearm_) rearm_->Set(At(999));
  }
  RecordingAlarm* rearm_ = nullptr;

 private:
  int* fired_;
};

TEST(QuicAlarmTest, SetCancelUpdateAndFire) {
  std::vector<std::string> log;
  int fired = 0;
  auto* delegate = new CountingDelegate(&fired);
  RecordingAlarm alarm(delegate, &log);
  alarm.Cancel();
  // A zero deadline asks Update to cancel, which on an idle alarm must do nothing.
  alarm.Update(QuicTime::Zero(), QuicTime::Delta::Zero());
  alarm.FireAlarm();
  EXPECT_TRUE(log.empty()) << "idle alarm: no impl calls";
  EXPECT_EQ(fired, 0);

  alarm.Set(At(100));
  // Moving from 100 to 104 is a change of 4, under the granularity of 5, so the old deadline
  // stays. The move to 105 is exactly 5 and takes effect, logged as a cancel followed by a set.
  alarm.Update(At(104), QuicTime::Delta::FromMicroseconds(5));
  EXPECT_EQ(alarm.deadline(), At(100)) << "below the granularity";
  alarm.Update(At(105), QuicTime::Delta::FromMicroseconds(5));
  EXPECT_EQ(alarm.deadline(), At(105));
  alarm.Update(QuicTime::Zero(), QuicTime::Delta::Zero());
  EXPECT_FALSE(alarm.IsSet());
  alarm.Update(At(200), QuicTime::Delta::Zero());
  EXPECT_EQ(log, (std::vector<std::string>{"set 100", "cancel", "set 105", "cancel", "set 200"}));

  delegate->rearm_ = &alarm;
  // The deadline has to be cleared before the delegate runs. Clearing it afterwards would wipe out
  // the 999 set in the callback.
  alarm.FireAlarm();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(alarm.IsSet()) << "the delegate set it again";
  EXPECT_EQ(alarm.deadline(), At(999));
}

// With 8-byte pointers this takes 16 bytes, so two fill 32 of the arena's 40.
struct Small {
  explicit Small(int* destroyed) : destroyed(destroyed) {}
  ~Small() { ++*destroyed; }
  int* destroyed;
  char pad[8];
};

TEST(QuicOneBlockArenaTest, PlacesInTheArenaThenFallsBackToTheHeap) {
  int destroyed = 0;
  QuicOneBlockArena<40> arena;
  QuicArenaScopedPtr<Small> a = arena.New<Small>(&destroyed);
  QuicArenaScopedPtr<Small> b = arena.New<Small>(&destroyed);
  EXPECT_TRUE(a.is_from_arena());
  EXPECT_TRUE(b.is_from_arena());
  EXPECT_EQ(arena.used(), 32u);
  QuicArenaScopedPtr<Small> c = arena.New<Small>(&destroyed);  // 8 bytes left, needs 16
  EXPECT_FALSE(c.is_from_arena());
  EXPECT_NE(c.get(), nullptr);
  c.reset();
  EXPECT_EQ(destroyed, 1);
  a.reset();
  EXPECT_EQ(destroyed, 2);
  // Moving empties b, so the object is destroyed once, by the reset below, which raises the count
  // from 2 to 3.
  QuicArenaScopedPtr<Small> moved(std::move(b));
  EXPECT_EQ(b.get(), nullptr);
  EXPECT_TRUE(moved.is_from_arena());
  moved.reset(new Small(&destroyed));
  EXPECT_EQ(destroyed, 3);
  EXPECT_FALSE(moved.is_from_arena());
}

// The out-of-space line names the object's own size, not the size it would take in the arena.
TEST(QuicOneBlockArenaTest, AFullArenaReportsTheRequestsOwnSize) {
  // Twelve is not a multiple of 8, so a size rounded up for placement would show as a different
  // number in the log.
  struct Twelve {
    char bytes[12];
  };
  static_assert(sizeof(Twelve) == 12);
  QuicOneBlockArena<8> arena;
  crypto_test::LogCapture log;
  QuicArenaScopedPtr<Twelve> t = arena.New<Twelve>();
  EXPECT_FALSE(t.is_from_arena());
  EXPECT_TRUE(log.Contains(", max size was 8, failing request was 12, end of arena was 0"));
}

}  // namespace
}  // namespace net
