/*
 * Tests the thread class by running small loop functions that count their calls in a shared
 * Counter. The tests wait until the count reaches a goal, stop or destroy the thread, and then
 * compare the count. The exception test also installs a log sink and checks the line that reports
 * the failure.
 */
#include "upgradeclient/base/base_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "upgradeclient/base/debug.h"

namespace rodezi_tekl {
namespace comm_base {
namespace {

// Shared by the test and the looping thread, hence the atomics. The plain stop_after is changed
// only while no loop is running.
struct Counter {
  std::atomic<int> calls{0};
  int stop_after = 3;
  std::atomic<uint32_t> thread_id{0};
};

bool CountCalls(void* argument) {
  auto* counter = static_cast<Counter*>(argument);
  counter->thread_id = CBaseThread::get_thread_id();
  // With stop_after at 3, calls one and two return true and the third returns false, leaving the
  // count at exactly 3.
  return ++counter->calls < counter->stop_after;
}

bool RunUntilStopped(void* argument) {
  auto* counter = static_cast<Counter*>(argument);
  ++counter->calls;
  sleep_ms(1);
  return true;
}

bool ThrowOnSecondCall(void* argument) {
  auto* counter = static_cast<Counter*>(argument);
  // The first call succeeds, so the exception strikes a loop that is already going round.
  if (++counter->calls == 2) throw std::runtime_error("bad task");
  return true;
}

bool ThrowSomethingElse(void* argument) {
  ++static_cast<Counter*>(argument)->calls;
  // An int carries no message text, which is why the expected line says "unknown error".
  throw 7;
}

// Lines arrive on the thread that logs while the test reads them from its own, so both sides take
// this mutex.
std::mutex g_lines_mutex;
std::vector<std::string> g_lines;

void CollectLine(int, const char* tag, const char* text, void*) {
  std::lock_guard<std::mutex> guard(g_lines_mutex);
  g_lines.push_back(std::string(tag) + " " + text);
}

TEST(BaseThreadTest, AnExceptionEndsTheLoopAndIsReportedInsteadOfEndingTheProcess) {
  struct Case {
    CBaseThread::Function function;
    int calls;
    const char* line;
  };
  // The tag appears twice in each line: CollectLine puts it in front, and the sink has already
  // added it in brackets.
  const Case cases[] = {
      {&ThrowOnSecondCall, 2, "CBaseThread [CBaseThread]:thread thrower ended by an exception: bad task"},
      {&ThrowSomethingElse, 1,
       "CBaseThread [CBaseThread]:thread thrower ended by an exception: unknown error"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(CDebug::create(3, nullptr, nullptr, nullptr, false), nullptr);
    ASSERT_TRUE(CDebug::set_callback(&CollectLine, nullptr));
    {
      std::lock_guard<std::mutex> guard(g_lines_mutex);
      g_lines.clear();
    }
    Counter counter;
    std::unique_ptr<CBaseThread> thread(CBaseThread::create(c.function, &counter, 0, "thrower"));
    ASSERT_TRUE(thread->start());
    while (counter.calls < c.calls) sleep_ms(1);
    // The count reaches its goal before the exception is thrown, so the report may still be on its
    // way; the lines are compared only after stop.
    EXPECT_TRUE(thread->stop()) << "the loop has ended";
    EXPECT_EQ(counter.calls, c.calls);
    {
      std::lock_guard<std::mutex> guard(g_lines_mutex);
      EXPECT_EQ(g_lines, std::vector<std::string>{c.line});
    }
    // With the sink gone, the second run's report is not collected; that run checks only the
    // count.
    CDebug::destroy();
    // The object stays usable: it starts again.
    counter.calls = 0;
    ASSERT_TRUE(thread->start());
    while (counter.calls < c.calls) sleep_ms(1);
    EXPECT_TRUE(thread->stop());
    EXPECT_EQ(counter.calls, c.calls);
  }
}

TEST(BaseThreadTest, CreateRefusesANullFunctionAndCutsTheName) {
  EXPECT_EQ(CBaseThread::create(nullptr, nullptr, 0, "x"), nullptr);
  // 300 characters are well over the limit, so the name must come back cut to 126. The null
  // argument does no harm, as this thread is not started.
  std::string long_name(300, 'n');
  std::unique_ptr<CBaseThread> thread(
      CBaseThread::create(&CountCalls, nullptr, 5, long_name.c_str()));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->name().size(), 126u);
  EXPECT_EQ(thread->priority(), 5);
}

TEST(BaseThreadTest, LoopsUntilTheFunctionReturnsFalseAndCanRunAgain) {
  Counter counter;
  std::unique_ptr<CBaseThread> thread(CBaseThread::create(&CountCalls, &counter, 0, "counting"));
  ASSERT_TRUE(thread->start());
  // The function ends the loop on its own third call; stop then only joins.
  while (counter.calls < 3) sleep_ms(1);
  EXPECT_TRUE(thread->stop());
  EXPECT_EQ(counter.calls, 3);
  // Shows that the function ran on a thread other than the test's.
  EXPECT_NE(counter.thread_id.load(), CBaseThread::get_thread_id());
  EXPECT_EQ(thread->thread_id(), counter.thread_id.load());
  EXPECT_TRUE(thread->stop()) << "already ended";
  // The count goes on from 3, so a limit of 5 allows two more calls: the fourth returns true and
  // the fifth false.
  counter.stop_after = 5;
  ASSERT_TRUE(thread->start());
  while (counter.calls < 5) sleep_ms(1);
  EXPECT_TRUE(thread->stop());
  EXPECT_EQ(counter.calls, 5);
}

TEST(BaseThreadTest, StopEndsALoopThatWouldRunForever) {
  Counter counter;
  std::unique_ptr<CBaseThread> thread(
      CBaseThread::create(&RunUntilStopped, &counter, 0, "forever"));
  ASSERT_TRUE(thread->start());
  while (counter.calls < 2) sleep_ms(1);
  EXPECT_TRUE(thread->stop());
  int calls = counter.calls;
  // Five milliseconds are several rounds of a loop that sleeps for one, so a loop still running
  // would show up in the count.
  sleep_ms(5);
  EXPECT_EQ(counter.calls, calls);
}

TEST(BaseThreadTest, DestroyingARunningThreadJoinsIt) {
  Counter counter;
  {
    std::unique_ptr<CBaseThread> thread(
        CBaseThread::create(&RunUntilStopped, &counter, 0, "joined"));
    // The test does not wait for a first call, so the thread may be destroyed before or after its
    // function has run. The counter is declared outside the block because it must outlive the
    // thread that uses it.
    ASSERT_TRUE(thread->start());
  }
  int calls = counter.calls;
  sleep_ms(5);
  EXPECT_EQ(counter.calls, calls) << "nothing runs after the object is gone";
}

}  // namespace
}  // namespace comm_base
}  // namespace rodezi_tekl
