#include "quic/event/epoll_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quic/base/logging.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/event/local_socket.h"

namespace net {
namespace {

// The loop on a virtual clock: the kernel wait still runs, but never blocks,
// and the clock only moves when the test says so.
class VirtualClockEpollServer : public EpollServer {
 public:
  int64_t NowInUsec() const override { return now_us; }
  std::vector<int> waits_ms;
  int64_t now_us = 1000000000;
  bool block = false;

 protected:
  int epoll_wait_impl(int epfd, struct epoll_event* events, int max_events,
                      int timeout_in_ms) override {
    waits_ms.push_back(timeout_in_ms);
    return EpollServer::epoll_wait_impl(epfd, events, max_events, block ? timeout_in_ms : 0);
  }
};

class RecordingCallback : public EpollCallbackInterface {
 public:
  explicit RecordingCallback(std::vector<std::string>* log, const std::string& name)
      : log_(log), name_(name) {}
  void OnRegistration(EpollServer*, int, int mask) override {
    log_->push_back(name_ + " reg " + std::to_string(mask));
  }
  void OnModification(int, int mask) override {
    log_->push_back(name_ + " mod " + std::to_string(mask));
  }
  void OnEvent(int fd, EpollEvent* event) override {
    log_->push_back(name_ + " event " + std::to_string(event->events));
    if (drain) {
      char buf[2000];
      while (recv(fd, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
      }
    }
    if (requeue) {
      event->requeue_events = requeue;
      requeue = 0;
    }
    if (on_event) on_event(fd);
  }
  void OnUnregistration(int, bool replaced) override {
    log_->push_back(name_ + " unreg " + (replaced ? "replaced" : "removed"));
  }
  void OnShutdown(EpollServer*, int) override { log_->push_back(name_ + " shutdown"); }

  bool drain = true;
  int requeue = 0;
  std::function<void(int)> on_event;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

int BoundUdp(sockaddr_in* addr) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *addr = a;
  return fd;
}

void SendTo(int from, const sockaddr_in& to, const std::string& data) {
  ASSERT_EQ(
      sendto(from, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
      static_cast<ssize_t>(data.size()));
}

class EpollServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = BoundUdp(&addr_);
    sender_ = BoundUdp(&sender_addr_);
  }
  void TearDown() override {
    close(fd_);
    close(sender_);
  }
  int fd_, sender_;
  sockaddr_in addr_, sender_addr_;
  std::vector<std::string> log_;
};

TEST_F(EpollServerTest, ReadAndWriteReadinessAreSeparateDispatches) {
  VirtualClockEpollServer loop;
  RecordingCallback cb(&log_, "a");
  loop.RegisterFDForReadWrite(fd_, &cb);
  SendTo(sender_, addr_, "hello");
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a reg 3", "a event 1", "a event 2"}));
  // Level-triggered: a writable socket is reported on every wait until write
  // interest goes away.
  log_.clear();
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a event 2"}));
  log_.clear();
  loop.StopWrite(fd_);
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a mod 1"}));
  log_.clear();
  loop.StartWrite(fd_);
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a mod 3", "a event 2"}));
  EXPECT_EQ(loop.NumFDsRegistered(), 0);
  loop.UnregisterFD(fd_);
}

TEST_F(EpollServerTest, RequeueAndFakeReadinessRunNextIterationWithoutBlocking) {
  VirtualClockEpollServer loop;
  loop.set_timeout_in_us(50000);
  RecordingCallback cb(&log_, "a");
  loop.RegisterFDForRead(fd_, &cb);
  cb.requeue = 4;
  SendTo(sender_, addr_, "x");
  loop.WaitForEventsAndExecuteCallbacks();
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a reg 1", "a event 1", "a event 4"}));
  EXPECT_EQ(loop.waits_ms, (std::vector<int>{50, 0}));
  log_.clear();
  loop.SetFDReady(fd_, 2);
  loop.SetFDReady(fd_ + 1000, 2);  // unknown descriptors are ignored
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a event 2"}));
  loop.SetFDReady(fd_, 2);
  loop.SetFDNotReady(fd_);
  log_.clear();
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_TRUE(log_.empty());
  loop.UnregisterFD(fd_);
}

TEST_F(EpollServerTest, UnregisteringInsideOnEventDropsQueuedEntries) {
  VirtualClockEpollServer loop;
  RecordingCallback cb(&log_, "a");
  cb.requeue = 1;
  cb.on_event = [&](int fd) { loop.UnregisterFD(fd); };
  loop.RegisterFDForReadWrite(fd_, &cb);
  SendTo(sender_, addr_, "x");
  loop.WaitForEventsAndExecuteCallbacks();
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a reg 3", "a event 1", "a unreg removed"}));
}

TEST_F(EpollServerTest, ReRegisteringReplacesTheCallback) {
  VirtualClockEpollServer loop;
  RecordingCallback first(&log_, "a");
  RecordingCallback second(&log_, "b");
  loop.RegisterFDForRead(fd_, &first);
  loop.SetFDReady(fd_, 1);
  loop.RegisterFDForRead(fd_, &second);
  loop.RegisterFDForRead(fd_, &second);
  SendTo(sender_, addr_, "x");
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"a reg 1", "a unreg replaced", "b reg 1",
                                            "b unreg replaced", "b reg 1", "b event 1"}));
  loop.UnregisterFD(fd_);
}

