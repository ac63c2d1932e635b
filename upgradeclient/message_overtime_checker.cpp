/*
 * Keeps a list of requests that await an answer and posts a copy of each overdue one to the target
 * queue. Callers don't touch the list: send_message_to_checker packs an insert, delete or clear
 * into a queue message, and the checker thread unpacks it in apply and looks for passed deadlines
 * in between. The list has no lock of its own, so its changes belong on that thread. start reopens
 * the queue only after a stop, so the first start relies on an earlier init.
 */
#include "upgradeclient/message_overtime_checker.h"

#include <mutex>
#include <new>

#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/base/time_util.h"

namespace upgrade_client {

namespace {
constexpr char kTag[] = "UpgradeClientMessageOvertimeChecker";
constexpr int64_t kPeriod = 200;
}  // namespace

using rodezi_tekl::comm_base::CBaseThread;

CMessageOvertimeChecker* CMessageOvertimeChecker::_s_p_instance = nullptr;

namespace {
std::mutex g_default_clock_mutex;
CMessageOvertimeChecker::Clock g_default_clock;
}  // namespace

void CMessageOvertimeChecker::set_default_clock(Clock clock) {
  std::lock_guard<std::mutex> guard(g_default_clock_mutex);
  g_default_clock = std::move(clock);
}

void CMessageOvertimeChecker::create_instance(int identifier, int size) {
  if (_s_p_instance == nullptr)
    _s_p_instance = new (std::nothrow) CMessageOvertimeChecker(identifier, size);
}

void CMessageOvertimeChecker::destroy_instance() {
  delete _s_p_instance;
  _s_p_instance = nullptr;
}

CMessageOvertimeChecker::CMessageOvertimeChecker(int identifier, int size)
    : CThreadMSGQueue(identifier, size) {
  std::lock_guard<std::mutex> guard(g_default_clock_mutex);
  clock_ = g_default_clock;
}

CMessageOvertimeChecker::~CMessageOvertimeChecker() {
  // The thread runs loop on this object, so it is stopped before the members it uses are
  // destroyed.
  stop();
  thread_.reset();
}

uint32_t CMessageOvertimeChecker::now_seconds() const {
  // Both clocks give milliseconds and the division drops the rest, so 5999 ms counts as second 5.
  // Deadlines and intervals are therefore in whole seconds.
  return static_cast<uint32_t>((clock_ ? clock_() : get_monotonic_time_millisecond()) / 1000);
}

bool CMessageOvertimeChecker::init() {
  lock_.lock();
  bool ok = true;
  // The state starts at -1, is 0 after this, 1 while running and 2 after a stop. In states 1 and 2
  // the queue is left alone and the call returns true.
  if (state_ <= 0) {
    ok = init_thread_queue();
    if (ok) state_ = 0;
  }
  lock_.unlock();
  return ok;
}

bool CMessageOvertimeChecker::start() {
  lock_.lock();
  int previous = state_.load();
  if (previous == 1) {
    lock_.unlock();
    return true;
  }
  // A stop closed the queue; a restart needs it open again.
  if (previous == 2 && !init_thread_queue()) {
    lock_.unlock();
    return false;
  }
  // Set before the thread starts, because loop returns at once unless it sees 1. A failed start
  // puts the previous value back.
  state_ = 1;
  if (!thread_) {
    thread_.reset(CBaseThread::create(&CMessageOvertimeChecker::thread_function, this, 0,
                                      "MessageOvertimeChecker"));
  }
  if (!thread_ || !thread_->start()) {
    state_ = previous;
    lock_.unlock();
    return false;
  }
  LOGI(kTag, "MessageOvertimeChecker Start success");
  lock_.unlock();
  return true;
}

bool CMessageOvertimeChecker::stop() {
  lock_.lock();
  if (state_ == 2 || !thread_) {
    // Without a thread to stop, the result is true only if an earlier stop already ran; a checker
    // that was never started gives false.
    bool stopped = state_ == 2;
    lock_.unlock();
    return stopped;
  }
  // The state changes before the queue closes, so a loop whose wait then returns sees 2 and leaves
  // instead of handling a message or a timeout.
  state_ = 2;
  quit_thread_queue();
  bool ok = !thread_ || thread_->stop();
  if (ok) {
    LOGI(kTag, "MessageOvertimeChecker Stop succeed");
  } else {
    LOGE(kTag, "Stop failed");
  }
  lock_.unlock();
  return ok;
}

bool CMessageOvertimeChecker::send_message_to_checker(int32_t message_class, int32_t operation,
                                                      int32_t msg_type, int count, int interval,
                                                      uint32_t sequence, const char* data,
                                                      int length) {
  if (length > kRequestRoom || length < 0) {
    LOGW(kTag, "MessageOvertimeChecker insert failed, operation type:%d, msgType:%d,sequence:%u",
         operation, msg_type, sequence);
    return false;
  }
  WorkerMessage message(message_class);
  // These offsets are a layout shared with apply, which reads each field back from the same place;
  // a change here needs the same change there.
  message.put_int(8, operation);
  message.put_int(12, msg_type);
  message.put_uint(16, sequence);
  message.put_int(24, count);
  message.put_int(28, interval);
  if (data != nullptr && length != 0) {
    message.put_int(32, length);
    message.put_bytes(36, data, length);
  }
  return put_thread_message(kMessageSize, message.bytes);
}

void CMessageOvertimeChecker::apply(const WorkerMessage& message) {
  if (message.type() != MSG_CHECKER) return;
  int32_t operation = message.get_int(8);
  uint32_t msg_type = message.get_uint(12), sequence = message.get_uint(16);
  if (operation == CHECKER_INSERT) {
    Entry entry{};
    entry.msg_type = msg_type;
    entry.sequence = sequence;
    entry.count = message.get_uint(24);
    entry.interval = message.get_uint(28);
    // An insert at second 10 with interval 5 falls due at second 15.
    entry.deadline = now_seconds() + entry.interval;
    int32_t length = message.get_int(32);
    // Bounded even when a sender wrote a wrong length.
    entry.length = length < 0 || length > kRequestRoom ? 0 : static_cast<uint32_t>(length);
    std::memcpy(entry.data, message.bytes + 36, entry.length);
    entries_.push_back(entry);
  } else if (operation == CHECKER_DELETE) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // Type and sequence together identify a request. Only the first match is erased, so a
      // request inserted twice needs two deletes.
      if (it->msg_type == msg_type && it->sequence == sequence) {
        entries_.erase(it);
        return;
      }
    }
    LOGE(kTag, "didn't find the this message node, message type:%d, sequence:%d", msg_type,
         sequence);
  } else if (operation == CHECKER_CLEAR) {
    entries_.clear();
  }
}

