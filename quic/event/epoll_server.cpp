/*
 * Runs a single-threaded event loop over epoll that serves file descriptors and timed alarms. One
 * call of WaitForEventsAndExecuteCallbacks waits until an event, the next alarm or the timeout,
 * queues what the kernel reported, runs the descriptor callbacks from that queue, and then runs
 * the due alarms. Callbacks may register and unregister while the loop runs, so the code looks
 * entries up again after calling out. List and map nodes are kept and reused to avoid an
 * allocation per event or alarm. EpollAlarm at the end is the alarm side: it remembers its token
 * so that it can withdraw itself.
 */
#include "quic/event/epoll_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "quic/base/logging.h"
#include "quic/base/time.h"

namespace net {
namespace {

// Size of one epoll_wait batch. Further ready descriptors are not lost: the wait is
// level-triggered, so the next call reports them.
constexpr int kMaxEvents = 6;
// Container nodes kept for reuse, per container: a loop has a few alarms and descriptors.
constexpr size_t kMaxSpareNodes = 16;

// Seconds and nanoseconds become microseconds, rounded down: 2 s and 500999 ns give 2000500.
int64_t MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Offset from the monotonic clock to UNIX time, taken once per process.
int64_t EpochOffsetMicros() {
  // Fixed at first use, so NowInUsec keeps the steady pace of the monotonic clock and a later
  // change of the wall clock does not move alarms.
  static const int64_t offset =
      (base::Time::Now() - base::Time::UnixEpoch()).InMicroseconds() - MonotonicMicros();
  return offset;
}

// EPOLLERR and EPOLLHUP have no bit here because the kernel reports them whether or not they are
// requested.
uint32_t MaskToEpollEvents(int event_mask) {
  uint32_t events = 0;
  if (event_mask & kEpollIn) events |= EPOLLIN;
  if (event_mask & kEpollOut) events |= EPOLLOUT;
  if (event_mask & kEpollExcept) events |= EPOLLPRI;
  return events;
}

}  // namespace

EpollServer::EpollServer()
    : timeout_in_us_(0),
      recorded_now_in_us_(0),
      in_wait_(false),
      in_shutdown_(false),
      epoll_fd_(epoll_create1(EPOLL_CLOEXEC)) {
  // No server object exists without a working epoll descriptor, so the other methods do not test
  // for one.
  if (epoll_fd_ == -1) {
    QUIC_LOG(ERROR) << "Create kqueue failed";
    std::abort();
  }
}

EpollServer::~EpollServer() {
  QUIC_DCHECK_EQ(in_shutdown_, false);
  if (epoll_fd_ != -1) {
    close(epoll_fd_);
    epoll_fd_ = -1;
  }
  in_shutdown_ = true;
  QUIC_VLOG(2) << "Shutting down epoll server ";
  // Descriptors go before alarms: a descriptor's OnShutdown may destroy an EpollAlarm, which then
  // unregisters itself from alarm containers that are still intact.
  CleanupFDToCBMap();
  fd_ready_list_.clear();
  tmp_list_.clear();
  CleanupTimeToAlarmCBMap();
}

void EpollServer::CleanupFDToCBMap() {
  while (!cb_map_.empty()) {
    // Takes the first entry afresh each round, as OnShutdown may have changed the map and left an
    // older iterator invalid.
    auto it = cb_map_.begin();
    int fd = it->first;
    it->second.shutting_down = true;
    EpollCallbackInterface* cb = it->second.cb;
    if (cb != nullptr) cb->OnShutdown(this, fd);
    // Erased by key for the same reason: `it` may no longer be valid after the callback, and a
    // missing key does no harm.
    cb_map_.erase(fd);
  }
}

void EpollServer::CleanupTimeToAlarmCBMap() {
  while (!alarms_by_time_.empty()) {
    auto it = alarms_by_time_.begin();
    EpollAlarmCallbackInterface* alarm = it->second;
    // The alarm leaves both containers before it is told, so OnShutdown may delete the alarm
    // object.
    alarms_by_time_.erase(it);
    registered_alarms_.erase(alarm);
    alarm->OnShutdown(this);
  }
}

// Covers fd_ready_list_ alone. Entries already moved to tmp_list_ are filtered by
// CallReadyListCallbacks when their turn comes.
void EpollServer::RemoveReadyEntries(int fd) {
  for (auto it = fd_ready_list_.begin(); it != fd_ready_list_.end();) {
    if (it->fd == fd)
      it = fd_ready_list_.erase(it);
    else
      ++it;
  }
}

// Registering a descriptor again replaces its callback. The old one gets OnUnregistration with
// `true`, where UnregisterFD passes `false`, and its queued events are dropped so the new callback
// does not receive them. The new callback hears of its registration last, when map, kernel and
// descriptor flags are all in place.
void EpollServer::RegisterFD(int fd, EpollCallbackInterface* cb, int event_mask) {
  QUIC_CHECK(cb);
  if (cb == nullptr) return;
  QUIC_VLOG(3) << "RegisterFD fd=" << fd << " event_mask=" << event_mask;
  auto it = cb_map_.find(fd);
  if (it != cb_map_.end()) {
    if (it->second.cb != nullptr) {
      RemoveReadyEntries(fd);
      EpollCallbackInterface* old = it->second.cb;
      old->OnUnregistration(fd, true);
      it = cb_map_.find(fd);  // the old callback may have changed the map
      // Works even if the old callback took the descriptor out of epoll, since ModFD adds it when
      // it is missing.
      ModFD(fd, event_mask);
    } else {
      AddFD(fd, event_mask);
    }
    if (it == cb_map_.end()) {
      cb_map_[fd] = CBAndEventMask{cb, fd, event_mask, false};
    } else {
      it->second.cb = cb;
      it->second.event_mask = event_mask;
    }
  } else {
    AddFD(fd, event_mask);
    cb_map_[fd] = CBAndEventMask{cb, fd, event_mask, false};
  }
  SetNonblocking(fd);
  cb->OnRegistration(this, fd, event_mask);
}

void EpollServer::RegisterFDForWrite(int fd, EpollCallbackInterface* cb) {
  RegisterFD(fd, cb, kEpollOut);
}
void EpollServer::RegisterFDForReadWrite(int fd, EpollCallbackInterface* cb) {
  RegisterFD(fd, cb, kEpollIn | kEpollOut);
}
void EpollServer::RegisterFDForRead(int fd, EpollCallbackInterface* cb) {
  RegisterFD(fd, cb, kEpollIn);
}

// Does nothing for an unknown descriptor. The descriptor must still be open, since the kernel has
// to find it to remove it.
void EpollServer::UnregisterFD(int fd) {
  auto it = cb_map_.find(fd);
  if (it == cb_map_.end() || it->second.cb == nullptr) return;
  RemoveReadyEntries(fd);
  // Must come before the map entry is erased, because DelFD ignores descriptors that are not in
  // cb_map_.
  DelFD(fd);
  EpollCallbackInterface* cb = it->second.cb;
  cb->OnUnregistration(fd, false);
  // OnUnregistration may have removed the entry, so the old iterator cannot be trusted.
  it = cb_map_.find(fd);
  if (it == cb_map_.end()) return;
  if (it->second.shutting_down) {
    it->second.cb = nullptr;
    it->second.event_mask = 0;
  } else {
    cb_map_.erase(it);
  }
}

// Removing ~0 clears the whole old mask, so `event_mask` replaces it, whereas the four methods
// below change one bit.
void EpollServer::ModifyCallback(int fd, int event_mask) { ModifyFD(fd, ~0, event_mask); }
void EpollServer::StopRead(int fd) { ModifyFD(fd, kEpollIn, 0); }
void EpollServer::StartRead(int fd) { ModifyFD(fd, 0, kEpollIn); }
void EpollServer::StopWrite(int fd) { ModifyFD(fd, kEpollOut, 0); }
void EpollServer::StartWrite(int fd) { ModifyFD(fd, 0, kEpollOut); }

// Removal is applied before addition, so a bit named in both ends up set. With kEpollIn set,
// StartWrite yields kEpollIn | kEpollOut, and StopRead then leaves kEpollOut.
void EpollServer::ModifyFD(int fd, int remove_event, int add_event) {
  auto it = cb_map_.find(fd);
  if (it == cb_map_.end()) {
    QUIC_VLOG(2) << "Didn't find the fd " << fd << "in internal structures";
    return;
  }
  if (it->second.cb == nullptr) return;
  QUIC_VLOG(3) << "fd= " << fd
               << " event_mask before: " << EventMaskToString(it->second.event_mask);
  int new_event_mask = add_event | (it->second.event_mask & ~remove_event);
  it->second.event_mask = new_event_mask;
  QUIC_VLOG(3) << " event_mask after: " << EventMaskToString(new_event_mask);
  ModFD(fd, new_event_mask);
  // Comes last because the callback may change the map, after which `it` may be invalid.
  it->second.cb->OnModification(fd, new_event_mask);
}

void EpollServer::AddFD(int fd, int event_mask) const { ModFD(fd, event_mask); }

void EpollServer::ModFD(int fd, int event_mask) const {
  QUIC_VLOG(3) << "modifying fd= " << fd << " " << EventMaskToString(event_mask);
  epoll_event ee;
  std::memset(&ee, 0, sizeof(ee));
  ee.events = MaskToEpollEvents(event_mask);
  ee.data.fd = fd;
  // Level-triggered: the kernel reports exactly the conditions in the mask.
  int rv = epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ee);
  // ENOENT means that epoll does not hold the descriptor yet. This fallback lets AddFD share the
  // code, and callers need not know which of the two cases applies.
  if (rv < 0 && errno == ENOENT) rv = epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ee);
  if (rv < 0) {
    QUIC_LOG(FATAL) << "Epoll set modification error for fd " << fd << ": " << std::strerror(errno);
  }
}

