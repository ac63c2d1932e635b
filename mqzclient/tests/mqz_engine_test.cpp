// The engine's life cycle, its worker queue and the timer thread's ticks.
#include "mqzclient/mqz_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "mqzclient/mqz_process_worker.h"
#include "mqzclient/mqz_timer_thread.h"
#include "mqzclient/tests/mqz_fixture.h"

namespace mqz_test {
namespace {

using mqz_client::CMQZEngine;
using mqz_client::CMQZProcessWorker;
using mqz_client::CTimerThread;

// One LogCapture collects lines for the whole test and is not emptied between steps, so each Has()
// asks whether a text has appeared by then, not whether the latest call logged it.
TEST(MqzEngineTest, RepeatedStepsWarnAndAStoppedWorkerIsReported) {
  LogCapture log;
  CMQZEngine* engine = CMQZEngine::AddReference();
  ASSERT_NE(engine, nullptr);
  // Starting too early fails, unlike the repeated initialize, start and stop calls below, which
  // return true and only log a line.
  EXPECT_FALSE(engine->start_engine());
  EXPECT_TRUE(log.Has("engine must be initialized before start"));
  ASSERT_TRUE(engine->initialize_engine());
  EXPECT_TRUE(engine->initialize_engine());
  EXPECT_TRUE(log.Has("engine has already been initialized"));
  ASSERT_TRUE(engine->start_engine());
  EXPECT_TRUE(engine->start_engine());
  EXPECT_TRUE(log.Has("engine has already been started"));
  EXPECT_EQ(engine->state(), CMQZEngine::kRunning);
  EXPECT_EQ(engine->next_token(), 1u);
  EXPECT_EQ(engine->next_token(), 2u);

  // Stopping takes the state back to kInitialised, and the second stop leaves it there.
  ASSERT_TRUE(engine->stop_engine());
  EXPECT_EQ(engine->state(), CMQZEngine::kInitialised);
  EXPECT_TRUE(log.Has("stop process worker done"));
  // Messages posted to a stopped worker are refused.
  EXPECT_FALSE(CMQZProcessWorker::Post(mqz_client::MakeWorkerMessage(mqz_client::kTimerTick)));
  EXPECT_TRUE(engine->stop_engine());
  EXPECT_TRUE(log.Has("process worker has already been stopped. state:2"));
  EXPECT_EQ(engine->state(), CMQZEngine::kInitialised);
  // This gives back the one reference taken above, and with it the engine, the worker and the
  // timer thread all go, as the three null instances show.
  CMQZEngine::DropReference();
  EXPECT_EQ(CMQZEngine::Instance(), nullptr);
  EXPECT_EQ(CMQZProcessWorker::instance(), nullptr);
  EXPECT_EQ(CTimerThread::instance(), nullptr);
  EXPECT_TRUE(log.Has("release engine resources done"));
}

TEST(MqzEngineTest, WhatIsStillQueuedAtTheStopIsFreedNotCarriedOut) {
  CMQZEngine* engine = CMQZEngine::AddReference();
  ASSERT_TRUE(engine->initialize_engine());
  // Not started: nothing takes the queue.
  for (int i = 0; i < 10; ++i) {
    // The test has no free() for these blocks: once Post() accepts a message, releasing its 100
    // bytes is up to the receiving side, even if the operation is not carried out.
    mqz_client::WorkerMessage m = mqz_client::MakeWorkerMessage(mqz_client::kOperation);
    m.operation.type = mqz_client::kOpPublish;
    m.operation.data = static_cast<char*>(std::malloc(100));
    m.operation.size = 100;
    ASSERT_TRUE(CMQZProcessWorker::Post(m));
  }
  CMQZEngine::DropReference();  // leak-checked builds see the copies freed
  EXPECT_EQ(CMQZEngine::Instance(), nullptr);
}

TEST(MqzEngineTest, TheTimerThreadTicksEveryQuarterSecond) {
  // The capture comes before create_instance(), so the line that add_timer() logs is already kept
  // when the test looks for it at the end.
  LogCapture log;
  ASSERT_TRUE(CTimerThread::create_instance());
  // The callback holds both by reference and runs while the test thread polls, so the mutex guards
  // the vector, and the timer has to be stopped before these locals go out of scope.
  std::mutex lock;
  std::vector<std::chrono::steady_clock::time_point> ticks;
  ASSERT_TRUE(CTimerThread::instance()->add_timer(250, [&] {
    std::lock_guard<std::mutex> l(lock);
    ticks.push_back(std::chrono::steady_clock::now());
  }));
  // Taken before start() so that the first period counts too: three ticks of 250 ms make 750 ms,
  // which the lower limit of 700 undercuts by 50. Measured from the first tick it would be only
  // 500.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(CTimerThread::instance()->start());
  EXPECT_TRUE(CTimerThread::instance()->start());
  EXPECT_TRUE(log.Has("timer thread has already been started"));
  // The predicate takes the mutex anew on each poll and lets go in between, which leaves the
  // callback room to add its ticks.
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> l(lock);
    return ticks.size() >= 3;
  }));
  EXPECT_TRUE(CTimerThread::instance()->stop());
  EXPECT_TRUE(CTimerThread::instance()->stop());
  EXPECT_TRUE(log.Has("timer thread has already been stopped. state:2"));
  EXPECT_TRUE(log.Has("add timer node 0. interval:250, delay:0"));
  std::lock_guard<std::mutex> l(lock);
  // Three ticks take three periods, give or take the wheel's 10 ms steps and a loaded machine.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(ticks[2] - start).count();
  EXPECT_GE(elapsed, 700);
  EXPECT_LE(elapsed, 2000);
  CTimerThread::destroy_instance();
}

}  // namespace
}  // namespace mqz_test