TEST_F(EpollServerTest, EndOfFileDeliversExceptOnceAndKeepsTheRecord) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  VirtualClockEpollServer loop;
  RecordingCallback cb(&log_, "p");
  cb.drain = false;
  loop.RegisterFDForRead(fds[0], &cb);
  loop.WaitForEventsAndExecuteCallbacks();
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"p reg 1", "p event 4"}));
  EXPECT_EQ(loop.NumFDsRegistered(), 0) << "the record stays";
  {
    // Its kernel interest went with the end of file, so removing it again fails, and says so.
    crypto_test::LogCapture log;
    loop.UnregisterFD(fds[0]);
    EXPECT_TRUE(log.Contains("Epoll set removal error for fd " + std::to_string(fds[0]) + ": " +
                             std::strerror(ENOENT)));
  }
  EXPECT_EQ(log_, (std::vector<std::string>{"p reg 1", "p event 4", "p unreg removed"}));
  close(fds[0]);
}

TEST_F(EpollServerTest, UdpSocketErrorIsReportedAndReadsGoOn) {
  // A connected UDP socket whose peer port is closed gets ICMP unreachable; a peer that comes
  // back on that port must still be heard.
  sockaddr_in peer_addr;
  int peer = BoundUdp(&peer_addr);
  close(peer);
  ASSERT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&peer_addr), sizeof(peer_addr)), 0);
  ASSERT_EQ(send(fd_, "x", 1, 0), 1);
  VirtualClockEpollServer loop;
  RecordingCallback cb(&log_, "u");
  loop.RegisterFDForRead(fd_, &cb);
  loop.block = true;
  loop.set_timeout_in_us(2000000);
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"u reg 1", "u event 4"}));

  peer = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&peer_addr), sizeof(peer_addr)), 0);
  SendTo(peer, addr_, "back");
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log_, (std::vector<std::string>{"u reg 1", "u event 4", "u event 1"}));
  loop.UnregisterFD(fd_);
  close(peer);
}

TEST(EpollServerWaitTest, AlarmWeeksAwayClampsTheWaitInsteadOfWrapping) {
  VirtualClockEpollServer loop;
  loop.set_timeout_in_us(-1);
  EpollAlarm alarm;
  loop.RegisterAlarm(loop.now_us + int64_t{35} * 24 * 3600 * 1000000, &alarm);
  loop.WaitForEventsAndExecuteCallbacks();
  ASSERT_EQ(loop.waits_ms.size(), 1u);
  EXPECT_EQ(loop.waits_ms[0], std::numeric_limits<int>::max());
  alarm.UnregisterIfRegistered();
}

TEST_F(EpollServerTest, NestedWaitReturnsAtOnce) {
  std::vector<std::string> fatal;
  VirtualClockEpollServer loop;
  RecordingCallback cb(&log_, "a");
  int nested_calls = 0;
  cb.on_event = [&](int) {
    ++nested_calls;
    loop.WaitForEventsAndExecuteCallbacks();
  };
  loop.RegisterFDForRead(fd_, &cb);
  SendTo(sender_, addr_, "x");
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(nested_calls, 1);
  EXPECT_EQ(loop.waits_ms.size(), 1u);
  loop.UnregisterFD(fd_);
}