void EpollServer::DelFD(int fd) const {
  if (cb_map_.find(fd) == cb_map_.end()) {
    QUIC_VLOG(2) << "Didn't find the fd " << fd << "in internal structures";
    return;
  }
  epoll_event ee;
  std::memset(&ee, 0, sizeof(ee));
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, &ee) < 0) {
    QUIC_LOG(FATAL) << "Epoll set removal error for fd " << fd << ": " << std::strerror(errno);
  }
}

void EpollServer::SetNonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags == -1) {
    // Saved at once, because logging may itself change errno.
    int saved_errno = errno;
    QUIC_LOG(FATAL) << "Error " << saved_errno << " doing fcntl(" << fd
                    << ", F_GETFL, 0): " << std::strerror(saved_errno);
    return;
  }
  if (!(flags & O_NONBLOCK)) {
    int saved_flags = flags;
    flags = fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (flags == -1) {
      int saved_errno = errno;
      QUIC_LOG(FATAL) << "Error " << saved_errno << " doing fcntl(" << fd << ", F_SETFL, "
                      << saved_flags << "): " << std::strerror(saved_errno);
    }
  }
}

int EpollServer::epoll_wait_impl(int epfd, struct epoll_event* events, int max_events,
                                 int timeout_in_ms) {
  return epoll_wait(epfd, events, max_events, timeout_in_ms);
}

