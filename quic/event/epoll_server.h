// A single-threaded readiness loop: descriptors with callbacks and interest
// masks, dispatched in order, and alarms kept sorted by their due time.
#ifndef QUIC_EVENT_EPOLL_SERVER_H_
#define QUIC_EVENT_EPOLL_SERVER_H_

#include <sys/epoll.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace net {

class EpollServer;
class EpollAlarmCallbackInterface;

// Event mask bits.
constexpr int kEpollIn = 1;
constexpr int kEpollOut = 2;
constexpr int kEpollExcept = 4;

struct EpollEvent {
  EpollEvent(int events, int requeue_events) : events(events), requeue_events(requeue_events) {}
  int events;          // the events being delivered
  int requeue_events;  // set non-zero to be called again next iteration with these events
};

class EpollCallbackInterface {
 public:
  virtual void OnRegistration(EpollServer* eps, int fd, int event_mask) = 0;
  virtual void OnModification(int fd, int event_mask) = 0;
  virtual void OnEvent(int fd, EpollEvent* event) = 0;
  virtual void OnUnregistration(int fd, bool replaced) = 0;
  virtual void OnShutdown(EpollServer* eps, int fd) = 0;
  virtual ~EpollCallbackInterface() = default;
};

using AlarmTimeMap = std::multimap<int64_t, EpollAlarmCallbackInterface*>;
using AlarmRegToken = AlarmTimeMap::iterator;

class EpollAlarmCallbackInterface {
 public:
  // Already removed from the loop; a positive result is a new absolute due time.
  virtual int64_t OnAlarm() = 0;
  virtual void OnRegistration(const AlarmRegToken& token, EpollServer* eps) = 0;
  virtual void OnUnregistration() = 0;
  virtual void OnShutdown(EpollServer* eps) = 0;
  virtual ~EpollAlarmCallbackInterface() = default;
};

class EpollServer {
 public:
  EpollServer();
  EpollServer(const EpollServer&) = delete;
  EpollServer& operator=(const EpollServer&) = delete;
  virtual ~EpollServer();

  virtual void RegisterFD(int fd, EpollCallbackInterface* cb, int event_mask);
  virtual void RegisterFDForWrite(int fd, EpollCallbackInterface* cb);
  virtual void RegisterFDForReadWrite(int fd, EpollCallbackInterface* cb);
  virtual void RegisterFDForRead(int fd, EpollCallbackInterface* cb);
  virtual void UnregisterFD(int fd);
  virtual void ModifyCallback(int fd, int event_mask);
  virtual void StopRead(int fd);
  virtual void StartRead(int fd);
  virtual void StopWrite(int fd);
  virtual void StartWrite(int fd);
  // One iteration: wait, dispatch ready descriptors, run due alarms.
  virtual void WaitForEventsAndExecuteCallbacks();
  virtual void SetFDReady(int fd, int events_to_fake);
  virtual void SetFDNotReady(int fd);
  virtual void RegisterAlarm(int64_t timeout_time_in_us, EpollAlarmCallbackInterface* ac);
  virtual void UnregisterAlarm(const AlarmRegToken& iterator_token);
  virtual int NumFDsRegistered() const;
  virtual void Wake();
  // Microseconds since the UNIX epoch, read from the monotonic clock anchored
  // to the wall clock once per process, so intervals never jump.
  virtual int64_t NowInUsec() const;
  virtual int64_t ApproximateNowInUsec() const;
  virtual void SetNonblocking(int fd);

  static std::string EventMaskToString(int event_mask);
  void LogStateOnCrash();
  void set_timeout_in_us(int64_t timeout_in_us) { timeout_in_us_ = timeout_in_us; }
  int64_t timeout_in_us() const { return timeout_in_us_; }
  bool in_shutdown() const { return in_shutdown_; }

 protected:
  virtual int epoll_wait_impl(int epfd, struct epoll_event* events, int max_events,
                              int timeout_in_ms);
  virtual void DelFD(int fd) const;
  virtual void AddFD(int fd, int event_mask) const;
  virtual void ModFD(int fd, int event_mask) const;
  virtual void ModifyFD(int fd, int remove_event, int add_event);
  virtual void WaitForEventsAndCallHandleEvents(int64_t timeout_in_us);
  virtual void CallAndReregisterAlarmEvents();

 private:
  struct CBAndEventMask {
    EpollCallbackInterface* cb;
    int fd;
    int event_mask;
    bool shutting_down;
  };
  struct ReadyEntry {
    int fd;
    EpollCallbackInterface* cb;
    int events;
  };

  void HandleEvent(int fd, int event_mask);
  void HandleEventHelper(int fd, uint32_t epoll_events);
  void CallReadyListCallbacks();
  void CleanupFDToCBMap();
  void CleanupTimeToAlarmCBMap();
  void RemoveReadyEntries(int fd);
  // Alarms are set again for nearly every packet and ready entries made for every event; their
  // containers' nodes are kept for the next ones instead of going back to the heap each time.
  void RecycleAlarm(AlarmTimeMap::iterator position);
  void ForgetRegisteredAlarm(EpollAlarmCallbackInterface* cb);
  void QueueReady(std::list<ReadyEntry>* list, const ReadyEntry& entry);
  void RecycleReadyFront(std::list<ReadyEntry>* list);

  std::unordered_map<int, CBAndEventMask> cb_map_;
  std::unordered_set<EpollAlarmCallbackInterface*> registered_alarms_;
  AlarmTimeMap alarms_by_time_;
  int64_t timeout_in_us_;
  int64_t recorded_now_in_us_;
  std::unordered_set<EpollAlarmCallbackInterface*> alarms_to_skip_;
  std::list<ReadyEntry> fd_ready_list_;
  std::list<ReadyEntry> tmp_list_;
  std::vector<AlarmTimeMap::node_type> spare_alarm_nodes_;
  std::vector<std::unordered_set<EpollAlarmCallbackInterface*>::node_type> spare_registered_nodes_;
  std::list<ReadyEntry> spare_ready_entries_;
  bool in_wait_;
  bool in_shutdown_;
  int epoll_fd_;
};

// Base of the loop's alarm callbacks; unregisters itself when destroyed.
class EpollAlarm : public EpollAlarmCallbackInterface {
 public:
  EpollAlarm();
  ~EpollAlarm() override;
  int64_t OnAlarm() override;
  void OnRegistration(const AlarmRegToken& token, EpollServer* eps) override;
  void OnUnregistration() override;
  void OnShutdown(EpollServer* eps) override;
  void UnregisterIfRegistered();
  bool registered() const { return registered_; }
  const EpollServer* eps() const { return eps_; }

 private:
  AlarmRegToken token_;
  EpollServer* eps_;
  bool registered_;
};

}  // namespace net

#endif  // QUIC_EVENT_EPOLL_SERVER_H_
