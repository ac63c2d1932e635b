#pragma once
// The real-time network client as its host sees it: the options record, the client interface,
// the callback interface the host implements, and the three exported functions. The records'
// layouts and the virtual slot orders are what the host was built against: change neither.
#include <cstdint>

#include "livenet/core/zkrtn_states.h"

#define ZKRTN_EXPORT __attribute__((visibility("default")))

namespace zkrtn {

// Passed by value and copied whole; the library fills in no defaults, only `user` and
// `server` are checked.
struct ZkrtnOptions {
  char leading_text[512];  // carried, never read
  uint32_t user;           // non-zero; the low 32 bits of every own node id
  char server[1024];       // NUL-terminated; "wss..." selects TLS signalling
  int32_t node_timeout;                  // ms since a node's last answer → register time-out
  int32_t node_keepalive_interval;       // ms between register / keepalive rounds
  int32_t session_timeout;               // ms
  int32_t routed_session_timeout;        // ms, for contexts resolved as routed
  int32_t session_probe_delay;           // ms after an unrouted ack before probing
  int32_t signal_resend_times;           // send limit of a request
  int32_t signal_resend_normal_timeout;  // ms between sends of an ordinary request
  int32_t signal_resend_urgent_timeout;  // ms between sends of a session request
  bool carry_network_traffic;
  bool enable_multipath_traffic;
  bool enable_network_enumeration;  // false: gather on the any-address network only
  bool restrict_cellular_for_multipath;
  float good_connection_short_term_lost;  // fractions, copied into the transport's settings
  float poor_connection_short_term_lost;
  float poor_connection_burst_lost;
};

enum ZkrtnEvent : int32_t {
  ZKRTN_EVENT_ENUMERATION_FAILED = -2,  // gathering fell back to the any-address network
  ZKRTN_EVENT_MULTIPATH_OPENED = 1,     // text: "multipath " and the second path
  ZKRTN_EVENT_MULTIPATH_CLOSED = 2,     // empty text
};

enum ZkrtnErrCode : int32_t {
  ZKRTN_OK = 0,
  ZKRTN_ERR_INVALID_PARAM = -1001,   // bad send arguments
  ZKRTN_ERR_WORKER_TIMEOUT = -5002,  // the worker thread did not answer in time
};

class ZKRTN_EXPORT LiveNet {
 public:
  virtual ~LiveNet() = default;
  virtual void app_online() = 0;
  virtual void app_offline() = 0;
  // Both always return ZKRTN_OK; the next route preparation reads the new value.
  virtual ZkrtnErrCode carry_network_traffic(bool carry) = 0;
  virtual ZkrtnErrCode enable_multipath_traffic(bool enable) = 0;
  virtual ZkrtnErrCode open_session(uint32_t context_id, ZkrtnSessionType type) = 0;
  virtual ZkrtnErrCode send_session(uint32_t context_id, const uint8_t* data, uint64_t length) = 0;
  virtual ZkrtnErrCode close_session(uint32_t context_id) = 0;
  // Fills `rtts` (ms) and `ages` (ms) for `count` contexts; false when that failed.
  virtual bool rtt(const uint32_t* context_ids, uint64_t* rtts, int64_t* ages, int32_t count) = 0;
};

// Implemented by the host; never owned by the client. Texts and payloads are valid only during
// the call. Every operation but on_data comes on the client's worker thread, on_data on its
// transport thread.
class ZKRTN_EXPORT LiveNetCallback {
 public:
  virtual void on_node(ZkrtnNodeState state, uint64_t node_id, bool main_network,
                       const char* local_address) = 0;
  // result 1 routed, 2 route failed.
  virtual void on_context(int32_t result, uint32_t context_id, const char* text) = 0;
  virtual void on_session(ZkrtnSessionState state, uint64_t session_id, uint32_t context_id,
                          bool main_network, bool no_relay, bool no_probe,
                          const char* detail) = 0;
  virtual void on_data(uint32_t context_id, const uint8_t* data, uint64_t length) = 0;
  virtual void on_event(ZkrtnEvent event, const char* text) = 0;

 protected:
  ~LiveNetCallback() = default;
};

using LogFunction = void (*)(const char* text);

// The one client of the process, or null: when one exists already, when `user` is 0 or
// `server` empty, or when a channel could not be created. The loss thresholds are stored
// for the transport in every case.
ZKRTN_EXPORT LiveNet* create_livenet(ZkrtnOptions options, LiveNetCallback* callback);
// Disposes both channels, destroys the client and sets `*client` to null.
ZKRTN_EXPORT void destroy_livenet(LiveNet** client);
// The first installation wins for the life of the process; debug lines never reach `debug`.
ZKRTN_EXPORT void set_livenet_logger(LogFunction debug, LogFunction info, LogFunction warning,
                                     LogFunction error);

}  // namespace zkrtn