TEST(EpollServerWaitTest, WaitTimeTable) {
  struct Case {
    int64_t timeout_us;
    int64_t alarm_in_us;  // -1: no alarm
    int want_ms;
  };
  const Case cases[] = {{0, -1, 0},      {1, -1, 1},         {999, -1, 1},   {1999, -1, 1},
                        {50000, -1, 50}, {50000, 20000, 20}, {50000, -5, 0}, {50000, 80000, 50},
                        {-1, 30000, 30}, {-1, -1, -1}};
  for (const Case& c : cases) {
    VirtualClockEpollServer loop;
    loop.set_timeout_in_us(c.timeout_us);
    EpollAlarm alarm;
    if (c.alarm_in_us != -1) loop.RegisterAlarm(loop.now_us + c.alarm_in_us, &alarm);
    // An unlimited wait would block: give the kernel something to report.
    local_socket wake;
    ASSERT_GE(wake.open_fd(), 0);
    class Sink : public EpollCallbackInterface {
     public:
      void OnRegistration(EpollServer*, int, int) override {}
      void OnModification(int, int) override {}
      void OnEvent(int, EpollEvent*) override {}
      void OnUnregistration(int, bool) override {}
      void OnShutdown(EpollServer*, int) override {}
    } sink;
    loop.RegisterFDForRead(wake.get_fd(), &sink);
    if (c.timeout_us < 0 && c.alarm_in_us == -1) wake.send_to("\x01", 1);
    loop.WaitForEventsAndExecuteCallbacks();
    ASSERT_FALSE(loop.waits_ms.empty());
    EXPECT_EQ(loop.waits_ms[0], c.want_ms) << c.timeout_us << " " << c.alarm_in_us;
    loop.UnregisterFD(wake.get_fd());
  }
}

class OrderAlarm : public EpollAlarm {
 public:
  OrderAlarm(std::vector<std::string>* log, std::string name) : log_(log), name_(name) {}
  int64_t OnAlarm() override {
    EpollAlarm::OnAlarm();
    log_->push_back(name_);
    return rearm_at;
  }
  int64_t rearm_at = 0;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Cancels another alarm and sets it again for `at` when it runs.
class MovingAlarm : public EpollAlarm {
 public:
  MovingAlarm(std::vector<std::string>* log, EpollServer* loop, EpollAlarm* moved, int64_t at)
      : log_(log), loop_(loop), moved_(moved), at_(at) {}
  int64_t OnAlarm() override {
    EpollAlarm::OnAlarm();
    log_->push_back("mover");
    moved_->UnregisterIfRegistered();
    loop_->RegisterAlarm(at_, moved_);
    return 0;
  }

 private:
  std::vector<std::string>* log_;
  EpollServer* loop_;
  EpollAlarm* moved_;
  int64_t at_;
};

TEST(EpollServerAlarmTest, OrderReArmAndRoundLimit) {
  std::vector<std::string> log;
  VirtualClockEpollServer loop;
  const int64_t now = loop.now_us;
  OrderAlarm a(&log, "a"), b(&log, "b"), c(&log, "c"), later(&log, "later");
  loop.RegisterAlarm(now + 10, &b);
  loop.RegisterAlarm(now + 5, &a);
  loop.RegisterAlarm(now + 10, &c);
  loop.RegisterAlarm(now + 100, &later);
  a.rearm_at = now;  // due again at once: waits for the next round
  loop.now_us = now + 10;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  a.rearm_at = 0;
  log.clear();
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(later.registered());
  later.UnregisterIfRegistered();
  EXPECT_FALSE(later.registered());
  log.clear();
  loop.now_us = now + 1000;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_TRUE(log.empty());
}

// An alarm re-armed by its own result for a time already passed waits for the next round, also
// when another alarm of the same round cancels it and sets it again for now.
TEST(EpollServerAlarmTest, AReArmedAlarmMovedWithinTheRoundStillWaitsForTheNext) {
  std::vector<std::string> log;
  VirtualClockEpollServer loop;
  const int64_t now = loop.now_us + 10;
  OrderAlarm a(&log, "a");
  MovingAlarm mover(&log, &loop, &a, now);
  loop.RegisterAlarm(now - 5, &a);
  loop.RegisterAlarm(now, &mover);
  a.rearm_at = now;
  loop.now_us = now;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "mover"}));
  a.rearm_at = 0;
  log.clear();
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(a.registered());
}

