/*
 * Passes variable-length messages between threads through one fixed ring of bytes, guarded by a
 * mutex. Each message is a header followed by its data; the header links to the next message, and
 * reading follows these links from oldest_ while writing goes on at next_. init_thread_queue must
 * succeed before anything can be stored, and quit_thread_queue ends both reading and writing until
 * the next init.
 */
#include "upgradeclient/base/thread_msg_queue.h"

#include <chrono>
#include <cstring>
#include <new>

#include "upgradeclient/base/base_thread.h"

namespace rodezi_tekl {
namespace comm_base {

CThreadMSGQueue::CThreadMSGQueue(int identifier, int capacity)
    : identifier_(identifier), capacity_(capacity) {}

CThreadMSGQueue::~CThreadMSGQueue() = default;

bool CThreadMSGQueue::init_thread_queue() {
  // A negative size cannot be allocated; a small ring is valid and refuses what it cannot hold.
  if (capacity_ < 0) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  ring_.reset(new (std::nothrow) unsigned char[static_cast<size_t>(capacity_)]);
  if (!ring_) return false;
  count_ = 0;
  oldest_ = newest_ = next_ = 0;
  closed_ = false;
  return true;
}

int CThreadMSGQueue::message_count() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return count_;
}

int CThreadMSGQueue::free_bytes() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return free_bytes_locked();
}

// The caller must hold mutex_. With oldest_ at 64, next_ at 10,112 and a capacity of 10,240, the
// difference of -10,048 wraps to 192.
int CThreadMSGQueue::free_bytes_locked() const {
  if (count_ == 0) return capacity_;
  int64_t free = static_cast<int64_t>(oldest_) - static_cast<int64_t>(next_);
  if (oldest_ < next_) free += capacity_;
  return static_cast<int>(free);
}

CThreadMSGQueue::Header CThreadMSGQueue::header_at(uint64_t position) const {
  Header header;
  std::memcpy(&header, ring_.get() + position, sizeof header);
  return header;
}

// Splits data that runs past the end: at position 990 of a 1,000-byte ring, 50 bytes become 10 at
// the end and 40 at the start.
void CThreadMSGQueue::copy_in(uint64_t position, const void* bytes, int length) {
  size_t first = std::min<size_t>(static_cast<size_t>(length), capacity_ - position);
  std::memcpy(ring_.get() + position, bytes, first);
  std::memcpy(ring_.get(), static_cast<const unsigned char*>(bytes) + first, length - first);
}

void CThreadMSGQueue::copy_out(uint64_t position, void* bytes, int length) const {
  size_t first = std::min<size_t>(static_cast<size_t>(length), capacity_ - position);
  std::memcpy(bytes, ring_.get() + position, first);
  std::memcpy(static_cast<unsigned char*>(bytes) + first, ring_.get(), length - first);
}

bool CThreadMSGQueue::put_thread_message(int length, const void* bytes) {
  if (length <= 0 || length >= capacity_ || bytes == nullptr) return false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (closed_ || !ring_) return false;
    // The reserve on top of the length pays for the header, the rounding and any tail skipped
    // below, which keeps next_ from running into oldest_.
    if (free_bytes_locked() < length + kReserve) return false;
    const uint64_t cap = static_cast<uint64_t>(capacity_);
    uint64_t at = next_;
    uint64_t data = (at + kHeaderSize) % cap;
    uint64_t end = data + static_cast<uint64_t>(length);  // one past the last byte, unwrapped
    // Moves to the next multiple of 8 strictly after the end, so 56 and 57 both give 64.
    uint64_t following = ((end & ~uint64_t{7}) + 8) % cap;
    // Headers are copied in one piece, unlike data, so one that would cross the end starts at 0
    // instead.
    if (following + kHeaderSize > cap) following = 0;
    Header header{CBaseThread::get_thread_id(), count_ == 0 ? at : newest_, following,
                  static_cast<uint64_t>(length), data};
    std::memcpy(ring_.get() + at, &header, sizeof header);
    copy_in(data, bytes, length);
    if (count_ == 0) oldest_ = at;
    newest_ = at;
    next_ = following;
    ++count_;
  }
  cond_.notify_one();
  return true;
}

bool CThreadMSGQueue::get_thread_message(int buffer_size, void* buffer, int timeout_ms) {
  std::unique_lock<std::mutex> guard(mutex_);
  if (closed_ || !ring_) return false;
  if (count_ == 0) {
    if (timeout_ms < 1) return false;
    // Waits on the monotonic clock, never past the timeout in all: a wake-up that brought no
    // message (another reader took it) goes on waiting for what is left of it.
    if (!cond_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                        [this] { return count_ != 0 || closed_; }))
      return false;
    if (closed_) return false;
  }
  Header header = header_at(oldest_);
  // A negative size counts as 0; converted directly to unsigned, it would look like a huge buffer.
  bool fits = header.length <= static_cast<uint64_t>(buffer_size < 0 ? 0 : buffer_size) &&
              buffer != nullptr;
  if (fits) copy_out(header.data, buffer, static_cast<int>(header.length));
  // Runs whether or not the message was copied, so a message too long for the buffer is lost
  // rather than blocking those behind it.
  --count_;
  oldest_ = header.next;
  if (count_ == 0) oldest_ = newest_ = next_;
  return fits;
}

void CThreadMSGQueue::quit_thread_queue() {
  {
    // Setting the flag under the mutex keeps a reader from missing it between its check and its
    // sleep.
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
  }
  cond_.notify_all();
}

}  // namespace comm_base
}  // namespace rodezi_tekl
