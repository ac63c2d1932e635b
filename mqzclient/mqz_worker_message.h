// What the worker thread is handed: fixed-size records that its queue copies by value. A buffer
// that a record points to passes with it to whoever takes the record.
#ifndef MQZCLIENT_MQZ_WORKER_MESSAGE_H_
#define MQZCLIENT_MQZ_WORKER_MESSAGE_H_

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "mqzclient/api/mqz_client.h"

namespace mqz_client {

// Request types: the numbers of the message types on the wire.
enum MqzOperationType : uint32_t {
  kOpSubscribe = 1,
  kOpPublish = 2,
  kOpUnsubscribe = 3,
  kOpHeartbeat = 5,
  kOpSaveResource = 6,
  kOpLoadResource = 7,
};

// A request, and the topic's record of a sent request that awaits its answer.
struct MQZ_OPERATION_MSG_T {
  uint32_t type;
  MQZ_Topic topic;
  // Publish: the stream name; download: the resource name.
  char stream[MQZ_NAME_BUFFER_SIZE];
  // Transaction number (assigned by the topic when sent) or request token (resources).
  uint64_t trans;
  // malloc'd copy of the payload, owned by the record.
  char* data;
  uint32_t size;
  uint8_t urgent;
  // Clock value (NowMs) of the first sending.
  uint64_t send_time;
};

// A request record that frees its payload copy.
class OwnedOperation {
 public:
  OwnedOperation() { std::memset(&op_, 0, sizeof(op_)); }
  explicit OwnedOperation(const MQZ_OPERATION_MSG_T& op) : op_(op) {}
  ~OwnedOperation() { std::free(op_.data); }
  OwnedOperation(OwnedOperation&& other) noexcept : op_(other.op_) { other.op_.data = nullptr; }
  OwnedOperation& operator=(OwnedOperation&& other) noexcept {
    if (this != &other) {
      std::free(op_.data);
      op_ = other.op_;
      other.op_.data = nullptr;
    }
    return *this;
  }
  MQZ_OPERATION_MSG_T& op() { return op_; }
  const MQZ_OPERATION_MSG_T& op() const { return op_; }

 private:
  MQZ_OPERATION_MSG_T op_;
};

enum WorkerMessageKind : uint32_t {
  kOperation = 0,
  kTransportEvent = 1,
  kTimerTick = 2,
  kChangeUrl = 3,
};

enum TransportEventType : uint32_t {
  kDataReceived = 0,
  kConnectResult = 1,
  kConnectionClosed = 2,
};

struct TransportEventBody {
  uint32_t event;
  // malloc'd: the received bytes, or a uint32 error code.
  char* data;
  uint32_t size;
  // The adapter's connection id when the event was raised.
  uint64_t connection_id;
  char topic_name[MQZ_TOPIC_NAME_SIZE];
};

struct WorkerMessage {
  uint32_t kind;
  union {
    MQZ_OPERATION_MSG_T operation;
    TransportEventBody transport;
    MQZ_Topic topic;
  };
};
static_assert(std::is_trivially_copyable_v<WorkerMessage>);

// A zero-filled message of the given kind.
inline WorkerMessage MakeWorkerMessage(WorkerMessageKind kind) {
  WorkerMessage message;
  std::memset(&message, 0, sizeof(message));
  message.kind = kind;
  return message;
}

// Copies a NUL-terminated text into a fixed buffer, cut to fit and always terminated.
template <size_t N>
void CopyText(char (&out)[N], const char* text) {
  if (text == nullptr) {
    out[0] = '\0';
    return;
  }
  const size_t n = strnlen(text, N - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_WORKER_MESSAGE_H_