// Alarms set, moved and cancelled many times over (as a connection's are for every packet) still
// fire once each, at their latest time, in time order and in registration order within a time.
TEST(EpollServerAlarmTest, AlarmsMovedAndCancelledManyTimesFireAtTheirLatestTime) {
  std::vector<std::string> log;
  VirtualClockEpollServer loop;
  const int64_t start = loop.now_us;
  std::vector<std::unique_ptr<OrderAlarm>> alarms;
  for (int i = 0; i < 40; ++i) {
    alarms.push_back(std::make_unique<OrderAlarm>(&log, std::to_string(i)));
  }
  uint64_t seed = 7;
  auto next = [&seed](uint64_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int64_t>((seed >> 33) % bound);
  };
  // Per alarm: its time when set, or -1; and the order in which the set ones were registered.
  std::vector<int64_t> due(alarms.size(), -1);
  std::vector<int> registration;
  for (int step = 0; step < 2000; ++step) {
    const int i = static_cast<int>(next(alarms.size()));
    if (alarms[i]->registered()) alarms[i]->UnregisterIfRegistered();
    registration.erase(std::remove(registration.begin(), registration.end(), i),
                       registration.end());
    due[i] = -1;
    if (next(4) != 0) {
      due[i] = start + 1 + next(20);
      loop.RegisterAlarm(due[i], alarms[i].get());
      registration.push_back(i);
    }
  }
  std::vector<std::string> want;
  for (int64_t t = start + 1; t <= start + 20; ++t) {
    for (int i : registration) {
      if (due[i] == t) want.push_back(std::to_string(i));
    }
  }
  loop.now_us = start + 20;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(log, want);
  for (const auto& alarm : alarms) EXPECT_FALSE(alarm->registered());
}

// An alarm that registers itself again from inside OnAlarm for the current
// time runs again in the same round, up to the round's visit limit.
class SelfRegisteringAlarm : public EpollAlarm {
 public:
  SelfRegisteringAlarm(EpollServer* loop, int64_t* now) : loop_(loop), now_(now) {}
  int64_t OnAlarm() override {
    EpollAlarm::OnAlarm();
    ++runs;
    loop_->RegisterAlarm(*now_, this);
    return 0;
  }
  int runs = 0;

 private:
  EpollServer* loop_;
  int64_t* now_;
};

TEST(EpollServerAlarmTest, SelfRegistrationIsBoundedPerRound) {
  VirtualClockEpollServer loop;
  SelfRegisteringAlarm alarm(&loop, &loop.now_us);
  EpollAlarm other;
  loop.RegisterAlarm(loop.now_us, &alarm);
  loop.RegisterAlarm(loop.now_us + 1000000, &other);
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(alarm.runs, 3) << "limit = 2 alarms + 1";
  alarm.UnregisterIfRegistered();
}

class ShutdownAlarm : public EpollAlarm {
 public:
  explicit ShutdownAlarm(std::vector<std::string>* log) : log_(log) {}
  void OnShutdown(EpollServer* eps) override {
    EpollAlarm::OnShutdown(eps);
    log_->push_back("alarm shutdown");
  }

 private:
  std::vector<std::string>* log_;
};

TEST(EpollServerAlarmTest, ShutdownTellsDescriptorsThenAlarms) {
  std::vector<std::string> log;
  sockaddr_in addr;
  int fd = BoundUdp(&addr);
  ShutdownAlarm alarm(&log);  // outlives the loop
  RecordingCallback cb(&log, "fd");
  {
    VirtualClockEpollServer loop;
    loop.RegisterFDForRead(fd, &cb);
    loop.RegisterAlarm(loop.now_us + 5, &alarm);
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"fd shutdown", "alarm shutdown"}));
  EXPECT_FALSE(alarm.registered());
  EXPECT_EQ(alarm.eps(), nullptr);
  close(fd);
}

TEST(EpollServerWakeTest, LocalSocketWakesABlockedLoopFromAnotherThread) {
  EpollServer loop;  // the real clock and a real, unlimited wait
  loop.set_timeout_in_us(-1);
  local_socket wake;
  ASSERT_GE(wake.open_fd(), 0);
  EXPECT_EQ(wake.open_fd(), wake.get_fd());
  std::vector<std::string> log;
  RecordingCallback cb(&log, "wake");
  loop.RegisterFDForRead(wake.get_fd(), &cb);
  std::thread other([&] { EXPECT_EQ(wake.send_to("\x01", 1), 1); });
  loop.WaitForEventsAndExecuteCallbacks();
  other.join();
  EXPECT_EQ(log, (std::vector<std::string>{"wake reg 1", "wake event 1"}));
  loop.UnregisterFD(wake.get_fd());
  EXPECT_EQ(EpollServer::EventMaskToString(3), "EPOLLIN EPOLLOUT ");
  EXPECT_EQ(EpollServer::EventMaskToString(4), "");
  // The transport clock is monotonic and anchored to the epoch.
  int64_t a = loop.NowInUsec();
  int64_t b = loop.NowInUsec();
  EXPECT_LE(a, b);
  EXPECT_GT(a, 1600000000LL * 1000000);
}

}  // namespace
}  // namespace net
