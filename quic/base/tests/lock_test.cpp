/*
 * Exercises the lock, the thread-safe reference count, the one-time creation protocol and the
 * random byte source, mostly by running several threads against one object and joining them before
 * the results are read. Misuse such as a second acquire or a release below zero is expected to be
 * logged as fatal and refused, so those tests install a handler that keeps fatal messages and lets
 * the process go on. Failures of the random device do end the process and are run as death tests.
 */
#include "quic/base/lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "quic/base/lazy_instance.h"
#include "quic/base/logging.h"
#include "quic/base/rand_util.h"
#include "quic/base/ref_counted.h"

namespace base {
namespace {

std::vector<std::string>* g_fatal = nullptr;
bool Capture(int severity, const char*, int, unsigned long start, const std::string& str) {
  // Cutting at start drops the log prefix, so the stored line is the bare message and can be
  // compared whole.
  if (g_fatal && severity == logging::LOG_FATAL) g_fatal->push_back(str.substr(start));
  return true;
}

// Captures fatal messages for one scope. Only one may be alive at a time, since both the target
// pointer and the handler are global, and the destructor sets them to null instead of restoring
// earlier values.
class CaptureFatal {
 public:
  CaptureFatal() {
    g_fatal = &lines;
    logging::SetLogMessageHandler(&Capture);
  }
  ~CaptureFatal() {
    logging::SetLogMessageHandler(nullptr);
    g_fatal = nullptr;
  }
  std::vector<std::string> lines;
};

TEST(LockTest, MutualExclusionAcrossThreads) {
  Lock lock;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        // The counter is a plain int, so without the guard increments would race and the sum could
        // fall short of 4 * 10000.
        AutoLock guard(lock);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

TEST(LockTest, SecondAcquireByOwnerIsRefusedNotDeadlocked) {
  CaptureFatal capture;
  Lock lock;
  {
    AutoLock outer(lock);
    ASSERT_TRUE(outer.held());
    AutoLock inner(lock);
    EXPECT_FALSE(inner.held());
  }
  EXPECT_FALSE(capture.lines.empty());
  // The lock is free again: another thread can take it.
  std::thread other([&] {
    EXPECT_TRUE(lock.Try());
    lock.Release();
  });
  other.join();
}

TEST(LockTest, TryFailsWhileHeldElsewhere) {
  Lock lock;
  AutoLock guard(lock);
  // Starts as true so that the false seen later can only come from Try. The attempt needs its own
  // thread, as this one already owns the lock.
  bool got = true;
  std::thread other([&] { got = lock.Try(); });
  other.join();
  EXPECT_FALSE(got);
}

class Counted : public subtle::RefCountedThreadSafeBase {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  // Writes through the pointer, so the int has to outlive the object; the tests declare it first.
  virtual ~Counted() { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(RefCountedTest, LastReleaseDeletesOnce) {
  CaptureFatal capture;
  int deleted = 0;
  Counted* raw = new Counted(&deleted);
  {
    scoped_refptr<Counted> a(raw);
    {
      scoped_refptr<Counted> b = a;
      EXPECT_EQ(raw->ref_count_for_testing(), 2);
      EXPECT_FALSE(raw->HasOneRef());
    }
    EXPECT_TRUE(raw->HasOneRef());
  }
  EXPECT_EQ(deleted, 1);
  scoped_refptr<Counted> none;
  EXPECT_TRUE(capture.lines.empty());

  // Release on the base only reports that the count reached zero and leaves deletion to the
  // caller, so a stack object can be used to look at calls made after that point.
  Counted stack_obj(&deleted);
  stack_obj.AddRef();
  EXPECT_TRUE(stack_obj.Release());
  // A further release refuses to go below zero.
  EXPECT_FALSE(stack_obj.Release());
  stack_obj.AddRef();
  // The calls on the stack object leave three records; the text of the middle one is not compared.
  ASSERT_EQ(capture.lines.size(), 3u);
  EXPECT_EQ(capture.lines[0], "Check failed: !in_dtor_. ");
  EXPECT_EQ(capture.lines[2], "Check failed: !in_dtor_. ");
}

TEST(LazyInstanceTest, ConcurrentFirstUseCreatesOnce) {
  std::atomic<uintptr_t> state{0};
  std::atomic<int> created{0};
  struct Obj {
    Obj() {}
  };
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element and no lock is needed.
  std::vector<Obj*> seen(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      // One thread gets true and must publish an object; the others get false and wait in
      // WaitForInstance for its address.
      if (internal::NeedsLazyInstance(&state)) {
        ++created;
        internal::CompleteLazyInstance(&state, reinterpret_cast<uintptr_t>(new Obj));
      }
      seen[i] = reinterpret_cast<Obj*>(internal::WaitForInstance(&state));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(created, 1);
  for (Obj* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_FALSE(internal::NeedsLazyInstance(&state));
  delete seen[0];
}

TEST(RandBytesTest, FillsWholeBuffers) {
  int fd1 = -1, fd2 = -1;
  std::thread a([&] { fd1 = GetUrandomFD(); });
  std::thread b([&] { fd2 = GetUrandomFD(); });
  a.join();
  b.join();
  EXPECT_EQ(fd1, fd2);
  EXPECT_GE(fd1, 0);
  RandBytes(nullptr, 0);
  std::vector<uint8_t> big(1 << 20, 0);
  RandBytes(big.data(), big.size());
  std::set<uint8_t> distinct(big.begin(), big.end());
  // Among 1048576 random bytes each value appears about 4096 times, so a missing one is
  // practically impossible.
  EXPECT_EQ(distinct.size(), 256u);
  EXPECT_NE(RandUint64(), RandUint64());
}

TEST(RandBytesDeathTest, UnreadableDeviceEndsTheProcess) {
  // The statement runs in a child process, so closing the shared descriptor does not disturb the
  // other tests.
  EXPECT_DEATH(
      {
        int fd = GetUrandomFD();
        close(fd);  // every later read now fails
        uint8_t buf[8];
        RandBytes(buf, sizeof(buf));
      },
      "");
}

TEST(RandBytesDeathTest, AnUnopenableDeviceIsReportedAndEndsTheProcess) {
  // A device that is not there (ENOENT, 2) stands for one that cannot be opened.
  EXPECT_DEATH(internal::OpenRandomDevice("/nonexistent/urandom"),
               "Check failed: fd_ >= 0\\. Cannot open /dev/urandom: 2");
}

}  // namespace
}  // namespace base
