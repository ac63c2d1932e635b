// A bounded ring of byte messages between threads. Each message is copied in behind a 40-byte
// header and copied out whole; callers exchange fixed-size messages, so no length is returned.
#ifndef UPGRADECLIENT_BASE_THREAD_MSG_QUEUE_H_
#define UPGRADECLIENT_BASE_THREAD_MSG_QUEUE_H_

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace rodezi_tekl {
namespace comm_base {

class CThreadMSGQueue {
 public:
  static constexpr int kHeaderSize = 40;
  // Room kept beyond a message so that a new one can never reach unread data.
  static constexpr int kReserve = 128;

  CThreadMSGQueue(int identifier, int capacity);
  virtual ~CThreadMSGQueue();
  CThreadMSGQueue(const CThreadMSGQueue&) = delete;
  CThreadMSGQueue& operator=(const CThreadMSGQueue&) = delete;

  // Allocates an empty, open ring (again after a close); false when allocation fails.
  bool init_thread_queue();
  // Copies one message in. False, storing nothing, when the queue is closed or not
  // initialised, the length is not in 1 .. capacity-1, the bytes are null, or fewer than
  // length + 128 bytes are free.
  bool put_thread_message(int length, const void* bytes);
  // Copies the oldest message into the buffer, waiting up to `timeout_ms` for one. False when
  // closed, when no message came in time, or when the message is longer than the buffer (it
  // is then discarded).
  bool get_thread_message(int buffer_size, void* buffer, int timeout_ms);
  // Closes the queue and wakes a waiting reader; a closed queue accepts and returns nothing.
  void quit_thread_queue();

  int identifier() const { return identifier_; }
  int capacity() const { return capacity_; }
  int message_count() const;
  // Bytes free from where the next header would go.
  int free_bytes() const;

 private:
  struct Header {
    uint64_t sender;
    uint64_t previous;
    uint64_t next;
    uint64_t length;
    uint64_t data;
  };
  static_assert(sizeof(Header) == kHeaderSize);

  int free_bytes_locked() const;
  Header header_at(uint64_t position) const;
  void copy_in(uint64_t position, const void* bytes, int length);
  void copy_out(uint64_t position, void* bytes, int length) const;

  const int identifier_;
  const int capacity_;
  bool closed_ = false;
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  int count_ = 0;
  uint64_t oldest_ = 0;
  uint64_t newest_ = 0;
  // Where the header after the newest one goes.
  uint64_t next_ = 0;
  std::unique_ptr<unsigned char[]> ring_;
};

}  // namespace comm_base
}  // namespace rodezi_tekl

#endif  // UPGRADECLIENT_BASE_THREAD_MSG_QUEUE_H_
