/*
 * Runs a device's deferred work on two worker threads, one real-time and one not, each with its
 * own task stack, a semaphore that announces work and another that announces finished synchronous
 * tasks. A synchronous caller pushes a task living on its own stack and sleeps until the worker
 * marks it complete; an asynchronous one has its task copied into a recycled one and returns at
 * once. Both workers run the same loop and differ in the handler and free list given to it. They
 * start last in the constructor, and must have left before the semaphores and tasks are destroyed.
 */
#include "audio/relay/kav_task_queue.h"

#include <thread>

#include "audio/relay/kav_clients.h"
#include "audio/relay/kav_object.h"
#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_utils.h"

namespace {
// Both limits are in nanoseconds (50 and 60 microseconds) and are converted to clock ticks before
// the thread gets them.
constexpr UInt32 kRealTimeThreadNominalComputationNs = 50000;
constexpr UInt32 kRealTimeThreadMaximumComputationNs = 60000;
constexpr UInt32 kNonRealTimeThreadPriority = 31;
constexpr int kFreeListInitialSize = 512;
}  // namespace

// Ticks are nanoseconds times denom / numer. With numer 125 and denom 3, 50000 ns become about
// 1200 ticks; with 1 and 1 they stay 50000. The ratio is taken in floating point because integer
// division would turn 3 / 125 into zero.
UInt32 KAV_TaskQueue::NanosToAbsoluteTime(UInt32 nanos) {
  mach_timebase_info_data_t info;
  mach_timebase_info(&info);
  return UInt32(Float64(nanos) * (Float64(info.denom) / Float64(info.numer)));
}

// The initializer list only builds the threads. They are declared before the semaphores and
// stacks, which are therefore not initialized yet at that point, so starting them waits for the
// end of the body.
KAV_TaskQueue::KAV_TaskQueue()
    : mRealTimeThread(&KAV_TaskQueue::RealTimeThreadProc, this, 0,
                      NanosToAbsoluteTime(kRealTimeThreadNominalComputationNs),
                      NanosToAbsoluteTime(kRealTimeThreadMaximumComputationNs), true),
      mNonRealTimeThread(&KAV_TaskQueue::NonRealTimeThreadProc, this, kNonRealTimeThreadPriority) {
  semaphore_t* semaphores[] = {
      &mRealTimeThreadWorkQueuedSemaphore, &mNonRealTimeThreadWorkQueuedSemaphore,
      &mRealTimeThreadSyncTaskCompletedSemaphore, &mNonRealTimeThreadSyncTaskCompletedSemaphore};
  for (semaphore_t* s : semaphores) {
    KAV_Utils::ThrowIfMachError("KAV_TaskQueue::KAV_TaskQueue", "semaphore_create",
                                semaphore_create(mach_task_self(), s, SYNC_POLICY_FIFO, 0));
    KAV_ThrowIf(*s == nullptr, kAudioHardwareUnspecifiedError,
                "KAV_TaskQueue::KAV_TaskQueue: Could not create semaphore");
  }
  mTaskPool.reset(new KAV_Task[kFreeListInitialSize]);
  // No worker runs yet, so nothing else can touch the list while it is filled.
  for (int i = 0; i < kFreeListInitialSize; ++i)
    mNonRealTimeThreadTasksFreeList.push_NA(&mTaskPool[size_t(i)]);
  mRealTimeThread.Start();
  mNonRealTimeThread.Start();
}

// The flag is set before anything is queued, so the destructor's call after an owner's returns at
// once instead of queueing to workers that are gone.
void KAV_TaskQueue::StopWorkers() {
  if (mWorkersStopped) return;
  mWorkersStopped = true;
  // The destructor comes through here, and an exception leaving a destructor would terminate the
  // program.
  KAV_Utils::LogAndSwallowExceptions(__FILE__, __LINE__, "KAV_TaskQueue::StopWorkers", "QueueSync",
                                     [&] {
                                       // The non-real-time worker's tasks may wait
                                       // for the real-time one: it ends first.
                                       QueueSync(kKAVTaskStopWorkerThread, false);
                                       QueueSync(kKAVTaskStopWorkerThread, true);
                                     });
  // The workers may still be signalling; their semaphores go only after they
  // have left, and the library only after they have returned from its code.
  while (!mRealTimeThread.HasFinished() || !mNonRealTimeThread.HasFinished())
    std::this_thread::yield();
}

