/*
 * Runs client IO changes through the task queue and checks the answers against a client registry,
 * then tests the volume control by itself. A synchronous call waits and returns the task's answer;
 * an asynchronous one returns nothing, so its effect is seen through a later synchronous call or
 * the registry. The queue is declared before the registry in each test because the registry is
 * given its address and must be destroyed first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/relay/kav_clients.h"
#include "audio/relay/kav_control.h"
#include "audio/relay/kav_task_queue.h"
#include "platform/coreaudio/ca_exception.h"
#include "platform/coreaudio/ca_log.h"

namespace {

AudioServerPlugInClientInfo info(UInt32 id, pid_t pid) {
  return AudioServerPlugInClientInfo{id, pid, 1, nullptr};
}

TEST(KAVTaskQueue, SyncClientIOChangesReportStartsAndStops) {
  KAV_TaskQueue queue;
  KAV_Clients clients(2, &queue);
  clients.AddClient(KAV_Client(info(1, 10)));
  clients.AddClient(KAV_Client(info(2, 20)));
  // The answer tells whether the device as a whole changed: the first start and the last stop give
  // true, while a repeated start or a second client gives false.
  EXPECT_TRUE(queue.QueueSync_StartClientIO(&clients, 1));
  EXPECT_FALSE(queue.QueueSync_StartClientIO(&clients, 1));
  EXPECT_FALSE(queue.QueueSync_StartClientIO(&clients, 2));
  // A client the registry does not hold changes nothing, and the refusal
  // leaves no value, which reads as true.
  EXPECT_TRUE(queue.QueueSync_StartClientIO(&clients, 99));
  EXPECT_TRUE(queue.QueueSync_StopClientIO(&clients, 99));
  EXPECT_TRUE(clients.ClientsRunningIO());
  EXPECT_FALSE(queue.QueueSync_StopClientIO(&clients, 1));
  EXPECT_TRUE(queue.QueueSync_StopClientIO(&clients, 2));
  EXPECT_FALSE(clients.ClientsRunningIO());
}

TEST(KAVTaskQueue, AsyncTasksRunInQueuingOrderAndBeyondThePool) {
  KAV_TaskQueue queue;
  KAV_Clients clients(2, &queue);
  clients.AddClient(KAV_Client(info(1, 10)));
  // 600 alternating changes before the worker catches up: the last one wins
  // only if they run in order.
  for (int i = 0; i < 600; ++i) {
    // The last round, 599, is a stop, so the start queued after the loop is what leaves the client
    // running.
    if (i % 2 == 0) {
      queue.QueueAsync_StartClientIO(&clients, 1);
    } else {
      queue.QueueAsync_StopClientIO(&clients, 1);
    }
  }
  queue.QueueAsync_StartClientIO(&clients, 1);
  // A sync task queued after them runs after them.
  EXPECT_FALSE(queue.QueueSync_StartClientIO(&clients, 1));
  EXPECT_TRUE(clients.ClientsRunningIO());
  // With 601 asynchronous tasks and 512 taken from the pool, at most 89 are extra, plus 1 for the
  // synchronous task. It is an upper bound because the worker may finish tasks while others are
  // still being queued.
  EXPECT_LE(queue.ExtraTasksAllocated(), 601u - 512u + 1);
}

TEST(KAVTaskQueue, QueuersOnManyThreadsAllGetTheirAnswers) {
  KAV_TaskQueue queue;
  KAV_Clients clients(2, &queue);
  for (UInt32 i = 1; i <= 8; ++i) clients.AddClient(KAV_Client(info(i, pid_t(i))));
  std::atomic<int> firsts{0};
  std::vector<std::thread> threads;
  // The threads may start in any order, but exactly one of them can find the device idle, so the
  // sum is 1.
  for (UInt32 i = 1; i <= 8; ++i)
    threads.emplace_back([&, i] { firsts += queue.QueueSync_StartClientIO(&clients, i) ? 1 : 0; });
  for (auto& t : threads) t.join();
  EXPECT_EQ(firsts.load(), 1);
}

TEST(KAVVolumeControl, MainDeviceGainFollowsTheSquaredCurve) {
  KAV_VolumeControl volume(5, 2);
  volume.SetVolumeScalar(0.25f);
  // The gain is the square of the scalar: 0.25 * 0.25 = 0.0625. NaN is taken as silence instead of
  // spreading into the samples.
  EXPECT_FLOAT_EQ(volume.GetAmplitudeGainRT(), 0.0625f);
  volume.SetVolumeScalar(std::numeric_limits<Float32>::quiet_NaN());
  EXPECT_FLOAT_EQ(volume.GetAmplitudeGainRT(), 0.0f);
  std::vector<Float32> buffer(4, 0.5f);
  // Applying the volume is refused until the control has been told that it will do so.
  EXPECT_THROW(volume.ApplyVolumeToAudioRT(buffer.data(), 2), CAException);
  volume.SetWillApplyVolumeToAudio(true);
  volume.SetVolumeRaw(96);
  volume.ApplyVolumeToAudioRT(buffer.data(), 2);
  EXPECT_EQ(buffer, std::vector<Float32>(4, 0.5f));
}

TEST(KAVVolumeControl, OnlyItsOwnNonZeroIDIsAnswered) {
  KAV_VolumeControl volume(5, 2);
  KAV_VolumeControl none(0, 9);
  AudioObjectPropertyAddress a{kAudioLevelControlPropertyScalarValue,
                               kAudioObjectPropertyScopeGlobal, 0};
  EXPECT_TRUE(volume.HasProperty(5, 0, a));
  for (AudioObjectID wrong : {0u, 6u, 12u}) {
    try {
      volume.HasProperty(wrong, 0, a);
      // Reached only if no exception was thrown, which would mean that a foreign ID was accepted.
      ADD_FAILURE() << wrong;
    } catch (const CAException& e) {
      EXPECT_EQ(e.GetError(), kAudioHardwareBadObjectError);
    }
  }
  // This control's own ID is 0, and even that match is refused.
  EXPECT_THROW(none.HasProperty(0, 0, a), CAException);
}

}  // namespace
