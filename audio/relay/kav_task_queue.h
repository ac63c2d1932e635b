#pragma once
// Each loopback device's task queue: a real-time and a non-real-time worker
// fed through lock-free task stacks. The IO thread hands work that may
// allocate, lock or call the audio server to the non-real-time worker
// without waiting (from a pool of 512 spare tasks); non-real-time code runs
// the client-map exchange on the real-time worker and waits for it.
#include <atomic>
#include <memory>

#include "platform/coreaudio/ca_atomic_stack.h"
#include "platform/coreaudio/ca_pthread.h"
#include "platform/coreaudio/core_audio_types.h"
#include "platform/coreaudio/mach.h"

class KAV_ClientMap;
class KAV_Clients;

enum KAV_TaskID : UInt32 {
  kKAVTaskUninitialized = 0,
  kKAVTaskStopWorkerThread = 1,
  kKAVTaskSwapClientShadowMaps = 2,
  kKAVTaskStartClientIO = 3,
  kKAVTaskStopClientIO = 4,
  kKAVTaskSendPropertyNotification = 5,
};

class KAV_TaskQueue {
 public:
  KAV_TaskQueue();
  // Returns once both workers have processed their stop task.
  ~KAV_TaskQueue();
  // Ends both workers once what they were given has run; the queue takes no
  // work after. The destructor does it too, but an owner whose other members
  // the tasks reach does it first.
  void StopWorkers();
  KAV_TaskQueue(const KAV_TaskQueue&) = delete;
  KAV_TaskQueue& operator=(const KAV_TaskQueue&) = delete;

  UInt64 QueueSync_SwapClientShadowMaps(KAV_ClientMap* clientMap);
  // True when the change starts (or stops) the device. A client the
  // registry does not hold changes nothing, and its refusal leaves no value,
  // which reads as true.
  bool QueueSync_StartClientIO(KAV_Clients* clients, UInt32 clientID);
  bool QueueSync_StopClientIO(KAV_Clients* clients, UInt32 clientID);
  // Safe on the IO thread; always false.
  bool QueueAsync_StartClientIO(KAV_Clients* clients, UInt32 clientID);
  bool QueueAsync_StopClientIO(KAV_Clients* clients, UInt32 clientID);
  void QueueAsync_SendPropertyNotification(AudioObjectPropertySelector property,
                                           AudioObjectID deviceID);

  void AssertCurrentThreadIsRTWorkerThread(const char* callerName) const;
  static UInt32 NanosToAbsoluteTime(UInt32 nanos);

  // The no-value marker of a task's return value.
  static constexpr UInt64 kNoReturnValue = UInt64(INT64_MAX);
  // How many tasks were allocated beyond the pool; for tests.
  UInt64 ExtraTasksAllocated() const { return mExtraTasks.load(); }

  class KAV_Task {
   public:
    KAV_Task(KAV_TaskID id = kKAVTaskUninitialized, bool isSync = false, UInt64 arg1 = 0,
             UInt64 arg2 = 0)
        : mTaskID(id), mIsSync(isSync), mArg1(arg1), mArg2(arg2) {}
    KAV_TaskID GetTaskID() const { return mTaskID; }
    bool IsSync() const { return mIsSync; }
    UInt64 GetArg1() const { return mArg1; }
    UInt64 GetArg2() const { return mArg2; }
    UInt64 GetReturnValue() const { return mReturnValue; }
    void SetReturnValue(UInt64 v) { mReturnValue = v; }
    bool IsComplete() const { return mIsComplete.load(); }
    void MarkCompleted() { mIsComplete.store(true); }
    KAV_Task*& next() { return mNext; }
    // The chain of tasks the queue allocated beyond its pool, which it frees.
    KAV_Task*& nextAllocated() { return mNextAllocated; }
    // Copies the work, not the link or the completion.
    void Assign(const KAV_Task& other) {
      mTaskID = other.mTaskID;
      mIsSync = other.mIsSync;
      mArg1 = other.mArg1;
      mArg2 = other.mArg2;
      mReturnValue = kNoReturnValue;
      mIsComplete.store(false);
    }

   private:
    KAV_Task* mNext = nullptr;
    KAV_Task* mNextAllocated = nullptr;
    KAV_TaskID mTaskID;
    bool mIsSync;
    UInt64 mArg1;
    UInt64 mArg2;
    UInt64 mReturnValue = kNoReturnValue;
    std::atomic<bool> mIsComplete{false};
  };

 private:
  UInt64 QueueSync(KAV_TaskID taskID, bool onRealTimeThread, UInt64 arg1 = 0, UInt64 arg2 = 0);
  void QueueOnNonRealtimeThread(const KAV_Task& task);
  bool Queue_UpdateClientIOState(bool sync, KAV_Clients* clients, UInt32 clientID, bool doingIO);

  static void* RealTimeThreadProc(void* self);
  static void* NonRealTimeThreadProc(void* self);
  void WorkerThreadProc(semaphore_t workQueued, semaphore_t syncTaskCompleted,
                        TAtomicStack<KAV_Task>* tasks, TAtomicStack2<KAV_Task>* freeList,
                        bool (KAV_TaskQueue::*process)(KAV_Task*));
  bool ProcessRealTimeThreadTask(KAV_Task* task);
  bool ProcessNonRealTimeThreadTask(KAV_Task* task);

  CAPThread mRealTimeThread;
  CAPThread mNonRealTimeThread;
  semaphore_t mRealTimeThreadWorkQueuedSemaphore = nullptr;
  semaphore_t mNonRealTimeThreadWorkQueuedSemaphore = nullptr;
  semaphore_t mRealTimeThreadSyncTaskCompletedSemaphore = nullptr;
  semaphore_t mNonRealTimeThreadSyncTaskCompletedSemaphore = nullptr;
  TAtomicStack<KAV_Task> mRealTimeThreadTasks;
  TAtomicStack<KAV_Task> mNonRealTimeThreadTasks;
  TAtomicStack2<KAV_Task> mNonRealTimeThreadTasksFreeList;
  // Every task the queue owns: the pool, and those allocated when it ran dry.
  std::unique_ptr<KAV_Task[]> mTaskPool;
  std::atomic<KAV_Task*> mAllocatedTasks{nullptr};
  std::atomic<UInt64> mExtraTasks{0};
  bool mWorkersStopped = false;
};