KAV_TaskQueue::~KAV_TaskQueue() {
  StopWorkers();
  semaphore_t semaphores[] = {
      mRealTimeThreadWorkQueuedSemaphore, mNonRealTimeThreadWorkQueuedSemaphore,
      mRealTimeThreadSyncTaskCompletedSemaphore, mNonRealTimeThreadSyncTaskCompletedSemaphore};
  for (semaphore_t s : semaphores)
    if (s)
      KAV_Utils::LogIfMachError("KAV_TaskQueue::~KAV_TaskQueue", "semaphore_destroy",
                                semaphore_destroy(mach_task_self(), s));
  // The pool goes with the queue; sync tasks still listed belong to their queuers.
  for (KAV_Task* t = mAllocatedTasks.exchange(nullptr); t;) {
    // The link lives inside the task, so it has to be read before the delete.
    KAV_Task* next = t->nextAllocated();
    delete t;
    t = next;
  }
}

// The handler for this task sets no value, so the result is kNoReturnValue. What the caller gains
// is the wait: on return the exchange has run.
UInt64 KAV_TaskQueue::QueueSync_SwapClientShadowMaps(KAV_ClientMap* clientMap) {
  return QueueSync(kKAVTaskSwapClientShadowMaps, true, reinterpret_cast<UInt64>(clientMap));
}

bool KAV_TaskQueue::QueueSync_StartClientIO(KAV_Clients* clients, UInt32 clientID) {
  return Queue_UpdateClientIOState(true, clients, clientID, true);
}
bool KAV_TaskQueue::QueueSync_StopClientIO(KAV_Clients* clients, UInt32 clientID) {
  return Queue_UpdateClientIOState(true, clients, clientID, false);
}
// The false returned here comes back before the worker has handled the change, so it says nothing
// about whether the device started.
bool KAV_TaskQueue::QueueAsync_StartClientIO(KAV_Clients* clients, UInt32 clientID) {
  return Queue_UpdateClientIOState(false, clients, clientID, true);
}
bool KAV_TaskQueue::QueueAsync_StopClientIO(KAV_Clients* clients, UInt32 clientID) {
  return Queue_UpdateClientIOState(false, clients, clientID, false);
}

bool KAV_TaskQueue::Queue_UpdateClientIOState(bool sync, KAV_Clients* clients, UInt32 clientID,
                                              bool doingIO) {
  DebugMsg("KAV_TaskQueue::Queue_UpdateClientIOState: Queueing %s %s",
           doingIO ? "kKAVTaskStartClientIO" : "kKAVTaskStopClientIO",
           sync ? "synchronously" : "asynchronously");
  KAV_TaskID id = doingIO ? kKAVTaskStartClientIO : kKAVTaskStopClientIO;
  if (sync) {
    // A refused change (unknown client) leaves the no-value marker, which reads as true.
    return QueueSync(id, false, reinterpret_cast<UInt64>(clients), clientID) != 0;
  }
  // The temporary is copied into a queue-owned task, but clients travels as a bare pointer and
  // must stay valid until the worker has run it.
  QueueOnNonRealtimeThread(KAV_Task(id, false, reinterpret_cast<UInt64>(clients), clientID));
  return false;
}

void KAV_TaskQueue::QueueAsync_SendPropertyNotification(AudioObjectPropertySelector property,
                                                        AudioObjectID deviceID) {
  DebugMsg(
      "KAV_TaskQueue::QueueAsync_SendPropertyNotification: Queueing property notification. "
      "inProperty=%u "
      "inDeviceID=%u",
      property, deviceID);
  // The selector goes in the first argument and the device in the second; the worker unpacks them
  // in that order.
  QueueOnNonRealtimeThread(KAV_Task(kKAVTaskSendPropertyNotification, false, property, deviceID));
}