// Runs one round of the loop and must not be called from a callback. Alarms are handled just when
// one was registered at the start; if a descriptor callback registers the first alarm, it waits
// for the next call, even when already due.
void EpollServer::WaitForEventsAndExecuteCallbacks() {
  if (in_wait_) {
    QUIC_LOG(FATAL) << "Attempting to call WaitForEventsAndExecuteCallbacks"
                    << " when an ancestor to the current function is already"
                    << " WaitForEventsAndExecuteCallbacks!";
    return;
  }
  in_wait_ = true;
  if (alarms_by_time_.empty()) {
    WaitForEventsAndCallHandleEvents(timeout_in_us_);
  } else {
    int64_t now_in_us = NowInUsec();
    int64_t next_alarm_time_in_us = alarms_by_time_.begin()->first;
    QUIC_VLOG(4) << "next_alarm_time = " << next_alarm_time_in_us
                 << " now             = " << now_in_us << " timeout_in_us = " << timeout_in_us_;
    int64_t wait_time_in_us;
    int64_t alarm_timeout_in_us = next_alarm_time_in_us - now_in_us;
    // The shorter of timeout and alarm wins, and an overdue alarm means no wait. With a timeout of
    // 50000 us and an alarm in 20000 us the wait is 20000; with a negative timeout, which is no
    // limit, the alarm alone decides.
    if (timeout_in_us_ < 0 || alarm_timeout_in_us < timeout_in_us_) {
      wait_time_in_us = alarm_timeout_in_us > 0 ? alarm_timeout_in_us : 0;
    } else {
      wait_time_in_us = timeout_in_us_;
    }
    QUIC_VLOG(4) << "wait_time_in_us = " << wait_time_in_us;
    WaitForEventsAndCallHandleEvents(wait_time_in_us);
    CallAndReregisterAlarmEvents();
  }
  // Zero marks the recorded time as absent, so that ApproximateNowInUsec reads the clock between
  // rounds.
  recorded_now_in_us_ = 0;
  in_wait_ = false;
}