void CMessageOvertimeChecker::check_message_node_timer() {
  uint32_t now = now_seconds();
  for (size_t i = 0; i < entries_.size();) {
    Entry& entry = entries_[i];
    // With count 2 and interval 5, an insert at second 10 is posted at 15 carrying count 2 and at
    // 20 carrying count 1, given timely checks; the next check finds 0 and drops it.
    if (entry.count == 0) {
      entries_.erase(entries_.begin() + static_cast<long>(i));
      continue;
    }
    if (entry.deadline <= now) {
      WorkerMessage timeout(MSG_TIMEOUT);
      timeout.put_uint(12, entry.msg_type);
      timeout.put_uint(16, entry.sequence);
      timeout.put_uint(24, entry.count);
      timeout.put_uint(32, entry.length);
      timeout.put_bytes(36, entry.data, static_cast<int>(entry.length));
      rodezi_tekl::comm_base::CThreadMSGQueue* target = target_.load();
      if (target != nullptr) target->put_thread_message(kMessageSize, timeout.bytes);
      --entry.count;
      // Counted from now, not from the old deadline, so a late check leads to one resend and not
      // to a burst catching up.
      entry.deadline = now + entry.interval;
    }
    // Reached only when nothing was erased; after an erase the next entry already sits at index i.
    ++i;
  }
}

bool CMessageOvertimeChecker::thread_function(void* self) {
  static_cast<CMessageOvertimeChecker*>(self)->loop();
  return false;
}

void CMessageOvertimeChecker::loop() {
  LOGI(kTag, "MessageOvertimeChecker threadStart entry, thread id:%d",
       static_cast<int>(CBaseThread::get_thread_id()));
  int64_t wait = kPeriod;
  std::unique_ptr<WorkerMessage> message(new WorkerMessage());
  while (state_ == 1) {
    uint64_t t0 = get_monotonic_time_millisecond();
    bool got = get_thread_message(kMessageSize, message->bytes, static_cast<int>(wait));
    if (state_ != 1) break;
    if (!got) {
      check_message_node_timer();
      wait = kPeriod;
      continue;
    }
    if (message->type() != MSG_CHECKER) continue;
    apply(*message);
    int64_t passed = static_cast<int64_t>(get_monotonic_time_millisecond() - t0);
    if (passed < 199) {
      wait = kPeriod - passed;
    } else {
      check_message_node_timer();
      wait = kPeriod;
    }
  }
}

}  // namespace upgrade_client