// The task is a local whose address the worker uses, so this must not return before the task is
// complete. It must not be called from the worker it queues to: that thread would wait for a task
// only it can run.
UInt64 KAV_TaskQueue::QueueSync(KAV_TaskID taskID, bool onRealTimeThread, UInt64 arg1,
                                UInt64 arg2) {
  DebugMsg(
      "KAV_TaskQueue::QueueSync: Queueing task synchronously to be processed on the %s thread. "
      "inTaskID=%d "
      "inTaskArg1=%llu inTaskArg2=%llu",
      onRealTimeThread ? "realtime" : "non-realtime", int(taskID), (unsigned long long)arg1,
      (unsigned long long)arg2);
  KAV_Task task(taskID, true, arg1, arg2);
  TAtomicStack<KAV_Task>& tasks = onRealTimeThread ? mRealTimeThreadTasks : mNonRealTimeThreadTasks;
  semaphore_t queued =
      onRealTimeThread ? mRealTimeThreadWorkQueuedSemaphore : mNonRealTimeThreadWorkQueuedSemaphore;
  semaphore_t completed = onRealTimeThread ? mRealTimeThreadSyncTaskCompletedSemaphore
                                           : mNonRealTimeThreadSyncTaskCompletedSemaphore;
  // The push comes before the signal, so a worker woken by it finds the task in the stack.
  tasks.push_atomic(&task);
  KAV_Utils::ThrowIfMachError("KAV_TaskQueue::QueueSync", "semaphore_signal",
                              semaphore_signal(queued));
  bool late = false;
  while (!task.IsComplete()) {
    // The semaphore is shared by all synchronous callers of this worker, so a wake-up may belong
    // to another task, and a signal sent between the check and the wait may wake nobody. Waiting
    // at most 240000 ns (0.24 ms) before reading the flag again covers both cases.
    kern_return_t error = semaphore_timedwait(completed, mach_timespec_t{0, 240000});
    if (error == KERN_OPERATION_TIMED_OUT) {
      if (onRealTimeThread && !late)
        DebugMsg("KAV_TaskQueue::QueueSync: Task %d taking longer than expected.", int(taskID));
      // A timeout does not abandon the task; it only marks it late, so the notice above is logged
      // once and not every 0.24 ms.
      late = true;
    } else {
      KAV_Utils::ThrowIfMachError("KAV_TaskQueue::QueueSync", "semaphore_timedwait", error);
    }
    CAMemoryBarrier();
  }
  if (late) DebugMsg("KAV_TaskQueue::QueueSync: Late task %d finished.", int(taskID));
  if (task.GetReturnValue() != kNoReturnValue)
    DebugMsg("KAV_TaskQueue::QueueSync: Task %d returned %llu.", int(taskID),
             (unsigned long long)task.GetReturnValue());
  return task.GetReturnValue();
}

// Takes a spare task, fills it and hands it to the worker, which puts it back in the free list
// after running it. With 512 tasks in flight the 513th finds the list empty and is allocated; it
// then joins the free list like the others, so the supply grows to the highest demand seen.
void KAV_TaskQueue::QueueOnNonRealtimeThread(const KAV_Task& task) {
  KAV_Task* free = mNonRealTimeThreadTasksFreeList.pop_atomic();
  if (!free) {
    LogWarning(
        "KAV_TaskQueue::QueueOnNonRealtimeThread: No pre-allocated tasks left in the free list. "
        "Allocating new "
        "task.");
    free = new KAV_Task;
    mExtraTasks.fetch_add(1);
    // Links the new task into the chain that the destructor frees. When another thread changes the
    // head first, the failed exchange loads the new head, and the link is set again before the
    // next try.
    KAV_Task* head = mAllocatedTasks.load();
    do {
      free->nextAllocated() = head;
    } while (!mAllocatedTasks.compare_exchange_weak(head, free));
  }
  // A recycled task still carries its last run's completion flag and return value; Assign resets
  // both.
  free->Assign(task);
  mNonRealTimeThreadTasks.push_atomic(free);
  KAV_Utils::ThrowIfMachError("KAV_TaskQueue::QueueOnNonRealtimeThread", "semaphore_signal",
                              semaphore_signal(mNonRealTimeThreadWorkQueuedSemaphore));
}

// Only logs: a call from the wrong thread still goes ahead.
void KAV_TaskQueue::AssertCurrentThreadIsRTWorkerThread(const char* callerName) const {
  if (!mRealTimeThread.IsCurrentThread())
    DebugMsg("%s should only be called on the realtime worker thread.", callerName);
  if (!mRealTimeThread.IsTimeConstraint())
    DebugMsg("mRealTimeThread should be in a time-constraint priority band.");
}