void EpollServer::WaitForEventsAndCallHandleEvents(int64_t timeout_in_us) {
  int timeout_in_ms;
  // Events already queued, by SetFDReady or a requeue, must not wait for the kernel, so epoll is
  // merely polled.
  if (timeout_in_us == 0 || !fd_ready_list_.empty()) {
    timeout_in_ms = 0;
  } else if (timeout_in_us < 0) {
    QUIC_LOG(INFO) << "Negative epoll timeout: " << timeout_in_us
                   << "us; epoll will wait forever for events.";
    timeout_in_ms = -1;
  } else {
    // A far alarm (weeks away) does not fit an int of milliseconds; waking early is harmless,
    // a wrapped negative value would wait forever past the alarm.
    const int64_t ms = (timeout_in_us > 1000 ? timeout_in_us : 1000) / 1000;
    // Waits below a millisecond become 1 ms, since 0 would turn them into busy polling; others
    // round down. So 300 us gives 1 ms and 2900 us gives 2 ms. Waking before an alarm is due just
    // leads to another wait in the next round.
    timeout_in_ms = static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
  }
  epoll_event events[kMaxEvents];
  std::memset(events, 0, sizeof(events));
  int nfds = epoll_wait_impl(epoll_fd_, events, kMaxEvents, timeout_in_ms);
  QUIC_VLOG(3) << "nfds=" << nfds;
  // One timestamp serves the whole round: callbacks read it through ApproximateNowInUsec, and the
  // alarm pass compares due times with it.
  recorded_now_in_us_ = NowInUsec();
  if (nfds > 0) {
    // This only queues. Callbacks run below, after the whole batch has been read, so they cannot
    // disturb this loop.
    for (int i = 0; i < nfds; ++i) HandleEventHelper(events[i].data.fd, events[i].events);
  } else if (nfds < 0 && errno != EINTR && errno != 0) {
    int saved_errno = errno;
    QUIC_LOG(FATAL) << "Error " << saved_errno << " in select: " << std::strerror(saved_errno);
  }
  if (!fd_ready_list_.empty()) CallReadyListCallbacks();
}

void EpollServer::HandleEventHelper(int fd, uint32_t epoll_events) {
  if ((epoll_events & EPOLLERR) && !(epoll_events & EPOLLHUP)) {
    // A pending socket error (a UDP socket's ICMP unreachable, for one) is not the end of the
    // socket: report it, clear it so the level-triggered wait does not spin, and keep reading.
    int error = 0;
    socklen_t len = sizeof(error);
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    QUIC_LOG(WARNING) << "fd " << fd << " reported socket error " << error << ": "
                      << std::strerror(error);
    // The error goes out as kEpollExcept ahead of any read or write, each as a separate queue
    // entry.
    HandleEvent(fd, kEpollExcept);
    if (epoll_events & EPOLLIN) HandleEvent(fd, kEpollIn);
    if (epoll_events & EPOLLOUT) HandleEvent(fd, kEpollOut);
    return;
  }
  if (epoll_events & EPOLLHUP) {
    DelFD(fd);
    HandleEvent(fd, kEpollExcept);
    QUIC_LOG(WARNING) << "fd " << fd << "is closed and removed from kevent";
    return;
  }
  // One dispatch per condition, read before write.
  if (epoll_events & EPOLLIN) HandleEvent(fd, kEpollIn);
  if (epoll_events & EPOLLOUT) HandleEvent(fd, kEpollOut);
  if (epoll_events & EPOLLPRI) HandleEvent(fd, kEpollExcept);
}

