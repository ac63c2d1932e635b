// The fixed-size messages of the process worker's queue: an 8200-byte zero-filled block whose
// first 32-bit field is the message type; the other fields sit at fixed offsets.
#ifndef UPGRADECLIENT_WORKER_MESSAGE_H_
#define UPGRADECLIENT_WORKER_MESSAGE_H_

#include <cstdint>
#include <cstring>
#include <string>

namespace upgrade_client {

enum UPGRADE_CLIENT_MSG_TYPE : int32_t {
  MSG_CLIENT_ACTION = 0,
  MSG_TRANSPORT = 1,
  MSG_TIMER_EVENT = 2,
  MSG_TIMEOUT = 3,
  MSG_CHECKER = 4,
  MSG_DOWNLOAD_RESULT = 5,
  MSG_NEW_PARAM = 6,
  MSG_NOTIFY_PARAM_UPDATE = 7,
  MSG_REPORT_ACTIVE_PARAM = 8,
};

enum CHECKER_OPERATION_TYPE : int32_t { CHECKER_INSERT = 0, CHECKER_DELETE = 1, CHECKER_CLEAR = 2 };

enum TransportEvent : int32_t { TRANSPORT_DATA = 0, TRANSPORT_CONNECTED = 1, TRANSPORT_CLOSED = 2 };

// Sizes of the text areas, each ending in a NUL inside the block.
constexpr int kMessageSize = 8200;
constexpr int kRequestRoom = 4096;
constexpr int kDownloadListRoom = 4096;
constexpr int kPathRoom = 4096;

struct WorkerMessage {
  unsigned char bytes[kMessageSize];

  WorkerMessage() { std::memset(bytes, 0, sizeof bytes); }
  explicit WorkerMessage(int32_t type) : WorkerMessage() { put_int(0, type); }

  int32_t type() const { return get_int(0); }
  int32_t get_int(int offset) const {
    int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  }
  void put_int(int offset, int32_t value) { std::memcpy(bytes + offset, &value, sizeof value); }
  uint32_t get_uint(int offset) const { return static_cast<uint32_t>(get_int(offset)); }
  void put_uint(int offset, uint32_t value) { put_int(offset, static_cast<int32_t>(value)); }
  void* get_pointer(int offset) const {
    void* value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  }
  void put_pointer(int offset, void* value) { std::memcpy(bytes + offset, &value, sizeof value); }
  // Copies at most room - 1 bytes so the text ends with its NUL inside the area.
  void put_text(int offset, int room, const std::string& text) {
    size_t n = std::min(text.size(), static_cast<size_t>(room - 1));
    std::memcpy(bytes + offset, text.data(), n);
    bytes[offset + n] = 0;
  }
  // The text up to its NUL, never past the area.
  std::string get_text(int offset, int room) const {
    const char* start = reinterpret_cast<const char*>(bytes + offset);
    return std::string(start, strnlen(start, static_cast<size_t>(room)));
  }
  void put_bytes(int offset, const void* data, int length) {
    std::memcpy(bytes + offset, data, static_cast<size_t>(length));
  }
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_WORKER_MESSAGE_H_