void* KAV_TaskQueue::RealTimeThreadProc(void* self) {
  auto* me = static_cast<KAV_TaskQueue*>(self);
  DebugMsg("KAV_TaskQueue::RealTimeThreadProc: The realtime worker thread has started");
  // No free list here: tasks reach this stack through QueueSync alone and belong to their callers.
  me->WorkerThreadProc(me->mRealTimeThreadWorkQueuedSemaphore,
                       me->mRealTimeThreadSyncTaskCompletedSemaphore, &me->mRealTimeThreadTasks,
                       nullptr, &KAV_TaskQueue::ProcessRealTimeThreadTask);
  return nullptr;
}

void* KAV_TaskQueue::NonRealTimeThreadProc(void* self) {
  auto* me = static_cast<KAV_TaskQueue*>(self);
  DebugMsg("KAV_TaskQueue::NonRealTimeThreadProc: The non-realtime worker thread has started");
  me->WorkerThreadProc(me->mNonRealTimeThreadWorkQueuedSemaphore,
                       me->mNonRealTimeThreadSyncTaskCompletedSemaphore,
                       &me->mNonRealTimeThreadTasks, &me->mNonRealTimeThreadTasksFreeList,
                       &KAV_TaskQueue::ProcessNonRealTimeThreadTask);
  return nullptr;
}

// Sleeps until signalled, then takes the whole stack at once and runs it oldest first, so work
// queued before a stop task runs before it. Two tasks pushed quickly may both be taken on the
// first wake-up; the second signal then finds an empty stack and the loop just waits again.
void KAV_TaskQueue::WorkerThreadProc(semaphore_t workQueued, semaphore_t syncTaskCompleted,
                                     TAtomicStack<KAV_Task>* tasks,
                                     TAtomicStack2<KAV_Task>* freeList,
                                     bool (KAV_TaskQueue::*process)(KAV_Task*)) {
  bool stop = false;
  while (!stop) {
    if (!KAV_Utils::LogIfMachError("KAV_TaskQueue::WorkerThreadProc", "semaphore_wait",
                                   semaphore_wait(workQueued)))
      continue;
    KAV_Task* task = tasks->pop_all_reversed();
    while (task && !stop) {
      // Read now because the task may be gone or reused once it is completed or put back in the
      // free list.
      KAV_Task* next = task->next();
      if (task->IsComplete())
        DebugMsg("KAV_TaskQueue::WorkerThreadProc: Cannot process already completed task (ID %d)",
                 int(task->GetTaskID()));
      // A task pushed twice in a row links to itself; following that link would never end.
      if (next == task)
        DebugMsg(
            "KAV_TaskQueue::WorkerThreadProc: KAV_Task %p (ID %d) was added to %s multiple times. "
            "arg1=%llu "
            "arg2=%llu",
            static_cast<void*>(task), int(task->GetTaskID()),
            freeList ? "mNonRealTimeThreadTasks" : "mRealTimeThreadTasks",
            (unsigned long long)task->GetArg1(), (unsigned long long)task->GetArg2());
      // True only for the stop task. That task is synchronous too, so its caller is released below
      // while this thread is still on its way out, and StopWorkers has to wait for the thread
      // itself as well.
      stop = (this->*process)(task);
      if (task->IsSync()) {
        // The return value must be visible before the flag. Once the flag is set the caller may
        // return and its stack task vanish, so nothing after it may read the task.
        CAMemoryBarrier();
        task->MarkCompleted();
        KAV_Utils::LogIfMachError("KAV_TaskQueue::WorkerThreadProc", "semaphore_signal_all",
                                  semaphore_signal_all(syncTaskCompleted));
      } else if (freeList) {
        // Tasks allocated beyond the pool come back here as well; the chain that frees them uses a
        // separate link, so the two lists do not disturb each other.
        freeList->push_atomic(task);
      }
      // Compares addresses only and does not read the task, which may no longer exist.
      task = next == task ? nullptr : next;
    }
  }
}