// Stores the current callback with the event, so that dispatch can tell whether the descriptor has
// changed hands since. Events are not merged: a descriptor may have several entries in the queue.
void EpollServer::HandleEvent(int fd, int event_mask) {
  auto it = cb_map_.find(fd);
  if (it == cb_map_.end() || it->second.cb == nullptr) return;
  QueueReady(&fd_ready_list_, ReadyEntry{fd, it->second.cb, event_mask});
}

void EpollServer::QueueReady(std::list<ReadyEntry>* list, const ReadyEntry& entry) {
  if (spare_ready_entries_.empty()) {
    list->push_back(entry);
    return;
  }
  // Moves a spare node to the end without allocating, then overwrites its old contents.
  list->splice(list->end(), spare_ready_entries_, spare_ready_entries_.begin());
  list->back() = entry;
}

// Keeps the node for QueueReady unless 16 are already spare. The caller must have copied the entry
// first.
void EpollServer::RecycleReadyFront(std::list<ReadyEntry>* list) {
  if (spare_ready_entries_.size() >= kMaxSpareNodes) {
    list->pop_front();
    return;
  }
  spare_ready_entries_.splice(spare_ready_entries_.end(), *list, list->begin());
}

// Extracting the node ends the use of `position`, and of any token equal to it, as a place in the
// map.
void EpollServer::RecycleAlarm(AlarmTimeMap::iterator position) {
  if (spare_alarm_nodes_.size() >= kMaxSpareNodes) {
    alarms_by_time_.erase(position);
    return;
  }
  spare_alarm_nodes_.push_back(alarms_by_time_.extract(position));
}

// Removes the mark that the alarm is registered, so RegisterAlarm accepts it again. An unknown
// alarm is ignored.
void EpollServer::ForgetRegisteredAlarm(EpollAlarmCallbackInterface* cb) {
  auto found = registered_alarms_.find(cb);
  if (found == registered_alarms_.end()) return;
  if (spare_registered_nodes_.size() >= kMaxSpareNodes) {
    registered_alarms_.erase(found);
    return;
  }
  spare_registered_nodes_.push_back(registered_alarms_.extract(found));
}

void EpollServer::CallReadyListCallbacks() {
  QUIC_DCHECK(tmp_list_.empty());
  // Takes the current queue as a whole. What callbacks queue meanwhile lands in fd_ready_list_ and
  // runs in the next round, so a callback that keeps requeueing cannot hold this loop forever.
  tmp_list_.splice(tmp_list_.end(), fd_ready_list_);
  while (!tmp_list_.empty()) {
    ReadyEntry entry = tmp_list_.front();
    RecycleReadyFront(&tmp_list_);
    auto it = cb_map_.find(entry.fd);
    // An earlier callback in this round may have unregistered the descriptor or given it to
    // another callback. Without this test `entry.cb` could point to a destroyed object.
    if (it == cb_map_.end() || it->second.cb != entry.cb) continue;
    EpollEvent event(entry.events, 0);
    entry.cb->OnEvent(entry.fd, &event);
    if (event.requeue_events != 0) {
      // Looked up again because OnEvent may have unregistered its own descriptor; a requeue
      // request is then dropped.
      it = cb_map_.find(entry.fd);
      if (it != cb_map_.end() && it->second.cb == entry.cb) {
        QueueReady(&fd_ready_list_, ReadyEntry{entry.fd, entry.cb, event.requeue_events});
      }
    }
  }
}

