#pragma once
// Process-wide settings of the transport, written by the client core when it is created and
// read by the transport on its network thread; and the kinds of a carried session.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace zkrtn {

// Direction of a carried session; every value other than publish is subscribe.
enum StreamDirection : int32_t { STREAM_PUBLISH = 0, STREAM_SUBSCRIBE = 1 };
// "pub" or "sub".
inline const char* StreamDirectionText(int32_t direction) {
  return direction == STREAM_PUBLISH ? "pub" : "sub";
}

// Operation on a carried session; every value other than open reads as close.
enum SessionControlOp : int32_t { SESSION_CONTROL_CLOSE = 0, SESSION_CONTROL_OPEN = 1 };
// "open" or "close".
inline const char* SessionControlOpText(int32_t op) {
  return op == SESSION_CONTROL_OPEN ? "open" : "close";
}

// Loss thresholds of the connection quality classes.
class RTNConfig {
 public:
  // Created with the defaults on first use; safe from any thread.
  static RTNConfig* instance();

  float good_connection_short_term_lost = 0.1f;
  float poor_connection_short_term_lost = 0.2f;
  float poor_connection_burst_lost = 0.2f;

 private:
  RTNConfig() = default;
  static std::atomic<RTNConfig*> instance_;
  static std::mutex mutex_;
};

}  // namespace zkrtn