bool KAV_TaskQueue::ProcessRealTimeThreadTask(KAV_Task* task) {
  AssertCurrentThreadIsRTWorkerThread("KAV_TaskQueue::ProcessRealTimeThreadTask");
  switch (task->GetTaskID()) {
    case kKAVTaskStopWorkerThread:
      DebugMsg("KAV_TaskQueue::ProcessRealTimeThreadTask: Stopping");
      return true;
    case kKAVTaskSwapClientShadowMaps:
      DebugMsg(
          "KAV_TaskQueue::ProcessRealTimeThreadTask: Swapping the shadow maps in KAV_ClientMap");
      KAV_ClientTasks::SwapInShadowMapsRT(reinterpret_cast<KAV_ClientMap*>(task->GetArg1()));
      return false;
    default:
      DebugMsg("KAV_TaskQueue::ProcessRealTimeThreadTask: Unexpected task ID");
      return false;
  }
}

// Returns true only to stop the worker. Exceptions are caught here because one that escaped would
// end the worker's loop and leave later callers of QueueSync waiting.
bool KAV_TaskQueue::ProcessNonRealTimeThreadTask(KAV_Task* task) {
  if (!mNonRealTimeThread.IsCurrentThread())
    DebugMsg(
        "ProcessNonRealTimeThreadTask should only be called on the non-realtime worker thread.");
  if (mNonRealTimeThread.IsTimeConstraint())
    DebugMsg("mNonRealTimeThread should not be in a time-constraint priority band.");
  try {
    switch (task->GetTaskID()) {
      case kKAVTaskStopWorkerThread:
        DebugMsg("KAV_TaskQueue::ProcessNonRealTimeThreadTask: Stopping");
        return true;
      case kKAVTaskStartClientIO:
        DebugMsg("KAV_TaskQueue::ProcessNonRealTimeThreadTask: Processing kKAVTaskStartClientIO");
        try {
          // The client ID was widened from 32 bits when queued, so narrowing it back loses
          // nothing.
          task->SetReturnValue(KAV_ClientTasks::StartIONonRT(
              reinterpret_cast<KAV_Clients*>(task->GetArg1()), UInt32(task->GetArg2())));
        } catch (const KAV_InvalidClientException&) {
          // The return value stays at kNoReturnValue, which a synchronous caller reads as true.
          DebugMsg(
              "KAV_TaskQueue::ProcessNonRealTimeThreadTask: Ignoring KAV_InvalidClientException "
              "thrown by "
              "StartIONonRT. %s",
              "It's possible the client was removed before this task was processed.");
        }
        return false;
      case kKAVTaskStopClientIO:
        DebugMsg("KAV_TaskQueue::ProcessNonRealTimeThreadTask: Processing kKAVTaskStopClientIO");
        try {
          task->SetReturnValue(KAV_ClientTasks::StopIONonRT(
              reinterpret_cast<KAV_Clients*>(task->GetArg1()), UInt32(task->GetArg2())));
        } catch (const KAV_InvalidClientException&) {
          DebugMsg(
              "KAV_TaskQueue::ProcessNonRealTimeThreadTask: Ignoring KAV_InvalidClientException "
              "thrown by "
              "StopIONonRT. %s",
              "It's possible the client was removed before this task was processed.");
        }
        return false;
      case kKAVTaskSendPropertyNotification: {
        DebugMsg(
            "KAV_TaskQueue::ProcessNonRealTimeThreadTask: Processing "
            "kKAVTaskSendPropertyNotification");
        // The task carries just a selector and a device, so each notification goes out for the
        // global scope and main element, one address at a time.
        AudioObjectPropertyAddress address{UInt32(task->GetArg1()), kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMaster};
        KAV_PlugIn::Host_PropertiesChanged(AudioObjectID(task->GetArg2()), 1, &address);
        return false;
      }
      default:
        DebugMsg("KAV_TaskQueue::ProcessNonRealTimeThreadTask: Unexpected task ID");
        return false;
    }
  } catch (const CAException& e) {
    // The worker keeps going: a waiting queuer sees no return value.
    KAV_Utils::LogException(__FILE__, __LINE__, "KAV_TaskQueue::ProcessNonRealTimeThreadTask", e);
  } catch (...) {
    KAV_Utils::LogUnexpectedException(__FILE__, __LINE__,
                                      "KAV_TaskQueue::ProcessNonRealTimeThreadTask");
  }
  // Reached after a caught exception; the loop still completes or recycles the task as usual.
  return false;
}