// Queues the event as if the kernel had reported it. The mask of the descriptor is not consulted,
// and an unregistered descriptor is ignored.
void EpollServer::SetFDReady(int fd, int events_to_fake) { HandleEvent(fd, events_to_fake); }

void EpollServer::SetFDNotReady(int fd) { RemoveReadyEntries(fd); }

// An alarm can be registered once at a time. It receives an iterator into alarms_by_time_ as its
// token, which stays valid until that entry is removed, whatever happens to other alarms.
void EpollServer::RegisterAlarm(int64_t timeout_time_in_us, EpollAlarmCallbackInterface* ac) {
  QUIC_CHECK(ac);
  if (ac == nullptr) return;
  if (registered_alarms_.find(ac) != registered_alarms_.end()) {
    QUIC_LOG(FATAL) << "Alarm already exists " << ac;
  }
  QUIC_VLOG(4) << "RegisteringAlarm at : " << timeout_time_in_us;
  // upper_bound keeps alarms of equal time in registration order.
  const AlarmTimeMap::iterator hint = alarms_by_time_.upper_bound(timeout_time_in_us);
  AlarmRegToken alarm_iter;
  if (spare_alarm_nodes_.empty()) {
    alarm_iter = alarms_by_time_.insert(hint, std::make_pair(timeout_time_in_us, ac));
  } else {
    AlarmTimeMap::node_type node = std::move(spare_alarm_nodes_.back());
    spare_alarm_nodes_.pop_back();
    // The key of a node may be changed only while the node is outside a map, as here.
    node.key() = timeout_time_in_us;
    node.mapped() = ac;
    alarm_iter = alarms_by_time_.insert(hint, std::move(node));
  }
  if (spare_registered_nodes_.empty()) {
    registered_alarms_.insert(ac);
  } else {
    auto node = std::move(spare_registered_nodes_.back());
    spare_registered_nodes_.pop_back();
    node.value() = ac;
    auto inserted = registered_alarms_.insert(std::move(node));
    // A refused insert hands the node back, and it returns to the spares.
    if (!inserted.inserted) spare_registered_nodes_.push_back(std::move(inserted.node));
  }
  ac->OnRegistration(alarm_iter, this);
}

// The token must belong to an alarm that is still registered. The callback is read first because
// the token cannot be dereferenced once its entry is gone.
void EpollServer::UnregisterAlarm(const AlarmRegToken& iterator_token) {
  EpollAlarmCallbackInterface* cb = iterator_token->second;
  RecycleAlarm(iterator_token);
  ForgetRegisteredAlarm(cb);
  cb->OnUnregistration();
}

int EpollServer::NumFDsRegistered() const {
  QUIC_DCHECK_GE(cb_map_.size(), 1u);
  if (cb_map_.empty()) return -1;
  return static_cast<int>(cb_map_.size()) - 1;
}

void EpollServer::Wake() {}

int64_t EpollServer::NowInUsec() const { return MonotonicMicros() + EpochOffsetMicros(); }

// Inside callbacks this is the time at which the wait returned, so it lags by however long the
// round has been running, but it costs no clock read.
int64_t EpollServer::ApproximateNowInUsec() const {
  if (recorded_now_in_us_ != 0) return recorded_now_in_us_;
  return NowInUsec();
}

std::string EpollServer::EventMaskToString(int event_mask) {
  std::string s;
  if (event_mask & kEpollIn) s += "EPOLLIN ";
  if (event_mask & kEpollOut) s += "EPOLLOUT ";
  return s;
}

void EpollServer::LogStateOnCrash() {
  QUIC_LOG(ERROR) << "----------------------Epoll Server---------------------------";
  QUIC_LOG(ERROR) << "timeout_in_us_: " << timeout_in_us_;
  QUIC_LOG(ERROR) << alarms_by_time_.size() << " alarms registered.";
  for (const auto& entry : alarms_by_time_) {
    // Set just during an alarm pass, since the skip set is emptied at the end of each one.
    const bool skipped = alarms_to_skip_.find(entry.second) != alarms_to_skip_.end();
    QUIC_LOG(ERROR) << "Alarm " << entry.second << " registered at time " << entry.first
                    << " and should be skipped = " << skipped;
  }
  QUIC_LOG(ERROR) << cb_map_.size() << " fd callbacks registered.";
  for (const auto& entry : cb_map_) {
    QUIC_LOG(ERROR) << "fd: " << entry.first << " with mask " << entry.second.event_mask
                    << " registered with cb: " << entry.second.cb;
  }
  QUIC_LOG(ERROR) << "----------------------/Epoll Server--------------------------";
}

// Runs each alarm due at the recorded time, earliest first. A positive result from OnAlarm is the
// absolute time in microseconds for the next run; zero or less ends the alarm.
void EpollServer::CallAndReregisterAlarmEvents() {
  int64_t now_in_us = recorded_now_in_us_;
  QUIC_DCHECK_NE(0, recorded_now_in_us_);
  // Bounds the pass even if alarms keep registering new ones that are already due. With 3 alarms
  // at the start, at most 4 entries are handled, skipped ones included, and the rest wait for the
  // next round.
  const size_t limit = alarms_by_time_.size() + 1;
  size_t count = 0;
  auto i = alarms_by_time_.begin();
  while (i != alarms_by_time_.end()) {
    if (i->first > now_in_us) break;
    if (count == limit) {
      QUIC_LOG(WARNING) << "CallAndReregisterAlarmEvents,warning warning, break here " << limit;
      break;
    }
    EpollAlarmCallbackInterface* cb = i->second;
    if (alarms_to_skip_.find(cb) != alarms_to_skip_.end()) {
      ++i;
      ++count;
      continue;
    }
    // Done before OnAlarm so that the alarm may register itself again from inside it.
    ForgetRegisteredAlarm(cb);
    auto to_erase = i;
    // The alarm runs with its entry still in the map; take the position after
    // it once it returns, since it may have changed the map.
    int64_t new_timeout_time_in_us = cb->OnAlarm();
    i = std::next(to_erase);
    RecycleAlarm(to_erase);
    if (new_timeout_time_in_us > 0) {
      QUIC_VLOG(3) << "Reregistering alarm "
                   << " " << cb << " " << new_timeout_time_in_us << " " << now_in_us;
      // Due again already: at now = 1000 an alarm may ask for 950. Its entry is stepped over if
      // this pass reaches it, and the next round runs it without waiting, so descriptors get a
      // turn in between.
      if (new_timeout_time_in_us <= now_in_us) alarms_to_skip_.insert(cb);
      RegisterAlarm(new_timeout_time_in_us, cb);
    }
    ++count;
  }
  alarms_to_skip_.clear();
}

EpollAlarm::EpollAlarm() : eps_(nullptr), registered_(false) {}

// Keeps the server from holding a pointer to a destroyed alarm.
EpollAlarm::~EpollAlarm() { UnregisterIfRegistered(); }

int64_t EpollAlarm::OnAlarm() {
  // While OnAlarm runs the entry is still in the map, and the server removes it afterwards.
  // Clearing the flag stops UnregisterIfRegistered from removing it first, so an override should
  // call this before anything that might unregister.
  registered_ = false;
  return 0;
}

void EpollAlarm::OnRegistration(const AlarmRegToken& token, EpollServer* eps) {
  QUIC_DCHECK_EQ(false, registered_);
  token_ = token;
  eps_ = eps;
  registered_ = true;
}

void EpollAlarm::OnUnregistration() { registered_ = false; }

void EpollAlarm::OnShutdown(EpollServer*) {
  registered_ = false;
  // The server is going away, so the alarm may outlive it without touching it again.
  eps_ = nullptr;
}

void EpollAlarm::UnregisterIfRegistered() {
  if (!registered_) return;
  // The server calls back OnUnregistration, which clears registered_, so a second call does
  // nothing.
  if (eps_ != nullptr) eps_->UnregisterAlarm(token_);
}

}  // namespace net
